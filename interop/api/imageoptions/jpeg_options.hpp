// JpegOptions: the JPEG encoder's options. The JFIF and JPEG-LS records are
// kept by reference, as assigned.
#pragma once

#include "api/sources/icc_profiles.hpp"
#include "gen/interop/exif/exif/jpeg_exif_data_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jfif_data_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jpeg_compression_color_mode_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jpeg_compression_mode_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jpeg_ls_interleave_mode_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/jpeg_ls_preset_coding_parameters_model.hpp"
#include "gen/interop/fileformats/fileformats/jpeg/sample_rounding_mode_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/jpeg_options_base.hpp"
#include "gen/interop/imageoptions/resolution_unit_model.hpp"

namespace vemora::interop::api::imageoptions {

class JpegOptions;
class RdOptimizerSettings;

class JpegOptionsModel : public gen::JpegOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    // Options holding these engine options.
    static std::shared_ptr<JpegOptions> of(const engine::formats::JpegOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    engine::formats::JpegOptions options_;  // its own fields but the two records below
    std::shared_ptr<fileformats::jpeg::JFIFData> jfif_;
    std::shared_ptr<fileformats::jpeg::JpegLsPresetCodingParameters> jpeg_ls_preset_;
    // The EXIF record once read or assigned (options_.exif_data holds the
    // bytes until then, written unchanged when it is never touched).
    std::shared_ptr<exif::JpegExifData> exif_;
    bool exif_touched_ = false;
    // The profiles of RGB and CMYK pixels; their bytes go to options_ when
    // the options are used.
    sources::IccProfileProperty rgb_profile_, cmyk_profile_;
    // Kept by reference, as assigned; its values go to options_ when the
    // options are used.
    std::shared_ptr<RdOptimizerSettings> rd_opt_;
};

}  // namespace vemora::interop::api::imageoptions
