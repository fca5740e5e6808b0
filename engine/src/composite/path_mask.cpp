/*
 * Turns vector path records into antialiased coverage. Construction flattens the Bezier subpaths
 * into straight edges in document pixels and groups them into shapes, each with an operation, a
 * fill rule and a bounding box. Rendering starts from an empty or a full mask and applies the
 * shapes in their stored order, which matters because subtracting and intersecting act on what has
 * accumulated so far. For each shape that touches the requested area, the edges are rasterized
 * into a scratch buffer that is then blended into the output. Rendering changes no member, so
 * separate areas can be drawn from one mask.
 */
#include "vemora/engine/composite/path_mask.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemora::engine::composite {

namespace {

using psd::PathOperation;
using psd::PathPoint;

struct Point {
    double x, y;
};

// Segments of a cubic Bezier so that the flattening error stays near
// 1/50 pixel: the count grows with the square root of the curve's second
// difference.
int bezier_segments(Point p0, Point c0, Point c1, Point p1) {
    // The second differences at both ends of the curve bound its bending. Splitting into n parts
    // leaves an error of at most 6m / (8n²), which is solved here for 0.02 pixel: m = 6 gives the
    // square root of 225, so 15 segments.
    const double ax = p0.x - 2 * c0.x + c1.x, ay = p0.y - 2 * c0.y + c1.y;
    const double bx = c0.x - 2 * c1.x + p1.x, by = c0.y - 2 * c1.y + p1.y;
    const double m = std::max(std::hypot(ax, ay), std::hypot(bx, by));
    const double n = std::ceil(std::sqrt(6.0 * m / (8.0 * 0.02)));
    // Non-finite counts are replaced before the clamp, as NaN would pass through it and make the
    // cast undefined. A curve with m = 0 still gets one segment, and 4096 caps the work for huge
    // ones.
    return static_cast<int>(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, 4096.0));
}

}  // namespace

