// Layer types known by identity so far: their members raise until the
// layers are modelled.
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
#include "gen/interop/layers/fileformats/psd/layers/animation/timeline_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/global_layer_mask_info_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_group_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/linked_layers_manager_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/shape_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/text_layer_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers {

// Gives each generated layer base, and those of the layer resources, mask info, linked layers and
// timeline, a concrete type without adding behaviour. The bodies are empty, so a call on any of
// these objects runs what its generated base supplies, and no class here declares state of its
// own. What they contribute is a distinct C++ type for each kind, spread over three namespaces.
// The effect models differ: they also inherit a view that carries a site and a kind.
class LayerModel : public gen::LayerBase {};
// Derives from its own generated base, not from LayerModel. The generated headers are included
// before LayerModel is defined, so code added to LayerModel does not reach groups, text layers or
// shape layers.
class LayerGroupModel : public gen::LayerGroupBase {};
class TextLayerModel : public gen::TextLayerBase {};
class ShapeLayerModel : public gen::ShapeLayerBase {};
class LayerResourceModel : public gen::LayerResourceBase {};
class GlobalLayerMaskInfoModel : public gen::GlobalLayerMaskInfoBase {};
// A constructor with arguments in the base is not inherited by an empty body; it would need a
// using declaration here.
class LinkedLayersManagerModel : public gen::LinkedLayersManagerBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

// The name gen is looked up from the innermost namespace outwards, so moving a class to another
// namespace can change which base it finds.
class CurvesLayerModel : public gen::CurvesLayerBase {};
class ExposureLayerModel : public gen::ExposureLayerBase {};
class HueSaturationLayerModel : public gen::HueSaturationLayerBase {};
class VibranceLayerModel : public gen::VibranceLayerBase {};
// The name follows the base with Base replaced by Model, so the AdjustmentLayer ending appears
// just here and on the invert and black-white classes.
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
// A member added here replaces the inherited one for calls through the base only if that one is
// virtual and the signatures match; marking it override makes the compiler check both.
class GradientMapLayerModel : public gen::GradientMapLayerBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers

namespace vemora::interop::api::fileformats::psd::layers::animation {

// Keeps no site, so the effects of a timeline state are reached through the site passed to
// effects_in.
class TimelineModel : public gen::TimelineBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::animation
