// A font described by family name, em size, style, unit and GDI character
// set. Fonts are immutable; FontSettings finds the installed file for one.
//
// A name starting with '@' asks for the vertical variant: name() drops the
// '@' and gdi_vertical_font() is true. Two fonts are equal when family names
// (ignoring case), size, style, unit, character set and vertical flag are.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/font_enums.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace vemora::engine::drawing {

class Font {
public:
    using Ptr = std::shared_ptr<Font>;

    // The prototype's font in another style; a null prototype is refused.
    Font(const Font* prototype, FontStyle new_style);
    // em_size must be positive and finite; the unit may not be Display. The
    // defaults are FontStyle::Regular, GraphicsUnit::Point and
    // CharacterSet::Default.
    Font(StringArg font_name, float em_size);
    Font(StringArg font_name, float em_size, FontStyle style);
    Font(StringArg font_name, float em_size, GraphicsUnit unit);
    Font(StringArg font_name, float em_size, FontStyle style, GraphicsUnit unit);
    Font(StringArg font_name, float em_size, FontStyle style, GraphicsUnit unit, CharacterSet character_set);

    Ptr deep_clone() const { return std::make_shared<Font>(*this); }

    const std::string& name() const { return name_; }
    // The name as given, '@' included.
    const std::string& original_font_name() const { return original_name_; }
    float size() const { return size_; }
    FontStyle style() const { return style_; }
    GraphicsUnit unit() const { return unit_; }
    CharacterSet character_set() const { return character_set_; }
    bool gdi_vertical_font() const { return vertical_; }
    bool bold() const { return has_flag(style_, FontStyle::Bold); }
    bool italic() const { return has_flag(style_, FontStyle::Italic); }
    bool underline() const { return has_flag(style_, FontStyle::Underline); }
    bool strikeout() const { return has_flag(style_, FontStyle::Strikeout); }
    // The em size in points; pixel and world units count 96 to the inch.
    float size_in_points() const;

    bool equals(const Font& other) const;
    std::int32_t hash_code() const;
    // "[Font: Name=Arial, Size=12, Units=3, GdiCharSet=1, GdiVerticalFont=False]"
    std::string to_string() const;

private:
    std::string original_name_;
    std::string name_;
    float size_;
    FontStyle style_;
    GraphicsUnit unit_;
    CharacterSet character_set_;
    bool vertical_;
};

}  // namespace vemora::engine::drawing
