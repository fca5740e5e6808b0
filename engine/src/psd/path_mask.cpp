#include "vemora/engine/psd/path_mask.hpp"

#include "vemora/engine/drawing/boundary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemora::engine::psd {

namespace {

using psd::PathOperation;
using psd::PathPoint;

using drawing::Vec2;

}  // namespace

PathMask::PathMask(const std::vector<psd::PathRecord>& records, double width, double height) {
    auto to_px = [&](const PathPoint& p) { return Vec2{p.x * width, p.y * height}; };
    Shape* shape = nullptr;
    bool first_shape = true, all_pixels = false;
    // The knots' cubics, flattened once all are known: far-reaching handles
    // of many knots share one budget of chords.
    struct Cubic {
        std::size_t shape;
        Vec2 p0, c0, c1, p1;
    };
    std::vector<Cubic> cubics;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const psd::PathRecord& r = records[i];
        if (r.type() == psd::PathRecordType::InitialFillRule) {
            all_pixels = r.fill_starts_with_all_pixels();
            continue;
        }
        if (!r.is_length()) continue;
        // The knots of this subpath.
        std::vector<std::array<PathPoint, 3>> knots;
        std::size_t j = i + 1;
        for (; j < records.size() && knots.size() < r.knot_count() && records[j].is_knot(); ++j)
            knots.push_back(records[j].knot_points());
        i = j - 1;
        const PathOperation op = r.operation();
        if (!shape || op != PathOperation::None) {
            shapes_.emplace_back();
            shape = &shapes_.back();
            shape->operation = op == PathOperation::None ? PathOperation::Combine : op;
            shape->nonzero = r.shape_flags() == 2;
            if (first_shape &&
                (shape->operation == PathOperation::Subtract || shape->operation == PathOperation::Intersect))
                starts_filled_ = true;
            first_shape = false;
        }
        if (knots.size() < 2) continue;
        // Open subpaths fill as if closed by a straight line from the last
        // knot back to the first: the handles beyond their ends shape nothing.
        const bool open = !r.is_closed();
        has_open_ = has_open_ || open;
        for (std::size_t k = 0; k < knots.size(); ++k) {
            const auto& a = knots[k];
            const auto& b = knots[(k + 1) % knots.size()];
            const bool closing = open && k + 1 == knots.size();
            const Vec2 p0 = to_px(a[1]), p1 = to_px(b[1]);
            const Vec2 c0 = closing ? p0 : to_px(a[2]), c1 = closing ? p1 : to_px(b[0]);
            cubics.push_back({static_cast<std::size_t>(shape - shapes_.data()), p0, c0, c1, p1});
        }
    }
    std::vector<double> bends;
    bends.reserve(cubics.size());
    for (const Cubic& c : cubics) bends.push_back(drawing::cubic_bend(c.p0, c.c0, c.c1, c.p1));
    const double tolerance = drawing::flattening_tolerance(bends, flatten_tolerance);
    std::vector<Vec2> chords;
    for (const Cubic& c : cubics) {
        // Each cubic's chords run on from where the one before ended (its
        // start, as knots' points are finite).
        Vec2 prev = c.p0;
        chords.clear();
        drawing::flatten_cubic(c.p0, c.c0, c.c1, c.p1, tolerance, chords);
        for (const Vec2& q : chords) {
            if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(prev.x) && std::isfinite(prev.y))
                shapes_[c.shape].lines.push_back({prev.x, prev.y, q.x, q.y});
            prev = q;
        }
    }
    // "Fill starts with all pixels" fills a mask that has no paths; with
    // paths, Photoshop's own files show only the paths' shapes.
    if (shapes_.empty() && all_pixels) starts_filled_ = true;
    constexpr double inf = std::numeric_limits<double>::infinity();
    drawing::EdgeBounds reach{inf, inf, -inf, -inf};
    for (Shape& s : shapes_) {
        const drawing::EdgeBounds b = drawing::edge_bounds(s.lines);
        s.left = b.left, s.top = b.top, s.right = b.right, s.bottom = b.bottom;
        if (s.operation == PathOperation::Combine || s.operation == PathOperation::Exclude)
            reach = {std::min(reach.left, b.left), std::min(reach.top, b.top), std::max(reach.right, b.right),
                     std::max(reach.bottom, b.bottom)};
    }
    if (starts_filled_) {
        extent_ = {-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    } else if (reach.left < reach.right && reach.top < reach.bottom) {
        const drawing::PixelRect p = reach.pixels();
        extent_ = {p.top, p.left, p.bottom, p.right};
    }
}

namespace {

// One shape's coverage `p` combined into the mask's `m` by its operation.
float combine(PathOperation op, float m, float p) {
    switch (op) {
        case PathOperation::Exclude:
            return m + p - 2 * m * p;
        case PathOperation::Subtract:
            return std::max(0.0f, m - p);
        case PathOperation::Intersect:
            return m * p;
        default:
            return m + p - m * p;
    }
}

}  // namespace

