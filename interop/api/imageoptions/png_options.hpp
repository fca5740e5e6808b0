// PngOptions: the PNG encoder's options, every field of which the encoder
// reads.
#pragma once

#include "gen/interop/fileformats/fileformats/png/png_color_type_model.hpp"
#include "gen/interop/fileformats/fileformats/png/png_filter_type_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/png_options_base.hpp"

namespace vemora::interop::api::imageoptions {

class PngOptions;

class PngOptionsModel : public gen::PngOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    // Options holding these engine options.
    static std::shared_ptr<PngOptions> of(const engine::formats::PngOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    engine::formats::PngOptions options_;  // the fields of its own; the shared ones live in the base
};

}  // namespace vemora::interop::api::imageoptions
