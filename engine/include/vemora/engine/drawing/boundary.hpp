// The outline of a region made of several outlines combined (union,
// difference, intersection, exclusive or): only the stretches of their edges
// that separate the region from what lies outside it.
//
// The edges are cut into stretches where they cross or touch one another;
// a stretch is kept when a point just to one side of its middle lies in
// the region and the point just to the other side does not; the stretches
// kept are chained into closed polylines (ends that rounding left a
// ten-millionth of a pixel apart taken as one point). Each runs with the
// region on its right on a y-down raster (clockwise around filled areas,
// anticlockwise around holes), and none crosses another, so either fill
// rule fills the region.
#pragma once

#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/rasterizer.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::drawing {

struct RegionBoundary {
    std::vector<Polyline> contours;
    // Every edge lies whole on the boundary: nothing was cut away, so the
    // outlines themselves already trace the region.
    bool whole = false;
};

// `inside` tells whether a point lies in the region. Empty when the
// stretches do not close up into contours or when the edges are too many
// (or their ends too crowded) to sort out within a bounded amount of work.
std::optional<RegionBoundary> region_boundary(std::span<const Edge> edges, const std::function<bool(Vec2)>& inside);

// Winding numbers of points about a set of closed edges, looked up in
// bands of rows so that each point meets only the edges near its row.
class WindingIndex {
public:
    explicit WindingIndex(std::vector<Edge> edges);
    // The winding number at `p` (as fill_contains counts it, without its
    // test for points on an edge).
    int winding(Vec2 p) const;

private:
    std::vector<Edge> edges_;
    double top_ = 0, bottom_ = 0, band_ = 1;
    std::vector<std::size_t> start_;  // per band, into `members_`
    std::vector<std::uint32_t> members_;
};

}  // namespace vemora::engine::drawing
