// Vector paths in double precision: subpaths of lines and cubic Beziers,
// the affine transform that maps them, and their flattening into
// polylines for the rasteriser and the stroker.
//
// Curves are flattened so that no point of a chord lies further than the
// tolerance from the curve: the number of chords grows with the square root
// of the curve's second difference (cubics) or of the radius (arcs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vemora::engine::drawing {

struct Vec2 {
    double x = 0, y = 0;
};

// Which places a closed outline fills: odd crossings, or any winding.
enum class FillRule : std::uint8_t { EvenOdd, NonZero };

// x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy (row vectors times the
// matrix, as the object model's Matrix composes them).
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    Vec2 apply(Vec2 p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
    // The direction part only (no translation).
    Vec2 apply_vector(Vec2 v) const { return {m11 * v.x + m21 * v.y, m12 * v.x + m22 * v.y}; }
    // This transform followed by `next`.
    Affine then(const Affine& next) const;
    double determinant() const { return m11 * m22 - m12 * m21; }
    bool invertible() const;
    // Throws ArgumentException when not invertible.
    Affine inverse() const;
    bool is_identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }

    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise on a y-down raster for positive degrees.
    static Affine rotation(double degrees);
    static Affine shearing(double shx, double shy) { return {1, shy, shx, 1, 0, 0}; }
};

// Whether a transform is composed to apply before (Prepend) or after
// (Append) an existing one.
enum class ComposeOrder : std::uint8_t { Prepend, Append };
// `self` becomes `m` then `self` (Prepend), or `self` then `m` (Append).
void compose(Affine& self, const Affine& m, ComposeOrder order);
// A rotation by `degrees` about `centre`.
Affine rotation_about(double degrees, Vec2 centre);
// The transform that maps the rectangle to the parallelogram of three
// points: its upper-left, upper-right and lower-left corners. Throws
// ArgumentException for another number of points or an empty rectangle.
Affine parallelogram_map(double x, double y, double width, double height, const Vec2* points, std::size_t count);

// One flattened subpath.
struct Polyline {
    std::vector<Vec2> points;
    bool closed = false;
};

class Path {
public:
    enum class Verb : std::uint8_t { Move, Line, Cubic, Close };

    void move_to(Vec2 p);
    // A line or curve without a current point starts a subpath at its start.
    void line_to(Vec2 p);
    void cubic_to(Vec2 c0, Vec2 c1, Vec2 p);
    void close();

    // Whole figures, each a closed subpath of its own.
    void add_rectangle(double x, double y, double width, double height);
    void add_ellipse(double x, double y, double width, double height);
    // An elliptical arc of the ellipse in the box, from `start_degrees`
    // sweeping `sweep_degrees` (clockwise on a y-down raster), as cubics.
    // Continues the current subpath with a line to its start when
    // `connect` is true, else starts a new subpath.
    void add_arc(double x, double y, double width, double height, double start_degrees, double sweep_degrees,
                 bool connect);
    void add_path(const Path& other);
    // The other path's subpaths after these; connected, its first subpath
    // continues the current one with a line from its end.
    void add_path(const Path& other, bool connect);
    // A closed polygon through the points (nothing for fewer than two).
    void add_polygon(const std::vector<Vec2>& points);
    // A pie: the arc of the ellipse in the box and the two radii to its
    // centre, closed.
    void add_pie(double x, double y, double width, double height, double start_degrees, double sweep_degrees);
    // A cardinal spline through the points as cubics: each segment's
    // tangents are `tension` times the chord between its neighbours, so 0
    // gives straight lines and 0.5 the usual curve. An open curve draws
    // `segments` segments from point `offset` (each point still shapes its
    // neighbours' tangents); a closed one runs through every point and
    // back. Throws ArgumentException for an offset or count outside the
    // points.
    void add_curve(const std::vector<Vec2>& points, double tension, bool closed, std::size_t offset = 0,
                   std::size_t segments = static_cast<std::size_t>(-1));

    const std::vector<Verb>& verbs() const { return verbs_; }
    // Move, Line: one point each; Cubic: three (two controls, then the end);
    // Close: none.
    const std::vector<Vec2>& points() const { return points_; }
    bool empty() const { return verbs_.empty(); }
    bool has_current_point() const { return open_; }
    Vec2 current_point() const { return current_; }

    void transform(const Affine& m);
    Path transformed(const Affine& m) const;
    // Control-point bounds (contain the curve): left, top, right, bottom.
    // All zero for an empty path.
    void bounds(double& left, double& top, double& right, double& bottom) const;
    // The bounds of the curve itself: its points and where its cubics turn
    // back. All zero for an empty path.
    void curve_bounds(double& left, double& top, double& right, double& bottom) const;

    std::vector<Polyline> flatten(double tolerance = 0.1) const;

    // The same subpaths, each run from its end back to its start (a closed
    // one stays closed, its closing line reversed with it).
    Path reversed() const;

private:
    std::vector<Verb> verbs_;
    std::vector<Vec2> points_;
    Vec2 start_{}, current_{};
    bool open_ = false;
};

// Whether the fill of the path (by the rule, open subpaths closed) holds
// the point; points on an edge are inside.
bool fill_contains(const Path& path, Vec2 point, FillRule rule, double tolerance = 0.1);

enum class WarpKind : std::uint8_t { Perspective, Bilinear };

// The path, transformed by `m` and flattened with `flatness`, carried from
// the rectangle onto the destination: three points give a parallelogram
// (its top-left, top-right and bottom-left corners), four a quadrilateral
// (then its bottom-right) mapped by a perspective or bilinear warp. The
// result has only lines. Throws ArgumentException for another number of
// points or an empty rectangle.
Path warped(const Path& path, const Vec2* dest, std::size_t count, double x, double y, double width, double height,
            const Affine& m, WarpKind kind, double flatness);

// The tolerance the path's curves are flattened with: `tolerance` (0.1 when
// not positive), or a wider one where that would cut them into more than
// about a million chords. The same for curves of these bends (see
// cubic_bend).
double flattening_tolerance(const Path& path, double tolerance);
double flattening_tolerance(std::span<const double> bends, double tolerance);
// The largest second difference of a cubic's control points, which sets
// the chords it is cut into.
double cubic_bend(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p3);

// Chords of the cubic from p0 (excluded) to p3 (included), appended to `out`.
void flatten_cubic(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p3, double tolerance, std::vector<Vec2>& out);

}  // namespace vemora::engine::drawing
