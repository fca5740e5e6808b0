/*
 * Describes colour, gradient and pattern fills as constant tables of rows, one table per Kind, and
 * reads, edits and builds the descriptors that hold them. table() hands out the rows for a kind,
 * and the readers pair a descriptor with a kind through Settings, so that a key, its unit and the
 * value of an absent item come from the row. The builders further down spell keys, units and class
 * ids out themselves, so a key changed in a row has to be changed there as well.
 */
#include "vemora/engine/psd/fill_schema.hpp"

#include "vemora/engine/psd/color_descriptor.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vemora::engine::psd::fills {

namespace {

using descriptor::Descriptor;
using descriptor::Identifier;
using descriptor::Value;
using I = Item;
using T = Type;

// An absent item means what the compositor draws it as, which is also
// what Photoshop's own files mean by leaving it out: a gradient at 90
// degrees, 100 %, aligned with the layer, mixed the classic way; a
// pattern at its own size and angle, its tiles starting at the layer; a
// gradient of full smoothness, or of noise half rough over the full
// range in restricted colours.
constexpr Spec color_fill_table[] = {
    {I::Color, "Clr ", T::Color, nullptr, 0, "RGBC"},
};
// One row shared by the fill table and the gradient table, since either descriptor may carry the
// method. interpolation() below asks the fill first and the gradient second.
constexpr Spec interpolation = {
    I::Interpolation, "gradientsInterpolationMethod", T::Enumeration, nullptr, 0, "gradientInterpolationMethodType",
    "Gcls",           interpolation_methods};
// The fourth column is the unit and the fifth the number that stands in for an absent item, with 0
// and 1 for booleans. In an enumeration row the last three are the type id, the value for an
// absent item and the list of its values.
constexpr Spec gradient_fill_table[] = {
    {I::Gradient, "Grad", T::Object, nullptr, 0, "Grdn"},
    {I::Angle, "Angl", T::Number, "#Ang", 0},
    {I::Style, "Type", T::Enumeration, nullptr, 0, "GrdT", "Lnr ", gradient_styles},
    {I::Reverse, "Rvrs", T::Boolean, nullptr, 0},
    {I::Dither, "Dthr", T::Boolean, nullptr, 0},
    {I::Align, "Algn", T::Boolean, nullptr, 1},
    {I::Scale, "Scl ", T::Number, "#Prc", 100},
    {I::Offset, "Ofst", T::Object, nullptr, 0, "Pnt "},
    interpolation,
};
// Lnkd and Algn both stand at 1 when absent, so a pattern fill with neither item counts as linked
// in pattern_linked().
constexpr Spec pattern_fill_table[] = {
    {I::Pattern, "Ptrn", T::Object, nullptr, 0, "Ptrn"},
    {I::Scale, "Scl ", T::Number, "#Prc", 100},
    {I::Linked, "Lnkd", T::Boolean, nullptr, 1},
    {I::Align, "Algn", T::Boolean, nullptr, 1},
    {I::Phase, "phase", T::Object, nullptr, 0, "Pnt "},
    {I::Angle, "Angl", T::Number, "#Ang", 0},
    // Kept beside the pattern by some writers; nothing draws it.
    {I::Color, "Clr ", T::Color, nullptr, 0, "RGBC"},
};
// One table serves both forms of gradient: the stop lists belong to the custom form, and the rows
// from ShTr on to the noise form. The 0 and 100 on the two list rows are the value of one missing
// entry, which limits() puts in, not a length.
constexpr Spec gradient_table[] = {
    {I::Name, "Nm  ", T::Text, nullptr, 0},
    {I::Form, "GrdF", T::Enumeration, nullptr, 0, "GrdF", "CstS", gradient_forms},
    {I::Smoothness, "Intr", T::Number, nullptr, 4096},
    {I::ColorStops, "Clrs", T::List, nullptr, 0, "Clrt"},
    {I::TransparencyStops, "Trns", T::List, nullptr, 0, "TrnS"},
    interpolation,
    {I::ShowTransparency, "ShTr", T::Boolean, nullptr, 0},
    {I::VectorColor, "VctC", T::Boolean, nullptr, 1},
    {I::ColorModel, "ClrS", T::Enumeration, nullptr, 0, "ClrS", "RGBC", noise_models},
    {I::Seed, "RndS", T::Integer, nullptr, 0},
    {I::Roughness, "Smth", T::Integer, nullptr, 2048},
    {I::Minimum, "Mnm ", T::List, nullptr, 0},
    {I::Maximum, "Mxm ", T::List, nullptr, 100},
};
// Shared by both stop tables. new_gradient() puts its first stop at 0 and its last at 4096, so
// 2048 is half way along.
constexpr Spec location = {I::Location, "Lctn", T::Integer, nullptr, 0};
constexpr Spec midpoint = {I::Midpoint, "Mdpn", T::Integer, nullptr, 50};
// A stop without a type reads as "UsrS", the value color_stop() writes.
constexpr Spec color_stop_table[] = {
    {I::Color, "Clr ", T::Color, nullptr, 0, "RGBC"},
    {I::StopType, "Type", T::Enumeration, nullptr, 0, "Clry", "UsrS", stop_types},
    location,
    midpoint,
};
constexpr Spec transparency_stop_table[] = {
    {I::Opacity, "Opct", T::Number, "#Prc", 100},
    location,
    midpoint,
};
// An offset is a point in percent, while the pattern phase below is a point of plain numbers. Both
// use the class "Pnt ", so the class alone doesn't tell which table applies.
constexpr Spec gradient_offset_table[] = {
    {I::Horizontal, "Hrzn", T::Number, "#Prc", 0},
    {I::Vertical, "Vrtc", T::Number, "#Prc", 0},
};
constexpr Spec pattern_phase_table[] = {
    {I::Horizontal, "Hrzn", T::Number, nullptr, 0},
    {I::Vertical, "Vrtc", T::Number, nullptr, 0},
};
constexpr Spec pattern_ref_table[] = {
    {I::Name, "Nm  ", T::Text, nullptr, 0},
    {I::Identifier, "Idnt", T::Text, nullptr, 0},
};

}  // namespace

