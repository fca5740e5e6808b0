// The channel mixer layers of RGB and CMYK documents.
#pragma once

#include "api/layers/adjustment_layers.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/cmyk_channel_mixer_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/rgb_channel_mixer_layer_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

VEMORA_ADJUSTMENT_LAYER_MODEL(RgbChannelMixerLayer)
VEMORA_ADJUSTMENT_LAYER_MODEL(CmykChannelMixerLayer)

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers
