// The blending options of a layer and its effects, over the layer's lfx2
// descriptor. Effects of kinds without a class here (satin 'ChFX', inner
// glow 'IrGl', bevel and emboss 'ebbl', and whatever else a file holds)
// stay in the descriptor through every edit, in their places.
#include "api/layers/layer_effects.hpp"
#include "api/effects/descriptor_site.hpp"
#include "api/effects/fill_settings_base.hpp"
#include "api/layers/layer.hpp"

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/color_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/gradient_fill_settings_model.hpp"
#include "gen/interop/effects/fileformats/psd/layers/fillsettings/pattern_fill_settings_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/blending_options_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/color_overlay_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/drop_shadow_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/gradient_overlay_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/inner_shadow_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/layer_effects_types_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/outer_glow_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/pattern_overlay_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/stroke_effect_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/stroke_position_model.hpp"
#include "gen/interop/psd/fileformats/core/blending/blend_mode_model.hpp"
#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/legacy_effects.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers {

// A view over the layer's effects descriptor: it stays the layer's while
// records move around it.
std::shared_ptr<layereffects::BlendingOptions> Layer::get_BlendingOptions() {
    if (!document()->effects_loaded())
        throw engine::InvalidOperationException(
            "The document was loaded without its layer effects (PsdLoadOptions.load_effects_resource is off).");
    auto options = std::make_shared<layereffects::BlendingOptions>();
    options->site = styling::layer_effects_site(layer_image_ref());
    return options;
}

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::layereffects {

namespace desc = engine::psd::descriptor;
namespace st = ::vemora::interop::api::styling;
namespace fs = ::vemora::interop::api::fileformats::psd::layers::fillsettings;
using Descriptor = desc::Descriptor;
using ApiBlendMode = ::vemora::interop::api::fileformats::core::blending::BlendMode;

namespace {

namespace fx = engine::psd::effects;

// A new effect of the kind, as Photoshop makes one.
Descriptor made_effect(EffectKind kind, fs::FillType paint = fs::FillType::COLOR) {
    return fx::new_effect(kind, static_cast<std::size_t>(paint));
}

// ------------------------------------------------------------ the list

// The kinds that have a class here.
constexpr EffectKind kClassKinds[] = {EffectKind::DropShadow,      EffectKind::InnerShadow,    EffectKind::OuterGlow,
                                      EffectKind::ColorOverlay,    EffectKind::GradientOverlay, EffectKind::PatternOverlay,
                                      EffectKind::Stroke};

using EffectItemKeys = fx::KindKeys;

// The keys of the kind of effect stored under `key`, a kind's single item
// or its list; null for items that hold no effect with a class.
const EffectItemKeys* kind_of(const desc::Identifier& key) {
    const std::optional<EffectKind> kind = fx::kind_of_item(key.text);
    if (!kind || std::find(std::begin(kClassKinds), std::end(kClassKinds), *kind) == std::end(kClassKinds))
        return nullptr;
    return &fx::keys_of(*kind);
}

bool has_class(const desc::Identifier& key) {
    return kind_of(key) != nullptr;
}

// Where one listed effect stands: its kind's single item, or an element of
// its kind's list.
struct Place {
    const EffectItemKeys* kind;
    std::optional<std::size_t> element;
};

// The effects that have a class, the kinds in the descriptor's order and
// the effects of a list in the order they are drawn (the list holds the
// topmost first). Where a kind is kept as a list, the list is what is
// drawn, and so what is listed.
std::vector<Place> places_in(const Descriptor& d) {
    std::vector<Place> out;
    for (const desc::Item& item : d.items) {
        const EffectItemKeys* kind = kind_of(item.key);
        if (!kind) continue;
        const desc::Value* list = fx::effect_list(d, kind->kind);
        if (item.key.text == kind->single) {
            if (!list && item.value.object) out.push_back({kind, std::nullopt});
        } else if (&item.value == list) {
            for (std::size_t i = list->list.size(); i-- > 0;)
                if (list->list[i].object) out.push_back({kind, i});
        }
    }
    return out;
}

// An effect of a list is viewed by its place in the list, which removal
// and reordering change: the engine's list references move with their
// effects (a view of an effect taken off the list refuses from then on).
template <class E>
std::shared_ptr<E> effect_at(const st::Site& effects, const Place& place) {
    auto e = std::make_shared<E>();
    if (!place.element) {
        e->site = st::present_item_site(effects, e->item_key());
        return e;
    }
    e->site = engine::psd::list_slot_ref(effects, place.kind->multi, *place.element);
    return e;
}

std::shared_ptr<ILayerEffect> effect_of_place(const Place& place, const st::Site& effects) {
    switch (place.kind->kind) {
        case EffectKind::DropShadow:
            return effect_at<DropShadowEffect>(effects, place);
        case EffectKind::InnerShadow:
            return effect_at<InnerShadowEffect>(effects, place);
        case EffectKind::OuterGlow:
            return effect_at<OuterGlowEffect>(effects, place);
        case EffectKind::ColorOverlay:
            return effect_at<ColorOverlayEffect>(effects, place);
        case EffectKind::GradientOverlay:
            return effect_at<GradientOverlayEffect>(effects, place);
        case EffectKind::PatternOverlay:
            return effect_at<PatternOverlayEffect>(effects, place);
        case EffectKind::Stroke:
            return effect_at<StrokeEffect>(effects, place);
        default:
            return nullptr;
    }
}

// Photoshop keeps the settings of a kind the style does not use in an
// item that is not present ('present' off), drawn by no one.
bool unused(const desc::Value& v) {
    return v.object && !v.object->boolean("present", true);
}

// Adds a new effect of the class. A kind the style keeps as a list takes
// it at the list's end, below the others of its kind; a kind kept as one
// item holds one effect, so an existing one is refused rather than
// overwritten. A kind whose items are all unused takes the new effect in
// their place.
template <class E>
std::shared_ptr<E> add_effect(const st::Site& effects, Descriptor made) {
    auto e = std::make_shared<E>();
    const desc::Identifier key = st::key_of(e->item_key());
    const EffectItemKeys* kind = kind_of(key);
    std::optional<std::size_t> element;
    bool replaced_list = false;
    effects->edit([&](Descriptor& d) {
        if (desc::Value* list = const_cast<desc::Value*>(fx::effect_list(d, kind->kind))) {
            if (std::all_of(list->list.begin(), list->list.end(), unused)) {
                list->list.clear();
                replaced_list = true;
            }
            element = list->list.size();
            list->list.push_back(desc::Value::of_object(std::move(made)));
            return;
        }
        if (const desc::Value* there = d.find(key.text); there && !unused(*there))
            throw engine::InvalidOperationException("The layer already has an effect of this kind ('" + key.text +
                                                    "'); edit that one or remove it from the effects first.");
        d.set(key, desc::Value::of_object(std::move(made)));
    });
    if (replaced_list) engine::psd::list_replaced(effects, kind->multi);
    return effect_at<E>(effects, Place{kind, element});
}

// A fill copied into the effect brings along what it refers to outside
// its descriptor (a pattern), into the effect's document.
void carry_fill(const fs::BaseFillSettingsModel& fill, st::Site& effect) {
    if (const std::shared_ptr<engine::psd::Document> doc = effect->document()) fill.carry_into(*doc, effect);
}

}  // namespace

// ------------------------------------------------------------ every effect

Color EffectView::color() const {
    const std::optional<Descriptor> c = fx().object(EffectItem::Color);
    if (!c) return Color(engine::drawing::Color::from_argb(255, 0, 0, 0));
    return Color(st::color_of(*c));
}

void EffectView::set_color(const Color& v) {
    fx().set_object(EffectItem::Color, st::rgb_descriptor(v.value));
}

Rectangle EffectView::effect_bounds(const Rectangle& layer, std::int32_t global_angle) const {
    const engine::drawing::Rectangle& r = layer.value;
    const auto wide = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const engine::psd::Rect box{r.y(), r.x(), wide(std::int64_t(r.y()) + r.height()),
                                wide(std::int64_t(r.x()) + r.width())};
    const engine::psd::Rect b = engine::composite::effect_bounds(site->read(), item_key(), box, global_angle);
    return Rectangle(engine::drawing::Rectangle(b.left, b.top, wide(std::int64_t(b.right) - b.left),
                                                wide(std::int64_t(b.bottom) - b.top)));
}

// ------------------------------------------------------------ any effects descriptor

std::shared_ptr<ColorOverlayEffect> add_color_overlay(const st::Site& effects) {
    return add_effect<ColorOverlayEffect>(effects, made_effect(EffectKind::ColorOverlay));
}
std::shared_ptr<GradientOverlayEffect> add_gradient_overlay(const st::Site& effects) {
    return add_effect<GradientOverlayEffect>(effects, made_effect(EffectKind::GradientOverlay));
}
std::shared_ptr<PatternOverlayEffect> add_pattern_overlay(const st::Site& effects) {
    return add_effect<PatternOverlayEffect>(effects, made_effect(EffectKind::PatternOverlay));
}
std::shared_ptr<DropShadowEffect> add_drop_shadow(const st::Site& effects) {
    return add_effect<DropShadowEffect>(effects, made_effect(EffectKind::DropShadow));
}
std::shared_ptr<OuterGlowEffect> add_outer_glow(const st::Site& effects) {
    return add_effect<OuterGlowEffect>(effects, made_effect(EffectKind::OuterGlow));
}
std::shared_ptr<InnerShadowEffect> add_inner_shadow(const st::Site& effects) {
    return add_effect<InnerShadowEffect>(effects, made_effect(EffectKind::InnerShadow));
}
std::shared_ptr<StrokeEffect> add_stroke(const st::Site& effects, fs::FillType fill_type) {
    if (static_cast<std::size_t>(fill_type) >= std::size(fx::stroke_paints))
        invalid_enum_argument("fillType", static_cast<int>(fill_type), "FillType");
    return add_effect<StrokeEffect>(effects, made_effect(EffectKind::Stroke, fill_type));
}

// The effects that have a class, the kinds in the descriptor's order.
std::shared_ptr<Array<std::shared_ptr<ILayerEffect>>> effects_in(const st::Site& effects) {
    std::vector<std::shared_ptr<ILayerEffect>> out;
    for (const Place& place : places_in(effects->read())) out.push_back(effect_of_place(place, effects));
    return std::make_shared<Array<std::shared_ptr<ILayerEffect>>>(std::move(out));
}

// A list left empty goes with its last effect.
void remove_effect_at(const st::Site& effects, std::int32_t index, const char* owner) {
    const std::vector<Place> places = places_in(effects->read());
    if (index < 0 || static_cast<std::size_t>(index) >= places.size())
        throw engine::ArgumentOutOfRangeException("The effect index " + std::to_string(index) + " is outside the " +
                                                  std::to_string(places.size()) + " effects of " + owner + ".");
    const Place place = places[static_cast<std::size_t>(index)];
    effects->edit([&](Descriptor& e) {
        if (!place.element) {
            e.remove(place.kind->single);
            return;
        }
        desc::Value* list = e.find(place.kind->multi);
        list->list.erase(list->list.begin() + static_cast<std::ptrdiff_t>(*place.element));
        if (list->list.empty()) e.remove(place.kind->multi);
    });
    if (place.element) engine::psd::list_element_removed(effects, place.kind->multi, *place.element);
}

// ------------------------------------------------------------ BlendingOptions

std::shared_ptr<ColorOverlayEffect> BlendingOptions::call_000_AddColorOverlay() {
    return add_color_overlay(site);
}
std::shared_ptr<GradientOverlayEffect> BlendingOptions::call_000_AddGradientOverlay() {
    return add_gradient_overlay(site);
}
std::shared_ptr<PatternOverlayEffect> BlendingOptions::call_000_AddPatternOverlay() {
    return add_pattern_overlay(site);
}
std::shared_ptr<DropShadowEffect> BlendingOptions::call_000_AddDropShadow() {
    return add_drop_shadow(site);
}
std::shared_ptr<OuterGlowEffect> BlendingOptions::call_000_AddOuterGlow() {
    return add_outer_glow(site);
}
std::shared_ptr<InnerShadowEffect> BlendingOptions::call_000_AddInnerShadow() {
    return add_inner_shadow(site);
}
std::shared_ptr<StrokeEffect> BlendingOptions::call_000_AddStroke(fs::FillType fill_type) {
    return add_stroke(site, fill_type);
}
std::shared_ptr<Array<std::shared_ptr<ILayerEffect>>> BlendingOptions::get_Effects() {
    return effects_in(site);
}

// The layer's effects become the given ones, in their order (each copied
// from where it stands, so an effect of another layer may be given); the
// effects of kinds without a class and the other items keep their places.
// A kind given more than once, or kept as a list already, is written as
// its list (the topmost first), and else as its single item.
void BlendingOptions::set_Effects(const std::shared_ptr<Array<std::shared_ptr<ILayerEffect>>>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    struct Given {
        const EffectItemKeys* kind;
        std::vector<Descriptor> bodies;  // in the order they are drawn
        // The places of this style's list views given, by body.
        std::vector<std::shared_ptr<engine::psd::ListSlot>> slots;
    };
    std::vector<Given> given;
    for (const auto& e : v->items) {
        if (!e) throw engine::ArgumentNullException("An effect is null. (Parameter 'value')");
        const auto* view = dynamic_cast<const EffectView*>(e.get());
        if (!view) throw engine::ArgumentException("The effect is not one the library made. (Parameter 'value')");
        const desc::Identifier key = st::key_of(view->item_key());
        const EffectItemKeys* kind = kind_of(key);
        Descriptor body = view->site->read();
        body.class_id = key;
        auto g = std::find_if(given.begin(), given.end(), [&](const Given& x) { return x.kind == kind; });
        if (g == given.end()) {
            given.push_back({kind, {}, {}});
            g = given.end() - 1;
        } else if (!kind->multi) {
            throw engine::ArgumentException("A layer style holds one effect of this kind; '" + key.text +
                                            "' is given twice. (Parameter 'value')");
        }
        g->bodies.push_back(std::move(body));
        const auto* in_list = dynamic_cast<const engine::psd::ListSlotRef*>(view->site.get());
        g->slots.push_back(in_list && kind->multi && in_list->key() == kind->multi &&
                                   in_list->parent()->owner() == site->owner()
                               ? in_list->slot()
                               : nullptr);
    }
    // The views of this style's lists follow the effects given to where the
    // lists have them now; views of effects not given lose theirs.
    std::map<std::pair<std::string, std::size_t>, std::size_t> moves;
    auto moved = [&](const EffectItemKeys& kind, const engine::psd::ListSlot& slot, std::size_t to) {
        if (!slot.gone) moves[{kind.multi, slot.index}] = to;
    };
    site->edit([&](Descriptor& d) {
        std::vector<desc::Item> made;
        for (Given& g : given) {
            if (g.bodies.size() > 1 || fx::effect_list(d, g.kind->kind)) {
                std::vector<desc::Value> list;
                for (std::size_t i = g.bodies.size(); i-- > 0;) {
                    if (g.slots[i]) moved(*g.kind, *g.slots[i], list.size());
                    list.push_back(desc::Value::of_object(std::move(g.bodies[i])));
                }
                made.push_back({st::key_of(g.kind->multi), desc::Value::of_list(std::move(list))});
            } else {
                made.push_back({st::key_of(g.kind->single), desc::Value::of_object(std::move(g.bodies.front()))});
            }
        }
        std::vector<desc::Item> items;
        bool placed = false;
        for (desc::Item& item : d.items) {
            if (!has_class(item.key)) {
                items.push_back(std::move(item));
                continue;
            }
            // The given effects stand where the first of the old ones stood.
            if (!placed) {
                for (desc::Item& m : made) items.push_back(m);
                placed = true;
            }
        }
        // A style without effects of these kinds takes them after its
        // other items, where Photoshop writes effects.
        if (!placed)
            for (desc::Item& m : made) items.push_back(m);
        d.items = std::move(items);
    });
    for (const EffectItemKeys& k : fx::kinds) {
        if (!k.multi) continue;
        engine::psd::list_reordered(site, k.multi, [&](std::size_t index) -> std::optional<std::size_t> {
            const auto to = moves.find({k.multi, index});
            if (to == moves.end()) return std::nullopt;
            return to->second;
        });
    }
}
bool BlendingOptions::get_AreEffectsEnabled() {
    return site->read().boolean("masterFXSwitch", true);
}
void BlendingOptions::set_AreEffectsEnabled(bool v) {
    site->edit([&](Descriptor& d) { d.set(desc::Identifier::string("masterFXSwitch"), desc::Value::of_bool(v)); });
}

// ------------------------------------------------------------ the effects

// ------------------------------------------------------------ outer glow

// A glow is a colour, or a gradient where the descriptor holds one.
std::shared_ptr<fs::IFillSettings> OuterGlowEffect::get_FillColor() {
    const Descriptor d = site->read();
    if (engine::psd::fills::Settings(d, fs::FillKind::GradientFill).object(fs::FillItem::Gradient))
        return fs::BaseFillSettingsModel::over(fs::FillType::GRADIENT, site);
    return fs::BaseFillSettingsModel::over(fs::FillType::COLOR, site);
}
void OuterGlowEffect::set_FillColor(const std::shared_ptr<fs::IFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto* fill = dynamic_cast<const fs::BaseFillSettingsModel*>(v.get());
    if (!fill) throw engine::ArgumentException("The fill is not one the library made. (Parameter 'value')");
    if (fill->kind() == fs::FillType::PATTERN)
        throw engine::ArgumentException("A glow is a colour or a gradient, not a pattern. (Parameter 'value')");
    const Descriptor from = fill->site->read();
    // The glow's paint is the fill's: a colour glow keeps no gradient, a
    // gradient glow no colour.
    const engine::psd::fills::Spec& other =
        fill->kind() == fs::FillType::COLOR
            ? *engine::psd::fills::spec(fs::FillKind::GradientFill, fs::FillItem::Gradient)
            : *engine::psd::fills::spec(fs::FillKind::ColorFill, fs::FillItem::Color);
    site->edit([&](Descriptor& d) {
        d.remove(other.key);
        fill->copy_into(from, d);
    });
}
// The intensity lives only in the layer's legacy outer-glow record, which
// the lfx2 descriptor has no item for. A glow without that record has the
// intensity Photoshop writes for every glow, 0; setting one needs the
// record.
namespace {
constexpr engine::psd::FourCC kLegacyBlock = engine::psd::fourcc("lrFX");

// The layer's legacy block, if it has one; an effect taken off its layer
// refuses here.
const engine::psd::TaggedBlock* legacy_block(const EffectView& e) {
    (void)e.site->read();
    const engine::psd::TaggedBlocks* blocks = e.site->layer_blocks();
    return blocks ? blocks->find(kLegacyBlock) : nullptr;
}
}  // namespace

int32_t OuterGlowEffect::get_Intensity() {
    const engine::psd::TaggedBlock* b = legacy_block(*this);
    return b ? engine::psd::legacy_glow_intensity(b->data).value_or(0) : 0;
}
void OuterGlowEffect::set_Intensity(int32_t v) {
    const engine::psd::TaggedBlock* b = legacy_block(*this);
    std::optional<std::vector<std::uint8_t>> data;
    if (b) data = engine::psd::with_legacy_glow_intensity(b->data, v);
    if (!data)
        throw engine::InvalidOperationException(
            "The layer keeps no legacy outer glow record ('oglw' in its 'lrFX' block), the only place an outer "
            "glow's intensity is stored.");
    site->layer_blocks()->set_data(kLegacyBlock, std::move(*data));
    site->document_changed();
}

// ------------------------------------------------------------ stroke

// The stroke's paint ('PntT') decides the kind of its fill; the fill's
// items live in the stroke's own descriptor.
std::shared_ptr<fs::BaseFillSettings> StrokeEffect::get_FillSettings() {
    return fs::BaseFillSettingsModel::over(static_cast<fs::FillType>(fx().choice(EffectItem::PaintType, fx::stroke_paints)),
                                           site);
}
void StrokeEffect::set_FillSettings(const std::shared_ptr<fs::BaseFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Descriptor from = v->site->read();
    const fs::FillType kind = v->kind();
    site->edit([&](Descriptor& d) {
        fx::set_enumeration(d, EffectKind::Stroke, EffectItem::PaintType, fx::stroke_paints[static_cast<std::size_t>(kind)]);
        v->copy_into(from, d);
    });
    carry_fill(*v, site);
}

// ------------------------------------------------------------ overlays

// The overlay's gradient items are the fill's: the settings are a view
// over the effect.
std::shared_ptr<fs::GradientFillSettings> GradientOverlayEffect::get_Settings() {
    return std::static_pointer_cast<fs::GradientFillSettings>(
        fs::BaseFillSettingsModel::over(fs::FillType::GRADIENT, site));
}
void GradientOverlayEffect::set_Settings(const std::shared_ptr<fs::GradientFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Descriptor from = v->site->read();
    site->edit([&](Descriptor& d) { v->copy_into(from, d); });
}

std::shared_ptr<fs::PatternFillSettings> PatternOverlayEffect::get_Settings() {
    return std::static_pointer_cast<fs::PatternFillSettings>(
        fs::BaseFillSettingsModel::over(fs::FillType::PATTERN, site));
}
void PatternOverlayEffect::set_Settings(const std::shared_ptr<fs::PatternFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Descriptor from = v->site->read();
    site->edit([&](Descriptor& d) { v->copy_into(from, d); });
    carry_fill(*v, site);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layereffects
