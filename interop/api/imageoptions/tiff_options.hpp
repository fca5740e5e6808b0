// TiffOptions: the TIFF encoder's options, every field of which the encoder
// reads or refuses with a message naming it.
#pragma once

#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_byte_order_model.hpp"
#include "gen/interop/fileformats/fileformats/tiff/enums/tiff_expected_format_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_base.hpp"
#include "gen/interop/imageoptions/imageoptions/tiff_options_utils_base.hpp"
#include "vemora/engine/formats/tiff.hpp"

namespace vemora::interop::api::imageoptions {

class TiffOptions;

class TiffOptionsModel : public gen::TiffOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    // Options holding these engine options.
    static std::shared_ptr<TiffOptions> of(const engine::formats::TiffOptions& options);

    // Takes decoded or preset engine options, the shared fields included.
    void take(const engine::formats::TiffOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    // The photometric interpretation as the options report it.
    engine::formats::TiffPhotometrics photometric() const;
    engine::formats::TiffOptions options_;  // the fields of its own; the shared ones live in the base
};

class TiffOptionsUtilsModel : public gen::TiffOptionsUtilsBase {};

}  // namespace vemora::interop::api::imageoptions
