// ResourceEvent: one event of a resource's history, the stEvt structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/resourceevent/resource_event_base.hpp"

namespace vemora::interop::api::xmp::types::complex::resourceevent {

class ResourceEventModel : public gen::ResourceEventBase {
public:
    ResourceEventModel();
    // The instance identifier as set (the field holds its "xmp.iid:" text).
    GuidValue instance{};
    bool has_instance = false;
    // The date as set; the field holds its XMP text.
    DateTimeValue when{};
};

}  // namespace vemora::interop::api::xmp::types::complex::resourceevent
