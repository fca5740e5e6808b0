#include "vemora/engine/drawing/boundary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <set>

namespace vemora::engine::drawing {

namespace {

// Beyond these the cutting is not tried: the caller keeps the outlines as
// they are.
constexpr std::size_t max_edges = std::size_t{1} << 18;
constexpr std::size_t max_pair_tests = std::size_t{1} << 25;
constexpr std::size_t max_cuts = std::size_t{1} << 21;
// Band entries a winding index may hold.
constexpr std::size_t max_band_entries = std::size_t{1} << 23;
// Cuts this close to an edge's end (in its own parameter) are its end.
constexpr double end_slack = 1e-9;
// End points and cuts are put on a grid this fine, so that points that
// differ by rounding alone are one point (and leave no sliver of a stretch
// too short to tell its sides apart).
constexpr double grid = 1.0 / 4294967296.0;
// Edges whose ends lie this close to one another's line run along it.
constexpr double on_line = 1e-8;
// Ends of stretches this close are one point.
constexpr double weld_distance = 1e-7;
constexpr std::size_t max_weld_work = std::size_t{1} << 24;

double snap(double v) {
    const double g = std::round(v / grid) * grid;
    return std::isfinite(g) ? g : v;
}

Vec2 snap(Vec2 p) {
    return {snap(p.x), snap(p.y)};
}

bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

struct Cut {
    double t;
    Vec2 p;
};

// Cuts of edges a and b where they cross or touch: a point inside one and
// on the other cuts the first there, with the point's own coordinates for
// both, so that the stretches meet at exactly the same place.
void cut_pair(const Edge& a, const Edge& b, std::vector<Cut>& ca, std::vector<Cut>& cb) {
    const Vec2 p{a.x0, a.y0}, r{a.x1 - a.x0, a.y1 - a.y0};
    const Vec2 q{b.x0, b.y0}, s{b.x1 - b.x0, b.y1 - b.y0};
    const double rr = r.x * r.x + r.y * r.y, ss = s.x * s.x + s.y * s.y;
    if (!(rr > 0) || !(ss > 0)) return;
    const double denom = r.x * s.y - r.y * s.x;
    const Vec2 qp{q.x - p.x, q.y - p.y};
    auto interior = [](double t) { return t > end_slack && t < 1 - end_slack; };
    // On one line (the ends of each this close to the other's line,
    // rounding apart): each cuts the other at its own ends.
    const double la = std::sqrt(rr), lb = std::sqrt(ss);
    auto near = [](Vec2 from, Vec2 dir, double len, Vec2 v) {
        return std::fabs((v.x - from.x) * dir.y - (v.y - from.y) * dir.x) / len <= on_line;
    };
    if (near(p, r, la, q) && near(p, r, la, {b.x1, b.y1}) && near(q, s, lb, p) && near(q, s, lb, {a.x1, a.y1})) {
        for (const Vec2 e : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y1}}) {
            const double t = ((e.x - p.x) * r.x + (e.y - p.y) * r.y) / rr;
            if (interior(t)) ca.push_back({t, e});
        }
        for (const Vec2 e : {Vec2{a.x0, a.y0}, Vec2{a.x1, a.y1}}) {
            const double u = ((e.x - q.x) * s.x + (e.y - q.y) * s.y) / ss;
            if (interior(u)) cb.push_back({u, e});
        }
        return;
    }
    if (!(std::fabs(denom) > 1e-15 * la * lb)) return;  // parallel, apart
    const double t = (qp.x * s.y - qp.y * s.x) / denom;
    const double u = (qp.x * r.y - qp.y * r.x) / denom;
    if (t < -end_slack || t > 1 + end_slack || u < -end_slack || u > 1 + end_slack) return;
    const bool ti = interior(t), ui = interior(u);
    if (ti && ui) {
        const Vec2 x = snap(Vec2{p.x + r.x * t, p.y + r.y * t});
        ca.push_back({t, x});
        cb.push_back({u, x});
    } else if (ti) {
        ca.push_back({t, u < 0.5 ? Vec2{b.x0, b.y0} : Vec2{b.x1, b.y1}});
    } else if (ui) {
        cb.push_back({u, t < 0.5 ? Vec2{a.x0, a.y0} : Vec2{a.x1, a.y1}});
    }
}

struct Stretch {
    Vec2 a, b;
};

struct Before {
    bool operator()(Vec2 l, Vec2 r) const { return l.x < r.x || (l.x == r.x && l.y < r.y); }
    bool operator()(const Stretch& l, const Stretch& r) const {
        return (*this)(l.a, r.a) || (!(*this)(r.a, l.a) && (*this)(l.b, r.b));
    }
};

