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

std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// ------------------------------------------------------------ shared items

bool visible(const EffectView& e) {
    return e.site->read().boolean("enab", true);
}
// An effect switched on is part of the style: Photoshop keeps the kinds a
// style does not use as items not present, which nothing draws.
void set_visible(EffectView& e, bool v) {
    e.site->edit([&](Descriptor& d) {
        d.set("enab", desc::Value::of_bool(v));
        if (v && !d.boolean("present", true)) d.set(desc::Identifier::string("present"), desc::Value::of_bool(true));
    });
}
std::uint8_t opacity(const EffectView& e) {
    return st::opacity_of(e.site->read(), "Opct");
}
void set_opacity(EffectView& e, std::uint8_t v) {
    e.site->edit([&](Descriptor& d) { st::set_opacity(d, "Opct", v); });
}
ApiBlendMode blend_mode(const EffectView& e) {
    return static_cast<ApiBlendMode>(st::blend_mode_of(e.site->read(), "Md  "));
}
void set_blend_mode(EffectView& e, ApiBlendMode v) {
    e.site->edit([&](Descriptor& d) { st::set_blend_mode(d, "Md  ", static_cast<engine::psd::BlendMode>(v)); });
}
Color color(const EffectView& e) {
    const Descriptor d = e.site->read();
    const Descriptor* c = d.object("Clr ");
    if (!c) return Color(engine::drawing::Color::from_argb(255, 0, 0, 0));
    return Color(st::color_of(*c));
}
void set_color(EffectView& e, const Color& v) {
    e.site->edit([&](Descriptor& d) { st::add_color_fill(d, v.value); });
}
std::int32_t integer(const EffectView& e, std::string_view key, double when_absent) {
    return rounded(st::number_of(e.site->read(), key, when_absent));
}
void set_integer(EffectView& e, std::string_view key, std::int32_t v, const char* unit) {
    e.site->edit([&](Descriptor& d) { st::set_number(d, key, v, unit); });
}
bool flag(const EffectView& e, std::string_view key, bool when_absent) {
    return e.site->read().boolean(key, when_absent);
}
void set_flag(EffectView& e, std::string_view key, bool v) {
    e.site->edit([&](Descriptor& d) { d.set(st::key_of(key), desc::Value::of_bool(v)); });
}

// The shape of an effect's contour: linear, as Photoshop's default.
desc::Value linear_contour() {
    auto point = [](double x) {
        Descriptor p;
        p.class_id = "CrPt";
        p.items.push_back({"Hrzn", desc::Value::of_double(x)});
        p.items.push_back({"Vrtc", desc::Value::of_double(x)});
        return desc::Value::of_object(std::move(p));
    };
    Descriptor c;
    c.class_id = "ShpC";
    c.items.push_back({"Nm  ", desc::Value::of_text(u"Linear")});
    c.items.push_back({"Crv ", desc::Value::of_list({point(0), point(255)})});
    return desc::Value::of_object(std::move(c));
}

desc::Value percent(double v) {
    return desc::Value::of_unit_float(engine::psd::fourcc("#Prc"), v);
}
desc::Value pixels(double v) {
    return desc::Value::of_unit_float(engine::psd::fourcc("#Pxl"), v);
}

// The items every new effect starts with.
Descriptor effect_head(const char* class_id, const char* mode) {
    Descriptor d;
    d.class_id = class_id;
    d.items.push_back({"enab", desc::Value::of_bool(true)});
    d.items.push_back({desc::Identifier::string("present"), desc::Value::of_bool(true)});
    d.items.push_back({desc::Identifier::string("showInDialog"), desc::Value::of_bool(true)});
    d.items.push_back({"Md  ", desc::Value::of_enum("BlnM", mode)});
    return d;
}

// Photoshop's new shadows: black, multiplied, 75 %, 120 degrees (the
// global light), 5 pixels away and 5 pixels soft.
Descriptor new_shadow(const char* class_id, bool drop) {
    Descriptor d = effect_head(class_id, "Mltp");
    st::add_color_fill(d, engine::drawing::Color::from_argb(255, 0, 0, 0));
    d.items.push_back({"Opct", percent(75)});
    d.items.push_back({"uglg", desc::Value::of_bool(true)});
    d.items.push_back({"lagl", desc::Value::of_unit_float(engine::psd::fourcc("#Ang"), 120)});
    d.items.push_back({"Dstn", pixels(5)});
    d.items.push_back({"Ckmt", pixels(0)});
    d.items.push_back({"blur", pixels(5)});
    d.items.push_back({"Nose", percent(0)});
    d.items.push_back({"AntA", desc::Value::of_bool(false)});
    d.items.push_back({"TrnS", linear_contour()});
    if (drop) d.items.push_back({desc::Identifier::string("layerConceals"), desc::Value::of_bool(true)});
    return d;
}

