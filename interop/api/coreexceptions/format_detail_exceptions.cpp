// Constructors and fields of the JPEG load error and the PSD errors.
#include "gen/interop/coreexceptions/coreexceptions/imageformats/error_reason_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_load_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_argument_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_resource_exception_model.hpp"
#include "gen/interop/psd/fileformats/psd/resource_block_model.hpp"

namespace vemora::interop::api::coreexceptions::imageformats {

std::shared_ptr<PsdImageArgumentException> PsdImageArgumentException::ctor_000_PsdImageArgumentException(
    const String& message) {
    return exception_with<PsdImageArgumentException>(message);
}

// With no reason given, the field keeps its initial 0, and get_Reason returns whatever ErrorReason
// that number stands for.
std::shared_ptr<JpegLoadException> JpegLoadException::ctor_000_JpegLoadException(const String& message) {
    return exception_with<JpegLoadException>(message);
}
std::shared_ptr<JpegLoadException> JpegLoadException::ctor_001_JpegLoadException(const String& message,
                                                                                 ErrorReason reason) {
    auto e = exception_with<JpegLoadException>(message);
    // The model keeps the reason as a 32-bit integer, so the enumeration is cast on the way in and
    // back in get_Reason. Both casts must stay in step with the type of the field.
    e->reason = static_cast<std::int32_t>(reason);
    return e;
}
ErrorReason JpegLoadException::get_Reason() {
    return static_cast<ErrorReason>(reason);
}
// Replaces the reason only; the message given at construction stays as it was.
void JpegLoadException::set_Reason(ErrorReason v) {
    reason = static_cast<std::int32_t>(v);
}

std::shared_ptr<PsdImageResourceException> PsdImageResourceException::ctor_000_PsdImageResourceException(
    const String& message, const std::shared_ptr<fileformats::psd::ResourceBlock>& resource) {
    auto e = exception_with<PsdImageResourceException>(message);
    // The exception shares ownership of the block, so the block lives at least as long as the
    // exception does. A null resource is stored without complaint.
    e->resource = resource;
    return e;
}
// Hands out the same shared block, not a copy, so changes made through it are seen by every
// holder. The result is null when the constructor was given null.
std::shared_ptr<fileformats::psd::ResourceBlock> PsdImageResourceException::get_Resource() {
    return resource;
}

}  // namespace vemora::interop::api::coreexceptions::imageformats
