// The stroker: the outline that a pen of some width, caps, joins and dashes
// draws along a path. Pens, vector strokes of shape layers, widened paths
// and underlined text all go through it.
//
// The outline is a set of closed, positively oriented pieces (one per
// chord, join and cap) that overlap where they meet: fill it with
// FillRule::NonZero. Curves are flattened first with the style's tolerance;
// joins between the chords of one curve are miters where they stay within
// that tolerance of the curve's offset, bevels elsewhere (invisible either
// way), joins at the path's own corners follow the style.
#pragma once

#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/rasterizer.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace vemora::engine::drawing {

enum class CapStyle : std::uint8_t {
    Flat,      // ends at the end point
    Square,    // extends half the width beyond it
    Round,     // a half disc of the width
    Triangle,  // a point half the width beyond it
    // Anchors: shapes centred on the end point, wider than the line (twice
    // its width across, or a minimum for thin lines).
    NoAnchor,
    SquareAnchor,
    RoundAnchor,
    DiamondAnchor,
    ArrowAnchor,
    Custom,  // StrokeStyle::custom_start / custom_end
};

enum class JoinStyle : std::uint8_t {
    Miter,  // a bevel where the miter would pass the limit
    Bevel,
    Round,
    MiterClipped,  // the miter cut off at the limit
};

// Where the stroke lies for closed subpaths: across the outline, within
// it, or outside it. Open subpaths are always stroked centred.
enum class StrokeAlignment : std::uint8_t { Center, Inside, Outside };

// A cap of the user's own: an outline in a space where y runs along the
// line away from its end (negative y points back over the line), x across
// it, both in units of the stroke width; the line is shortened by
// `base_inset` widths.
struct CustomCap {
    Path fill;
    double base_inset = 0;
    double width_scale = 1;
};

struct StrokeStyle {
    double width = 1;
    CapStyle start_cap = CapStyle::Flat, end_cap = CapStyle::Flat;
    // The caps of the ends of each dash (Flat, Round or Triangle).
    CapStyle dash_cap = CapStyle::Flat;
    JoinStyle join = JoinStyle::Miter;
    // The longest miter, in half widths (the distance from the corner to the
    // miter's tip over half the width).
    double miter_limit = 10;
    // Dash and gap lengths alternating, in units of the width; empty draws
    // a solid line. `dash_offset` (in widths too) is how far into the
    // pattern the path starts.
    std::vector<double> dashes;
    double dash_offset = 0;
    // Bands across the width: increasing fractions in [0, 1], pairs of a
    // band's start and end measured from the left side of the line.
    // Empty draws one band over the whole width.
    std::vector<double> compound;
    StrokeAlignment alignment = StrokeAlignment::Center;
    std::shared_ptr<const CustomCap> custom_start, custom_end;
    // The flattening tolerance, in the path's units.
    double tolerance = 0.1;
};

// The outline of the path's stroke, centred on the path. Alignment is not
// applied here (an inside or outside stroke is a coverage operation with
// the path's fill: see stroke_coverage); for it the caller strokes twice
// the width.
Path stroke_outline(const Path& path, const StrokeStyle& style);
// The same from subpaths already flattened.
Path stroke_outline(const std::vector<Polyline>& lines, const StrokeStyle& style);
// The edges of stroke_outline(path, style), for the rasteriser.
std::vector<Edge> stroke_edges(const Path& path, const StrokeStyle& style);

// Coverage of the stroke over `area` (as rasterize), with the alignment
// applied: inside keeps a stroke of twice the width where the path fills
// (by `rule`), masked by the fill's coverage; outside where it does not,
// masked by what the fill leaves. `within_fill`, when given, gets (with
// the same stride) the share of each pixel that the stroke covers within
// the closed subpaths' fill: the whole stroke inside, none outside, and
// the band's inner part when centred, measured where the band and the
// fill's edges cross one pixel rather than taken as spread evenly.
void stroke_coverage(const Path& path, const StrokeStyle& style, FillRule rule, const PixelRect& area, float* out,
                     std::size_t stride, bool antialias = true, float* within_fill = nullptr);

}  // namespace vemora::engine::drawing
