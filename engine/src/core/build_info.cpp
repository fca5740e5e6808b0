/*
 * Joins the build's version, product and release constants into the strings and numbers BuildInfo
 * answers, with both version strings built by one helper.
 */
#include "vemora/engine/build_info.hpp"

#include "build_config.hpp"

namespace vemora::engine {

namespace {

// Yields four dotted parts; the caller picks only the last.
std::string version(int tweak) {
    return std::to_string(VEMORA_VERSION_MAJOR) + "." + std::to_string(VEMORA_VERSION_MINOR) + "." +
           std::to_string(VEMORA_VERSION_PATCH) + "." + std::to_string(tweak);
}

}  // namespace

std::string BuildInfo::product() {
    return VEMORA_PRODUCT_NAME;
}

// Passes 0, so builds that differ only in tweak share this version.
std::string BuildInfo::assembly_version() {
    return version(0);
}

std::string BuildInfo::file_version() {
    return version(VEMORA_VERSION_TWEAK);
}

std::int32_t BuildInfo::product_major() {
    return VEMORA_VERSION_MAJOR;
}

std::int32_t BuildInfo::product_minor() {
    return VEMORA_VERSION_MINOR;
}

std::int32_t BuildInfo::release_year() {
    return VEMORA_RELEASE_YEAR;
}

std::int32_t BuildInfo::release_month() {
    return VEMORA_RELEASE_MONTH;
}

std::int32_t BuildInfo::release_day() {
    return VEMORA_RELEASE_DAY;
}

}  // namespace vemora::engine
