// The layer effects: each a view over its item ('DrSh', 'IrSh', 'OrGl',
// 'SoFi', 'GrFl', 'patternFill', 'FrFX') of a layer's effects descriptor.
#pragma once

#include "api/effects/descriptor_site.hpp"
#include "gen/interop/layers/fileformats/psd/layers/fillsettings/fill_type_model.hpp"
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

class ILayerEffect;

// The effects of a descriptor of the layer-effects form (a layer's style,
// or a timeline state's), and new ones added to it. A kind kept as a list
// (newer files keep shadows, overlays and strokes so) holds several, each
// listed and edited as an element of the list, and an added one joins the
// list; a kind kept as one item holds one effect, and adding a second is
// refused.
std::shared_ptr<Array<std::shared_ptr<ILayerEffect>>> effects_in(const styling::Site& effects);
// Removes the effect at `index` of the list effects_in gives (effects of
// kinds without a class are not counted, and stay; a list goes with its
// last effect); `owner` names what
// holds the effects in the error for an index outside the list.
void remove_effect_at(const styling::Site& effects, std::int32_t index, const char* owner);
std::shared_ptr<DropShadowEffect> add_drop_shadow(const styling::Site& effects);
std::shared_ptr<InnerShadowEffect> add_inner_shadow(const styling::Site& effects);
std::shared_ptr<OuterGlowEffect> add_outer_glow(const styling::Site& effects);
std::shared_ptr<StrokeEffect> add_stroke(const styling::Site& effects, fillsettings::FillType fill_type);
std::shared_ptr<ColorOverlayEffect> add_color_overlay(const styling::Site& effects);
std::shared_ptr<GradientOverlayEffect> add_gradient_overlay(const styling::Site& effects);
std::shared_ptr<PatternOverlayEffect> add_pattern_overlay(const styling::Site& effects);

}  // namespace vemora::interop::api::fileformats::psd::layers::layereffects
