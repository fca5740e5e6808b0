// Constructors of the image errors.
#include "gen/interop/coreexceptions/coreexceptions/image_create_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_load_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_save_exception_model.hpp"

namespace vemora::interop::api::coreexceptions {

std::shared_ptr<ImageCreateException> ImageCreateException::ctor_000_ImageCreateException(const String& message) {
    // The template argument fixes the run-time type of the object. An unrelated class would not
    // convert to the return type, but a class derived from this one would compile and could then
    // report a different type name.
    return exception_with<ImageCreateException>(message);
}
std::shared_ptr<ImageLoadException> ImageLoadException::ctor_000_ImageLoadException(const String& message) {
    return exception_with<ImageLoadException>(message);
}
std::shared_ptr<ImageSaveException> ImageSaveException::ctor_000_ImageSaveException(const String& message) {
    return exception_with<ImageSaveException>(message);
}

}  // namespace vemora::interop::api::coreexceptions
