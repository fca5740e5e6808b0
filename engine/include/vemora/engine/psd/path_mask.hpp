// Antialiased coverage of vector paths: vector masks and the outlines of
// shape layers.
//
// The path records are flattened once into line segments in document
// pixels; coverage is then computed for any rectangle on demand, as the
// exact area of each pixel the outline encloses (signed-area
// accumulation), so that tiles rasterise independently and give the same
// values as one whole-image pass. Subpaths combine as the format says:
// consecutive subpaths without an operation form one shape (even-odd, or
// non-zero winding when its length record asks for it), and shapes
// combine in order by exclude, combine, subtract or intersect. A first
// shape that subtracts or intersects starts from a filled plane, as does a
// mask without paths whose fill rule starts with all pixels.
#pragma once

#include "vemora/engine/drawing/rasterizer.hpp"
#include "vemora/engine/psd/paths.hpp"
#include "vemora/engine/psd/types.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace vemora::engine::psd {

class PathMask {
public:
    // How far the chords of a flattened curve may lie from it, in pixels
    // (near 1/50): what follows the same outline (a shape's vector stroke)
    // flattens it as finely.
    static constexpr double flatten_tolerance = 0.02;

    PathMask() = default;
    // Points are fractions of the document size: x of `width`, y of `height`.
    PathMask(const std::vector<psd::PathRecord>& records, double width, double height);

    // Coverage in [0, 1] of the pixels of `area` (document coordinates),
    // written row by row, `stride` floats apart.
    void render(const psd::Rect& area, float* out, std::size_t stride) const;
    // Where coverage can be above 0 (the whole plane when the mask starts
    // filled); empty when nothing is covered.
    psd::Rect extent() const { return extent_; }
    // The outline of the area the shapes make together, where they combine
    // by operations and cross or hold one another: the stretches of their
    // subpaths that bound that area, as closed polylines with the area on
    // their right. Empty when there is one shape, a subpath is open, the
    // area reaches beyond the shapes, every subpath lies whole on that
    // outline already, or its stretches do not close up: the subpaths
    // themselves are then the outline to follow.
    std::optional<std::vector<drawing::Polyline>> combined_outline() const;

private:
    struct Shape {
        psd::PathOperation operation = psd::PathOperation::Combine;
        bool nonzero = false;
        std::vector<drawing::Edge> lines;
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    bool starts_filled_ = false;
    bool has_open_ = false;
    std::vector<Shape> shapes_;
    psd::Rect extent_;
};

}  // namespace vemora::engine::psd