Descriptor new_outer_glow() {
    Descriptor d = effect_head("OrGl", "Scrn");
    st::add_color_fill(d, engine::drawing::Color::from_argb(255, 255, 255, 190));
    d.items.push_back({"Opct", percent(75)});
    d.items.push_back({"GlwT", desc::Value::of_enum("BETE", "SfBL")});
    d.items.push_back({"Ckmt", pixels(0)});
    d.items.push_back({"blur", pixels(5)});
    d.items.push_back({"Nose", percent(0)});
    d.items.push_back({"ShdN", percent(0)});
    d.items.push_back({"AntA", desc::Value::of_bool(false)});
    d.items.push_back({"TrnS", linear_contour()});
    d.items.push_back({"Inpr", percent(50)});
    return d;
}

Descriptor new_overlay(const char* class_id, void (*fill)(Descriptor&)) {
    Descriptor d = effect_head(class_id, "Nrml");
    d.items.push_back({"Opct", percent(100)});
    fill(d);
    return d;
}

void red_fill(Descriptor& d) {
    st::add_color_fill(d, engine::drawing::Color::from_argb(255, 255, 0, 0));
}

// The paint types of a stroke ('FrFl'), in the order of FillType.
constexpr const char* kPaintTypes[] = {"SClr", "GrFl", "Ptrn"};
// The stroke positions ('FStl'), in the order of StrokePosition.
constexpr const char* kStrokePositions[] = {"InsF", "CtrF", "OutF"};

void add_fill_of(Descriptor& d, fs::FillType kind) {
    switch (kind) {
        case fs::FillType::COLOR:
            st::add_color_fill(d, engine::drawing::Color::from_argb(255, 0, 0, 0));
            return;
        case fs::FillType::GRADIENT:
            st::add_gradient_fill(d);
            return;
        case fs::FillType::PATTERN:
            st::add_pattern_fill(d);
            return;
    }
    invalid_enum_argument("fillType", static_cast<int>(kind), "FillType");
}

// A new stroke: 3 pixels outside, normal, opaque, painted with a new fill
// of the kind asked for.
Descriptor new_stroke(fs::FillType kind) {
    Descriptor d = effect_head("FrFX", "Nrml");
    d.items.insert(d.items.begin() + 3, {"Styl", desc::Value::of_enum("FStl", "OutF")});
    d.items.insert(d.items.begin() + 4,
                   {"PntT", desc::Value::of_enum("FrFl", kPaintTypes[static_cast<std::size_t>(kind)])});
    d.items.push_back({"Opct", percent(100)});
    d.items.push_back({"Sz  ", pixels(3)});
    add_fill_of(d, kind);
    d.items.push_back({desc::Identifier::string("overprint"), desc::Value::of_bool(false)});
    return d;
}

// ------------------------------------------------------------ the list

// The item keys of the effects that have a class, and their classes.
constexpr const char* kEffectKeys[] = {"DrSh", "IrSh", "OrGl", "SoFi", "GrFl", "patternFill", "FrFX"};

using engine::composite::EffectItemKeys;

