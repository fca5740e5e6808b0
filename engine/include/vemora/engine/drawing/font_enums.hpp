// The enumerations that describe a font.
#pragma once

#include "vemora/engine/drawing/enum_flags.hpp"

#include <cstdint>

namespace vemora::engine::drawing {

// The GDI character set a font is requested in.
enum class CharacterSet : std::int32_t {
    Ansi = 0,
    Default = 1,
    Symbol = 2,
    ShiftJis = 128,
    Hangeul = 129,
    Hangul = Hangeul,
    Gb2312 = 134,
    ChineseBig5 = 136,
    Oem = 255,
    Johab = 130,
    Hebrew = 177,
    Arabic = 178,
    Greek = 161,
    Turkish = 162,
    Vietnamese = 163,
    Thai = 222,
    EastEurope = 238,
    Russian = 204,
    Mac = 77,
    Baltic = 186,
};

enum class FontStyle : std::int32_t { Regular = 0, Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };
VEMORA_DRAWING_FLAG_OPERATORS(FontStyle)

// The unit of a size.
enum class GraphicsUnit : std::int32_t {
    World = 0,
    Display = 1,
    Pixel = 2,
    Point = 3,
    Inch = 4,
    Document = 5,
    Millimeter = 6
};

}  // namespace vemora::engine::drawing
