// Layer effect types known by identity so far: their members raise until
// the layer effects are modelled.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/layereffects/color_overlay_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/drop_shadow_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/gradient_overlay_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/inner_shadow_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/outer_glow_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/pattern_overlay_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/stroke_effect_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layereffects {

class DropShadowEffectModel : public gen::DropShadowEffectBase {};
class InnerShadowEffectModel : public gen::InnerShadowEffectBase {};
class OuterGlowEffectModel : public gen::OuterGlowEffectBase {};
class StrokeEffectModel : public gen::StrokeEffectBase {};
class ColorOverlayEffectModel : public gen::ColorOverlayEffectBase {};
class GradientOverlayEffectModel : public gen::GradientOverlayEffectBase {};
class PatternOverlayEffectModel : public gen::PatternOverlayEffectBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layereffects
