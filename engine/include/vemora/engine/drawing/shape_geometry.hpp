// The geometry of the object model's shapes: rectangle-projected shapes
// (rectangle, ellipse, pie, arc) kept as the four corners of their
// rectangle so that any affine transform keeps them exact, and ordered
// shapes (polygon, Bezier, cardinal curve) kept as their points. Each gives
// its outline as a Path, its segments, centre and bounds.
#pragma once

#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/stroke.hpp"

#include <vector>

namespace vemora::engine::drawing {

// One piece of a shape's outline: a line, or a cubic with two controls.
struct ShapeSegmentGeometry {
    bool cubic = false;
    Vec2 start, control1, control2, end;
};

// The lines and cubics of the path in order (closing lines included).
std::vector<ShapeSegmentGeometry> path_segments(const Path& path);

struct BoundsF {
    double x = 0, y = 0, width = 0, height = 0;
};

// The control-point bounds of the path mapped by `m`, or of the outline of
// its stroke when a style is given.
BoundsF path_bounds(const Path& path, const Affine& m, const StrokeStyle* pen = nullptr);

enum class ProjectedKind : std::uint8_t { Rectangle, Ellipse, Pie, Arc };

struct ProjectedShape {
    ProjectedKind kind = ProjectedKind::Rectangle;
    // Corners of the rectangle: left-top, right-top, left-bottom,
    // right-bottom (a parallelogram once transformed).
    Vec2 left_top{0, 0}, right_top{0, 0}, left_bottom{0, 0}, right_bottom{0, 0};
    double start_angle = 0, sweep_angle = 0;  // pies and arcs, degrees
    bool closed = false;                      // arcs: closed by their chord
    bool reversed = false;                    // arcs: run from the end to the start

    static ProjectedShape of_rectangle(ProjectedKind kind, double x, double y, double width, double height);

    double rectangle_width() const;
    double rectangle_height() const;
    Vec2 center() const;
    void transform(const Affine& m);
    Path path() const;
    // Arcs: the first and last points of the outline.
    Vec2 start_point() const;
    Vec2 end_point() const;
};

enum class OrderedKind : std::uint8_t { Polygon, Bezier, Curve };

struct OrderedShape {
    OrderedKind kind = OrderedKind::Polygon;
    std::vector<Vec2> points;
    bool closed = false;
    double tension = 0.5;  // curves

    Path path() const;
    Vec2 center() const;  // of the bounds
    void transform(const Affine& m);
    void reverse();
    // The first and last points of the outline (the origin when empty).
    Vec2 start_point() const;
    Vec2 end_point() const;
};

}  // namespace vemora::engine::drawing
