// Version: one version of a resource, the stVer structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/version/version_base.hpp"

#include <memory>

namespace vemora::interop::api::xmp::types::complex::resourceevent {
class ResourceEvent;
}

namespace vemora::interop::api::xmp::types::complex::version {

class VersionModel : public gen::VersionBase {
public:
    VersionModel();
    // The event as handed over: reading it back gives the same object.
    std::shared_ptr<resourceevent::ResourceEvent> event;
    DateTimeValue modified{};

protected:
    // The event is kept as an object: edits made to it after it was set
    // still reach the version's XMP.
    void sync_fields() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::version
