// The output channels of the RGB and CMYK channel mixers.
#pragma once

#include "api/layers/mixer_channel.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/cmyk_mixer_channel_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/rgb_mixer_channel_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

class RgbMixerChannelModel : public gen::RgbMixerChannelBase {};
class CmykMixerChannelModel : public gen::CmykMixerChannelBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers
