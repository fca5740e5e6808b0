/*
 * Converts colours to and from HTML text and the OLE and Win32 integer forms. from_html tries its
 * short hex forms and its own names first, then hands the text to convert_from_string, which goes
 * through names, quoted names, hex and comma-separated numbers; converter_int and parse_hex read
 * the numbers. The integer forms keep red in the lowest byte in both directions. System colours
 * are looked up by index in one fixed table, and other values pass through possible_known_color on
 * most paths, so that they come back as known colours where one matches.
 */
#include "vemora/engine/drawing/color_translator.hpp"

#include "drawing/text.hpp"
#include "vemora/engine/error.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace vemora::engine::drawing {

namespace {

// The system colours' default values, indexed by their OLE (GetSysColor)
// number 0..24.
constexpr std::array<std::uint32_t, 25> kSystemColors = {
    0xFFD4D0C8,  // 0 scroll bar
    0xFF004E98,  // 1 desktop
    0xFF0054E3,  // 2 active caption
    0xFF7A96DF,  // 3 inactive caption
    0xFFFFFFFF,  // 4 menu
    0xFFFFFFFF,  // 5 window
    0xFF000000,  // 6 window frame
    0xFF000000,  // 7 menu text
    0xFF000000,  // 8 window text
    0xFFFFFFFF,  // 9 active caption text
    0xFFD4D0C8,  // 10 active border
    0xFFD4D0C8,  // 11 inactive border
    0xFF808080,  // 12 application workspace
    0xFF316AC5,  // 13 highlight
    0xFFFFFFFF,  // 14 highlight text
    0xFFECE9D8,  // 15 control (button face)
    0xFFACA899,  // 16 control dark (button shadow)
    0xFFACA899,  // 17 grey text
    0xFF000000,  // 18 control text (button text)
    0xFFD8E4F8,  // 19 inactive caption text
    0xFFFFFFFF,  // 20 control light light (button highlight)
    0xFF716F64,  // 21 control dark dark (3D dark shadow)
    0xFFF1EFE2,  // 22 control light (3D light)
    0xFF000000,  // 23 info text
    0xFFFFFFE1,  // 24 info
};

// Names are stored in lower case because from_html lowers its text once and compares exactly. The
// index must lie within kSystemColors.
struct HtmlSystemColor {
    std::string_view name;
    int index;
};
constexpr HtmlSystemColor kHtmlSystemColors[] = {
    {"activeborder", 10},   {"activecaption", 2},    {"appworkspace", 12},
    {"background", 1},      {"buttonface", 15},      {"buttonhighlight", 20},
    {"buttonshadow", 16},   {"buttontext", 18},      {"captiontext", 9},
    {"graytext", 17},       {"highlight", 13},       {"highlighttext", 14},
    {"inactiveborder", 11}, {"inactivecaption", 3},  {"inactivecaptiontext", 19},
    {"infobackground", 24}, {"infotext", 23},        {"menu", 4},
    {"menutext", 7},        {"scrollbar", 0},        {"threeddarkshadow", 21},
    {"threedface", 15},     {"threedhighlight", 22}, {"threedlightshadow", 20},
    {"window", 5},          {"windowframe", 6},      {"windowtext", 8},
};

// The -1 for any other character is what ends the digit loop in parse_hex.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number in base 16 as the runtime's strict parser reads it: an optional
// '+', an optional "0x", then only hex digits, at most 32 bits of them.
std::int32_t parse_hex(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        throw ArgumentException("String cannot contain a minus sign if the base is not 10.");
    if (i < s.size() && s[i] == '+') ++i;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
    std::size_t start = i;
    std::uint64_t value = 0;
    // The value is tested after each digit, so the 64-bit total cannot wrap, and the number of
    // leading zeros does not matter.
    for (; i < s.size() && hex_digit(s[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint64_t>(hex_digit(s[i]));
        if (value > 0xFFFFFFFFu) throw OverflowException("Value was either too large or too small for an Int32.");
    }
    // Reached by an empty text and also by a bare "0x", whose prefix is skipped before start is
    // set.
    if (i == start) throw FormatException("Could not find any recognizable digits.");
    if (i < s.size()) throw FormatException("Additional non-parsable characters are at the end of the string.");
    // All 32 bits may be used, so FFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && detail::iequals(s.substr(0, prefix.size()), prefix);
}

// One number of the colour converter: "#hex", "0xhex", "&hhex" or a decimal
// with an optional sign.
std::int32_t converter_int(std::string_view value) {
    std::string_view text = trim(value);
    try {
        if (!text.empty() && text[0] == '#') return parse_hex(text.substr(1));
        if (starts_with_ci(text, "0x") || starts_with_ci(text, "&h")) return parse_hex(text.substr(2));
        // from_chars reads a '-' but not a '+'.
        std::string_view digits = text;
        // One '+' is removed by hand. A text such as "+-5" is then emptied, since from_chars would
        // otherwise read the rest as -5.
        if (!digits.empty() && digits[0] == '+') {
            digits.remove_prefix(1);
            if (!digits.empty() && digits[0] == '-') digits = {};
        }
        std::int32_t v = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // Trailing characters, as in "12x", leave end short of the end of the text and are
        // refused. The empty piece between two commas is refused as well.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) throw FormatException("");
        return v;
    } catch (const Exception&) {
        throw ArgumentException(std::string(value) + " is not a valid value for Int32.");
    }
}

// A known colour with the same ARGB value, first in KnownColor order.
Color possible_known_color(const Color& c) {
    // Each number in the range must have a value, because the result is dereferenced directly. A
    // colour without a match is returned unchanged.
    for (std::int32_t v = kFirstKnownColor; v <= kLastKnownColor; ++v)
        if (static_cast<std::int32_t>(*known_color_argb(static_cast<KnownColor>(v))) == c.to_argb())
            return Color::from_known_color(static_cast<KnownColor>(v));
    return c;
}

// What the colour converter makes of a text.
Color convert_from_string(std::string_view original) {
    std::string_view text = trim(original);
    if (text.empty()) return Color::empty();
    if (auto known = known_color_from_name(text)) return Color::from_known_color(*known);
    if (text.find(',') == std::string_view::npos) {
        // The length test keeps a lone quote from serving as both the opening and the closing one.
        if (text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text[0] == text.back())
            return Color::from_name(text.substr(1, text.size() - 2));
        // Six hex digits mean RGB and get full alpha. Other lengths fall through to the number
        // list, where a single number is the whole ARGB value: "#80FF0000" keeps its alpha of 80
        // hex, while a decimal 255 has alpha 0.
        if ((text.size() == 7 && text[0] == '#') ||
            (text.size() == 8 && (starts_with_ci(text, "0x") || starts_with_ci(text, "&h"))))
            return possible_known_color(
                Color::from_argb(static_cast<std::int32_t>(0xFF000000u | std::uint32_t(converter_int(text)))));
    }
    std::vector<std::int32_t> values;
    std::size_t pos = 0;
    while (true) {
        std::size_t comma = text.find(',', pos);
        // After a trailing comma the last piece is empty and fails in converter_int, so "1,2,3,"
        // is an error and not three values.
        values.push_back(converter_int(text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos)));
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    switch (values.size()) {
        case 1:
            return possible_known_color(Color::from_argb(values[0]));
        case 3:
            return possible_known_color(Color::from_argb(values[0], values[1], values[2]));
        case 4:
            return possible_known_color(Color::from_argb(values[0], values[1], values[2], values[3]));
        default:
            throw ArgumentException("Color '" + std::string(text) + "' is not valid.");
    }
}

Color system_color(int index) {
    // The index is not checked here and must be 0..24: from_ole tests its own, and from_html takes
    // it from kHtmlSystemColors.
    return Color::from_argb(static_cast<std::int32_t>(kSystemColors[static_cast<std::size_t>(index)]));
}

}  // namespace

Color ColorTranslator::from_html(StringArg html_color) {
    if (!html_color || html_color->empty()) return Color::empty();
    std::string_view html = *html_color;
    if (html[0] == '#' && (html.size() == 7 || html.size() == 4)) {
        // The short form doubles each digit, so "#F80" gives FF, 88 and 00 just as "#FF8800" does.
        // The temporary string lives until parse_hex returns, which keeps the view of it valid.
        auto component = [&](std::size_t i) {
            return html.size() == 7 ? parse_hex(html.substr(1 + 2 * i, 2)) : parse_hex(std::string(2, html[1 + i]));
        };
        return Color::from_argb(component(0), component(1), component(2));
    }
    // to_html writes this spelling for light grey, so it has to be read back here.
    if (detail::iequals(html, "LightGrey")) return Color::light_gray();
    // This lookup comes before convert_from_string, so the table decides for its names whatever
    // the converter would make of them.
    std::string lower = detail::to_lower(html);
    for (const auto& s : kHtmlSystemColors)
        if (s.name == lower) return system_color(s.index);
    try {
        return convert_from_string(html);
    } catch (const Exception& e) {
        throw ArgumentException(detail::with_parameter(e.message(), "htmlColor"));
    }
}

Color ColorTranslator::from_ole(std::int32_t ole_color) {
    auto v = static_cast<std::uint32_t>(ole_color);
    // A high byte of 80 hex with an index up to 24 selects a system colour: 8000000F is entry 15.
    // For any other value the high byte is ignored and the rest is read as red, green, blue from
    // the lowest byte up.
    if ((v & 0xFF000000u) == 0x80000000u && (v & 0xFFFFFFu) <= 0x18u) return system_color(static_cast<int>(v & 0xFF));
    Color c = Color::from_argb(static_cast<std::int32_t>(v & 0xFF), static_cast<std::int32_t>((v >> 8) & 0xFF),
                               static_cast<std::int32_t>((v >> 16) & 0xFF));
    return possible_known_color(c);
}

Color ColorTranslator::from_win32(std::int32_t win_32_color) {
    return from_ole(win_32_color);
}

std::string ColorTranslator::to_html(const Color& c) {
    if (c.is_empty()) return "";
    if (c.is_named_color()) return c == Color::light_gray() ? "LightGrey" : c.name();
    // Room for '#', six digits and the terminating zero. Alpha has no place in this form and is
    // lost.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r(), c.g(), c.b());
    return text;
}

std::int32_t ColorTranslator::to_ole(const Color& c) {
    return to_win32(c);
}

std::int32_t ColorTranslator::to_win32(const Color& c) {
    // Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023. Alpha is dropped, and a system
    // colour is written as its plain value, not as its index.
    return c.r() | c.g() << 8 | c.b() << 16;
}

}  // namespace vemora::engine::drawing
