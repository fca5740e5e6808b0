/*
 * Describes layer effects as descriptor items: for every kind of effect a constant table gives the
 * key, value type, unit and fallback of its settings. A caller names a Kind and an Item; table
 * picks the rows of the kind, spec finds the one for the item, and field_of hands its field to the
 * setters, which leave the writing to the schema functions. new_effect takes the other road and
 * builds a whole descriptor from literal keys without consulting the tables, so a key or
 * enumeration changed in one place has to be changed in the other.
 */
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
// A row holds the item, its key, the value type, the unit (null when it has none), the numeric
// fallback, then for enumerations the type, the fallback value and the values it may take. Keys
// are four characters, so the padding spaces belong to them. The two mode rows differ in their
// fallback alone: with no 'Md  ' item a glow means normal, a shadow multiply.
constexpr Spec mode_normal = {I::Mode, "Md  ", T::Enumeration, nullptr, 0, "BlnM", "Nrml"};
constexpr Spec mode_multiply = {I::Mode, "Md  ", T::Enumeration, nullptr, 0, "BlnM", "Mltp"};
constexpr Spec color = {I::Color, "Clr ", T::Color, nullptr, 0};
// Fallbacks are in the unit of the row: 100 here is 100 percent, not a factor. These shared rows
// are copied into several tables, so an edit reaches every kind that lists them.
constexpr Spec opacity = {I::Opacity, "Opct", T::Number, "#Prc", 100};
constexpr Spec global_light = {I::UseGlobalLight, "uglg", T::Boolean, nullptr, 1};
constexpr Spec angle = {I::Angle, "lagl", T::Number, "#Ang", 120};
constexpr Spec distance = {I::Distance, "Dstn", T::Number, "#Pxl", 0};
constexpr Spec spread = {I::Spread, "Ckmt", T::Number, "#Pxl", 0};
constexpr Spec size = {I::Size, "blur", T::Number, "#Pxl", 0};
constexpr Spec noise = {I::Noise, "Nose", T::Number, "#Prc", 0};
constexpr Spec anti_alias = {I::AntiAlias, "AntA", T::Boolean, nullptr, 0};
constexpr Spec contour = {I::Contour, "TrnS", T::Contour, nullptr, 0};
// These arrays fill the last column of a row, the values its enumeration may take. The blend mode
// rows leave that column out.
constexpr const char* glow_techniques[] = {soft_glow, precise_glow};
constexpr Spec glow_technique = {I::Technique, "GlwT", T::Enumeration, nullptr, 0, "BETE", "SfBL", glow_techniques};
constexpr const char* glow_sources[] = {"SrcC", "SrcE"};
constexpr const char* bevel_techniques[] = {"SfBL", "PrBL", "Slmt"};
constexpr const char* bevel_styles[] = {"OtrB", "InrB", "Embs", "PlEb", "strokeEmboss"};
constexpr const char* bevel_directions[] = {"In  ", "Out "};
constexpr Spec jitter = {I::Jitter, "ShdN", T::Number, "#Prc", 0};
constexpr Spec range = {I::Range, "Inpr", T::Number, "#Prc", 100};

constexpr Spec drop_shadow_rows[] = {mode_multiply, color, opacity, global_light, angle,   distance,
                                     spread,        size,  noise,   anti_alias,   contour,
                                     {I::KnocksOut, "layerConceals", T::Boolean, nullptr, 1}};
constexpr Spec inner_shadow_rows[] = {mode_multiply, color, opacity, global_light, angle,
                                      distance,      spread, size,   noise,        anti_alias, contour};
constexpr Spec outer_glow_rows[] = {mode_normal, color, opacity, glow_technique, spread, size,
                                    noise,       jitter, anti_alias, contour, range};
constexpr Spec inner_glow_rows[] = {
    mode_normal, color,   opacity, glow_technique,
    spread,      size,    noise,   jitter,
    anti_alias,  contour, range,   {I::Source, "glwS", T::Enumeration, nullptr, 0, "IGSr", "SrcE", glow_sources}};
// Serves the gradient and the pattern overlay. What they paint with has no row here, so asking
// this table for Color finds nothing.
constexpr Spec overlay_rows[] = {mode_normal, opacity};
constexpr Spec color_overlay_rows[] = {mode_normal, color, opacity};
// Satin spells out its own angle, because its fallback is 19 degrees where the shared row has 120,
// and its own contour, because the key is 'MpgS' where the shadows and glows use 'TrnS'.
constexpr Spec satin_rows[] = {mode_normal,
                               color,
                               anti_alias,
                               {I::Invert, "Invr", T::Boolean, nullptr, 0},
                               opacity,
                               {I::Angle, "lagl", T::Number, "#Ang", 19},
                               distance,
                               size,
                               {I::Contour, "MpgS", T::Contour, nullptr, 0}};
