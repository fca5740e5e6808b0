// Regions: areas of the drawing surface built from rectangles and path
// interiors by union, intersection, exclusive or, exclusion and
// complement. A region keeps the shapes and the operations (not pixels),
// so it can be transformed without loss and hit-tested exactly; it becomes
// coverage only when asked for a pixel area, as the clip of a drawing.
//
// Rectangles hold the points of [left, right) x [top, bottom), as pixels
// do: a point on the right or bottom edge is outside. Path interiors hold
// their edges (as fill_contains).
#pragma once

#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/rasterizer.hpp"

#include <memory>

namespace vemora::engine::drawing {

enum class RegionOp : std::uint8_t {
    Intersect,
    Union,
    Xor,
    Exclude,     // this minus the other
    Complement,  // the other minus this
};

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return !(right > left && bottom > top); }
};

class Region {
public:
    // Infinite, as a new region is.
    Region();
    static Region empty();
    static Region infinite();
    static Region rectangle(double x, double y, double width, double height);
    static Region path(const Path& path, FillRule rule);

    void combine(RegionOp op, const Region& other);
    void make_empty();
    void make_infinite();
    void transform(const Affine& m);
    void translate(double dx, double dy) { transform(Affine::translation(dx, dy)); }

    bool contains(Vec2 point) const;
    // Whether any part of the rectangle lies in the region.
    bool intersects(double x, double y, double width, double height) const;
    // Nothing is inside (as far as pixels of unit size tell).
    bool is_empty() const;
    // Everything is inside: what the operations make of infinite regions
    // alone (an infinite region minus a finite shape is not infinite).
    bool is_infinite() const;
    // A box holding the region; an infinite region has the huge box of
    // `infinite_box()`, an empty one the empty box at the origin.
    Box bounds() const;
    static Box infinite_box() { return {-4194304.0, -4194304.0, 4194304.0, 4194304.0}; }
    // Holds the same points, as pixels of unit size see them.
    bool same_area(const Region& other) const;

    // The coverage of the pixels of `area`.
    ClipMask mask(const PixelRect& area, bool antialias = true) const;

    struct Node;

private:
    explicit Region(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
    std::shared_ptr<const Node> root_;
};

}  // namespace vemora::engine::drawing
