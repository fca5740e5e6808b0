// Jpeg2000Options, BmpOptions and GifOptions: the options of the JPEG 2000,
// BMP and GIF encoders, every field of which the encoder reads (or refuses
// by name at save time when the file cannot hold it).
#pragma once

#include "gen/interop/fileformats/fileformats/bmp/bitmap_compression_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg2000/jpeg_2000_codec_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/bmp_options_base.hpp"
#include "gen/interop/imageoptions/imageoptions/gif_options_base.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_2000_options_base.hpp"
#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/formats/jpeg2000.hpp"

namespace vemora::interop::api::imageoptions {

class Jpeg2000Options;
class BmpOptions;
class GifOptions;

class Jpeg2000OptionsModel
    : public EngineOptionsModel<gen::Jpeg2000OptionsBase, Jpeg2000Options, engine::formats::Jpeg2000Options> {};

class BmpOptionsModel : public EngineOptionsModel<gen::BmpOptionsBase, BmpOptions, engine::formats::BmpOptions> {};

class GifOptionsModel : public EngineOptionsModel<gen::GifOptionsBase, GifOptions, engine::formats::GifOptions> {};

}  // namespace vemora::interop::api::imageoptions
