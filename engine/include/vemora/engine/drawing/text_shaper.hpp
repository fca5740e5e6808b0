// Text shaped and outlined for callers that draw it themselves: strings
// laid out in a box or about a point (Graphics, text shapes), runs shaped
// in one font and characters of an embedded font program (vector
// documents). Fonts are found by name among the installed fonts as text
// layers find theirs, shaped with HarfBuzz and outlined with FreeType.
#pragma once

#include "vemora/engine/drawing/font_enums.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/string_format.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::drawing::text {

// Where and how a plain string is laid out, in the caller's units (y down).
//
// With a box the text wraps at the box's width (unless NoWrap), aligns in
// it, is trimmed where it overflows and is clipped to it (unless NoClip);
// LineLimit keeps only lines that fit whole. A box side of zero or less
// bounds nothing that way (no wrapping, no clipping). Without a box it aligns about
// the point (x, y): Near puts the text's left (or top) edge there, Center
// its middle, Far its right (or bottom) edge, and nothing wraps.
//
// Lines break at "\r\n", '\r' and '\n'. A line box is the font's line
// spacing high; its baseline is one ascent below its top. Tabs advance to
// the format's tab stops (the last interval repeating), or to every four
// em without stops. DirectionRightToLeft swaps near and far;
// DirectionVertical lays the lines top to bottom, turned a quarter
// clockwise, the first line at the right. A hotkey prefix '&' is dropped
// ("&&" keeps one '&'); Show underlines the character after it.
struct StringLayout {
    bool box = false;
    double x = 0, y = 0, width = 0, height = 0;
    drawing::StringAlignment alignment = drawing::StringAlignment::Near;
    drawing::StringAlignment line_alignment = drawing::StringAlignment::Near;
    drawing::StringFormatFlags flags{};
    drawing::StringTrimming trimming = drawing::StringTrimming::Character;
    drawing::HotkeyPrefix hotkey_prefix = drawing::HotkeyPrefix::None;
    float first_tab_offset = 0;
    std::vector<float> tab_stops;

    // The format's settings (the defaults for none).
    static StringLayout of(const drawing::StringFormat* format);
};

struct StringOutline {
    // Glyph outlines and underline and strike-out bars, filled non-zero.
    drawing::Path path;
    // The layout box when the text is clipped to it.
    bool clipped = false;
    // The laid out lines' extent (line boxes, trailing spaces left out
    // unless MeasureTrailingSpaces): left, top, width, height.
    double left = 0, top = 0, width = 0, height = 0;
    // "Name -> Family" when the font is not installed.
    std::vector<std::string> substitutions;
};

// The outline of `text` in the font `family` (a family or PostScript name,
// found as text layers find theirs) at `em` units per em. Bold and italic
// come from the face of that style, else are made from the regular face
// (thickened, slanted); Underline and Strikeout draw bars.
StringOutline string_outline(std::u16string_view text, const std::string& family, drawing::FontStyle style, double em,
                             const StringLayout& layout);

// A run of text shaped in one font, for callers that place its glyphs
// themselves (character spacing, scaling and rise of vector documents).
struct RunGlyph {
    // The glyph's outline at the pen's origin: the baseline at y = 0, y down.
    drawing::Path outline;
    // HarfBuzz's placement of the glyph from the pen, and the pen's advance.
    double x_offset = 0, y_offset = 0, advance = 0;
    // The index of its first character in the run.
    std::size_t ch = 0;
};

struct GlyphRun {
    std::vector<RunGlyph> glyphs;
    // "Name -> Family" when the font is not installed.
    std::vector<std::string> substitutions;
};

// `text` shaped in the font of this PostScript name (found as text layers
// find theirs, bold and italic made when only the regular face stands in)
// at `em` units per em.
GlyphRun glyph_run(std::u16string_view text, const std::string& font, double em);

// Characters of a font program held in memory (an embedded font), not
// shaped: each glyph found by its name when the font has names, else by
// its character in the font's Unicode map, else by its code in the font's
// own map. A glyph the font lacks has no outline; its advance is the
// font's. Throws InvalidOperationException when FreeType cannot open it.
struct ProgramChar {
    unsigned code = 0;
    char32_t unicode = 0;
    std::string name;
};
GlyphRun program_glyphs(const std::string& program, const std::vector<ProgramChar>& chars, double em);

}  // namespace vemora::engine::drawing::text
