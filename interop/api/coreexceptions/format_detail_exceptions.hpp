// The JPEG load error with its reason and the PSD errors of arguments and
// resources.
#pragma once

#include "api/coreexceptions/exception_state.hpp"

namespace vemora::interop::api::fileformats::psd {
// A forward declaration is enough here, because a shared_ptr member may point to an incomplete
// type. Code that looks inside the block must include its model header.
class ResourceBlock;
}
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_load_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_argument_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_resource_exception_base.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::coreexceptions::imageformats {

class JpegLoadExceptionModel : public gen::JpegLoadExceptionBase {
public:
    // An integer rather than an ErrorReason; the constructor and accessors do the casting. It is 0
    // until a reason is set.
    std::int32_t reason = 0;
};

class PsdImageArgumentExceptionModel : public gen::PsdImageArgumentExceptionBase {};

class PsdImageResourceExceptionModel : public gen::PsdImageResourceExceptionBase {
public:
    // Shared with whoever passed the block in, and null until the constructor assigns it.
    std::shared_ptr<fileformats::psd::ResourceBlock> resource;
};

}  // namespace vemora::interop::api::coreexceptions::imageformats