// The records form a flat list in which a length record announces a subpath and its knots follow.
// Points are fractions of the document's size, scaled to pixels by to_px.
PathMask::PathMask(const std::vector<psd::PathRecord>& records, double width, double height) {
    auto to_px = [&](const PathPoint& p) { return Point{p.x * width, p.y * height}; };
    Shape* shape = nullptr;
    bool first_shape = true, all_pixels = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const psd::PathRecord& r = records[i];
        if (r.type() == psd::PathRecordType::InitialFillRule) {
            all_pixels = r.fill_starts_with_all_pixels();
            continue;
        }
        // Knots that no length record announced are skipped here.
        if (!r.is_length()) continue;
        // The knots of this subpath.
        std::vector<std::array<PathPoint, 3>> knots;
        std::size_t j = i + 1;
        // Stops at the announced count, at the first record that isn't a knot or at the end of the
        // list, so a count that is too high can't swallow the next subpath.
        for (; j < records.size() && knots.size() < r.knot_count() && records[j].is_knot(); ++j)
            knots.push_back(records[j].knot_points());
        // The loop's own increment then lands on j: a length record at 3 with 4 knots leaves j at
        // 8 and i at 7.
        i = j - 1;
        const PathOperation op = r.operation();
        // A subpath without an operation of its own joins the current shape, so that its edges
        // share one fill rule with the earlier ones and can cut holes in them. The pointer is
        // taken again after each emplace_back, which may move the shapes.
        if (!shape || op != PathOperation::None) {
            shapes_.emplace_back();
            shape = &shapes_.back();
            shape->operation = op == PathOperation::None ? PathOperation::Combine : op;
            shape->nonzero = r.shape_flags() == 2;
            // Subtracting from or intersecting with an empty mask would leave nothing, so a path
            // that opens this way starts from a full one.
            if (first_shape &&
                (shape->operation == PathOperation::Subtract || shape->operation == PathOperation::Intersect))
                starts_filled_ = true;
            first_shape = false;
        }
        // Tested after the shape is created: a subpath too short to have edges still counts as a
        // shape, and an intersecting one clears the mask in render.
        if (knots.size() < 2) continue;
        // Open subpaths fill as if closed by a straight line from the last
        // knot back to the first: the handles beyond their ends shape nothing.
        const bool open = !r.is_closed();
        Point prev = to_px(knots[0][1]);
        for (std::size_t k = 0; k < knots.size(); ++k) {
            const auto& a = knots[k];
            const auto& b = knots[(k + 1) % knots.size()];
            const bool closing = open && k + 1 == knots.size();
            // Of a knot's three points, 1 is the anchor, 2 the handle towards the next knot and 0
            // the handle from the previous one.
            const Point p0 = to_px(a[1]), p1 = to_px(b[1]);
            const Point c0 = closing ? p0 : to_px(a[2]), c1 = closing ? p1 : to_px(b[0]);
            const int n = bezier_segments(p0, c0, c1, p1);
            // Starts at 1 because prev already holds the segment's start. At s = n, t is exactly 1
            // and the point falls exactly on p1, so consecutive curves join without a gap.
            for (int s = 1; s <= n; ++s) {
                const double t = static_cast<double>(s) / n, u = 1 - t;
                const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                const Point q{w0 * p0.x + w1 * c0.x + w2 * c1.x + w3 * p1.x,
                              w0 * p0.y + w1 * c0.y + w2 * c1.y + w3 * p1.y};
                // An edge with a non-finite end is dropped, since it would spoil the bounding box
                // and the sums of the rasterizer.
                if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(prev.x) && std::isfinite(prev.y))
                    shape->lines.push_back({prev.x, prev.y, q.x, q.y});
                prev = q;
            }
        }
    }
    // "Fill starts with all pixels" fills a mask that has no paths; with
    // paths, Photoshop's own files show only the paths' shapes.
    if (shapes_.empty() && all_pixels) starts_filled_ = true;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double l = inf, t = inf, rr = -inf, b = -inf;
    for (Shape& s : shapes_) {
        // The inverted box lets the first edge set all four sides, and it adds nothing to the
        // extent if the shape has no edges.
        s.left = s.top = inf;
        s.right = s.bottom = -inf;
        for (const Line& ln : s.lines) {
            s.left = std::min({s.left, ln.x0, ln.x1});
            s.right = std::max({s.right, ln.x0, ln.x1});
            s.top = std::min({s.top, ln.y0, ln.y1});
            s.bottom = std::max({s.bottom, ln.y0, ln.y1});
        }
        // Only these two operations can add coverage to an empty mask; the others can at most
        // reduce what is there, so they don't widen the extent.
        if (s.operation == PathOperation::Combine || s.operation == PathOperation::Exclude)
            l = std::min(l, s.left), t = std::min(t, s.top), rr = std::max(rr, s.right), b = std::max(b, s.bottom);
    }
    constexpr double big = 1 << 30;
    if (starts_filled_) {
        extent_ = {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    } else if (l < rr && t < b) {
        // Rounds outwards to whole pixels, in the order top, left, bottom, right: 10.2 to 20.1
        // becomes 10 to 21. Limiting the values first keeps the casts within the range of int32.
        extent_ = {static_cast<std::int32_t>(std::floor(std::max(t, -big))),
                   static_cast<std::int32_t>(std::floor(std::max(l, -big))),
                   static_cast<std::int32_t>(std::ceil(std::min(b, big))),
                   static_cast<std::int32_t>(std::ceil(std::min(rr, big)))};
    }
}

