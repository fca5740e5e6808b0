// The layer effects: each a view over its effect in a layer's effects
// descriptor, read and written through the engine's table of its kind.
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
#include "vemora/engine/psd/effect_schema.hpp"

#include <string>

namespace vemora::interop::api::fileformats::psd::layers::layereffects {

using EffectKind = engine::psd::effects::Kind;
using EffectItem = engine::psd::effects::Item;

// What every effect class keeps: the effect's place in the effects
// descriptor it belongs to, and its kind, whose table its members read
// and write by.
class EffectView {
public:
    virtual ~EffectView() = default;
    virtual EffectKind kind() const = 0;
    // The item key of the effect's kind.
    const char* item_key() const { return engine::psd::effects::keys_of(kind()).single; }
    engine::psd::effects::EffectRef fx() const { return {site, kind()}; }
    // The effect's colour (black while it has none) and a new one.
    Color color() const;
    void set_color(const Color& v);
    // The layer's extent grown by how far the effect reaches beyond it, as
    // the compositor grows a layer for its effects.
    Rectangle effect_bounds(const Rectangle& layer, std::int32_t global_angle) const;
    styling::Site site;
};

#define VEMORA_EFFECT_MODEL(Name, Kind)                                       \
    class Name##Model : public gen::Name##Base, public EffectView {           \
    public:                                                                    \
        EffectKind kind() const override { return EffectKind::Kind; }         \
    };
VEMORA_EFFECT_MODEL(DropShadowEffect, DropShadow)
VEMORA_EFFECT_MODEL(InnerShadowEffect, InnerShadow)
VEMORA_EFFECT_MODEL(OuterGlowEffect, OuterGlow)
VEMORA_EFFECT_MODEL(StrokeEffect, Stroke)
VEMORA_EFFECT_MODEL(ColorOverlayEffect, ColorOverlay)
VEMORA_EFFECT_MODEL(GradientOverlayEffect, GradientOverlay)
VEMORA_EFFECT_MODEL(PatternOverlayEffect, PatternOverlay)
#undef VEMORA_EFFECT_MODEL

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
