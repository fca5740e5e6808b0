#include "gen/interop/image/build_version_info_model.hpp"

namespace vemora::interop::api {

String BuildVersionInfo::getsa_AssemblyVersion() {
    return Engine::assembly_version();
}

String BuildVersionInfo::getsa_FileVersion() {
    return Engine::file_version();
}

String BuildVersionInfo::getsa_Product() {
    return Engine::product();
}

std::int32_t BuildVersionInfo::getsa_ProductMajor() {
    return Engine::product_major();
}

std::int32_t BuildVersionInfo::getsa_ProductMinor() {
    return Engine::product_minor();
}

// Midnight of the release day, in UTC.
DateTimeValue BuildVersionInfo::getsa_ReleaseDate() {
    DateTimeValue d;
    d.ticks = DateTimeValue::date_ticks(Engine::release_year(), Engine::release_month(), Engine::release_day());
    d.kind = DateTimeValue::Kind::Utc;
    return d;
}

}  // namespace vemora::interop::api