// Moves the ends of stretches that lie within `weld_distance` of one another
// onto one of them. False when the points are too crowded to sort out
// within a bounded amount of work.
bool weld(std::vector<Stretch>& stretches) {
    std::vector<Vec2> points;
    points.reserve(stretches.size() * 2);
    for (const Stretch& p : stretches) points.push_back(p.a), points.push_back(p.b);
    std::sort(points.begin(), points.end(), Before{});
    points.erase(std::unique(points.begin(), points.end(), [](Vec2 l, Vec2 r) { return l.x == r.x && l.y == r.y; }),
                 points.end());
    // Neighbours in cells of the welding distance; each point joins the
    // first point already placed near it.
    struct Key {
        std::int64_t x, y;
        bool operator<(const Key& o) const { return x < o.x || (x == o.x && y < o.y); }
    };
    std::map<Key, std::vector<std::uint32_t>> cells;
    std::vector<std::uint32_t> home(points.size());
    std::size_t work = 0;
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        const Vec2 p = points[i];
        if (!(std::fabs(p.x) < 1e12 && std::fabs(p.y) < 1e12)) return false;
        const Key k{static_cast<std::int64_t>(std::floor(p.x / weld_distance)),
                    static_cast<std::int64_t>(std::floor(p.y / weld_distance))};
        home[i] = i;
        for (std::int64_t dx = -1; dx <= 1 && home[i] == i; ++dx)
            for (std::int64_t dy = -1; dy <= 1 && home[i] == i; ++dy) {
                const auto it = cells.find({k.x + dx, k.y + dy});
                if (it == cells.end()) continue;
                for (const std::uint32_t j : it->second) {
                    if (++work > max_weld_work) return false;
                    if (std::fabs(points[j].x - p.x) <= weld_distance &&
                        std::fabs(points[j].y - p.y) <= weld_distance) {
                        home[i] = j;
                        break;
                    }
                }
            }
        if (home[i] == i) cells[k].push_back(i);
    }
    auto moved = [&](Vec2 p) {
        const auto i =
            static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), p, Before{}) - points.begin());
        return points[home[i]];
    };
    for (Stretch& p : stretches) p.a = moved(p.a), p.b = moved(p.b);
    return true;
}

}  // namespace

std::optional<RegionBoundary> region_boundary(std::span<const Edge> given, const std::function<bool(Vec2)>& inside) {
    RegionBoundary out;
    const std::size_t n = given.size();
    if (n > max_edges) return std::nullopt;
    std::vector<Edge> edges;
    edges.reserve(n);
    for (const Edge& e : given) {
        if (!finite({e.x0, e.y0}) || !finite({e.x1, e.y1})) return std::nullopt;
        edges.push_back({snap(e.x0), snap(e.y0), snap(e.x1), snap(e.y1)});
    }
    // Cut: a sweep in x over the edges' boxes.
    std::vector<std::vector<Cut>> cuts(n);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    auto lo_x = [&](std::uint32_t i) { return std::min(edges[i].x0, edges[i].x1); };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return lo_x(a) < lo_x(b); });
    std::size_t tests = 0, total_cuts = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const Edge& a = edges[order[k]];
        const double right = std::max(a.x0, a.x1), top = std::min(a.y0, a.y1), bottom = std::max(a.y0, a.y1);
        for (std::size_t m = k + 1; m < n && lo_x(order[m]) <= right; ++m) {
            const Edge& b = edges[order[m]];
            if (std::max(b.y0, b.y1) < top || std::min(b.y0, b.y1) > bottom) continue;
            if (++tests > max_pair_tests) return std::nullopt;
            std::vector<Cut>&ca = cuts[order[k]], &cb = cuts[order[m]];
            const std::size_t before = ca.size() + cb.size();
            cut_pair(a, b, ca, cb);
            total_cuts += ca.size() + cb.size() - before;
            if (total_cuts > max_cuts) return std::nullopt;
        }
    }
    // Keep the stretches with the region on one side only, turned to have it
    // on their right.
    out.whole = true;
    std::vector<Stretch> kept;
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i < n; ++i) {
        const Edge& e = edges[i];
        std::vector<Cut>& c = cuts[i];
        std::sort(c.begin(), c.end(), [](const Cut& l, const Cut& r) { return l.t < r.t; });
        pts.assign(1, {e.x0, e.y0});
        for (const Cut& k : c) pts.push_back(k.p);
        pts.push_back({e.x1, e.y1});
        for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
            const Vec2 a = pts[j], b = pts[j + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            if (!(len > 0)) continue;
            // Off the middle by a ten-thousandth of the stretch, at most a
            // millionth of a pixel, and well clear of the grid's rounding.
            const double eps = std::max(std::min(1e-6, len * 1e-4), 16 * grid) / len;
            const Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            const bool right = inside({mid.x - dy * eps, mid.y + dx * eps});
            const bool left = inside({mid.x + dy * eps, mid.y - dx * eps});
            if (right == left) {
                out.whole = false;
                continue;
            }
            kept.push_back(right ? Stretch{a, b} : Stretch{b, a});
        }
        if (!c.empty()) out.whole = false;
    }
    // Crossings found from different edges may miss one another by
    // rounding: ends closer than this are one point.
    if (!weld(kept)) return std::nullopt;
    std::vector<Stretch> stretches;
    std::set<Stretch, Before> seen;
    for (const Stretch& p : kept) {
        if (p.a.x == p.b.x && p.a.y == p.b.y) continue;
        // Outlines that run over one another give a stretch twice.
        if (seen.insert(p).second)
            stretches.push_back(p);
        else
            out.whole = false;
    }
    // Chain: from each stretch's end to an unused stretch starting there.
    std::multimap<Vec2, std::size_t, Before> starts;
    for (std::size_t i = 0; i < stretches.size(); ++i) starts.emplace(stretches[i].a, i);
    std::vector<bool> used(stretches.size(), false);
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        if (used[i]) continue;
        Polyline line{{stretches[i].a}, true};
        const Vec2 first = stretches[i].a;
        std::size_t at = i;
        for (;;) {
            used[at] = true;
            const Vec2 end = stretches[at].b;
            if (end.x == first.x && end.y == first.y) break;
            line.points.push_back(end);
            std::size_t next = stretches.size();
            for (auto [it, stop] = starts.equal_range(end); it != stop; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            if (next == stretches.size()) return std::nullopt;
            at = next;
        }
        if (line.points.size() >= 3) out.contours.push_back(std::move(line));
    }
    return out;
}

