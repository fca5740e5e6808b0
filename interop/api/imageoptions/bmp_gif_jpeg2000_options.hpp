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

class Jpeg2000OptionsModel : public gen::Jpeg2000OptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    static std::shared_ptr<Jpeg2000Options> of(const engine::formats::Jpeg2000Options& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    engine::formats::Jpeg2000Options options_;  // the fields of its own; the shared ones live in the base
};

class BmpOptionsModel : public gen::BmpOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    static std::shared_ptr<BmpOptions> of(const engine::formats::BmpOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    engine::formats::BmpOptions options_;
};

class GifOptionsModel : public gen::GifOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    static std::shared_ptr<GifOptions> of(const engine::formats::GifOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    engine::formats::GifOptions options_;
};

}  // namespace vemora::interop::api::imageoptions
