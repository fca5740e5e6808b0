// The image formats' exception classes: data holders of their message and
// fields (the reason of a JPEG load, the resource of a PSD document, the
// TIFF options error).
#pragma once

#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_error_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/bmp_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/gif_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_2000_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/jpeg_load_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/png_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_argument_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/psd_image_resource_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/imageformats/tiff_image_exception_base.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::fileformats::psd {
class ResourceBlock;
}

namespace vemora::interop::api::coreexceptions::imageformats {

class BmpImageExceptionModel : public gen::BmpImageExceptionBase {};

class GifImageExceptionModel : public gen::GifImageExceptionBase {};

class Jpeg2000ExceptionModel : public gen::Jpeg2000ExceptionBase {};

class JpegExceptionModel : public gen::JpegExceptionBase {};

class PsdImageExceptionModel : public gen::PsdImageExceptionBase {};

class PsdImageArgumentExceptionModel : public gen::PsdImageArgumentExceptionBase {};

class PngImageExceptionModel : public ExceptionModel<gen::PngImageExceptionBase> {};

class JpegLoadExceptionModel : public gen::JpegLoadExceptionBase {
public:
    std::int32_t reason = 0;
};

class PsdImageResourceExceptionModel : public gen::PsdImageResourceExceptionBase {
public:
    std::shared_ptr<fileformats::psd::ResourceBlock> resource;
};

class TiffImageExceptionModel : public gen::TiffImageExceptionBase {
public:
    imageoptions::TiffOptionsError options_error{};
};

}  // namespace vemora::interop::api::coreexceptions::imageformats