void PathMask::render(const psd::Rect& area, float* out, std::size_t stride) const {
    const int w = static_cast<int>(area.width()), h = static_cast<int>(area.height());
    if (w <= 0 || h <= 0) return;
    const float start = starts_filled_ ? 1.0f : 0.0f;
    for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, start);
    std::vector<float> acc;
    // How many shapes' edges cross each pixel, up to two.
    std::vector<std::uint8_t> crossed;
    const std::size_t pitch = static_cast<std::size_t>(w) + 2;
    bool mixed = false;
    for (const Shape& s : shapes_) {
        const bool misses = s.lines.empty() || s.right <= area.left || s.left >= area.right || s.bottom <= area.top ||
                            s.top >= area.bottom;
        if (misses) {
            if (s.operation == PathOperation::Intersect)
                for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, 0.0f);
            continue;
        }
        acc.resize(pitch * static_cast<std::size_t>(h));
        crossed.resize(pitch * static_cast<std::size_t>(h));
        drawing::rasterize(s.lines, s.nonzero ? drawing::FillRule::NonZero : drawing::FillRule::EvenOdd,
                           {area.left, area.top, area.right, area.bottom}, acc.data(), pitch);
        for (int y = 0; y < h; ++y) {
            float* m = out + static_cast<std::size_t>(y) * stride;
            const float* p = acc.data() + static_cast<std::size_t>(y) * pitch;
            std::uint8_t* c = crossed.data() + static_cast<std::size_t>(y) * pitch;
            for (int x = 0; x < w; ++x) {
                if (drawing::partial_coverage(p[x]) && c[x] < 2) mixed |= ++c[x] == 2;
                m[x] = combine(s.operation, m[x], p[x]);
            }
        }
    }
    if (!mixed || shapes_.size() < 2) return;
    // Where two shapes' edges cross a pixel, their coverages are parts of
    // it rather than shares spread over it.
    std::vector<drawing::Outline> outlines;
    outlines.reserve(shapes_.size());
    for (const Shape& s : shapes_)
        outlines.push_back({s.lines, s.nonzero ? drawing::FillRule::NonZero : drawing::FillRule::EvenOdd});
    drawing::remeasure_crossings(
        outlines, start,
        [this](std::size_t i, float* into, const float* part, std::size_t count) {
            const PathOperation op = shapes_[i].operation;
            for (std::size_t k = 0; k < count; ++k) into[k] = combine(op, into[k], part[k]);
        },
        {area.left, area.top, area.right, area.bottom}, crossed.data(), pitch, out, stride);
}

std::optional<std::vector<drawing::Polyline>> PathMask::combined_outline() const {
    if (shapes_.size() < 2 || has_open_) return std::nullopt;
    std::vector<drawing::WindingIndex> index;
    std::vector<drawing::Edge> edges;
    for (const Shape& s : shapes_) {
        index.emplace_back(s.lines);
        edges.insert(edges.end(), s.lines.begin(), s.lines.end());
    }
    // Whether the point is in the combined area, shape by shape as render
    // combines their coverage.
    auto inside = [&](drawing::Vec2 p) {
        bool in = starts_filled_;
        for (std::size_t i = 0; i < shapes_.size(); ++i) {
            const Shape& s = shapes_[i];
            const int w = p.x < s.left || p.x > s.right ? 0 : index[i].winding(p);
            const bool here = s.nonzero ? w != 0 : (w & 1) != 0;
            switch (s.operation) {
                case PathOperation::Exclude:
                    in = in != here;
                    break;
                case PathOperation::Subtract:
                    in = in && !here;
                    break;
                case PathOperation::Intersect:
                    in = in && here;
                    break;
                default:
                    in = in || here;
                    break;
            }
        }
        return in;
    };
    // An area that reaches beyond all the shapes (the plane less some of
    // them) has no outline around it to follow.
    double left = std::numeric_limits<double>::infinity(), top = left;
    for (const Shape& s : shapes_)
        if (!s.lines.empty()) left = std::min(left, s.left), top = std::min(top, s.top);
    if (!std::isfinite(left) || !std::isfinite(top) || inside({left - 1, top - 1})) return std::nullopt;
    // Each point asks every shape: beyond this much work the subpaths
    // stay the outline.
    if (static_cast<double>(edges.size()) * static_cast<double>(shapes_.size()) > double(1 << 27)) return std::nullopt;
    std::optional<drawing::RegionBoundary> b = drawing::region_boundary(edges, inside);
    if (!b || b->whole) return std::nullopt;
    return std::move(b->contours);
}

}  // namespace vemora::engine::psd
