// The antialiased scanline rasteriser that every filled outline goes
// through: vector masks, shape layers, strokes, glyphs and drawn paths.
//
// Coverage is the exact area of each pixel that the outline encloses,
// found by accumulating the signed area under each edge along the rows and
// then summing the row. The fill rule needs the winding of each place
// rather than its average over a pixel (where edges come close, parts of
// winding 0 and 2 would average to a full 1), so each pixel row is summed
// as eight thin rows whose coverage is averaged: areas stay exact across a
// row, and the rule is applied on eighths of a pixel vertically.
//
// Positions along an edge are computed from its own end points in absolute
// rows, so that a pixel gets the same value whatever rectangle is asked
// for: tiles rasterise independently.
#pragma once

#include "vemora/engine/drawing/path.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vemora::engine::drawing {

struct Edge {
    double x0, y0, x1, y1;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

// The closed edges of flattened subpaths (open ones close with a straight
// line back to their start, as fills do). Non-finite points are dropped.
std::vector<Edge> edges_of(const std::vector<Polyline>& lines);
std::vector<Edge> edges_of(const Path& path, double tolerance = 0.1);

// The box of edges' end points: left and top at infinity, right and
// bottom at minus infinity when there are none.
struct EdgeBounds {
    double left, top, right, bottom;
    // The pixels it reaches into, within 2^30 of the origin.
    PixelRect pixels() const;
};
EdgeBounds edge_bounds(std::span<const Edge> edges);

// Pixels that edges can touch (empty when there are none).
PixelRect edge_extent(std::span<const Edge> edges);

// Receives the coverage of an outline, row by row from the top and left to
// right within a row: `cells` gives one value per pixel where edges pass,
// `run` one value for pixels between them (never 0). Pixels not given are
// not covered.
class CoverageSink {
public:
    virtual ~CoverageSink() = default;
    virtual void cells(int y, int x, int count, const float* coverage) = 0;
    virtual void run(int y, int x, int count, float coverage) = 0;
    // Spans of row y will come within [x0, x1) a little later: a sink
    // that writes pixels may start fetching them.
    virtual void ahead(int y, int x0, int x1) {
        (void)y, (void)x0, (void)x1;
    }
};

// Coverage in [0, 1] of the pixels of `area`, as spans: only the cells that
// edges cross are summed, and the stretches between them come as runs, so
// the work follows the outline's length rather than its box. Without
// antialiasing a pixel is either in (at least half of it covered) or out.
void rasterize(std::span<const Edge> edges, FillRule rule, const PixelRect& area, CoverageSink& sink,
               bool antialias = true);

// The same coverage written over `out` row by row, `stride` floats apart.
void rasterize(std::span<const Edge> edges, FillRule rule, const PixelRect& area, float* out, std::size_t stride,
               bool antialias = true);

// Whether a pixel's coverage is only a part of it: an edge crosses it.
inline bool partial_coverage(float v) {
    return v > 1e-6f && v < 1 - 1e-6f;
}

// One of several outlines whose coverages combine pixel by pixel.
struct Outline {
    std::span<const Edge> edges;
    FillRule rule = FillRule::NonZero;
};

// Folds outline `index`'s coverage of `count` parts of pixels into what
// the outlines before it made of the same parts (`into`).
using CombineParts = std::function<void(std::size_t index, float* into, const float* part, std::size_t count)>;

// Where the edges of two outlines cross one pixel, combining their
// coverages pixel by pixel takes each as spread evenly over it, which it
// is not (two outlines beside one another share none of it, one across
// another's edge shares only that edge's side). Such pixels are measured
// again as 8 x 8 parts: every outline is rasterised over the parts, its
// coverage folded by `combine` in order into a value that starts at
// `start`, and the pixel becomes the parts' mean, written over `out` (row
// by row, `stride` floats apart). `crossed` counts, for each pixel of
// `area` (row by row, `crossed_stride` apart), the outlines whose coverage
// of it is partial; those at two or more are measured again, the others
// keep what `out` holds.
void remeasure_crossings(std::span<const Outline> outlines, float start, const CombineParts& combine,
                         const PixelRect& area, const std::uint8_t* crossed, std::size_t crossed_stride, float* out,
                         std::size_t stride);

}  // namespace vemora::engine::drawing
