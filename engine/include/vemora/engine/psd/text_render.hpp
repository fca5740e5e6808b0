// Renders a text layer's text into pixels: fonts found by PostScript name
// among the installed fonts (when one is missing: a family with its metrics,
// such as Liberation Sans for Arial or Carlito for Calibri, else the
// registry's replacements, else the caller's replacement font, else a
// family of near widths, else the default font; CJK characters a font
// lacks from Noto CJK), shaped with HarfBuzz, outlined with FreeType, and
// filled with the engine's antialiased path coverage.
//
// Lines break at paragraph ends ('\r') and forced line breaks (U+0003), and
// box text where its box's width is reached (after a space or a tab, or a
// hyphen or a dash between words), never between characters set not to
// break; each line is placed by its paragraph's justification (left, right,
// centre, or spread across the box: its spaces and the gaps between its
// characters widened as far as the paragraph's word and letter spacing
// allow, then its spaces, or the gaps between its ideographs) around the
// text's origin, the baseline of the first line, and the whole is mapped by
// the record's transform; point text aligns on its origin as on a box of no
// width. With Roman hanging punctuation, the punctuation at a row's ends
// stands outside its margins, wholly or by half its width. Tabs run on to
// the paragraph's tab stops, counted from their row's start; they and other
// control characters draw no ink. Each row's leading is the largest its
// styles ask for: the style's own, or the paragraph's automatic leading
// times the size. Tracking, tsume, baseline shift, faux bold and italic,
// underline, strike-through, the fill colour, the paragraph's desired word
// and letter spacing and glyph scaling, and the document's shares for
// superscripts, subscripts and small capitals are applied.
#pragma once

#include "vemora/engine/drawing/font_enums.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/string_format.hpp"
#include "vemora/engine/psd/text_engine_data.hpp"
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <string>
#include <vector>

namespace vemora::engine::psd {
class Document;
}

namespace vemora::engine::psd::text {

struct RenderedText {
    Rect bounds;  // document pixels; empty when nothing has ink
    Raster rgba;  // 8-bit RGBA of the bounds' size
    // "Name -> Family" for each font of the text that is not installed.
    std::vector<std::string> substitutions;
    // Box text: the width its widest line takes, indents included, in the
    // text's own units (before the record's transform); 0 for point text.
    double widest_line = 0;
    // Some font of the text is not installed and had no stand-in: neither a
    // family with its metrics nor a replacement the font settings list for
    // it. It was drawn with the options' replacement font, else with what
    // the font settings choose, else with the default font.
    bool fell_back = false;
    // The lines as laid out, in the text's own units before the record's
    // transform and its warp (y down), in order: the baseline, where the
    // glyphs' advances start and end (spaces, tabs and control characters
    // at the end left out), the largest size set in it, and how it is
    // placed (0 at its start, 1 at its end, 2 centred; spread: stretched
    // from start to end).
    struct Line {
        double baseline = 0, start = 0, end = 0, size = 0;
        int alignment = 0;
        bool spread = false;
    };
    std::vector<Line> lines;
    // The box the lines take, through the record's transform, in document
    // pixels (left, top, right, bottom): across, their advances; down,
    // from the first line's ascent to the last line's descent. A warp bends
    // this frame. All zero without lines.
    std::array<double, 4> frame{};
};

struct RenderOptions {
    // Box (paragraph) text is not wrapped at its box's width: its lines
    // break only where the text breaks them, and grow past the box.
    bool ignore_box_width = false;
    // The family drawn where a font is missing and has no stand-in (see
    // RenderedText::fell_back); empty, or not installed: the font settings'
    // choice, else the default font.
    std::string replacement_font;
    // Text on a path: its one line runs along the path (see text_path),
    // each glyph turned to the path where its middle falls, from the start
    // of the path's stretch; glyphs that do not fit in the stretch are not
    // drawn.
    std::optional<TextPath> path;
};

// The path the text of `block` is laid along, from the document's 'Txt2'
// block; none for box and point text, or without such a block. Malformed
// engine data throws FormatException naming the offset. The block is read
// once for the paths of all its text objects, and again only once the
// document's global blocks change.
std::optional<TextPath> path_of(const Document& document, const TypeToolBlock& block);

// `width` and `height` are the document's. A warped text is drawn flat and
// then through its warp's envelope (psd/warp.hpp), the warp set on the
// frame of its lines (the bounds its warp gives, when it has them); a warp
// the engine cannot shape throws as the envelope does, before anything is
// drawn.
RenderedText render(const TypeToolBlock& block, const TextDocument& doc, int width, int height,
                    const RenderOptions& options = {});

}  // namespace vemora::engine::psd::text