// The switch has no default, which lets a compiler warn when a new kind is left out. The results
// are string literals, so the pointers stay valid for the whole run.
const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::ColorFill:
            return "colour fill";
        case Kind::GradientFill:
            return "gradient fill";
        case Kind::PatternFill:
            return "pattern fill";
        case Kind::Gradient:
            return "gradient";
        case Kind::ColorStop:
            return "colour stop";
        case Kind::TransparencyStop:
            return "transparency stop";
        case Kind::GradientOffset:
            return "gradient offset";
        case Kind::PatternPhase:
            return "pattern phase";
        case Kind::PatternRef:
            return "pattern";
    }
    return "fill";
}

// The spans view constant tables of static lifetime, so a caller may keep one. A value outside the
// enumeration gets an empty span.
std::span<const Spec> table(Kind kind) {
    switch (kind) {
        case Kind::ColorFill:
            return color_fill_table;
        case Kind::GradientFill:
            return gradient_fill_table;
        case Kind::PatternFill:
            return pattern_fill_table;
        case Kind::Gradient:
            return gradient_table;
        case Kind::ColorStop:
            return color_stop_table;
        case Kind::TransparencyStop:
            return transparency_stop_table;
        case Kind::GradientOffset:
            return gradient_offset_table;
        case Kind::PatternPhase:
            return pattern_phase_table;
        case Kind::PatternRef:
            return pattern_ref_table;
    }
    return {};
}

// The kind is needed because one item can have different rows: Horizontal is a percentage in a
// gradient offset and has no unit in a pattern phase.
const Spec* spec(Kind kind, Item item) {
    return schema::find(table(kind), item);
}

// The fill's own method wins over the one in its gradient. If the fill has none, the gradient's
// answer stands.
std::string interpolation(const Descriptor& fill) {
    const Settings f(fill, Kind::GradientFill);
    if (f.has(Item::Interpolation)) {
        const Value* v = fill.find(f.row(Item::Interpolation).key);
        // An item of another type under this key is passed over, and the gradient is asked as if
        // the fill had none.
        if (v->type == descriptor::type::enumerated) return v->id2.text;
    }
    return f.part(Item::Gradient, Kind::Gradient).enumeration(Item::Interpolation);
}