// Signed area of each pixel under the shape's edges, accumulated along the
// rows: after a running sum, each cell holds the winding-weighted coverage.
// The fill rule needs the winding of each place, not its average over a
// pixel (where edges come close, parts at winding 0 and 2 would average
// to a full 1): each pixel row is summed as sub_rows thin rows, whose
// coverage is averaged. Edges of self-crossing outlines pass within a
// quarter row of each other, so the thin rows are eighths.
void PathMask::rasterize(const Shape& shape, const psd::Rect& area, std::vector<float>& out) const {
    constexpr int sub_rows = 8;
    constexpr int chunk_rows = 32;  // rows per pass, which bounds the sub-row buffer
    const int w = static_cast<int>(area.width()), rows = static_cast<int>(area.height());
    // Two spare cells per row: an edge portion at x = w writes to cells w and w + 1. `out` has the
    // same pitch, so it must hold pitch times the area's rows.
    const std::size_t pitch = static_cast<std::size_t>(w) + 2;
    std::fill(out.begin(), out.end(), 0.0f);
    std::vector<float> acc;
    for (int r0 = 0; r0 < rows; r0 += chunk_rows) {
        // From here on h counts thin rows: an area of 50 rows takes one pass of 256 and one of
        // 144.
        const int h = std::min(chunk_rows, rows - r0) * sub_rows;
        acc.assign(pitch * static_cast<std::size_t>(h), 0.0f);
        // Positions along an edge are computed from its own end points in
        // document rows, so that a row gets the same values in any tile.
        const double top_row = (static_cast<double>(area.top) + r0) * sub_rows;
        auto line = [&](double x0, double y0, double x1, double y1) {
            if (y0 == y1) return;
            double dir = 1;
            // Edges are walked downwards, and dir remembers the original direction, so that
            // opposite edges cancel in the running sum.
            if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1), dir = -1;
            const double top = std::max(y0, top_row), bottom = std::min(y1, top_row + h);
            if (top >= bottom) return;
            const double dxdy = (x1 - x0) / (y1 - y0);
            for (int row = static_cast<int>(std::floor(top - top_row)); row < h && row + top_row < bottom; ++row) {
                const double ry0 = std::max(row + top_row, top), ry1 = std::min(row + top_row + 1.0, bottom);
                if (ry1 <= ry0) continue;
                const double dy = ry1 - ry0;
                const double x = x0 + (ry0 - y0) * dxdy, xnext = x0 + (ry1 - y0) * dxdy;
                const double d = dy * dir;
                float* cells = acc.data() + static_cast<std::size_t>(row) * pitch;
                // Keeps the cell indices inside the row even if rounding puts x slightly past a
                // border.
                const double xa = std::clamp(std::min(x, xnext), 0.0, static_cast<double>(w));
                const double xb = std::clamp(std::max(x, xnext), 0.0, static_cast<double>(w));
                const int ia = static_cast<int>(std::floor(xa));
                const int ib = static_cast<int>(std::ceil(xb));
                // The portion stays within one column, so its weight is split between that cell
                // and the next. With d = 1 and x from 2.2 to 2.4, cell 2 gets 0.7 and cell 3 gets
                // 0.3; the running sum is then 0.7 in column 2 and 1 from there on.
                if (ib <= ia + 1) {
                    const double xm = 0.5 * (xa + xb) - ia;
                    cells[ia] += static_cast<float>(d - d * xm);
                    cells[ia + 1] += static_cast<float>(d * xm);
                } else {
                    // The portion crosses several columns, and each cell gets the increase in
                    // coverage over the one before; together they add up to d. From x = 1 to 4
                    // with d = 1, cells 1 to 4 get 1/6, 1/3, 1/3 and 1/6, which sum to 1/6, 1/2,
                    // 5/6 and 1.
                    const double s = 1.0 / (xb - xa);
                    const double fa = xa - ia;
                    const double a0 = 0.5 * s * (1 - fa) * (1 - fa);
                    const double fb = xb - ib + 1;
                    const double am = 0.5 * s * fb * fb;
                    cells[ia] += static_cast<float>(d * a0);
                    if (ib == ia + 2) {
                        cells[ia + 1] += static_cast<float>(d * (1 - a0 - am));
                    } else {
                        const double a1 = s * (1.5 - fa);
                        cells[ia + 1] += static_cast<float>(d * (a1 - a0));
                        for (int i = ia + 2; i < ib - 1; ++i) cells[i] += static_cast<float>(d * s);
                        const double a2 = a1 + (ib - ia - 3) * s;
                        cells[ib - 1] += static_cast<float>(d * (1 - a2 - am));
                    }
                    cells[ib] += static_cast<float>(d * am);
                }
            }
        };
        // Edges left of the area count in full at its first column; edges
        // right of it do not reach it. Split each edge where it crosses.
        const double right = static_cast<double>(w);
        for (const Line& ln : shape.lines) {
            const double x0 = ln.x0 - area.left, y0 = ln.y0 * sub_rows, x1 = ln.x1 - area.left, y1 = ln.y1 * sub_rows;
            if (std::max(y0, y1) <= top_row || std::min(y0, y1) >= top_row + h) continue;
            if (std::min(x0, x1) >= right) continue;
            int n = 0;
            double cuts[2];
            for (double c : {0.0, right})
                if ((x0 < c && x1 > c) || (x0 > c && x1 < c)) cuts[n++] = (c - x0) / (x1 - x0);
            // An edge running leftwards meets the right border first: from x = 12 to -4 with w = 8
            // the cuts come out as 0.75 and 0.25 and must be swapped to follow the edge.
            if (n == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
            double px = x0, py = y0;
            for (int k = 0; k <= n; ++k) {
                const double t = k < n ? cuts[k] : 1.0;
                const double qx = k < n ? x0 + (x1 - x0) * t : x1, qy = k < n ? y0 + (y1 - y0) * t : y1;
                // The midpoint decides the side, because the ends of a piece may lie on a border,
                // where rounding could tip them either way.
                const double mid = 0.5 * (px + qx);
                if (mid < right) {
                    if (mid <= 0)
                        line(0, py, 0, qy);
                    else
                        line(std::clamp(px, 0.0, right), py, std::clamp(qx, 0.0, right), qy);
                }
                px = qx, py = qy;
            }
        }
        for (int row = 0; row < h; ++row) {
            const float* cells = acc.data() + static_cast<std::size_t>(row) * pitch;
            float* o = out.data() + static_cast<std::size_t>(r0 + row / sub_rows) * pitch;
            float sum = 0;
            for (int i = 0; i < w; ++i) {
                sum += cells[i];
                // The sign only tells which way the outline runs, so the fill rules work on the
                // magnitude.
                float a = std::fabs(sum);
                if (!shape.nonzero) {
                    // Even-odd: folds the winding into a wave between 0 and 1, so that 1 stays 1,
                    // 2 becomes 0 and 1.25 becomes 0.75. This happens in each thin row, before the
                    // eight are averaged.
                    a -= 2.0f * std::floor(a * 0.5f);
                    if (a > 1.0f) a = 2.0f - a;
                }
                o[i] += std::min(a, 1.0f) * (1.0f / sub_rows);
            }
        }
    }
}