WindingIndex::WindingIndex(std::vector<Edge> edges) : edges_(std::move(edges)) {
    const EdgeBounds box = edge_bounds(edges_);
    const double top = box.top, bottom = box.bottom;
    start_.assign(2, 0);
    // Without height no edge winds about anything.
    if (edges_.empty() || !(bottom > top) || !std::isfinite(bottom - top)) return;
    bottom_ = bottom;
    top_ = top;
    // As many bands as edges (at most 4096), fewer where tall edges would
    // fill too many of them.
    std::size_t bands = std::clamp<std::size_t>(edges_.size(), 1, 4096);
    auto span_of = [&](const Edge& e, std::size_t count, double band) {
        const auto clampb = [&](double y) {
            return static_cast<std::size_t>(std::clamp((y - top_) / band, 0.0, static_cast<double>(count - 1)));
        };
        return std::pair{clampb(std::min(e.y0, e.y1)), clampb(std::max(e.y0, e.y1))};
    };
    for (;;) {
        const double band = (bottom - top) / static_cast<double>(bands);
        std::size_t total = 0;
        for (const Edge& e : edges_) {
            const auto [b0, b1] = span_of(e, bands, band);
            total += b1 - b0 + 1;
        }
        if (total <= max_band_entries || bands == 1) {
            band_ = band;
            break;
        }
        bands = std::max<std::size_t>(1, bands / 4);
    }
    start_.assign(bands + 1, 0);
    for (const Edge& e : edges_) {
        const auto [b0, b1] = span_of(e, bands, band_);
        for (std::size_t b = b0; b <= b1; ++b) ++start_[b + 1];
    }
    for (std::size_t b = 0; b < bands; ++b) start_[b + 1] += start_[b];
    members_.resize(start_[bands]);
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (std::uint32_t i = 0; i < edges_.size(); ++i) {
        const auto [b0, b1] = span_of(edges_[i], bands, band_);
        for (std::size_t b = b0; b <= b1; ++b) members_[fill[b]++] = i;
    }
}

int WindingIndex::winding(Vec2 q) const {
    const std::size_t bands = start_.size() - 1;
    if (!(q.y >= top_ && q.y < bottom_)) return 0;
    const std::size_t b = std::min(bands - 1, static_cast<std::size_t>((q.y - top_) / band_));
    int w = 0;
    for (std::size_t k = start_[b]; k < start_[b + 1]; ++k) {
        const Edge& e = edges_[members_[k]];
        const double cross = (e.x1 - e.x0) * (q.y - e.y0) - (q.x - e.x0) * (e.y1 - e.y0);
        if (e.y0 <= q.y && e.y1 > q.y && cross > 0) ++w;
        if (e.y0 > q.y && e.y1 <= q.y && cross < 0) --w;
    }
    return w;
}

}  // namespace vemora::engine::drawing