// Gives the id as plain ASCII. Zero characters and those from 128 up are dropped, not replaced, so
// the text "a", U+00E9, "b" comes out as "ab". A missing id, or one that is not text, gives an
// empty string.
std::string pattern_id(const Descriptor& fill) {
    const Settings ref = Settings(fill, Kind::PatternFill).part(Item::Pattern, Kind::PatternRef);
    const Value* id = ref.descriptor().find(ref.row(Item::Identifier).key);
    std::string out;
    if (id && id->type == descriptor::type::text)
        for (char16_t c : id->plain_text())
            if (c && c < 128) out += static_cast<char>(c);
    return out;
}

// Both flags have to hold: a fill that is marked linked but not aligned counts as unlinked.
bool pattern_linked(const Descriptor& fill) {
    const Settings f(fill, Kind::PatternFill);
    return f.flag(Item::Align) && f.flag(Item::Linked);
}

void set_pattern_linked(const Ref& fill, bool v) {
    FillRef(fill, Kind::PatternFill).edit([&](schema::Writer<Item> w) {
        w.set_flag(Item::Linked, v);
        // With Algn stored as false, pattern_linked() would still answer false after linking, so
        // it is raised too. An absent Algn already reads as true and isn't added. Unlinking leaves
        // Algn as it is.
        if (v && w.view().has(Item::Align)) w.set_flag(Item::Align, true);
    });
}

// Reads the four channel limits in percent. Entries that are missing, not numbers or not finite
// keep the row's value, 0 for Minimum and 100 for Maximum, and the others are clamped to 0 to 100.
// A Maximum list of 20 and 150 gives 20, 100, 100, 100.
std::array<double, 4> limits(const Descriptor& gradient, Item item) {
    const Settings g(gradient, Kind::Gradient);
    const double absent = g.row(item).number;
    std::array<double, 4> out{absent, absent, absent, absent};
    if (const Value* list = g.list(item))
        for (std::size_t i = 0; i < out.size() && i < list->list.size(); ++i)
            if (const std::optional<double> x = list->list[i].as_number(); x && std::isfinite(*x))
                out[i] = std::clamp(*x, 0.0, 100.0);
    return out;
}

// Stores four integers, one per channel, so fractions of a percent don't survive a trip through
// limits().
void set_limits(Descriptor& gradient, Item item, const std::array<double, 4>& percent) {
    std::vector<Value> four;
    for (double v : percent) four.push_back(Value::of_integer(schema::whole(v)));
    schema::Writer<Item>(gradient, table(Kind::Gradient), name_of(Kind::Gradient)).set_list(item, std::move(four));
}

namespace {

// A point in percent, as a gradient offset needs. The pattern phase has no unit and is built
// separately in add_pattern_fill().
Descriptor point(double h, double v) {
    Descriptor p;
    p.class_id = "Pnt ";
    p.items.push_back({"Hrzn", Value::of_unit_float(fourcc("#Prc"), h)});
    p.items.push_back({"Vrtc", Value::of_unit_float(fourcc("#Prc"), v)});
    return p;
}

}  // namespace

// The components run from 0 to 255, as the white stop of new_gradient() shows. The fourth one is
// filler, since RGB has three.
Value color_stop(double r, double g, double b, std::int32_t location, std::int32_t midpoint) {
    Descriptor s;
    s.class_id = "Clrt";
    s.items.push_back({"Clr ", Value::of_object(color_descriptor({ColorModel::RGB, {r, g, b, 0}}))});
    s.items.push_back({"Type", Value::of_enum("Clry", "UsrS")});
    s.items.push_back({"Lctn", Value::of_integer(location)});
    s.items.push_back({"Mdpn", Value::of_integer(midpoint)});
    return Value::of_object(std::move(s));
}

Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint) {
    Descriptor s;
    s.class_id = "TrnS";
    s.items.push_back({"Opct", Value::of_unit_float(fourcc("#Prc"), opacity)});
    s.items.push_back({"Lctn", Value::of_integer(location)});
    s.items.push_back({"Mdpn", Value::of_integer(midpoint)});
    return Value::of_object(std::move(s));
}

