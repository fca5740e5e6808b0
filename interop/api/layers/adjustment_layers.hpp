// Adjustment layers known by identity so far.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/black_white_adjustment_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/brightness_contrast_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/channel_mixer_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/color_balance_adjustment_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/curves_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/exposure_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/gradient_map_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/hue_saturation_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/invert_adjustment_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/levels_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/photo_filter_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/posterize_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/selective_color_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/threshold_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/vibrance_layer_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

class CurvesLayerModel : public gen::CurvesLayerBase {};
class ExposureLayerModel : public gen::ExposureLayerBase {};
class HueSaturationLayerModel : public gen::HueSaturationLayerBase {};
class VibranceLayerModel : public gen::VibranceLayerBase {};
class ColorBalanceAdjustmentLayerModel : public gen::ColorBalanceAdjustmentLayerBase {};
class LevelsLayerModel : public gen::LevelsLayerBase {};
class PhotoFilterLayerModel : public gen::PhotoFilterLayerBase {};
class ChannelMixerLayerModel : public gen::ChannelMixerLayerBase {};
class BrightnessContrastLayerModel : public gen::BrightnessContrastLayerBase {};
class InvertAdjustmentLayerModel : public gen::InvertAdjustmentLayerBase {};
class BlackWhiteAdjustmentLayerModel : public gen::BlackWhiteAdjustmentLayerBase {};
class SelectiveColorLayerModel : public gen::SelectiveColorLayerBase {};
class ThresholdLayerModel : public gen::ThresholdLayerBase {};
class PosterizeLayerModel : public gen::PosterizeLayerBase {};
class GradientMapLayerModel : public gen::GradientMapLayerBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers
