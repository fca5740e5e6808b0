// The errors of creating, loading and saving images, holding the message
// their base holds.
#pragma once

#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_create_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_load_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_save_exception_base.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::coreexceptions {

class ImageCreateExceptionModel : public gen::ImageCreateExceptionBase {};

class ImageLoadExceptionModel : public gen::ImageLoadExceptionBase {};

class ImageSaveExceptionModel : public gen::ImageSaveExceptionBase {};

}  // namespace vemora::interop::api::coreexceptions