// Black to white, fully opaque, with both stop lists spanning 0 to 4096. Plain push_back will do
// because the descriptor starts empty and gets each key once.
Descriptor new_gradient() {
    Descriptor g;
    g.class_id = "Grdn";
    g.items.push_back({"Nm  ", Value::of_text(u"Custom")});
    g.items.push_back({"GrdF", Value::of_enum("GrdF", "CstS")});
    g.items.push_back({"Intr", Value::of_double(4096)});
    g.items.push_back({"Clrs", Value::of_list({color_stop(0, 0, 0, 0, 50), color_stop(255, 255, 255, 4096, 50)})});
    g.items.push_back({"Trns", Value::of_list({transparency_stop(100, 0, 50), transparency_stop(100, 4096, 50)})});
    return g;
}

// The items from ShTr on repeat what the table gives for absent ones. GrdF has to be written,
// since without it the gradient would read as the custom form.
Descriptor new_noise_gradient() {
    auto four = [](std::int32_t v) {
        std::vector<Value> items(4, Value::of_integer(v));
        return Value::of_list(std::move(items));
    };
    Descriptor g;
    g.class_id = "Grdn";
    g.items.push_back({"Nm  ", Value::of_text(u"Noise")});
    g.items.push_back({"GrdF", Value::of_enum("GrdF", "ClNs")});
    g.items.push_back({"ShTr", Value::of_bool(false)});
    g.items.push_back({"VctC", Value::of_bool(true)});
    g.items.push_back({"ClrS", Value::of_enum("ClrS", "RGBC")});
    g.items.push_back({"RndS", Value::of_integer(0)});
    g.items.push_back({"Smth", Value::of_integer(2048)});
    g.items.push_back({"Mnm ", four(0)});
    g.items.push_back({"Mxm ", four(100)});
    return g;
}

// Adds to a descriptor the caller holds and writes the full set of items, whereas new_fill()
// starts an empty one and writes just angle, type and gradient.
void add_gradient_fill(Descriptor& d) {
    d.set("Grad", Value::of_object(new_gradient()));
    d.set("Angl", Value::of_unit_float(fourcc("#Ang"), 90));
    d.set("Type", Value::of_enum("GrdT", "Lnr "));
    d.set("Rvrs", Value::of_bool(false));
    d.set("Dthr", Value::of_bool(false));
    d.set("Algn", Value::of_bool(true));
    d.set("Scl ", Value::of_unit_float(fourcc("#Prc"), 100));
    d.set("Ofst", Value::of_object(point(0, 0)));
}

// Stores a reference by name and id, without the pattern's pixels. Empty strings are accepted, and
// pattern_id() then gives an empty string.
void set_pattern(Descriptor& d, std::u16string_view name, std::u16string_view id) {
    Descriptor pattern;
    pattern.class_id = "Ptrn";
    pattern.items.push_back({"Nm  ", Value::of_text(name)});
    pattern.items.push_back({"Idnt", Value::of_text(id)});
    d.set("Ptrn", Value::of_object(std::move(pattern)));
}

Descriptor new_fill(Kind kind) {
    Descriptor d;
    switch (kind) {
        case Kind::ColorFill:
            d.set("Clr ", Value::of_object(color_descriptor({ColorModel::RGB, {0, 0, 0, 0}})));
            return d;
        case Kind::PatternFill:
            set_pattern(d, u"", u"");
            d.set("Scl ", Value::of_unit_float(fourcc("#Prc"), 100));
            d.set("Algn", Value::of_bool(true));
            return d;
        // Kinds other than the two above end here too, so a caller asking for a stop or an offset
        // gets a gradient fill.
        default: {
            Descriptor g = new_gradient();
            g.set("Nm  ", Value::of_text(u"Black, White"));
            d.set("Angl", Value::of_unit_float(fourcc("#Ang"), 90));
            d.set("Type", Value::of_enum("GrdT", "Lnr "));
            d.set("Grad", Value::of_object(std::move(g)));
            return d;
        }
    }
}

// Algn is left out and reads as true from its row, so with Lnkd set the new fill counts as linked.
void add_pattern_fill(Descriptor& d) {
    set_pattern(d, u"", u"");
    d.set("Scl ", Value::of_unit_float(fourcc("#Prc"), 100));
    d.set("Lnkd", Value::of_bool(true));
    Descriptor phase;
    phase.class_id = "Pnt ";
    phase.items.push_back({"Hrzn", Value::of_double(0)});
    phase.items.push_back({"Vrtc", Value::of_double(0)});
    d.set("phase", Value::of_object(std::move(phase)));
}

}  // namespace vemora::engine::psd::fills
