#include "vemora/engine/psd/effect_schema.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace vemora::engine::psd::effects {

namespace {

using descriptor::Descriptor;
using descriptor::Identifier;
using descriptor::Value;
using T = Type;
using I = Item;

// The rows of the kinds' tables. An absent item means what the compositor
// draws it as: nothing moved, blurred or spread, the whole contour of a
// glow, no stroke; the settings Photoshop gives a new effect are those of
// new_effect.
constexpr Spec head[] = {
    {I::Enabled, "enab", T::Boolean, nullptr, 0},
    {I::Present, "present", T::Boolean, nullptr, 1},
    {I::ShowInDialog, "showInDialog", T::Boolean, nullptr, 1},
};
constexpr Spec mode_normal = {I::Mode, "Md  ", T::Enumeration, nullptr, 0, "BlnM", "Nrml"};
constexpr Spec mode_multiply = {I::Mode, "Md  ", T::Enumeration, nullptr, 0, "BlnM", "Mltp"};
constexpr Spec color = {I::Color, "Clr ", T::Color, nullptr, 0};
constexpr Spec opacity = {I::Opacity, "Opct", T::Number, "#Prc", 100};
constexpr Spec global_light = {I::UseGlobalLight, "uglg", T::Boolean, nullptr, 1};
constexpr Spec angle = {I::Angle, "lagl", T::Number, "#Ang", 120};
constexpr Spec distance = {I::Distance, "Dstn", T::Number, "#Pxl", 0};
constexpr Spec spread = {I::Spread, "Ckmt", T::Number, "#Pxl", 0};
constexpr Spec size = {I::Size, "blur", T::Number, "#Pxl", 0};
constexpr Spec noise = {I::Noise, "Nose", T::Number, "#Prc", 0};
constexpr Spec anti_alias = {I::AntiAlias, "AntA", T::Boolean, nullptr, 0};
constexpr Spec contour = {I::Contour, "TrnS", T::Contour, nullptr, 0};
constexpr Spec glow_technique = {I::Technique, "GlwT", T::Enumeration, nullptr, 0, "BETE", "SfBL"};
constexpr Spec jitter = {I::Jitter, "ShdN", T::Number, "#Prc", 0};
constexpr Spec range = {I::Range, "Inpr", T::Number, "#Prc", 100};

template <std::size_t... N>
constexpr auto joined(const Spec (&... parts)[N]) {
    std::array<Spec, (N + ...)> out{};
    std::size_t at = 0;
    ((std::copy(std::begin(parts), std::end(parts), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
    return out;
}

constexpr Spec drop_shadow_rows[] = {mode_multiply, color, opacity, global_light, angle,   distance,
                                     spread,        size,  noise,   anti_alias,   contour,
                                     {I::KnocksOut, "layerConceals", T::Boolean, nullptr, 1}};
constexpr Spec inner_shadow_rows[] = {mode_multiply, color, opacity, global_light, angle,
                                      distance,      spread, size,   noise,        anti_alias, contour};
constexpr Spec outer_glow_rows[] = {mode_normal, color, opacity, glow_technique, spread, size,
                                    noise,       jitter, anti_alias, contour, range};
constexpr Spec inner_glow_rows[] = {mode_normal, color,  opacity,    glow_technique, spread, size,
                                    noise,       jitter, anti_alias, contour,        range,
                                    {I::Source, "glwS", T::Enumeration, nullptr, 0, "IGSr", "SrcE"}};
constexpr Spec overlay_rows[] = {mode_normal, opacity};
constexpr Spec color_overlay_rows[] = {mode_normal, color, opacity};
constexpr Spec satin_rows[] = {mode_normal,
                               color,
                               anti_alias,
                               {I::Invert, "Invr", T::Boolean, nullptr, 0},
                               opacity,
                               {I::Angle, "lagl", T::Number, "#Ang", 19},
                               distance,
                               size,
                               {I::Contour, "MpgS", T::Contour, nullptr, 0}};
constexpr Spec stroke_rows[] = {{I::Position, "Styl", T::Enumeration, nullptr, 0, "FStl", "OutF"},
                                {I::PaintType, "PntT", T::Enumeration, nullptr, 0, "FrFl", "SClr"},
                                mode_normal,
                                opacity,
                                {I::StrokeSize, "Sz  ", T::Number, "#Pxl", 0},
                                color,
                                {I::Overprint, "overprint", T::Boolean, nullptr, 0}};
constexpr Spec bevel_rows[] = {
    {I::HighlightMode, "hglM", T::Enumeration, nullptr, 0, "BlnM", "Scrn"},
    {I::HighlightColor, "hglC", T::Color, nullptr, 0},
    {I::HighlightOpacity, "hglO", T::Number, "#Prc", 75},
    {I::ShadowMode, "sdwM", T::Enumeration, nullptr, 0, "BlnM", "Mltp"},
    {I::ShadowColor, "sdwC", T::Color, nullptr, 0},
    {I::ShadowOpacity, "sdwO", T::Number, "#Prc", 75},
    {I::Technique, "bvlT", T::Enumeration, nullptr, 0, "bvlT", "PrBL"},
    {I::BevelStyle, "bvlS", T::Enumeration, nullptr, 0, "BESl", "InrB"},
    global_light,
    angle,
    {I::Altitude, "Lald", T::Number, "#Ang", 30},
    {I::Depth, "srgR", T::Number, "#Prc", 100},
    size,
    {I::Direction, "bvlD", T::Enumeration, nullptr, 0, "BESs", "In  "},
    {I::Soften, "Sftn", T::Number, "#Pxl", 0},
    {I::UseTexture, "useTexture", T::Boolean, nullptr, 0},
};

constexpr auto drop_shadow_table = joined(head, drop_shadow_rows);
constexpr auto inner_shadow_table = joined(head, inner_shadow_rows);
constexpr auto outer_glow_table = joined(head, outer_glow_rows);
constexpr auto inner_glow_table = joined(head, inner_glow_rows);
constexpr auto overlay_table = joined(head, overlay_rows);
constexpr auto color_overlay_table = joined(head, color_overlay_rows);
constexpr auto satin_table = joined(head, satin_rows);
constexpr auto stroke_table = joined(head, stroke_rows);
constexpr auto bevel_table = joined(head, bevel_rows);

bool is_number(const Value& v) {
    return v.as_number().has_value();
}

}  // namespace

std::optional<Kind> kind_of_item(std::string_view key) {
    for (const KindKeys& k : kinds)
        if (key == k.single || (k.multi && key == k.multi)) return k.kind;
    return std::nullopt;
}

const Value* effect_list(const Descriptor& d, Kind kind) {
    const KindKeys& k = keys_of(kind);
    if (!k.multi) return nullptr;
    const Value* v = d.find(k.multi);
    return v && v->type == descriptor::type::list ? v : nullptr;
}

std::span<const Spec> table(Kind kind) {
    switch (kind) {
        case Kind::DropShadow:
            return drop_shadow_table;
        case Kind::InnerShadow:
            return inner_shadow_table;
        case Kind::OuterGlow:
            return outer_glow_table;
        case Kind::InnerGlow:
            return inner_glow_table;
        case Kind::PatternOverlay:
        case Kind::GradientOverlay:
            return overlay_table;
        case Kind::ColorOverlay:
            return color_overlay_table;
        case Kind::Satin:
            return satin_table;
        case Kind::Stroke:
            return stroke_table;
        case Kind::BevelEmboss:
            return bevel_table;
    }
    return {};
}

const Spec* spec(Kind kind, Item item) {
    for (const Spec& s : table(kind))
        if (s.item == item) return &s;
    return nullptr;
}

const Spec& Settings::row(Item item) const {
    if (const Spec* s = spec(kind_, item)) return *s;
    throw std::logic_error(std::string("A ") + keys_of(kind_).name + " keeps no such item.");
}

bool Settings::has(Item item) const {
    return d_->find(row(item).key) != nullptr;
}

double Settings::number(Item item) const {
    const Spec& s = row(item);
    const Value* v = d_->find(s.key);
    if (s.type == Type::Boolean) return v && v->type == descriptor::type::boolean ? v->boolean : s.number;
    const std::optional<double> n = v ? v->as_number() : std::nullopt;
    return n ? *n : s.number;
}

bool Settings::flag(Item item) const {
    const Spec& s = row(item);
    return d_->boolean(s.key, s.number != 0);
}

std::string Settings::enumeration(Item item) const {
    const Spec& s = row(item);
    const Value* v = d_->find(s.key);
    if (v && v->type == descriptor::type::enumerated) return v->id2.text;
    return s.enum_value ? s.enum_value : "";
}

BlendMode Settings::mode(Item item) const {
    const Spec& s = row(item);
    const BlendMode absent = descriptor::blend_mode_of_name(s.enum_value).value_or(BlendMode::Normal);
    const Value* v = d_->find(s.key);
    if (!v || v->type != descriptor::type::enumerated) return absent;
    return descriptor::blend_mode_of_name(v->id2.text).value_or(absent);
}

const Descriptor* Settings::object(Item item) const {
    return d_->object(row(item).key);
}

namespace {

const Spec& row_of(Kind kind, Item item) {
    if (const Spec* s = spec(kind, item)) return *s;
    throw std::logic_error(std::string("A ") + keys_of(kind).name + " keeps no such item.");
}

Identifier key_of(std::string_view key) {
    return key.size() == 4 ? Identifier(key) : Identifier::string(key);
}

}  // namespace

void set_number(Descriptor& d, Kind kind, Item item, double v) {
    const Spec& s = row_of(kind, item);
    Value* old = d.find(s.key);
    if (old && (old->type == descriptor::type::double_ || old->type == descriptor::type::unit_float))
        old->number = v;
    else if (old && (old->type == descriptor::type::integer || old->type == descriptor::type::large_integer))
        old->integer = static_cast<std::int64_t>(std::llround(v));
    else if (s.unit)
        d.set(key_of(s.key), Value::of_unit_float(fourcc(s.unit), v));
    else
        d.set(key_of(s.key), Value::of_double(v));
}

void set_flag(Descriptor& d, Kind kind, Item item, bool v) {
    d.set(key_of(row_of(kind, item).key), Value::of_bool(v));
}

void set_enumeration(Descriptor& d, Kind kind, Item item, std::string_view value) {
    const Spec& s = row_of(kind, item);
    d.set(key_of(s.key), Value::of_enum(key_of(s.enum_type), key_of(value)));
}

void set_mode(Descriptor& d, Kind kind, Item item, BlendMode mode) {
    const std::optional<Identifier> name = descriptor::blend_mode_name_of(mode);
    if (!name)
        throw ArgumentException("The blend mode '" + fourcc_string(static_cast<FourCC>(mode)) +
                                "' cannot be given to a layer effect. (Parameter 'value')");
    const Spec& s = row_of(kind, item);
    d.set(key_of(s.key), Value::of_enum(key_of(s.enum_type), *name));
}

void set_object(Descriptor& d, Kind kind, Item item, Descriptor value) {
    d.set(key_of(row_of(kind, item).key), Value::of_object(std::move(value)));
}

std::uint8_t opacity_byte(double percent) {
    if (!std::isfinite(percent)) percent = 100;
    return static_cast<std::uint8_t>(std::clamp(std::lround(percent * 255 / 100), 0L, 255L));
}

double opacity_percent(std::uint8_t v) {
    return v * 100.0 / 255;
}

std::optional<std::size_t> index_of(std::span<const char* const> values, std::string_view value) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (value == values[i]) return i;
    return std::nullopt;
}

double EffectRef::number(Item item) const {
    const Descriptor d = ref_->read();
    return Settings(d, kind_).number(item);
}

std::int32_t EffectRef::whole(Item item) const {
    const double v = number(item);
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

bool EffectRef::flag(Item item) const {
    const Descriptor d = ref_->read();
    return Settings(d, kind_).flag(item);
}

std::string EffectRef::enumeration(Item item) const {
    const Descriptor d = ref_->read();
    return Settings(d, kind_).enumeration(item);
}

BlendMode EffectRef::mode(Item item) const {
    const Descriptor d = ref_->read();
    return Settings(d, kind_).mode(item);
}

std::uint8_t EffectRef::opacity(Item item) const {
    return opacity_byte(number(item));
}

std::size_t EffectRef::choice(Item item, std::span<const char* const> values) const {
    const std::string v = enumeration(item);
    if (const std::optional<std::size_t> i = index_of(values, v)) return *i;
    throw FormatException("The " + std::string(keys_of(kind_).name) + "'s '" + row_of(kind_, item).key + "' value '" +
                          v + "' is not one the library knows.");
}

std::optional<Descriptor> EffectRef::object(Item item) const {
    const Descriptor d = ref_->read();
    if (const Descriptor* o = Settings(d, kind_).object(item)) return *o;
    return std::nullopt;
}

void EffectRef::set_number(Item item, double v) {
    ref_->edit([&](Descriptor& d) { effects::set_number(d, kind_, item, v); });
}

void EffectRef::set_flag(Item item, bool v) {
    ref_->edit([&](Descriptor& d) { effects::set_flag(d, kind_, item, v); });
}

void EffectRef::set_enabled(bool v) {
    ref_->edit([&](Descriptor& d) {
        effects::set_flag(d, kind_, Item::Enabled, v);
        if (v && !d.boolean("present", true)) effects::set_flag(d, kind_, Item::Present, true);
    });
}

void EffectRef::set_enumeration(Item item, std::string_view value) {
    ref_->edit([&](Descriptor& d) { effects::set_enumeration(d, kind_, item, value); });
}

void EffectRef::set_mode(BlendMode mode, Item item) {
    ref_->edit([&](Descriptor& d) { effects::set_mode(d, kind_, item, mode); });
}

void EffectRef::set_opacity(std::uint8_t v, Item item) {
    set_number(item, opacity_percent(v));
}

void EffectRef::set_object(Item item, Descriptor value) {
    ref_->edit([&](Descriptor& d) { effects::set_object(d, kind_, item, std::move(value)); });
}

Value linear_contour() {
    auto point = [](double x) {
        Descriptor p;
        p.class_id = "CrPt";
        p.items.push_back({"Hrzn", Value::of_double(x)});
        p.items.push_back({"Vrtc", Value::of_double(x)});
        return Value::of_object(std::move(p));
    };
    Descriptor c;
    c.class_id = "ShpC";
    c.items.push_back({"Nm  ", Value::of_text(u"Linear")});
    c.items.push_back({"Crv ", Value::of_list({point(0), point(255)})});
    return Value::of_object(std::move(c));
}

namespace {

Value percent(double v) {
    return Value::of_unit_float(fourcc("#Prc"), v);
}
Value pixels(double v) {
    return Value::of_unit_float(fourcc("#Pxl"), v);
}
Value rgb(double r, double g, double b) {
    return Value::of_object(color_descriptor({ColorModel::RGB, {r, g, b, 0}}));
}

}  // namespace

Descriptor new_effect(Kind kind, std::size_t paint) {
    const KindKeys& keys = keys_of(kind);
    Descriptor d;
    d.class_id = key_of(keys.single);
    d.items.push_back({"enab", Value::of_bool(true)});
    d.items.push_back({Identifier::string("present"), Value::of_bool(true)});
    d.items.push_back({Identifier::string("showInDialog"), Value::of_bool(true)});
    auto mode = [&](const char* m) { d.items.push_back({"Md  ", Value::of_enum("BlnM", m)}); };
    switch (kind) {
        case Kind::DropShadow:
        case Kind::InnerShadow:
            // Black, multiplied, 75 %, 120 degrees (the global light), 5
            // pixels away and 5 pixels soft.
            mode("Mltp");
            d.items.push_back({"Clr ", rgb(0, 0, 0)});
            d.items.push_back({"Opct", percent(75)});
            d.items.push_back({"uglg", Value::of_bool(true)});
            d.items.push_back({"lagl", Value::of_unit_float(fourcc("#Ang"), 120)});
            d.items.push_back({"Dstn", pixels(5)});
            d.items.push_back({"Ckmt", pixels(0)});
            d.items.push_back({"blur", pixels(5)});
            d.items.push_back({"Nose", percent(0)});
            d.items.push_back({"AntA", Value::of_bool(false)});
            d.items.push_back({"TrnS", linear_contour()});
            if (kind == Kind::DropShadow)
                d.items.push_back({Identifier::string("layerConceals"), Value::of_bool(true)});
            return d;
        case Kind::OuterGlow:
        case Kind::InnerGlow:
            mode("Scrn");
            d.items.push_back({"Clr ", rgb(255, 255, 190)});
            d.items.push_back({"Opct", percent(75)});
            d.items.push_back({"GlwT", Value::of_enum("BETE", "SfBL")});
            d.items.push_back({"Ckmt", pixels(0)});
            d.items.push_back({"blur", pixels(5)});
            d.items.push_back({"Nose", percent(0)});
            d.items.push_back({"ShdN", percent(0)});
            d.items.push_back({"AntA", Value::of_bool(false)});
            d.items.push_back({"TrnS", linear_contour()});
            d.items.push_back({"Inpr", percent(50)});
            if (kind == Kind::InnerGlow) d.items.push_back({"glwS", Value::of_enum("IGSr", "SrcE")});
            return d;
        case Kind::ColorOverlay:
            mode("Nrml");
            d.items.push_back({"Opct", percent(100)});
            d.items.push_back({"Clr ", rgb(255, 0, 0)});
            return d;
        case Kind::GradientOverlay:
            mode("Nrml");
            d.items.push_back({"Opct", percent(100)});
            fills::add_gradient_fill(d);
            return d;
        case Kind::PatternOverlay:
            mode("Nrml");
            d.items.push_back({"Opct", percent(100)});
            fills::add_pattern_fill(d);
            return d;
        case Kind::Stroke:
            // 3 pixels outside, normal, opaque.
            d.items.push_back({"Styl", Value::of_enum("FStl", "OutF")});
            d.items.push_back(
                {"PntT", Value::of_enum("FrFl", stroke_paints[std::min(paint, std::size(stroke_paints) - 1)])});
            mode("Nrml");
            d.items.push_back({"Opct", percent(100)});
            d.items.push_back({"Sz  ", pixels(3)});
            if (paint == 1) fills::add_gradient_fill(d);
            else if (paint == 2) fills::add_pattern_fill(d);
            else d.items.push_back({"Clr ", rgb(0, 0, 0)});
            d.items.push_back({Identifier::string("overprint"), Value::of_bool(false)});
            return d;
        case Kind::Satin:
        case Kind::BevelEmboss:
            break;
    }
    throw NotSupportedException(std::string("A new ") + keys.name + " is not made here.");
}

}  // namespace vemora::engine::psd::effects
