/*
 * Turns paths and editable shapes into geometry: segments, bounding boxes and outlines. A
 * projected shape is kept as four corners plus a kind and angles, an ordered one as a list of
 * points, and transforming either changes just those points. Outlines are not cached: path()
 * rebuilds one from the current fields on each call, and the projected shape's end points and the
 * ordered shape's centre are read off that fresh result.
 */
#include "vemora/engine/drawing/shape_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::drawing {

namespace {

Vec2 sub(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}

BoundsF bounds_of(const Path& path) {
    double l = 0, t = 0, r = 0, b = 0;
    path.bounds(l, t, r, b);
    return {l, t, r - l, b - t};
}

}  // namespace

// Walks verbs and points in step: k moves on by one for a move or a line, by three for a cubic and
// not at all for a close, so the points must match the verbs in number and order.
std::vector<ShapeSegmentGeometry> path_segments(const Path& path) {
    std::vector<ShapeSegmentGeometry> out;
    const auto& pts = path.points();
    std::size_t k = 0;
    Vec2 start{}, current{};
    bool open = false;
    for (const Path::Verb verb : path.verbs()) {
        switch (verb) {
            case Path::Verb::Move:
                start = current = pts[k++];
                open = true;
                break;
            case Path::Verb::Line: {
                const Vec2 p = pts[k++];
                // A line's control points sit on its ends, so lines and cubics alike carry four
                // points.
                out.push_back({false, current, current, p, p});
                current = p;
                break;
            }
            case Path::Verb::Cubic: {
                const Vec2 c0 = pts[k], c1 = pts[k + 1], p = pts[k + 2];
                k += 3;
                out.push_back({true, current, c0, c1, p});
                current = p;
                break;
            }
            case Path::Verb::Close:
                // A closing line is added only where the current point is away from the start: a
                // triangle whose third line already came back there yields three segments, not
                // four.
                if (open && (current.x != start.x || current.y != start.y))
                    out.push_back({false, current, current, start, start});
                current = start;
                open = false;
                break;
        }
    }
    return out;
}

BoundsF path_bounds(const Path& path, const Affine& m, const StrokeStyle* pen) {
    // Mapping comes before stroking, so the pen's width counts in the mapped space: under a map
    // that doubles sizes, a pen 3 wide still adds a stroke 3 wide.
    const Path mapped = path.transformed(m);
    if (!pen) return bounds_of(mapped);
    return bounds_of(stroke_outline(mapped, *pen));
}

ProjectedShape ProjectedShape::of_rectangle(ProjectedKind kind, double x, double y, double width, double height) {
    ProjectedShape s;
    s.kind = kind;
    s.left_top = {x, y};
    s.right_top = {x + width, y};
    s.left_bottom = {x, y + height};
    s.right_bottom = {x + width, y + height};
    return s;
}

// Measured along the side, so rotation keeps it and it is not negative: a top side from (0, 0) to
// (3, 4) gives 5.
double ProjectedShape::rectangle_width() const {
    const Vec2 d = sub(right_top, left_top);
    return std::hypot(d.x, d.y);
}

double ProjectedShape::rectangle_height() const {
    const Vec2 d = sub(left_bottom, left_top);
    return std::hypot(d.x, d.y);
}

// The midpoint of one diagonal is the centre only while the corners form a parallelogram, which
// affine maps preserve.
Vec2 ProjectedShape::center() const {
    return {(left_top.x + right_bottom.x) / 2, (left_top.y + right_bottom.y) / 2};
}

void ProjectedShape::transform(const Affine& m) {
    left_top = m.apply(left_top);
    right_top = m.apply(right_top);
    left_bottom = m.apply(left_bottom);
    right_bottom = m.apply(right_bottom);
}

Path ProjectedShape::path() const {
    // Built in an upright rectangle of the sides' lengths, then carried onto
    // the corners, so a rotated or sheared shape keeps its true outline.
    const double w = rectangle_width(), h = rectangle_height();
    const Vec2 u = sub(right_top, left_top), v = sub(left_bottom, left_top);
    Affine m;
    // Scales the upright axes onto the sides. With left_top (10, 10) and right_top (10, 14), w is
    // 4 and m11, m12 are 0, 1, so (4, 0) lands on (10, 14). A side of no length gets zeros instead
    // of a division by zero.
    m.m11 = w > 0 ? u.x / w : 0;
    m.m12 = w > 0 ? u.y / w : 0;
    m.m21 = h > 0 ? v.x / h : 0;
    m.m22 = h > 0 ? v.y / h : 0;
    m.dx = left_top.x;
    m.dy = left_top.y;
    Path p;
    switch (kind) {
        case ProjectedKind::Rectangle:
            p.add_rectangle(0, 0, w, h);
            break;
        case ProjectedKind::Ellipse:
            p.add_ellipse(0, 0, w, h);
            break;
        case ProjectedKind::Pie:
            p.add_pie(0, 0, w, h, start_angle, sweep_angle);
            break;
        case ProjectedKind::Arc:
            p.add_arc(0, 0, w, h, start_angle, sweep_angle, false);
            // Closing precedes reversing, so the reversal works on the finished outline.
            if (closed) p.close();
            if (reversed) p = p.reversed();
            break;
    }
    p.transform(m);
    return p;
}

Vec2 ProjectedShape::start_point() const {
    const Path p = path();
    return p.points().empty() ? Vec2{} : p.points().front();
}

Vec2 ProjectedShape::end_point() const {
    const Path p = path();
    if (p.points().empty()) return {};
    // A closed outline ends where it started.
    if (!p.verbs().empty() && p.verbs().back() == Path::Verb::Close) return p.points().front();
    return p.points().back();
}

Path OrderedShape::path() const {
    Path p;
    if (points.empty()) return p;
    switch (kind) {
        case OrderedKind::Polygon:
            p.move_to(points[0]);
            for (std::size_t i = 1; i < points.size(); ++i) p.line_to(points[i]);
            break;
        case OrderedKind::Bezier: {
            p.move_to(points[0]);
            std::size_t i = 1;
            // Six points give one cubic to points[3], then lines to points[4] and points[5].
            for (; i + 2 < points.size(); i += 3) p.cubic_to(points[i], points[i + 1], points[i + 2]);
            // Points short of a whole curve are kept as lines rather than lost.
            for (; i < points.size(); ++i) p.line_to(points[i]);
            break;
        }
        case OrderedKind::Curve:
            if (points.size() < 2) {
                p.move_to(points[0]);
                break;
            }
            // The curve is told itself whether to close, so returning here keeps it from being
            // closed a second time below.
            p.add_curve(points, tension, closed);
            return p;
    }
    if (closed) p.close();
    return p;
}

Vec2 OrderedShape::center() const {
    if (points.empty()) return {};
    // The middle of the outline's box, not the mean of the points, so crowding points at one end
    // does not pull it there.
    const BoundsF b = bounds_of(path());
    return {b.x + b.width / 2, b.y + b.height / 2};
}

void OrderedShape::transform(const Affine& m) {
    for (Vec2& p : points) p = m.apply(p);
}

void OrderedShape::reverse() {
    std::reverse(points.begin(), points.end());
}

Vec2 OrderedShape::start_point() const {
    return points.empty() ? Vec2{} : points.front();
}

Vec2 OrderedShape::end_point() const {
    if (points.empty()) return {};
    return closed ? points.front() : points.back();
}

}  // namespace vemora::engine::drawing
