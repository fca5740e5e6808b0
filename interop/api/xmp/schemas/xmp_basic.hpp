// XmpBasicPackage: the xmp schema (or the same properties under another
// prefix and namespace) over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/xmpbaseschema/xmp_basic_package_base.hpp"

namespace vemora::interop::api::xmp::schemas::xmpbaseschema {

class XmpBasicPackageModel : public gen::XmpBasicPackageBase {
public:
    XmpBasicPackageModel();
    static constexpr std::int32_t kRatingRejected = -1, kRatingMin = 0, kRatingMax = 5;
};

}  // namespace vemora::interop::api::xmp::schemas::xmpbaseschema
