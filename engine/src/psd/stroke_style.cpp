/*
 * Reads, writes and creates the descriptor of a shape's stroke, with one table giving each item's
 * key, type, unit and default. `parse` and `encode` convert between bytes and a descriptor, and
 * the other functions work on that descriptor in place, without state of their own. Cap, join and
 * alignment are exposed as enumerations whose numeric values are positions in the `caps`, `joins`
 * and `alignments` arrays.
 */
#include "vemora/engine/psd/stroke_style.hpp"

#include "vemora/engine/error.hpp"

#include <cmath>

namespace vemora::engine::psd::stroke_style {

using descriptor::Descriptor;
using descriptor::Identifier;
using descriptor::Value;

namespace {

using I = Item;
using T = schema::Type;

// The defaults describe absent items and differ from `default_style` in one place: a missing
// strokeEnabled reads as off, while a new style switches the stroke on.
constexpr Spec rows[] = {
    {I::Version, "strokeStyleVersion", T::Integer, nullptr, 2},
    {I::Enabled, "strokeEnabled", T::Boolean, nullptr, 0},
    {I::FillEnabled, "fillEnabled", T::Boolean, nullptr, 1},
    {I::Width, "strokeStyleLineWidth", T::Number, "#Pxl", 1},
    {I::DashOffset, "strokeStyleLineDashOffset", T::Number, "#Pnt", 0},
    {I::MiterLimit, "strokeStyleMiterLimit", T::Number, nullptr, 100},
    {I::Cap, "strokeStyleLineCapType", T::Enumeration, nullptr, 0, "strokeStyleLineCapType", caps[0], caps},
    {I::Join, "strokeStyleLineJoinType", T::Enumeration, nullptr, 0, "strokeStyleLineJoinType", joins[0], joins},
    {I::Alignment, "strokeStyleLineAlignment", T::Enumeration, nullptr, 0, "strokeStyleLineAlignment", alignments[0],
     alignments},
    {I::ScaleLock, "strokeStyleScaleLock", T::Boolean, nullptr, 0},
    {I::StrokeAdjust, "strokeStyleStrokeAdjust", T::Boolean, nullptr, 0},
    {I::Dashes, "strokeStyleLineDashSet", T::List, nullptr, 0},
    {I::Mode, "strokeStyleBlendMode", T::Enumeration, nullptr, 0, "BlnM", "Nrml"},
    {I::Opacity, "strokeStyleOpacity", T::Number, "#Prc", 100},
    {I::Content, "strokeStyleContent", T::Object, nullptr, 0, content_classes[0]},
    {I::Resolution, "strokeStyleResolution", T::Number, nullptr, 72},
    // Not Photoshop's: where the object model is given a cap width, it
    // keeps it here, and readers that do not know the key pass over it.
    {I::CapWidth, "strokeStyleLineCapWidth", T::Number, "#Pxl", 1},
};

// The position of the stored value in the row's list becomes the enumerator, so the order of E
// must match that list. Reordering either one alone would silently change what existing files
// mean.
template <class E>
E choice_of(const Descriptor& style, Item item) {
    return static_cast<E>(Settings(style).index(item));
}

// The reverse lookup: `v` indexes the row's list directly. The item must therefore have a row with
// a list, and `v` must lie within it.
template <class E>
void set_choice(Descriptor& style, Item item, E v) {
    writer(style).set_enumeration(item, spec(item)->values[static_cast<std::size_t>(v)]);
}

}  // namespace

std::span<const Spec> table() {
    return rows;
}

const Spec* spec(Item item) {
    return schema::find(table(), item);
}

Descriptor parse(std::span<const std::uint8_t> data) {
    return descriptor::parse_versioned(data);
}

std::vector<std::uint8_t> encode(const Descriptor& style) {
    return descriptor::write_versioned(style);
}

// Writes every row except CapWidth, which is left to its default of 1. The stroke is on, 1 pixel
// wide, opaque and solid, with the first cap, join and alignment of their lists.
Descriptor default_style() {
    Descriptor d;
    d.class_id = Identifier::string("strokeStyle");
    auto w = writer(d);
    w.set_number(I::Version, 2);
    w.set_flag(I::Enabled, true);
    w.set_flag(I::FillEnabled, true);
    w.set_number(I::Width, 1);
    w.set_number(I::DashOffset, 0);
    w.set_number(I::MiterLimit, 100);
    w.set_enumeration(I::Cap, caps[0]);
    w.set_enumeration(I::Join, joins[0]);
    w.set_enumeration(I::Alignment, alignments[0]);
    w.set_flag(I::ScaleLock, false);
    w.set_flag(I::StrokeAdjust, false);
    w.set_list(I::Dashes, {});
    w.set_mode(I::Mode, BlendMode::Normal);
    w.set_number(I::Opacity, 100);
    // The paint is nested two deep: an RGB colour, black here, sits under "Clr " in a content
    // object of the first content class.
    Descriptor color;
    color.class_id = "RGBC";
    color.set("Rd  ", Value::of_double(0));
    color.set("Grn ", Value::of_double(0));
    color.set("Bl  ", Value::of_double(0));
    Descriptor content;
    content.class_id = Identifier::string(content_classes[0]);
    content.set("Clr ", Value::of_object(std::move(color)));
    w.set_object(I::Content, std::move(content));
    w.set_number(I::Resolution, 72);
    return d;
}

Cap cap(const Descriptor& style) {
    return choice_of<Cap>(style, I::Cap);
}
Join join(const Descriptor& style) {
    return choice_of<Join>(style, I::Join);
}
Alignment alignment(const Descriptor& style) {
    return choice_of<Alignment>(style, I::Alignment);
}
void set_cap(Descriptor& style, Cap v) {
    set_choice(style, I::Cap, v);
}
void set_join(Descriptor& style, Join v) {
    set_choice(style, I::Join, v);
}
void set_alignment(Descriptor& style, Alignment v) {
    set_choice(style, I::Alignment, v);
}

// Items that are not numbers are skipped, so the result can be shorter than the stored list. A
// missing list and an empty one both give an empty result.
std::vector<double> dashes(const Descriptor& style) {
    std::vector<double> out;
    if (const Value* v = Settings(style).list(I::Dashes))
        for (const Value& item : v->list)
            if (const std::optional<double> n = item.as_number()) out.push_back(*n);
    return out;
}

// Replaces the whole list; an empty `v` stores an empty list and does not remove the item.
void set_dashes(Descriptor& style, const std::vector<double>& v) {
    std::vector<Value> items;
    for (double d : v) items.push_back(Value::of_unit_float(fourcc("#Nne"), d));
    writer(style).set_list(I::Dashes, std::move(items));
}

}  // namespace vemora::engine::psd::stroke_style
