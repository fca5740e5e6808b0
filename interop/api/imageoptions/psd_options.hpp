// PsdOptions: the file version, compression, colour mode, bit depth and
// channel count of a PSD or PSB save. Options made from a document write
// its unchanged channels as stored until a compression is set.
#pragma once

#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/psd_options_base.hpp"
#include "gen/interop/psd/fileformats/psd/core/rawcolor/raw_color_model.hpp"
#include "gen/interop/psd/fileformats/psd/resource_block_model.hpp"

#include <optional>

namespace vemora::interop::api::imageoptions {

class PsdOptions;

class PsdOptionsModel : public gen::PsdOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    static std::shared_ptr<PsdOptions> of(const engine::image::PsdOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;

    std::int32_t version_ = 1;  // may be any value; a save refuses all but 1 and 2
    std::int16_t compression_ = 1;
    bool as_stored_ = false;  // unchanged channels keep their compression
    std::int16_t color_mode_ = 3;
    std::int16_t channel_bits_ = 8;
    std::int16_t channels_ = 4;
    bool drop_text_engine_data_ = false;
    bool refresh_merged_ = false;
    bool update_metadata_ = false;
    // Read when the options are used, so that later edits of its components
    // count; null: white.
    std::shared_ptr<fileformats::psd::core::rawcolor::RawColor> background_contents_;
    // The blocks the file holds instead of the document's resources, read
    // when the options are used; unset: the document's own.
    std::shared_ptr<Array<std::shared_ptr<fileformats::psd::ResourceBlock>>> resources_;
};

}  // namespace vemora::interop::api::imageoptions