// The width is StrokeSize under 'Sz  ', a different item from the Size under 'blur' that the
// shadows and glows keep, so asking a stroke for Size finds no row.
constexpr Spec stroke_rows[] = {{I::Position, "Styl", T::Enumeration, nullptr, 0, "FStl", "OutF", stroke_positions},
                                {I::PaintType, "PntT", T::Enumeration, nullptr, 0, "FrFl", "SClr", stroke_paints},
                                mode_normal,
                                opacity,
                                {I::StrokeSize, "Sz  ", T::Number, "#Pxl", 0},
                                color,
                                {I::Overprint, "overprint", T::Boolean, nullptr, 0}};
// A bevel has two modes, two colours and two opacities, hence separate highlight and shadow items
// in place of the shared rows. It also has two contours: 'TrnS', the plain Contour of a shadow, is
// GlossContour here, and Contour is 'MpgS'. An item therefore maps to a key only together with its
// kind.
constexpr Spec bevel_rows[] = {
    {I::HighlightMode, "hglM", T::Enumeration, nullptr, 0, "BlnM", "Scrn"},
    {I::HighlightColor, "hglC", T::Color, nullptr, 0},
    {I::HighlightOpacity, "hglO", T::Number, "#Prc", 75},
    {I::ShadowMode, "sdwM", T::Enumeration, nullptr, 0, "BlnM", "Mltp"},
    {I::ShadowColor, "sdwC", T::Color, nullptr, 0},
    {I::ShadowOpacity, "sdwO", T::Number, "#Prc", 75},
    {I::Technique, "bvlT", T::Enumeration, nullptr, 0, "bvlT", "PrBL", bevel_techniques},
    {I::BevelStyle, "bvlS", T::Enumeration, nullptr, 0, "BESl", "InrB", bevel_styles},
    global_light,
    angle,
    {I::Altitude, "Lald", T::Number, "#Ang", 30},
    {I::Depth, "srgR", T::Number, "#Prc", 100},
    size,
    {I::Direction, "bvlD", T::Enumeration, nullptr, 0, "BESs", "In  ", bevel_directions},
    {I::GlossContour, "TrnS", T::Contour, nullptr, 0},
    {I::GlossAntiAlias, "antialiasGloss", T::Boolean, nullptr, 0},
    {I::Soften, "Sftn", T::Number, "#Pxl", 0},
    // The contour: the height's profile mapped through 'MpgS' within the
    // range (the whole profile when absent).
    {I::UseContour, "useShape", T::Boolean, nullptr, 0},
    {I::Contour, "MpgS", T::Contour, nullptr, 0},
    anti_alias,
    range,
    // The texture: the pattern's lightness as relief. Its pattern and the
    // placement of its tiles ('Ptrn', 'Algn', 'Scl ', 'phase') are a
    // pattern fill's items, read through the pattern fill's table as the
    // pattern overlay's are.
    {I::UseTexture, "useTexture", T::Boolean, nullptr, 0},
    {I::InvertTexture, "InvT", T::Boolean, nullptr, 0},
    {I::TextureDepth, "textureDepth", T::Number, "#Prc", 100},
};

using schema::joined;

// Joining head to every kind's rows is what lets Enabled, Present and ShowInDialog be looked up
// for any kind in the switch of table.
constexpr auto drop_shadow_table = joined(head, drop_shadow_rows);
constexpr auto inner_shadow_table = joined(head, inner_shadow_rows);
constexpr auto outer_glow_table = joined(head, outer_glow_rows);
constexpr auto inner_glow_table = joined(head, inner_glow_rows);
constexpr auto overlay_table = joined(head, overlay_rows);
constexpr auto color_overlay_table = joined(head, color_overlay_rows);
constexpr auto satin_table = joined(head, satin_rows);
constexpr auto stroke_table = joined(head, stroke_rows);
constexpr auto bevel_table = joined(head, bevel_rows);

}  // namespace

// A kind may be stored under its single key or under the key of its list, and both give the same
// kind. The test of k.multi has to come first: it is null for a kind without a list, and a null
// pointer must not be compared as a string.
std::optional<Kind> kind_of_item(std::string_view key) {
    for (const KindKeys& k : kinds)
        if (key == k.single || (k.multi && key == k.multi)) return k.kind;
    return std::nullopt;
}

// Null stands for three cases alike: the kind has no list key, the descriptor lacks the item, or
// the item is there but is not a list. A caller that gets a value can thus treat it as a list
// without checking its type.
const Value* effect_list(const Descriptor& d, Kind kind) {
    const KindKeys& k = keys_of(kind);
    if (!k.multi) return nullptr;
    const Value* v = d.find(k.multi);
    return v && v->type == descriptor::type::list ? v : nullptr;
}

