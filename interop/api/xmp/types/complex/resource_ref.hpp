// ResourceRef: a reference to another resource, the stRef structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/resourceref/resource_ref_base.hpp"

namespace vemora::interop::api::xmp::types::complex::resourceref {

class ResourceRefModel : public gen::ResourceRefBase {
public:
    ResourceRefModel();
};

}  // namespace vemora::interop::api::xmp::types::complex::resourceref
