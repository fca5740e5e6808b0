/*
 * Builds 2D outlines from moves, lines and cubic curves, and turns them into bounds, polylines,
 * hit tests and warped copies. A path is two lists read in step: verbs, and the points they
 * consume in order, one for a move or line, three for a cubic, none for a close. The shape
 * builders go through move_to, line_to, cubic_to and close, which make a subpath start with a
 * move; the readers rely on that. Hit testing and warping work on the polylines of flatten, whose
 * accuracy is settled by flattening_tolerance. Matrices act on row vectors, so a.then(b) applies a
 * first.
 */
#include "vemora/engine/drawing/path.hpp"

#include "drawing/numeric.hpp"

#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace vemora::engine::drawing {

// The offset of this matrix passes through the linear part of n before n's own offset is added. A
// translation by (10, 0) followed by a scale of 2 therefore has dx = 20, while the opposite order
// has dx = 10.
Affine Affine::then(const Affine& n) const {
    return {m11 * n.m11 + m12 * n.m21, m11 * n.m12 + m12 * n.m22,      m21 * n.m11 + m22 * n.m21,
            m21 * n.m12 + m22 * n.m22, dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
}

// Compares with exactly zero, without a threshold, so a nearly singular matrix still counts as
// invertible; a NaN or infinite determinant does not.
bool Affine::invertible() const {
    const double d = determinant();
    return std::isfinite(d) && d != 0;
}

Affine Affine::inverse() const {
    if (!invertible()) throw ArgumentException("The matrix is not invertible.");
    const double d = determinant();
    const double a = m22 / d, b = -m12 / d, c = -m21 / d, e = m11 / d;
    // The new offset is minus the old one taken through the inverted linear part, so that (dx, dy)
    // maps back to the origin.
    return {a, b, c, e, -(dx * a + dy * c), -(dx * b + dy * e)};
}

Affine Affine::rotation(double degrees) {
    // Quarter turns are exact, so that rotating a rectangle by 90 degrees
    // keeps it on whole pixels.
    const double r = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its first argument, so r lies between -360 and 360 and quarter turns
    // have to be matched in both signs: 450 becomes 90, and -90 shares the branch of 270.
    double s, c;
    if (r == 0) {
        s = 0, c = 1;
    } else if (r == 90 || r == -270) {
        s = 1, c = 0;
    } else if (r == 180 || r == -180) {
        s = 0, c = -1;
    } else if (r == 270 || r == -90) {
        s = -1, c = 0;
    } else {
        const double a = r * std::numbers::pi / 180;
        s = std::sin(a), c = std::cos(a);
    }
    // A positive angle turns the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
    return {c, s, -s, c, 0, 0};
}

// Prepend makes m act before what self already does; otherwise it acts after. The product is
// complete before it is assigned, so m may be self.
void compose(Affine& self, const Affine& m, ComposeOrder order) {
    self = order == ComposeOrder::Prepend ? m.then(self) : self.then(m);
}

// Moves c to the origin, turns, and moves back. For 90 degrees about (10, 0), the point (12, 0)
// goes to (2, 0), then (0, 2), then (10, 2).
Affine rotation_about(double degrees, Vec2 c) {
    return Affine::translation(-c.x, -c.y).then(Affine::rotation(degrees)).then(Affine::translation(c.x, c.y));
}

Affine parallelogram_map(double x, double y, double w, double h, const Vec2* p, std::size_t count) {
    if (count != 3 || !p) throw ArgumentException("A parallelogram is given by exactly three points.");
    // The sides are divisors below, so zero is refused; a negative width or height is accepted and
    // mirrors the map.
    if (!(w != 0) || !(h != 0)) throw ArgumentException("The rectangle mapped to a parallelogram is empty.");
    Affine m;
    // p holds the images of the corners (x, y), (x + w, y) and (x, y + h), in that order, and the
    // fourth corner follows from them. The offset is then solved so that (x, y) lands on p[0]:
    // with x = 10, w = 20 and an upright target from 0 to 40, m11 is 2 and dx is -20, so x = 30
    // gives 40.
    m.m11 = (p[1].x - p[0].x) / w, m.m12 = (p[1].y - p[0].y) / w;
    m.m21 = (p[2].x - p[0].x) / h, m.m22 = (p[2].y - p[0].y) / h;
    m.dx = p[0].x - m.m11 * x - m.m21 * y;
    m.dy = p[0].y - m.m12 * x - m.m22 * y;
    return m;
}

// Starts a new subpath without closing the one before, which stays open in the lists. start_ is
// kept so that close can return to it.
void Path::move_to(Vec2 p) {
    verbs_.push_back(Verb::Move);
    points_.push_back(p);
    start_ = current_ = p;
    open_ = true;
}

void Path::line_to(Vec2 p) {
    // With no open subpath, the point serves as both start and end, giving a line of zero length.
    // This also holds after close: drawing does not resume from the closed subpath's start.
    if (!open_) move_to(p);
    verbs_.push_back(Verb::Line);
    points_.push_back(p);
    current_ = p;
}

void Path::cubic_to(Vec2 c0, Vec2 c1, Vec2 p) {
    // Without a current point the curve begins at its own first handle, so that the Cubic verb
    // still has a predecessor to start from.
    if (!open_) move_to(c0);
    verbs_.push_back(Verb::Cubic);
    points_.push_back(c0);
    points_.push_back(c1);
    points_.push_back(p);
    current_ = p;
}

void Path::close() {
    // Ignoring the call when nothing is open keeps a Close from appearing without a Move before
    // it, which flatten depends on when it takes out.back().
    if (!open_) return;
    verbs_.push_back(Verb::Close);
    current_ = start_;
    open_ = false;
}

// Runs along the x direction first, then y. Giving one of w and h a negative sign reverses the
// winding, which matters when shapes are combined under the NonZero rule.
void Path::add_rectangle(double x, double y, double w, double h) {
    move_to({x, y});
    line_to({x + w, y});
    line_to({x + w, y + h});
    line_to({x, y + h});
    close();
}

void Path::add_ellipse(double x, double y, double w, double h) {
    // Four quarter arcs, each a cubic whose handles are k of the radius.
    constexpr double k = 0.55228474983079339840;
    // Starts at the end of the horizontal axis and heads towards larger y. As k is below 1, the
    // handles stay inside the box, so bounds gives the same box as the curve itself.
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    move_to({cx + rx, cy});
    cubic_to({cx + rx, cy + ry * k}, {cx + rx * k, cy + ry}, {cx, cy + ry});
    cubic_to({cx - rx * k, cy + ry}, {cx - rx, cy + ry * k}, {cx - rx, cy});
    cubic_to({cx - rx, cy - ry * k}, {cx - rx * k, cy - ry}, {cx, cy - ry});
    cubic_to({cx + rx * k, cy - ry}, {cx + rx, cy - ry * k}, {cx + rx, cy});
    close();
}

void Path::add_arc(double x, double y, double w, double h, double start, double sweep, bool connect) {
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    constexpr double deg = std::numbers::pi / 180;
    // Angles are those of the rays from the centre, not of the ellipse's
    // parameter: the arc ends where the ray at its angle meets the ellipse.
    auto param = [&](double a) { return std::atan2(rx * std::sin(a * deg), ry * std::cos(a * deg)); };
    // An angle on the ellipse is not its parameter unless rx equals ry: with rx = 2 and ry = 1,
    // the 45 degree ray meets the ellipse at atan2(2, 1), about 63.4 degrees of parameter.
    const double t0 = param(start);
    double span;
    if (std::fabs(sweep) >= 360) {
        span = sweep > 0 ? 2 * std::numbers::pi : -2 * std::numbers::pi;
    } else {
        // atan2 yields values within half a turn of zero, so the difference can come out a turn
        // off and is brought back to the sign of the sweep. On a circle from 90 through 180
        // degrees, the end gives -90, the difference -180, and adding a turn restores 180.
        span = param(start + sweep) - t0;
        // The parameter moves the same way as the angle, by less than a turn.
        const double tau = 2 * std::numbers::pi;
        if (sweep > 0)
            while (span < 0) span += tau;
        else if (sweep < 0)
            while (span > 0) span -= tau;
        else
            span = 0;
        // A sweep that is tiny but not zero must not become a whole turn.
        if (sweep > 0 && span >= tau - 1e-12 && sweep < 180) span = 0;
        if (sweep < 0 && span <= -tau + 1e-12 && sweep > -180) span = 0;
    }
    auto at = [&](double t) { return Vec2{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
    const Vec2 p0 = at(t0);
    // Connecting adds a straight line from the current point to the arc's start; with no open
    // subpath there is nothing to connect, and the arc starts one.
    if (connect && open_)
        line_to(p0);
    else
        move_to(p0);
    // One cubic per quarter turn at most. The 1e-9 keeps rounding from adding a piece: a span of a
    // hair over one quarter still gives 1. An empty span also gives 1, a degenerate cubic at the
    // start point.
    const int n = std::max(1, detail::saturate_to_int32(std::ceil(std::fabs(span) / (std::numbers::pi / 2) - 1e-9)));
    const double step = span / n;
    // The handle length that makes a cubic follow an arc of this step, as a share of the radius.
    // It carries the sign of the step, so negative sweeps need no separate case; for a quarter
    // turn it is about 0.5523, the k of add_ellipse.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double t = t0;
    for (int i = 0; i < n; ++i) {
        const double t1 = t + step;
        const double c0 = std::cos(t), s0 = std::sin(t), c1 = std::cos(t1), s1 = std::sin(t1);
        cubic_to({cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0)}, {cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1)},
                 at(t1));
        t = t1;
    }
}

// Appends the verbs as they are and takes over the other path's drawing state, so an unclosed last
// subpath of it can be continued by later calls.
void Path::add_path(const Path& other) {
    verbs_.insert(verbs_.end(), other.verbs_.begin(), other.verbs_.end());
    points_.insert(points_.end(), other.points_.begin(), other.points_.end());
    start_ = other.start_;
    current_ = other.current_;
    open_ = other.open_;
}

// Replays the source through the drawing methods instead of copying lists, so that its first move
// can become a line when connect is set and a subpath is open here. Later moves still start
// subpaths of their own.
void Path::add_path(const Path& source, bool connect) {
    const Path other = source;  // a copy: the source may be this path
    std::size_t k = 0;
    for (std::size_t i = 0; i < other.verbs_.size(); ++i) {
        switch (other.verbs_[i]) {
            case Verb::Move:
                if (i == 0 && connect && open_)
                    line_to(other.points_[k]);
                else
                    move_to(other.points_[k]);
                ++k;
                break;
            case Verb::Line:
                line_to(other.points_[k++]);
                break;
            case Verb::Cubic:
                cubic_to(other.points_[k], other.points_[k + 1], other.points_[k + 2]);
                k += 3;
                break;
            case Verb::Close:
                close();
                break;
        }
    }
}

void Path::add_polygon(const std::vector<Vec2>& points) {
    // Fewer than two points have no side to draw, and nothing is added, not even a move.
    if (points.size() < 2) return;
    move_to(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) line_to(points[i]);
    close();
}

void Path::add_pie(double x, double y, double w, double h, double start, double sweep) {
    // The arc is connected, so it adds the line from the centre to its start, and close supplies
    // the side back to the centre.
    move_to({x + w / 2, y + h / 2});
    add_arc(x, y, w, h, start, sweep, true);
    close();
}

void Path::add_curve(const std::vector<Vec2>& p, double tension, bool closed, std::size_t offset,
                     std::size_t segments) {
    const std::size_t n = p.size();
    if (n < 2) throw ArgumentException("A curve needs at least two points.");
    // A closed curve has one more segment, from the last point back to the first: four points give
    // 4 segments closed and 3 open.
    const std::size_t total = closed ? n : n - 1;
    // The largest size_t stands for all segments from offset on. Limiting offset to total keeps
    // the subtraction from wrapping; an offset too large then yields 0 segments and is refused
    // below.
    if (segments == static_cast<std::size_t>(-1)) segments = total - std::min(offset, total);
    if (offset >= total || segments == 0 || offset + segments > total)
        throw ArgumentException("The curve's offset and number of segments do not fit its points.");
    // The tangent at a point is tension times the vector between its two neighbours, and a cubic's
    // handle lies a third of the tangent away. With tension 0.5 and points at x = 0, 6 and 12, the
    // handle after the middle one is at 6 + 12 / 6 = 8. Tension 0 gives straight segments.
    const double k = tension / 3;
    // Neighbours beyond the ends of an open curve are the ends themselves.
    auto at = [&](std::ptrdiff_t i) {
        // Adding n before the second remainder turns a negative index into a valid one: -1 becomes
        // n - 1.
        if (closed) return p[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + n) % n)];
        return p[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    const auto o = static_cast<std::ptrdiff_t>(offset);
    move_to(at(o));
    for (std::ptrdiff_t i = o; i < o + static_cast<std::ptrdiff_t>(segments); ++i) {
        const Vec2 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        cubic_to({p1.x + k * (p2.x - p0.x), p1.y + k * (p2.y - p0.y)},
                 {p2.x - k * (p3.x - p1.x), p2.y - k * (p3.y - p1.y)}, p2);
    }
    if (closed) close();
}

void Path::transform(const Affine& m) {
    // Mapping the control points is enough, as an affine map of a cubic is the cubic of its mapped
    // points. The start and current points follow too, so that drawing can go on in the new
    // coordinates.
    for (Vec2& p : points_) p = m.apply(p);
    start_ = m.apply(start_);
    current_ = m.apply(current_);
}

Path Path::transformed(const Affine& m) const {
    Path p = *this;
    p.transform(m);
    return p;
}

// Covers the control points as well as the ends, so the box holds the curves but may be larger
// than they are; curve_bounds gives the tight one. An empty path gives zeros.
void Path::bounds(double& left, double& top, double& right, double& bottom) const {
    if (points_.empty()) {
        left = top = right = bottom = 0;
        return;
    }
    left = right = points_[0].x;
    top = bottom = points_[0].y;
    for (const Vec2& p : points_) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
}

namespace {

// Widens [lo, hi] to the extremes one coordinate of a cubic Bezier reaches:
// its ends, and where its derivative vanishes between them.
void cubic_extent(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    lo = std::min({lo, p0, p3}), hi = std::max({hi, p0, p3});
    auto take = [&](double t) {
        // Roots at or beyond the ends, and NaN, are dropped, as the ends were already counted.
        if (!(t > 0 && t < 1)) return;
        const double u = 1 - t, v = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        lo = std::min(lo, v), hi = std::max(hi, v);
    };
    // The derivative over 3: a t^2 + b t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (!(scale > 0)) return;
    // With next to no quadratic term, dividing by 2a would blow up, so the derivative is solved as
    // a line. The comparison is relative to the largest coefficient and so does not depend on the
    // size of the drawing.
    if (std::fabs(a) <= 1e-12 * scale) {
        if (std::fabs(b) > 1e-12 * scale) take(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    const double r = std::sqrt(disc);
    take((-b + r) / (2 * a));
    take((-b - r) / (2 * a));
}

}  // namespace

void Path::curve_bounds(double& left, double& top, double& right, double& bottom) const {
    if (points_.empty()) {
        left = top = right = bottom = 0;
        return;
    }
    left = right = points_[0].x;
    top = bottom = points_[0].y;
    std::size_t at = 0;
    Vec2 from{};
    for (const Verb v : verbs_) {
        if (v == Verb::Move || v == Verb::Line) {
            from = points_[at++];
            left = std::min(left, from.x), right = std::max(right, from.x);
            top = std::min(top, from.y), bottom = std::max(bottom, from.y);
        } else if (v == Verb::Cubic) {
            // x and y are independent, so each axis is widened by its own extremes. For a cubic
            // from (0, 0) to (10, 0) with handles at y = 8, the highest y is 6, at t = 1/2, where
            // bounds would report 8.
            cubic_extent(from.x, points_[at].x, points_[at + 1].x, points_[at + 2].x, left, right);
            cubic_extent(from.y, points_[at].y, points_[at + 1].y, points_[at + 2].y, top, bottom);
            from = points_[at + 2];
            at += 3;
        }
    }
}

namespace {

// The chords a cubic of a bend is cut into: the chord error of n equal
// steps in t is at most 1/8 of 6/n^2 times the bend.
int chords_of(double bend, double tolerance) {
    // Solves that error bound for n: a bend of 100 at tolerance 0.1 gives the root of 750, about
    // 27.4, hence 28 chords. A straight cubic has bend 0 and is raised to 1 chord; a bend that is
    // not finite also gets 1.
    const double n = std::ceil(std::sqrt(6.0 * bend / (8.0 * tolerance)));
    return static_cast<int>(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, 4096.0));
}

// The most chords a path's curves are cut into: curves of a few points
// that swing far past any raster would otherwise make thousands of chords
// each.
constexpr double kMostChords = double(1 << 20);

}  // namespace

// The larger second difference of the control points, which bounds how strongly the cubic curves;
// it is 0 when the handles divide the chord evenly into thirds.
double cubic_bend(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p1) {
    const double ax = p0.x - 2 * c0.x + c1.x, ay = p0.y - 2 * c0.y + c1.y;
    const double bx = c0.x - 2 * c1.x + p1.x, by = c0.y - 2 * c1.y + p1.y;
    return std::max(std::hypot(ax, ay), std::hypot(bx, by));
}

double flattening_tolerance(std::span<const double> bends, double tolerance) {
    // Written so that NaN, as well as zero and negative values, falls back to 0.1.
    if (!(tolerance > 0)) tolerance = 0.1;
    auto fits = [&](double t) {
        double n = 0;
        for (double b : bends) n += chords_of(b, t);
        return n <= kMostChords;
    };
    // Up to 256 curves fit at any tolerance, since 256 times the cap of 4096 chords is exactly the
    // limit of 1 << 20.
    if (fits(tolerance)) return tolerance;
    if (double(bends.size()) >= kMostChords) return std::numeric_limits<double>::max();  // a chord each
    // Four times the tolerance halves the chords: the finest that fits, to
    // a part in a thousand.
    double lo = tolerance, hi = tolerance;
    while (!fits(hi)) lo = hi, hi *= 4;
    // lo stays a tolerance that does not fit and hi one that does. The geometric mean suits a
    // search over ratios, and returning hi guarantees the limit is met.
    for (int i = 0; i < 64 && hi > lo * 1.001; ++i) {
        const double mid = std::sqrt(lo * hi);
        (fits(mid) ? hi : lo) = mid;
    }
    return hi;
}

// Collects the bends of the whole path, so its curves share a single tolerance and the limit
// applies to their sum, not to one curve.
double flattening_tolerance(const Path& path, double tolerance) {
    const auto& pts = path.points();
    std::vector<double> bends;
    std::size_t pi = 0;
    Vec2 at{};
    for (Path::Verb v : path.verbs()) {
        if (v == Path::Verb::Cubic) {
            bends.push_back(cubic_bend(at, pts[pi], pts[pi + 1], pts[pi + 2]));
            at = pts[pi + 2], pi += 3;
        } else if (v != Path::Verb::Close) {
            at = pts[pi++];
        }
    }
    return flattening_tolerance(bends, tolerance);
}

void flatten_cubic(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p1, double tolerance, std::vector<Vec2>& out) {
    const int count = chords_of(cubic_bend(p0, c0, c1, p1), tolerance);
    // Starts at 1 because the caller's list already ends with p0; the last step has t = 1 and
    // lands on p1, where the next segment begins.
    for (int s = 1; s <= count; ++s) {
        const double t = static_cast<double>(s) / count, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        out.push_back({w0 * p0.x + w1 * c0.x + w2 * c1.x + w3 * p1.x, w0 * p0.y + w1 * c0.y + w2 * c1.y + w3 * p1.y});
    }
}

std::vector<Polyline> Path::flatten(double tolerance) const {
    tolerance = flattening_tolerance(*this, tolerance);
    std::vector<Polyline> out;
    std::size_t pi = 0;
    for (Verb v : verbs_) {
        switch (v) {
            case Verb::Move:
                out.push_back({{points_[pi++]}, false});
                break;
            case Verb::Line:
                out.back().points.push_back(points_[pi++]);
                break;
            case Verb::Cubic: {
                const Vec2 p0 = out.back().points.back();
                flatten_cubic(p0, points_[pi], points_[pi + 1], points_[pi + 2], tolerance, out.back().points);
                pi += 3;
                break;
            }
            case Verb::Close:
                // Closing sets a flag and does not repeat the first point, so users of the
                // polyline join last to first themselves.
                out.back().closed = true;
                break;
        }
    }
    return out;
}

// Turns the direction of each subpath but keeps the order of the subpaths. For a move P0, a cubic
// to P1 and a line to P2, the result moves to P2, draws a line to P1, then a cubic to P0 with its
// handles swapped.
Path Path::reversed() const {
    Path out;
    std::size_t vi = 0, pi = 0;
    while (vi < verbs_.size()) {
        // One subpath: its verbs [vi, end) and its points from pi.
        std::size_t end = vi + 1, count = 1;
        while (end < verbs_.size() && verbs_[end] != Verb::Move) {
            count += verbs_[end] == Verb::Line ? 1 : verbs_[end] == Verb::Cubic ? 3 : 0;
            ++end;
        }
        const bool closed = verbs_[end - 1] == Verb::Close;
        const Vec2* p = points_.data() + pi;
        out.move_to(p[count - 1]);
        std::size_t at = count - 1;  // index of the current segment's end
        for (std::size_t k = end; k-- > vi + 1;) {
            if (verbs_[k] == Verb::Line) {
                out.line_to(p[at - 1]);
                at -= 1;
            } else if (verbs_[k] == Verb::Cubic) {
                out.cubic_to(p[at - 1], p[at - 2], p[at - 3]);
                at -= 3;
            }
        }
        if (closed) out.close();
        vi = end;
        pi += count;
    }
    return out;
}

bool fill_contains(const Path& path, Vec2 q, FillRule rule, double tolerance) {
    int winding = 0;
    for (const Polyline& line : path.flatten(tolerance)) {
        const std::vector<Vec2>& pts = line.points;
        const std::size_t n = pts.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The index wraps, so open subpaths are tested as if closed.
            const Vec2 a = pts[i], b = pts[(i + 1) % n];
            // On the edge: inside, whatever the winding says.
            const double cross = (b.x - a.x) * (q.y - a.y) - (q.x - a.x) * (b.y - a.y);
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (std::abs(cross) <= 1e-9 * std::max(1.0, len) && q.x >= std::min(a.x, b.x) - 1e-9 &&
                q.x <= std::max(a.x, b.x) + 1e-9 && q.y >= std::min(a.y, b.y) - 1e-9 &&
                q.y <= std::max(a.y, b.y) + 1e-9)
                return true;
            // Counts the edges crossed by a horizontal ray from q, up as +1 and down as -1. One
            // end of the height range is included and the other is not, so a vertex at the height
            // of q shared by two edges is not counted twice.
            if (a.y <= q.y && b.y > q.y && cross > 0) ++winding;
            if (a.y > q.y && b.y <= q.y && cross < 0) --winding;
        }
    }
    return rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
}

Path warped(const Path& path, const Vec2* dest, std::size_t count, double x, double y, double width, double height,
            const Affine& m, WarpKind kind, double flatness) {
    if (count != 3 && count != 4) throw ArgumentException("A warp takes three or four destination points.");
    if (!(width > 0) || !(height > 0)) throw ArgumentException("The source rectangle of a warp is empty.");
    std::function<Vec2(Vec2)> map;
    if (count == 3) {
        // Three points fix an affine map, and kind plays no part.
        const Affine a = parallelogram_map(x, y, width, height, dest, 3);
        map = [a](Vec2 p) { return a.apply(p); };
    } else if (kind == WarpKind::Bilinear) {
        const Vec2 tl = dest[0], tr = dest[1], bl = dest[2], br = dest[3];
        map = [=](Vec2 p) {
            const double u = (p.x - x) / width, v = (p.y - y) / height;
            const double a = (1 - u) * (1 - v), b = u * (1 - v), c = (1 - u) * v, d = u * v;
            return Vec2{a * tl.x + b * tr.x + c * bl.x + d * br.x, a * tl.y + b * tr.y + c * bl.y + d * br.y};
        };
    } else {
        // The projective map of the unit square onto the corners, in the
        // order (0,0), (1,0), (1,1), (0,1).
        const Vec2 q0 = dest[0], q1 = dest[1], q2 = dest[3], q3 = dest[2];
        const double dx1 = q1.x - q2.x, dx2 = q3.x - q2.x, dx3 = q0.x - q1.x + q2.x - q3.x;
        const double dy1 = q1.y - q2.y, dy2 = q3.y - q2.y, dy3 = q0.y - q1.y + q2.y - q3.y;
        double g = 0, h = 0;
        // With both sums zero the corners form a parallelogram; then, or when det is zero, g and h
        // stay 0 and the divisor w is 1 throughout, which leaves an affine map. Otherwise g and h
        // make w vary across the rectangle and give the perspective.
        const double det = dx1 * dy2 - dx2 * dy1;
        if ((dx3 != 0 || dy3 != 0) && det != 0) {
            g = (dx3 * dy2 - dx2 * dy3) / det;
            h = (dx1 * dy3 - dx3 * dy1) / det;
        }
        const double a = q1.x - q0.x + g * q1.x, b = q3.x - q0.x + h * q3.x, c = q0.x;
        const double d = q1.y - q0.y + g * q1.y, e = q3.y - q0.y + h * q3.y, f = q0.y;
        map = [=](Vec2 p) {
            const double u = (p.x - x) / width, v = (p.y - y) / height;
            const double w = g * u + h * v + 1;
            return Vec2{(a * u + b * v + c) / w, (d * u + e * v + f) / w};
        };
    }
    Path out;
    // m is applied before the warp. Curves are cut into chords first, because mapping the handles
    // of a cubic through a bilinear or projective map would not give the mapped curve; flatness is
    // therefore measured before the warp.
    for (const Polyline& line : path.transformed(m).flatten(flatness)) {
        if (line.points.empty()) continue;
        out.move_to(map(line.points.front()));
        for (std::size_t i = 1; i < line.points.size(); ++i) out.line_to(map(line.points[i]));
        if (line.closed) out.close();
    }
    return out;
}

}  // namespace vemora::engine::drawing
