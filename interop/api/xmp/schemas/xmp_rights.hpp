// XmpRightsManagementPackage: the xmpRights schema over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/xmprm/xmp_rights_management_package_base.hpp"

namespace vemora::interop::api::xmp::schemas::xmprm {

class XmpRightsManagementPackageModel : public gen::XmpRightsManagementPackageBase {
public:
    XmpRightsManagementPackageModel();
};

}  // namespace vemora::interop::api::xmp::schemas::xmprm
