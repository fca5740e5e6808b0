// Colours to and from HTML, OLE and Win32 notations.
//
// HTML: "#RRGGBB", "#RGB", the known colour names in any case ("LightGrey"
// too), the HTML system colour names ("buttonface"), and what the colour
// converter reads: "R, G, B" or "A, R, G, B" lists, one ARGB number
// (decimal, "0x..", "&h.." or "#.."), and quoted names. Results that match a
// known colour's value become that known colour. Unreadable text raises
// ArgumentException naming 'htmlColor', except a bad "#RRGGBB" digit, which
// raises FormatException as the hex parser reports it.
//
// OLE and Win32 colours are 0x00BBGGRR; an OLE value 0x80000000 to
// 0x80000018 names a system colour. This library's KnownColor holds no system
// colours, so those come back as plain colours with the system colours'
// default values.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/color.hpp"

#include <cstdint>
#include <string>

namespace vemora::engine::drawing {

class ColorTranslator {
public:
    ColorTranslator() = delete;

    // A null or empty text gives Color::empty().
    static Color from_html(StringArg html_color);
    static Color from_ole(std::int32_t ole_color);
    static Color from_win32(std::int32_t win_32_color);
    // Known and named colours by name (LightGray as "LightGrey"), others as
    // "#RRGGBB"; the empty colour as "".
    static std::string to_html(const Color& c);
    static std::int32_t to_ole(const Color& c);
    static std::int32_t to_win32(const Color& c);
};

}  // namespace vemora::engine::drawing