// `stride` counts floats from one row to the next; in each row just the area's width is written.
void PathMask::render(const psd::Rect& area, float* out, std::size_t stride) const {
    const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
    if (w <= 0 || h <= 0) return;
    const float start = starts_filled_ ? 1.0f : 0.0f;
    for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, start);
    std::vector<float> acc;
    const std::size_t pitch = static_cast<std::size_t>(w) + 2;
    for (const Shape& s : shapes_) {
        const bool misses = s.lines.empty() || s.right <= area.left || s.left >= area.right || s.bottom <= area.top ||
                            s.top >= area.bottom;
        // A shape outside the area has no coverage here, which leaves the mask unchanged for every
        // operation except Intersect, where it clears the mask.
        if (misses) {
            if (s.operation == PathOperation::Intersect)
                for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, 0.0f);
            continue;
        }
        // The buffer is reused from shape to shape; resize doesn't clear it, but rasterize does
        // before it accumulates.
        acc.resize(pitch * static_cast<std::size_t>(h));
        rasterize(s, area, acc);
        for (int y = 0; y < h; ++y) {
            float* m = out + static_cast<std::size_t>(y) * stride;
            const float* p = acc.data() + static_cast<std::size_t>(y) * pitch;
            switch (s.operation) {
                case PathOperation::Exclude:
                    // Partial coverages mix as if independent: two full ones cancel to 0, while
                    // 0.5 and 0.5 give 0.5.
                    for (int x = 0; x < w; ++x) m[x] = m[x] + p[x] - 2 * m[x] * p[x];
                    break;
                case PathOperation::Subtract:
                    for (int x = 0; x < w; ++x) m[x] = std::max(0.0f, m[x] - p[x]);
                    break;
                case PathOperation::Intersect:
                    for (int x = 0; x < w; ++x) m[x] = m[x] * p[x];
                    break;
                default:
                    // The union counts the overlap once, so 0.5 and 0.5 give 0.75 and the result
                    // can't exceed 1. Subpaths that open a path without an operation arrive here
                    // too, as the constructor stores them as Combine.
                    for (int x = 0; x < w; ++x) m[x] = m[x] + p[x] - m[x] * p[x];
                    break;
            }
        }
    }
}

}  // namespace vemora::engine::composite
