// The image formats' exception classes; a TIFF error holds the options
// error it names.
#pragma once

#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/bmp_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/gif_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_2000_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/png_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/tiff_image_exception_base.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_error_model.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::coreexceptions::imageformats {

// Empty because the generated base brings the message that exception_with assigns; the class only
// gives the generated code a model to build on.
class BmpImageExceptionModel : public gen::BmpImageExceptionBase {};

class GifImageExceptionModel : public gen::GifImageExceptionBase {};

class Jpeg2000ExceptionModel : public gen::Jpeg2000ExceptionBase {};

class JpegExceptionModel : public gen::JpegExceptionBase {};

class PsdImageExceptionModel : public gen::PsdImageExceptionBase {};

// Wraps its generated base in ExceptionModel itself, unlike the other classes here, and so gets
// message and to_string from that template. Dropping the wrapper would take away the member that
// exception_with assigns.
class PngImageExceptionModel : public ExceptionModel<gen::PngImageExceptionBase> {};

class TiffImageExceptionModel : public gen::TiffImageExceptionBase {
public:
    // The braces matter: they value-initialise the member, which for an enumeration means zero.
    // Without them, an error built from a message alone could hand out an indeterminate value.
    imageoptions::TiffOptionsError options_error{};
};

}  // namespace vemora::interop::api::coreexceptions::imageformats
