// PngOptions: the PNG encoder's options, every field of which the encoder
// reads.
#pragma once

#include "gen/interop/fileformats/fileformats/png/png_color_type_model.hpp"
#include "gen/interop/fileformats/fileformats/png/png_filter_type_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/png_options_base.hpp"

namespace vemora::interop::api::imageoptions {

class PngOptions;

class PngOptionsModel : public EngineOptionsModel<gen::PngOptionsBase, PngOptions, engine::formats::PngOptions> {};

}  // namespace vemora::interop::api::imageoptions
