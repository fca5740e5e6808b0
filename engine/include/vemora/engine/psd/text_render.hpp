// Renders a text layer's text into pixels: fonts found by PostScript name
// among the installed fonts (when one is missing: a family with its metrics,
// such as Liberation Sans for Arial or Carlito for Calibri, else the
// registry's replacements, else the default font), shaped with HarfBuzz, outlined with
// FreeType, and filled with the engine's antialiased path coverage.
//
// Lines break at paragraph ends ('\r') and forced line breaks (U+0003);
// each line is placed by its paragraph's justification (left, right,
// centre) around the text's origin, the baseline of the first line, and
// the whole is mapped by the record's transform. Leading is the style's,
// or the paragraph's automatic leading times the largest size of the line.
// Tracking, baseline shift, faux bold and italic, underline, strike-through
// and the fill colour are applied.
#pragma once

#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/psd/types.hpp"
#include "vemora/engine/raster.hpp"

#include <string>
#include <vector>

namespace vemora::engine::psd::text {

struct RenderedText {
    Rect bounds;  // document pixels; empty when nothing has ink
    Raster rgba;  // 8-bit RGBA of the bounds' size
    // "Name -> Family" for each font of the text that is not installed.
    std::vector<std::string> substitutions;
};

// `width` and `height` are the document's.
RenderedText render(const TypeToolBlock& block, const TextDocument& doc, int width, int height);

}  // namespace vemora::engine::psd::text