// The keys of the kind of effect stored under `key`, a kind's single item
// or its list; null for items that hold no effect with a class.
const EffectItemKeys* kind_of(const desc::Identifier& key) {
    if (std::find(std::begin(kEffectKeys), std::end(kEffectKeys), key.text) == std::end(kEffectKeys)) {
        for (const EffectItemKeys& k : engine::composite::effect_items)
            if (k.multi && key.text == k.multi) return kind_of(st::key_of(k.single));
        return nullptr;
    }
    for (const EffectItemKeys& k : engine::composite::effect_items)
        if (key.text == k.single) return &k;
    return nullptr;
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
        const desc::Value* list = engine::composite::effect_list(d, *kind);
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
// and reordering change: the places of the views of one list are kept
// together, and moved with their effects (a view of an effect taken off
// the list refuses from then on).
struct ListSlot {
    std::size_t index;
    bool gone = false;
};

// The views of one list: the list's key in one effects descriptor (a
// layer's or a timeline state's, told apart by what it lives in).
using SlotKey = std::pair<const void*, std::string>;
std::map<SlotKey, std::vector<std::weak_ptr<ListSlot>>>& slot_lists() {
    static std::map<SlotKey, std::vector<std::weak_ptr<ListSlot>>> lists;
    return lists;
}

SlotKey slot_key(const st::Site& effects, const char* multi) {
    return {effects->owner(), multi};
}

// The live slots of one list, after dropping those no view holds.
std::vector<std::shared_ptr<ListSlot>> slots_of(const SlotKey& key) {
    auto& lists = slot_lists();
    const auto found = lists.find(key);
    if (found == lists.end()) return {};
    std::vector<std::shared_ptr<ListSlot>> out;
    std::vector<std::weak_ptr<ListSlot>> kept;
    for (const std::weak_ptr<ListSlot>& w : found->second)
        if (std::shared_ptr<ListSlot> slot = w.lock()) {
            out.push_back(slot);
            kept.push_back(w);
        }
    if (kept.empty()) lists.erase(found);
    else found->second = std::move(kept);
    return out;
}

class ListEffectSite : public st::DescriptorSite {
public:
    ListEffectSite(st::Site parent, std::string key, std::shared_ptr<ListSlot> slot)
        : parent(std::move(parent)), key(std::move(key)), slot(std::move(slot)) {}
    Descriptor read() const override {
        Descriptor p = parent->read();
        return *element(p);
    }
    void edit(const std::function<void(Descriptor&)>& change) override {
        parent->edit([&](Descriptor& p) { change(*element(p)); });
    }
    std::shared_ptr<engine::psd::Document> document() const override { return parent->document(); }
    void document_changed() override { parent->document_changed(); }
    engine::psd::TaggedBlocks* layer_blocks() const override { return parent->layer_blocks(); }

    st::Site parent;
    std::string key;
    std::shared_ptr<ListSlot> slot;

private:
    Descriptor* element(Descriptor& p) const {
        desc::Value* list = p.find(key);
        if (slot->gone || !list || list->type != desc::type::list || slot->index >= list->list.size() ||
            !list->list[slot->index].object)
            throw engine::InvalidOperationException("The effect is no longer part of the layer's style.");
        return list->list[slot->index].object.get();
    }
};

template <class E>
std::shared_ptr<E> effect_at(const st::Site& effects, const Place& place) {
    auto e = std::make_shared<E>();
    if (!place.element) {
        e->site = st::present_item_site(effects, e->item_key());
        return e;
    }
    auto slot = std::make_shared<ListSlot>(ListSlot{*place.element});
    slot_lists()[slot_key(effects, place.kind->multi)].push_back(slot);
    e->site = std::make_shared<ListEffectSite>(effects, place.kind->multi, std::move(slot));
    return e;
}

std::shared_ptr<ILayerEffect> effect_of_place(const Place& place, const st::Site& effects) {
    const std::string_view key = place.kind->single;
    if (key == "DrSh") return effect_at<DropShadowEffect>(effects, place);
    if (key == "IrSh") return effect_at<InnerShadowEffect>(effects, place);
    if (key == "OrGl") return effect_at<OuterGlowEffect>(effects, place);
    if (key == "SoFi") return effect_at<ColorOverlayEffect>(effects, place);
    if (key == "GrFl") return effect_at<GradientOverlayEffect>(effects, place);
    if (key == "patternFill") return effect_at<PatternOverlayEffect>(effects, place);
    if (key == "FrFX") return effect_at<StrokeEffect>(effects, place);
    return nullptr;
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
        if (desc::Value* list = const_cast<desc::Value*>(engine::composite::effect_list(d, *kind))) {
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
    if (replaced_list)
        for (const std::shared_ptr<ListSlot>& slot : slots_of(slot_key(effects, kind->multi))) slot->gone = true;
    return effect_at<E>(effects, Place{kind, element});
}

// The layer's extent grown by how far the effect reaches beyond it, as
// the compositor grows a layer for its effects.
Rectangle effect_bounds(const EffectView& e, const Rectangle& layer, std::int32_t global_angle) {
    const engine::drawing::Rectangle& r = layer.value;
    const auto wide = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const engine::psd::Rect box{r.y(), r.x(), wide(std::int64_t(r.y()) + r.height()),
                                wide(std::int64_t(r.x()) + r.width())};
    const engine::psd::Rect b = engine::composite::effect_bounds(e.site->read(), e.item_key(), box, global_angle);
    return Rectangle(engine::drawing::Rectangle(b.left, b.top, wide(std::int64_t(b.right) - b.left),
                                                wide(std::int64_t(b.bottom) - b.top)));
}

// A fill copied into the effect brings along what it refers to outside
// its descriptor (a pattern), into the effect's document.
void carry_fill(const fs::BaseFillSettingsModel& fill, st::Site& effect) {
    if (const std::shared_ptr<engine::psd::Document> doc = effect->document()) fill.carry_into(*doc, effect);
}

}  // namespace

// ------------------------------------------------------------ any effects descriptor

std::shared_ptr<ColorOverlayEffect> add_color_overlay(const st::Site& effects) {
    return add_effect<ColorOverlayEffect>(effects, new_overlay("SoFi", &red_fill));
}
std::shared_ptr<GradientOverlayEffect> add_gradient_overlay(const st::Site& effects) {
    return add_effect<GradientOverlayEffect>(effects, new_overlay("GrFl", &st::add_gradient_fill));
}
std::shared_ptr<PatternOverlayEffect> add_pattern_overlay(const st::Site& effects) {
    return add_effect<PatternOverlayEffect>(effects, new_overlay("patternFill", &st::add_pattern_fill));
}
std::shared_ptr<DropShadowEffect> add_drop_shadow(const st::Site& effects) {
    return add_effect<DropShadowEffect>(effects, new_shadow("DrSh", true));
}
std::shared_ptr<OuterGlowEffect> add_outer_glow(const st::Site& effects) {
    return add_effect<OuterGlowEffect>(effects, new_outer_glow());
}
std::shared_ptr<InnerShadowEffect> add_inner_shadow(const st::Site& effects) {
    return add_effect<InnerShadowEffect>(effects, new_shadow("IrSh", false));
}
std::shared_ptr<StrokeEffect> add_stroke(const st::Site& effects, fs::FillType fill_type) {
    if (static_cast<std::size_t>(fill_type) >= std::size(kPaintTypes))
        invalid_enum_argument("fillType", static_cast<int>(fill_type), "FillType");
    return add_effect<StrokeEffect>(effects, new_stroke(fill_type));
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
    if (!place.element) return;
    for (const std::shared_ptr<ListSlot>& slot : slots_of(slot_key(effects, place.kind->multi))) {
        if (slot->index == *place.element) slot->gone = true;
        else if (slot->index > *place.element) --slot->index;
    }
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
        std::vector<std::shared_ptr<ListSlot>> slots;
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
        const auto* in_list = dynamic_cast<const ListEffectSite*>(view->site.get());
        g->slots.push_back(in_list && kind->multi && slot_key(in_list->parent, kind->multi) == slot_key(site, kind->multi)
                               ? in_list->slot
                               : nullptr);
    }
    // The views of this style's lists follow the effects given to where the
    // lists have them now; views of effects not given lose theirs.
    std::map<std::pair<std::string, std::size_t>, std::size_t> moves;
    auto moved = [&](const EffectItemKeys& kind, const ListSlot& slot, std::size_t to) {
        if (!slot.gone) moves[{kind.multi, slot.index}] = to;
    };
    site->edit([&](Descriptor& d) {
        std::vector<desc::Item> made;
        for (Given& g : given) {
            if (g.bodies.size() > 1 || engine::composite::effect_list(d, *g.kind)) {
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
    for (const EffectItemKeys& k : engine::composite::effect_items) {
        if (!k.multi) continue;
        for (const std::shared_ptr<ListSlot>& slot : slots_of(slot_key(site, k.multi))) {
            const auto to = moves.find({k.multi, slot->index});
            if (to == moves.end()) slot->gone = true;
            else slot->index = to->second;
        }
    }
}
bool BlendingOptions::get_AreEffectsEnabled() {
    return site->read().boolean("masterFXSwitch", true);
}
void BlendingOptions::set_AreEffectsEnabled(bool v) {
    site->edit([&](Descriptor& d) { d.set(desc::Identifier::string("masterFXSwitch"), desc::Value::of_bool(v)); });
}

// ------------------------------------------------------------ the effects

#define VEMORA_EFFECT_COMMON(Class)             \
    ApiBlendMode Class::get_BlendMode() {       \
        return blend_mode(*this);               \
    }                                           \
    void Class::set_BlendMode(ApiBlendMode v) { \
        set_blend_mode(*this, v);               \
    }                                           \
    bool Class::get_IsVisible() {               \
        return visible(*this);                  \
    }                                           \
    void Class::set_IsVisible(bool v) {         \
        set_visible(*this, v);                  \
    }                                           \
    uint8_t Class::get_Opacity() {              \
        return opacity(*this);                  \
    }                                           \
    void Class::set_Opacity(uint8_t v) {        \
        set_opacity(*this, v);                  \
    }

VEMORA_EFFECT_COMMON(DropShadowEffect)
VEMORA_EFFECT_COMMON(InnerShadowEffect)
VEMORA_EFFECT_COMMON(OuterGlowEffect)
VEMORA_EFFECT_COMMON(StrokeEffect)
VEMORA_EFFECT_COMMON(ColorOverlayEffect)
VEMORA_EFFECT_COMMON(GradientOverlayEffect)
VEMORA_EFFECT_COMMON(PatternOverlayEffect)

// The shadows: the angle ('lagl'), distance ('Dstn'), spread ('Ckmt'),
// size ('blur') and noise ('Nose') items.
#define VEMORA_SHADOW(Class)                   \
    Color Class::get_Color() {                 \
        return color(*this);                   \
    }                                          \
    void Class::set_Color(const Color& v) {    \
        set_color(*this, v);                   \
    }                                          \
    int32_t Class::get_Angle() {               \
        return integer(*this, "lagl", 120);    \
    }                                          \
    void Class::set_Angle(int32_t v) {         \
        set_integer(*this, "lagl", v, "#Ang"); \
    }                                          \
    bool Class::get_UseGlobalLight() {         \
        return flag(*this, "uglg", true);      \
    }                                          \
    void Class::set_UseGlobalLight(bool v) {   \
        set_flag(*this, "uglg", v);            \
    }                                          \
    int32_t Class::get_Distance() {            \
        return integer(*this, "Dstn", 5);      \
    }                                          \
    void Class::set_Distance(int32_t v) {      \
        set_integer(*this, "Dstn", v, "#Pxl"); \
    }                                          \
    int32_t Class::get_Spread() {              \
        return integer(*this, "Ckmt", 0);      \
    }                                          \
    void Class::set_Spread(int32_t v) {        \
        set_integer(*this, "Ckmt", v, "#Pxl"); \
    }                                          \
    int32_t Class::get_Size() {                \
        return integer(*this, "blur", 5);      \
    }                                          \
    void Class::set_Size(int32_t v) {          \
        set_integer(*this, "blur", v, "#Pxl"); \
    }                                          \
    int32_t Class::get_Noise() {               \
        return integer(*this, "Nose", 0);      \
    }                                          \
    void Class::set_Noise(int32_t v) {         \
        set_integer(*this, "Nose", v, "#Prc"); \
    }

VEMORA_SHADOW(DropShadowEffect)
VEMORA_SHADOW(InnerShadowEffect)

LayerEffectsTypes DropShadowEffect::get_EffectType() {
    return LayerEffectsTypes::DROP_SHADOW;
}
// The shadow is hidden where the layer is opaque ('layerConceals').
bool DropShadowEffect::get_KnocksOut() {
    return flag(*this, "layerConceals", true);
}
void DropShadowEffect::set_KnocksOut(bool v) {
    set_flag(*this, "layerConceals", v);
}
LayerEffectsTypes InnerShadowEffect::get_EffectType() {
    return LayerEffectsTypes::INNER_SHADOW;
}

// ------------------------------------------------------------ outer glow

LayerEffectsTypes OuterGlowEffect::get_EffectType() {
    return LayerEffectsTypes::OUTER_GLOW;
}
// A glow is a colour, or a gradient where the descriptor holds one.
std::shared_ptr<fs::IFillSettings> OuterGlowEffect::get_FillColor() {
    if (site->read().object("Grad")) return fs::BaseFillSettingsModel::over(fs::FillType::GRADIENT, site);
    return fs::BaseFillSettingsModel::over(fs::FillType::COLOR, site);
}
void OuterGlowEffect::set_FillColor(const std::shared_ptr<fs::IFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const auto* fill = dynamic_cast<const fs::BaseFillSettingsModel*>(v.get());
    if (!fill) throw engine::ArgumentException("The fill is not one the library made. (Parameter 'value')");
    if (fill->kind() == fs::FillType::PATTERN)
        throw engine::ArgumentException("A glow is a colour or a gradient, not a pattern. (Parameter 'value')");
    const Descriptor from = fill->site->read();
    site->edit([&](Descriptor& d) {
        d.remove(fill->kind() == fs::FillType::COLOR ? "Grad" : "Clr ");
        fill->copy_into(from, d);
    });
}
bool OuterGlowEffect::get_IsAntiAliasing() {
    return flag(*this, "AntA", false);
}
void OuterGlowEffect::set_IsAntiAliasing(bool v) {
    set_flag(*this, "AntA", v);
}
int32_t OuterGlowEffect::get_Spread() {
    return integer(*this, "Ckmt", 0);
}
void OuterGlowEffect::set_Spread(int32_t v) {
    set_integer(*this, "Ckmt", v, "#Pxl");
}
int32_t OuterGlowEffect::get_Size() {
    return integer(*this, "blur", 5);
}
void OuterGlowEffect::set_Size(int32_t v) {
    set_integer(*this, "blur", v, "#Pxl");
}
int32_t OuterGlowEffect::get_Noise() {
    return integer(*this, "Nose", 0);
}
void OuterGlowEffect::set_Noise(int32_t v) {
    set_integer(*this, "Nose", v, "#Prc");
}
// The intensity: the whole number after the version and the blur in the
// layer's legacy outer-glow record, which the lfx2 descriptor has no item
// for. A glow without that record has the intensity Photoshop writes for
// every glow, 0; setting one needs the record.
namespace {
constexpr std::size_t kIntensityAt = 8;
constexpr std::int32_t kDefaultIntensity = 0;

// Where the intensity lies in the legacy block, if the layer has a legacy
// outer glow record.
engine::psd::TaggedBlocks* legacy_glow_blocks(const EffectView& e, std::size_t& at) {
    (void)e.site->read();  // an effect taken off its layer refuses here
    engine::psd::TaggedBlocks* blocks = e.site->layer_blocks();
    const engine::psd::TaggedBlock* b = blocks ? blocks->find(engine::psd::fourcc("lrFX")) : nullptr;
    if (b)
        for (const engine::psd::LegacyEffectRecord& r : engine::psd::legacy_effect_records(b->data))
            if (r.key == "oglw" && r.size >= kIntensityAt + 4) {
                at = r.offset + kIntensityAt;
                return blocks;
            }
    return nullptr;
}
}  // namespace

int32_t OuterGlowEffect::get_Intensity() {
    std::size_t at = 0;
    const engine::psd::TaggedBlocks* blocks = legacy_glow_blocks(*this, at);
    if (!blocks) return kDefaultIntensity;
    const std::vector<std::uint8_t>& d = blocks->find(engine::psd::fourcc("lrFX"))->data;
    return static_cast<std::int32_t>((std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) |
                                     (std::uint32_t(d[at + 2]) << 8) | std::uint32_t(d[at + 3]));
}
void OuterGlowEffect::set_Intensity(int32_t v) {
    std::size_t at = 0;
    engine::psd::TaggedBlocks* blocks = legacy_glow_blocks(*this, at);
    if (!blocks)
        throw engine::InvalidOperationException(
            "The layer keeps no legacy outer glow record ('oglw' in its 'lrFX' block), the only place an outer "
            "glow's intensity is stored.");
    std::vector<std::uint8_t> d = blocks->find(engine::psd::fourcc("lrFX"))->data;
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
    blocks->set_data(engine::psd::fourcc("lrFX"), std::move(d));
    site->document_changed();
}

// The soft technique ('SfBL') rather than the precise one ('PrBL').
bool OuterGlowEffect::get_IsSoftBlend() {
    const std::optional<std::string> t = st::enum_of(site->read(), "GlwT");
    return !t || *t == "SfBL";
}
void OuterGlowEffect::set_IsSoftBlend(bool v) {
    site->edit([&](Descriptor& d) { st::set_enum(d, "GlwT", "BETE", v ? "SfBL" : "PrBL"); });
}
int32_t OuterGlowEffect::get_Range() {
    return integer(*this, "Inpr", 50);
}
void OuterGlowEffect::set_Range(int32_t v) {
    set_integer(*this, "Inpr", v, "#Prc");
}
int32_t OuterGlowEffect::get_Jitter() {
    return integer(*this, "ShdN", 0);
}
void OuterGlowEffect::set_Jitter(int32_t v) {
    set_integer(*this, "ShdN", v, "#Prc");
}

// ------------------------------------------------------------ stroke

LayerEffectsTypes StrokeEffect::get_EffectType() {
    return LayerEffectsTypes::STROKE;
}
bool StrokeEffect::get_Overprint() {
    return flag(*this, "overprint", false);
}
void StrokeEffect::set_Overprint(bool v) {
    set_flag(*this, "overprint", v);
}
StrokePosition StrokeEffect::get_Position() {
    const std::optional<std::string> p = st::enum_of(site->read(), "Styl");
    if (!p) return StrokePosition::OUTSIDE;
    for (std::size_t i = 0; i < std::size(kStrokePositions); ++i)
        if (*p == kStrokePositions[i]) return static_cast<StrokePosition>(i);
    throw engine::FormatException("The stroke position '" + *p + "' is not one the library knows.");
}
void StrokeEffect::set_Position(StrokePosition v) {
    const auto i = static_cast<std::size_t>(v);
    if (i >= std::size(kStrokePositions))
        invalid_enum_argument("value", static_cast<int>(v), "StrokePosition");
    site->edit([&](Descriptor& d) { st::set_enum(d, "Styl", "FStl", kStrokePositions[i]); });
}
int32_t StrokeEffect::get_Size() {
    return integer(*this, "Sz  ", 3);
}
void StrokeEffect::set_Size(int32_t v) {
    set_integer(*this, "Sz  ", v, "#Pxl");
}
// The stroke's paint ('PntT') decides the kind of its fill; the fill's
// items live in the stroke's own descriptor.
std::shared_ptr<fs::BaseFillSettings> StrokeEffect::get_FillSettings() {
    const std::optional<std::string> paint = st::enum_of(site->read(), "PntT");
    std::size_t kind = 0;
    if (paint) {
        kind = std::size(kPaintTypes);
        for (std::size_t i = 0; i < std::size(kPaintTypes); ++i)
            if (*paint == kPaintTypes[i]) kind = i;
        if (kind == std::size(kPaintTypes))
            throw engine::FormatException("The stroke paint '" + *paint + "' is not one the library knows.");
    }
    return fs::BaseFillSettingsModel::over(static_cast<fs::FillType>(kind), site);
}
void StrokeEffect::set_FillSettings(const std::shared_ptr<fs::BaseFillSettings>& v) {
    if (!v) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'value')");
    const Descriptor from = v->site->read();
    const fs::FillType kind = v->kind();
    site->edit([&](Descriptor& d) {
        st::set_enum(d, "PntT", "FrFl", kPaintTypes[static_cast<std::size_t>(kind)]);
        v->copy_into(from, d);
    });
    carry_fill(*v, site);
}

// ------------------------------------------------------------ overlays

LayerEffectsTypes ColorOverlayEffect::get_EffectType() {
    return LayerEffectsTypes::COLOR_OVERLAY;
}
Color ColorOverlayEffect::get_Color() {
    return color(*this);
}
void ColorOverlayEffect::set_Color(const Color& v) {
    set_color(*this, v);
}

LayerEffectsTypes GradientOverlayEffect::get_EffectType() {
    return LayerEffectsTypes::GRADIENT_OVERLAY;
}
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

LayerEffectsTypes PatternOverlayEffect::get_EffectType() {
    return LayerEffectsTypes::PATTERN_OVERLAY;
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

Rectangle DropShadowEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}
Rectangle InnerShadowEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}
Rectangle OuterGlowEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}
Rectangle StrokeEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}
Rectangle ColorOverlayEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}
Rectangle GradientOverlayEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}
Rectangle PatternOverlayEffect::call_000_GetEffectBounds(const Rectangle& layer_bounds, int32_t global_angle) {
    return effect_bounds(*this, layer_bounds, global_angle);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layereffects
