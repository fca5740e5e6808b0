// PsdLoadOptions, PngLoadOptions and Jpeg2000LoadOptions: load options
// whose own settings go into the engine's load options, which the decoders
// read.
#pragma once

#include "gen/interop/image/load_options_model.hpp"
#include "gen/interop/imageloadoptions/imageloadoptions/jpeg_2000_load_options_base.hpp"
#include "gen/interop/imageloadoptions/imageloadoptions/png_load_options_base.hpp"
#include "gen/interop/imageloadoptions/imageloadoptions/psd_load_options_base.hpp"
#include "gen/interop/imageloadoptions/imageloadoptions/read_only_mode_model.hpp"

namespace vemora::interop::api::imageloadoptions {

class PsdLoadOptionsModel : public gen::PsdLoadOptionsBase {};

class PngLoadOptionsModel : public gen::PngLoadOptionsBase {};

class Jpeg2000LoadOptionsModel : public gen::Jpeg2000LoadOptionsBase {
protected:
    // As set: the engine keeps no limit for zero and below.
    std::int32_t maximum_decoding_time_ = 0;
};

}  // namespace vemora::interop::api::imageloadoptions
