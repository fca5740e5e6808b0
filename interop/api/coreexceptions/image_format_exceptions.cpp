// Constructors and fields of the image formats' exception classes.
#include "gen/interop/coreexceptions/coreexceptions/imageformats/bmp_image_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/gif_image_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_2000_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/png_image_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/tiff_image_exception_model.hpp"

namespace vemora::interop::api::coreexceptions::imageformats {

std::shared_ptr<BmpImageException> BmpImageException::ctor_000_BmpImageException(const String& message) {
    return exception_with<BmpImageException>(message);
}
std::shared_ptr<GifImageException> GifImageException::ctor_000_GifImageException(const String& message) {
    return exception_with<GifImageException>(message);
}
std::shared_ptr<Jpeg2000Exception> Jpeg2000Exception::ctor_000_Jpeg2000Exception(const String& message) {
    return exception_with<Jpeg2000Exception>(message);
}
std::shared_ptr<JpegException> JpegException::ctor_000_JpegException(const String& message) {
    return exception_with<JpegException>(message);
}
std::shared_ptr<PsdImageException> PsdImageException::ctor_000_PsdImageException(const String& message) {
    return exception_with<PsdImageException>(message);
}
std::shared_ptr<PngImageException> PngImageException::ctor_000_PngImageException(const String& message) {
    // Works through the same helper as the other formats, although the PNG model gets its message
    // from ExceptionModel directly and not through its generated base.
    return exception_with<PngImageException>(message);
}

// Leaves options_error at its value-initialised state, so get_OptionsError still returns a defined
// value although no error was named.
std::shared_ptr<TiffImageException> TiffImageException::ctor_000_TiffImageException(const String& message) {
    return exception_with<TiffImageException>(message);
}
std::shared_ptr<TiffImageException> TiffImageException::ctor_001_TiffImageException(
    const String& message, imageoptions::TiffOptionsError error) {
    auto e = exception_with<TiffImageException>(message);
    // The error is kept beside the message and not merged into it; a caller who wants it in the
    // text must write it there.
    e->options_error = error;
    return e;
}
std::shared_ptr<TiffImageException> TiffImageException::ctor_002_TiffImageException(
    imageoptions::TiffOptionsError error) {
    // Only the error is known here, so the message is a default String. The error does not turn
    // into text by itself: callers have to read it through get_OptionsError.
    auto e = exception_with<TiffImageException>(String{});
    e->options_error = error;
    return e;
}
// Returns a plain copy of the stored value. It does not tell whether the error was passed in or
// left at its initial state by the constructor that takes only a message.
imageoptions::TiffOptionsError TiffImageException::get_OptionsError() {
    return options_error;
}

}  // namespace vemora::interop::api::coreexceptions::imageformats