// The spans view constants of static storage, so they stay valid for the whole run. A new kind
// needs a case here; without one it gets the empty span, spec finds no row and the setters throw
// for every item.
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

// Null when the kind has no row for the item, which is an ordinary answer here; field_of turns it
// into an error for the setters.
const Spec* spec(Kind kind, Item item) {
    return schema::find(table(kind), item);
}

namespace {

// Asking for an item the kind lacks is a programming error, not bad input, hence logic_error.
// Setting Spread on a colour overlay ends here, since its table has only the head, mode, colour
// and opacity.
schema::Field field_of(Kind kind, Item item) {
    if (const Spec* s = spec(kind, item)) return s->field();
    throw std::logic_error(std::string("A ") + keys_of(kind).name + " keeps no such item.");
}

}  // namespace

// As in the setters below, field_of runs before the schema function is entered, so an item the
// kind lacks throws with the descriptor unchanged. The number is passed on as given, in the unit
// of the row: 75 for 75 percent.
void set_number(Descriptor& d, Kind kind, Item item, double v) {
    schema::set_number(d, field_of(kind, item), v);
}

void set_flag(Descriptor& d, Kind kind, Item item, bool v) {
    schema::set_flag(d, field_of(kind, item), v);
}

void set_enumeration(Descriptor& d, Kind kind, Item item, std::string_view value) {
    schema::set_enumeration(d, field_of(kind, item), value);
}

void set_mode(Descriptor& d, Kind kind, Item item, BlendMode mode) {
    schema::set_mode(d, field_of(kind, item), mode);
}

void set_object(Descriptor& d, Kind kind, Item item, Descriptor value) {
    schema::set_object(d, field_of(kind, item), std::move(value));
}

// Enabling also marks the effect present when it was not, so an effect with both flags false ends
// with both true. Disabling is not the mirror image: it clears Enabled and leaves Present alone.
void EffectRef::set_enabled(bool v) {
    edit([&](schema::Writer<Item> w) {
        w.set_flag(Item::Enabled, v);
        if (v && !w.view().flag(Item::Present)) w.set_flag(Item::Present, true);
    });
}

// The identity curve: two points, (0, 0) and (255, 255), each with equal input and output.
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

// Takes the percentage itself, so 75 percent is 75 and not 0.75.
Value percent(double v) {
    return Value::of_unit_float(fourcc("#Prc"), v);
}
Value pixels(double v) {
    return Value::of_unit_float(fourcc("#Pxl"), v);
}
// Components run from 0 to 255, as in rgb(255, 0, 0) for red. RGB has three of them, and the
// fourth place is filled with zero.
Value rgb(double r, double g, double b) {
    return Value::of_object(color_descriptor({ColorModel::RGB, {r, g, b, 0}}));
}

}  // namespace

// The values written are those of a fresh effect and differ on purpose from the table fallbacks,
// which say what a missing item means: a new shadow gets distance 5 and opacity 75, while a shadow
// without those items reads as 0 and 100. Only a stroke looks at paint.
Descriptor new_effect(Kind kind, std::size_t paint) {
    const KindKeys& keys = keys_of(kind);
    Descriptor d;
    d.class_id = schema::key_of(keys.single);
    d.items.push_back({"enab", Value::of_bool(true)});
    // Names longer than four characters cannot be four-character keys and are stored as string
    // identifiers; the same holds for 'layerConceals' and 'overprint' below.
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
            // The inner shadow has no KnocksOut row in its table, so the item goes to the drop
            // shadow alone.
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
            // Half the range, where a glow without this item falls back to 100.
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
            // The value comes from the same stroke_paints array as the 'PntT' row of the stroke
            // table. Its order has to agree with the tests of paint below, where 1 means a
            // gradient and 2 a pattern.
            d.items.push_back(
                {"PntT", Value::of_enum("FrFl", stroke_paints[std::min(paint, std::size(stroke_paints) - 1)])});
            mode("Nrml");
            d.items.push_back({"Opct", percent(100)});
            d.items.push_back({"Sz  ", pixels(3)});
            // The fill's items go straight into the stroke's own descriptor, beside its mode and
            // size, just as the overlays take theirs.
            if (paint == 1)
                fills::add_gradient_fill(d);
            else if (paint == 2)
                fills::add_pattern_fill(d);
            else
                d.items.push_back({"Clr ", rgb(0, 0, 0)});
            d.items.push_back({Identifier::string("overprint"), Value::of_bool(false)});
            return d;
        case Kind::Satin:
        case Kind::BevelEmboss:
            break;
    }
    // Satin and bevel can be looked up and edited through their tables, but not created: they
    // leave the switch and arrive here, and the descriptor begun above is dropped.
    throw NotSupportedException(std::string("A new ") + keys.name + " is not made here.");
}

}  // namespace vemora::engine::psd::effects
