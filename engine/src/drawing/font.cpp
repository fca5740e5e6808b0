/*
 * Constructs, measures, compares and describes fonts. The shorter constructors delegate step by
 * step to the one that takes all five values, which checks them, while the copy with a new style
 * starts from an existing font. Comparison and hashing have to be changed together, because equal
 * fonts must have equal hashes.
 */
#include "vemora/engine/drawing/font.hpp"

#include "drawing/numeric.hpp"
#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"

#include <bit>
#include <cmath>

namespace vemora::engine::drawing {

namespace {

std::string checked_name(StringArg name) {
    if (!name) detail::throw_argument_null("familyName");
    if (name->empty())
        throw ArgumentException(detail::with_parameter("The font name must not be empty.", "familyName"));
    return std::string(*name);
}

const Font& checked_prototype(const Font* prototype) {
    // Tested here so that the copy constructor, which the delegating constructor calls with the
    // result, gets a real object.
    if (!prototype) detail::throw_argument_null("prototype");
    return *prototype;
}

}  // namespace

Font::Font(const Font* prototype, FontStyle new_style) : Font(checked_prototype(prototype)) {
    style_ = new_style;
}

Font::Font(StringArg font_name, float em_size) : Font(font_name, em_size, FontStyle::Regular, GraphicsUnit::Point) {}
Font::Font(StringArg font_name, float em_size, FontStyle style)
    : Font(font_name, em_size, style, GraphicsUnit::Point) {}
Font::Font(StringArg font_name, float em_size, GraphicsUnit unit)
    : Font(font_name, em_size, FontStyle::Regular, unit) {}
Font::Font(StringArg font_name, float em_size, FontStyle style, GraphicsUnit unit)
    : Font(font_name, em_size, style, unit, CharacterSet::Default) {}

Font::Font(StringArg font_name, float em_size, FontStyle style, GraphicsUnit unit, CharacterSet character_set)
    : original_name_(checked_name(font_name)),
      size_(em_size),
      style_(style),
      unit_(unit),
      character_set_(character_set) {
    // The leading '@' becomes a flag and is cut from name_, while original_name_ stays as given. A
    // lone '@' is too short for this and remains an ordinary name.
    vertical_ = original_name_.size() > 1 && original_name_[0] == '@';
    name_ = vertical_ ? original_name_.substr(1) : original_name_;
    // The negated comparison also refuses NaN, for which every ordering test is false, along with
    // zero and negative sizes.
    if (!(em_size > 0.0f) || std::isinf(em_size))
        throw ArgumentException(detail::with_parameter(
            "Value of '" + detail::format_float(em_size) +
                "' is not valid for 'emSize'. 'emSize' should be greater than 0 and less than or equal to "
                "System.Single.MaxValue.",
            "emSize"));
    auto u = static_cast<std::int32_t>(unit);
    if (u < 0 || u > static_cast<std::int32_t>(GraphicsUnit::Millimeter))
        throw InvalidEnumArgumentException(detail::with_parameter(
            "The value of argument 'unit' (" + std::to_string(u) + ") is invalid for Enum type 'GraphicsUnit'.",
            "unit"));
    if (unit == GraphicsUnit::Display) throw ArgumentException(detail::with_parameter("Invalid GraphicsUnit.", "unit"));
    auto cs = static_cast<std::int32_t>(character_set);
    if (cs < 0 || cs > 255)
        throw InvalidEnumArgumentException(detail::with_parameter(
            "The value of argument 'gdiCharSet' (" + std::to_string(cs) + ") is invalid for Enum type 'CharacterSet'.",
            "gdiCharSet"));
}

float Font::size_in_points() const {
    switch (unit_) {
        case GraphicsUnit::Point:
            return size_;
        case GraphicsUnit::Inch:
            return size_ * 72.0f;
        case GraphicsUnit::Document:
            return size_ * 72.0f / 300.0f;
        case GraphicsUnit::Millimeter:
            return size_ * 72.0f / 25.4f;
        default:
            // The remaining units count as 1/96 inch, so a size of 16 gives 12 points.
            return size_ * 72.0f / 96.0f;
    }
}

bool Font::equals(const Font& o) const {
    // Names are compared without case and without the '@', so vertical_ is what tells "@Arial"
    // from "Arial".
    return detail::iequals(name_, o.name_) && vertical_ == o.vertical_ && character_set_ == o.character_set_ &&
           style_ == o.style_ && size_ == o.size_ && unit_ == o.unit_;
}

std::int32_t Font::hash_code() const {
    // The style, unit and size, each rotated to its own bits.
    auto style = static_cast<std::uint32_t>(style_), unit = static_cast<std::uint32_t>(unit_);
    double s = static_cast<double>(size_);
    // The cap is needed because converting a value beyond 32 bits would be undefined. The fraction
    // is dropped, so sizes 9 and 9.75 hash alike and equals tells them apart.
    auto size = static_cast<std::uint32_t>(s >= 4294967295.0 ? 4294967295.0 : s);
    // Fonts that differ only in name or character set collide, which a hash allows. A name added
    // here would need its case folded, since equals ignores case.
    return static_cast<std::int32_t>(std::rotl(style, 13) ^ std::rotl(unit, 26) ^ std::rotl(size, 7));
}

std::string Font::to_string() const {
    return "[Font: Name=" + name_ + ", Size=" + detail::format_float(size_) +
           ", Units=" + std::to_string(static_cast<std::int32_t>(unit_)) +
           ", GdiCharSet=" + std::to_string(static_cast<std::int32_t>(character_set_)) +
           ", GdiVerticalFont=" + (vertical_ ? "True" : "False") + "]";
}

}  // namespace vemora::engine::drawing
