// DublinCorePackage: the dc schema over the package model.
#pragma once

#include "gen/interop/xmp/schemas/xmp/schemas/dublincore/dublin_core_package_base.hpp"

namespace vemora::interop::api::xmp::schemas::dublincore {

class DublinCorePackageModel : public gen::DublinCorePackageBase {
public:
    DublinCorePackageModel();
};

}  // namespace vemora::interop::api::xmp::schemas::dublincore
