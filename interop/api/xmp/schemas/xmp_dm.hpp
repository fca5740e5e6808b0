// XmpDynamicMediaPackage: the xmpDM schema over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/xmpdm/xmp_dynamic_media_package_base.hpp"

namespace vemora::interop::api::xmp::schemas::xmpdm {

class XmpDynamicMediaPackageModel : public gen::XmpDynamicMediaPackageBase {
public:
    XmpDynamicMediaPackageModel();
};

}  // namespace vemora::interop::api::xmp::schemas::xmpdm
