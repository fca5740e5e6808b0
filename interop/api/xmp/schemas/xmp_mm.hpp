// XmpMediaManagementPackage: the xmpMM schema over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/xmpmm/xmp_media_management_package_base.hpp"

namespace vemora::interop::api::xmp::schemas::xmpmm {

class XmpMediaManagementPackageModel : public gen::XmpMediaManagementPackageBase {
public:
    XmpMediaManagementPackageModel();
};

}  // namespace vemora::interop::api::xmp::schemas::xmpmm
