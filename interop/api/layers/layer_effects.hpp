// The layer effects: each a view over its item ('DrSh', 'IrSh', 'OrGl',
// 'SoFi', 'GrFl', 'patternFill', 'FrFX') of a layer's effects descriptor.
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/color_overlay_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/drop_shadow_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/gradient_overlay_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/inner_shadow_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/outer_glow_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/pattern_overlay_effect_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/stroke_effect_base.hpp"

#include <string>

namespace vemora::interop::api::fileformats::psd::layers::layereffects {

// What every effect class keeps: the effect's item in the effects
// descriptor it belongs to.
class EffectView {
public:
    virtual ~EffectView() = default;
    // The item key of the effect's kind.
    virtual const char* item_key() const = 0;
    styling::Site site;
};

class DropShadowEffectModel : public gen::DropShadowEffectBase, public EffectView {
public:
    const char* item_key() const override { return "DrSh"; }
};
class InnerShadowEffectModel : public gen::InnerShadowEffectBase, public EffectView {
public:
    const char* item_key() const override { return "IrSh"; }
};
class OuterGlowEffectModel : public gen::OuterGlowEffectBase, public EffectView {
public:
    const char* item_key() const override { return "OrGl"; }
};
class StrokeEffectModel : public gen::StrokeEffectBase, public EffectView {
public:
    const char* item_key() const override { return "FrFX"; }
};
class ColorOverlayEffectModel : public gen::ColorOverlayEffectBase, public EffectView {
public:
    const char* item_key() const override { return "SoFi"; }
};
class GradientOverlayEffectModel : public gen::GradientOverlayEffectBase, public EffectView {
public:
    const char* item_key() const override { return "GrFl"; }
};
class PatternOverlayEffectModel : public gen::PatternOverlayEffectBase, public EffectView {
public:
    const char* item_key() const override { return "patternFill"; }
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layereffects
