#include "vemora/engine/drawing/stroke.hpp"

#include "drawing/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

namespace vemora::engine::drawing {

namespace {

constexpr double pi = std::numbers::pi;

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, double k) {
    return {a.x * k, a.y * k};
}
double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
double length(Vec2 a) {
    // The square root of the sum where that neither overflows nor loses
    // its digits (far faster than hypot, as exact there).
    const double s = a.x * a.x + a.y * a.y;
    return s > 1e-290 && s < 1e290 ? std::sqrt(s) : std::hypot(a.x, a.y);
}
Vec2 unit(Vec2 a) {
    const double l = length(a);
    return l > 0 ? a * (1 / l) : Vec2{1, 0};
}
Vec2 normal(Vec2 t) {
    return {-t.y, t.x};
}
double angle(Vec2 v) {
    return std::atan2(v.y, v.x);
}

// A point of a flattened subpath; corners are the path's own vertices,
// where the style's join applies (between the chords of a curve a bevel
// is enough).
struct Vertex {
    Vec2 p;
    bool corner;
};

struct Contour {
    std::vector<Vertex> points;
    bool closed = false;
};

// One run of the stroke to draw: the whole subpath or one dash of it.
struct Run {
    std::vector<Vertex> points;
    bool closed = false;
    CapStyle start = CapStyle::Flat, end = CapStyle::Flat;
    Vec2 direction{1, 0};  // for a run of no length (a dot)
};

// A stroke's dash pattern in pixels, made once for all its subpaths.
struct DashPattern {
    std::vector<double> lengths;  // dashes and gaps alternating; empty: a solid line
    std::size_t start = 0;        // the dash or gap a subpath starts in
    double left = 0;              // and how much of it is left there
};

class Builder {
public:
    Builder(const StrokeStyle& style)
        : style_(style), half_(style.width / 2), tolerance_(style.tolerance > 0 ? style.tolerance : 0.1) {
        const std::vector<double>& c = style.compound;
        for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
            const double a = (0.5 - std::clamp(c[i], 0.0, 1.0)) * style.width;
            const double b = (0.5 - std::clamp(c[i + 1], 0.0, 1.0)) * style.width;
            if (a != b) bands_.push_back({std::min(a, b), std::max(a, b)});
        }
        if (c.size() < 2) bands_.push_back({-half_, half_});
    }

    void stroke(const Contour& contour) {
        if (!(half_ > 0) || !std::isfinite(half_)) return;
        for (Run& run : dash(contour)) draw(run);
    }

    std::vector<Polyline> take() { return std::move(out_); }

private:
    struct Band {
        double d0, d1;
    };

    void polygon(std::vector<Vec2>& pts) {
        if (pts.size() < 3) return;
        double area = 0;
        for (std::size_t i = 0; i < pts.size(); ++i) area += cross(pts[i], pts[(i + 1) % pts.size()]);
        if (!(area != 0) || !std::isfinite(area)) return;
        if (area < 0) std::reverse(pts.begin(), pts.end());
        out_.push_back({std::move(pts), true});
        pts = {};
    }

    // Points of the arc of radius r about c from angle a0 sweeping by
    // `sweep`, both ends included. Between two points on the circle stands
    // one a little outside it, placed so that the polygon's area is the
    // sector's: the chords alone would leave each round cap and join short
    // of its area.
    void arc(Vec2 c, double r, double a0, double sweep, std::vector<Vec2>& pts) const {
        const double step = r > tolerance_ ? 2 * std::acos(1 - tolerance_ / r) : pi / 2;
        const int n = std::clamp(detail::saturate_to_int32(std::ceil(std::fabs(sweep) / step)), 1, 1024);
        const double half = std::fabs(sweep) / n / 2;
        const double k = half > 1e-9 ? half / std::sin(half) : 1.0;
        pts.push_back({c.x + r * std::cos(a0), c.y + r * std::sin(a0)});
        for (int i = 0; i < n; ++i) {
            const double m = a0 + sweep * (i + 0.5) / n, a = a0 + sweep * (i + 1) / n;
            pts.push_back({c.x + r * k * std::cos(m), c.y + r * k * std::sin(m)});
            pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
    }

    // The outer boundary of a join at v, radius r on side s, from the end
    // of the incoming chord's offset to the start of the outgoing one.
    void join_points(Vec2 v, Vec2 t1, Vec2 t2, double s, double r, JoinStyle join, std::vector<Vec2>& pts) const {
        const Vec2 n1 = normal(t1) * s, n2 = normal(t2) * s;
        const Vec2 a = v + n1 * r, b = v + n2 * r;
        const Vec2 sum = n1 + n2;
        const double sl = length(sum);
        const Vec2 u = sl > 1e-9 ? sum * (1 / sl) : t1;
        switch (join) {
            case JoinStyle::Round: {
                double sweep = angle(n2) - angle(n1);
                while (sweep > pi) sweep -= 2 * pi;
                while (sweep < -pi) sweep += 2 * pi;
                // Turning back on itself: go round the front of the line.
                if (std::fabs(std::fabs(sweep) - pi) < 1e-9) {
                    const double mid = angle(n1) + sweep / 2;
                    if (std::cos(mid) * t1.x + std::sin(mid) * t1.y < 0) sweep = -sweep;
                }
                arc(v, r, angle(n1), sweep, pts);
                return;
            }
            case JoinStyle::Miter:
            case JoinStyle::MiterClipped: {
                const double d = dot(t1, t2);
                const double ratio = d > -1 ? std::sqrt(2 / (1 + d)) : INFINITY;
                if (ratio <= style_.miter_limit) {
                    pts.insert(pts.end(), {a, v + u * (r * ratio), b});
                    return;
                }
                if (join == JoinStyle::MiterClipped) {
                    const double lim = style_.miter_limit * r;
                    const double da = dot(a - v, u), db = dot(b - v, u);
                    const double ka = dot(t1, u), kb = -dot(t2, u);
                    if (lim > da && lim > db && ka > 1e-12 && kb > 1e-12) {
                        pts.insert(pts.end(), {a, a + t1 * ((lim - da) / ka), b - t2 * ((lim - db) / kb), b});
                        return;
                    }
                }
                break;
            }
            case JoinStyle::Bevel:
                break;
        }
        pts.insert(pts.end(), {a, b});
    }

    void join(Vec2 v, Vec2 t1, Vec2 t2, JoinStyle style) {
        const double c = cross(t1, t2), d = dot(t1, t2);
        if (std::fabs(c) < 1e-12 && d > 0) return;
        // The side away from the turn is the one the chords leave open.
        const double s = c > 0 ? -1 : 1;
        for (const Band& band : bands_) {
            const double r_out = std::max(s * band.d0, s * band.d1);
            if (r_out <= 0) continue;
            const double r_in = std::max(0.0, std::min(s * band.d0, s * band.d1));
            std::vector<Vec2> pts;
            join_points(v, t1, t2, s, r_out, style, pts);
            if (r_in > 0) {
                std::vector<Vec2> inner;
                join_points(v, t1, t2, s, r_in, style, inner);
                pts.insert(pts.end(), inner.rbegin(), inner.rend());
            } else {
                pts.push_back(v);
            }
            polygon(pts);
        }
    }

    double anchor_half() const { return std::max(style_.width, 2.0); }

    // The cap at p, `o` pointing away from the line.
    void cap(Vec2 p, Vec2 o, CapStyle style, const CustomCap* custom) {
        const Vec2 n = normal(o);
        const double h = half_;
        std::vector<Vec2> pts;
        switch (style) {
            case CapStyle::Flat:
            case CapStyle::NoAnchor:
                return;
            case CapStyle::Square:
                pts = {p + n * h, p + n * h + o * h, p - n * h + o * h, p - n * h};
                break;
            case CapStyle::Round:
                arc(p, h, angle(n), -pi, pts);
                break;
            case CapStyle::Triangle:
                pts = {p + n * h, p + o * h, p - n * h};
                break;
            case CapStyle::SquareAnchor: {
                const double a = anchor_half();
                pts = {p + (n + o) * a, p + (o - n) * a, p - (n + o) * a, p + (n - o) * a};
                break;
            }
            case CapStyle::RoundAnchor:
                arc(p, anchor_half(), 0, 2 * pi, pts);
                pts.pop_back();
                break;
            case CapStyle::DiamondAnchor: {
                const double a = anchor_half();
                pts = {p + o * a, p + n * a, p - o * a, p - n * a};
                break;
            }
            case CapStyle::ArrowAnchor: {
                const double a = anchor_half();
                pts = {p, p - o * (2 * a) + n * a, p - o * (2 * a) - n * a};
                break;
            }
            case CapStyle::Custom: {
                if (!custom) return;
                const double k = style_.width * custom->width_scale;
                for (Polyline& l : custom->fill.flatten(tolerance_ / std::max(std::fabs(k), 1e-9))) {
                    std::vector<Vec2> q;
                    q.reserve(l.points.size());
                    for (Vec2 c : l.points) q.push_back(p + n * (c.x * k) + o * (c.y * k));
                    polygon(q);
                }
                return;
            }
        }
        polygon(pts);
    }

    // Shortens the run by `d` at its start (or end), for custom caps that
    // sit back over the line.
    static void trim(std::vector<Vertex>& pts, double d, bool at_start) {
        if (!(d > 0)) return;
        if (!at_start) std::reverse(pts.begin(), pts.end());
        while (pts.size() >= 2) {
            const double l = length(pts[1].p - pts[0].p);
            if (l > d) {
                pts[0].p = pts[0].p + (pts[1].p - pts[0].p) * (d / l);
                break;
            }
            d -= l;
            pts.erase(pts.begin());
        }
        if (!at_start) std::reverse(pts.begin(), pts.end());
    }

    void draw(Run& run) {
        // Chords of no length have no direction.
        std::vector<Vertex> pts;
        for (const Vertex& v : run.points) {
            if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y)) continue;
            if (!pts.empty() && length(v.p - pts.back().p) <= 1e-12)
                pts.back().corner = pts.back().corner || v.corner;
            else
                pts.push_back(v);
        }
        if (run.closed && pts.size() > 1 && length(pts.back().p - pts.front().p) <= 1e-12) pts.pop_back();
        if (pts.empty()) return;
        if (!run.closed) {
            if (run.start == CapStyle::Custom && style_.custom_start)
                trim(pts, style_.custom_start->base_inset * style_.width, true);
            if (run.end == CapStyle::Custom && style_.custom_end)
                trim(pts, style_.custom_end->base_inset * style_.width, false);
        }
        if (pts.size() == 1) {
            // A dot: only caps with extent show it.
            const Vec2 o = unit(run.direction);
            if (run.start == CapStyle::Round || run.start == CapStyle::Square) {
                cap(pts[0].p, o, run.start, nullptr);
                cap(pts[0].p, o * -1, run.start, nullptr);
            }
            return;
        }
        const std::size_t n = pts.size();
        if (bands_.size() == 1 && bands_[0].d0 == -half_ && bands_[0].d1 == half_) {
            ribbon(pts, run.closed);
        } else {
            bands(pts, run.closed);
        }
        if (!run.closed) {
            cap(pts[0].p, unit(pts[0].p - pts[1].p), run.start, style_.custom_start.get());
            cap(pts[n - 1].p, unit(pts[n - 1].p - pts[n - 2].p), run.end, style_.custom_end.get());
        }
    }

    // Where the offsets on side `s` of a line cross again round the inner
    // corner after chord i: the outline `out` emitted so far, walked back
    // from its end (never past `floor`, where a join of this side stands),
    // against the offsets of the chords from j on, walked forward while
    // their turns stay inner ones. Of the crossings within reach, the one
    // nearest the corner along both; a crossing nearer than half the width
    // to a chord about the corner lies within the stroke, not on its edge,
    // and is none.
    struct Recrossing {
        std::size_t keep;  // the points of `out` before it
        Vec2 at;
        std::size_t chord;  // the chord ahead it lies on
        double along;       // how far along that chord
    };
    std::optional<Recrossing> recross(const std::vector<Vertex>& pts, const std::vector<Vec2>& t,
                                      const std::vector<double>& len, std::size_t segs, std::size_t i, double s,
                                      const std::vector<Vec2>& out, std::size_t floor) const {
        const std::size_t n = pts.size();
        const double reach = 8 * half_;
        constexpr std::size_t most = 64;  // chords, and points of the outline, looked at each way
        std::optional<Recrossing> best;
        double best_cost = INFINITY;
        double ahead = 0;
        for (std::size_t m = i + 1; m < segs && m <= i + most && ahead <= reach; ahead += len[m], ++m) {
            if (m > i + 1) {
                const double c = cross(t[m - 1], t[m]);
                const bool straight = std::fabs(c) < 1e-12 && dot(t[m - 1], t[m]) > 0;
                if (!straight && (c > 0 ? -1.0 : 1.0) == s) break;  // an outer turn of this side: its join stays
            }
            const Vec2 nn = normal(t[m]) * (s * half_);
            const Vec2 f0 = pts[m].p + nn, fd = pts[(m + 1) % n].p + nn - f0;
            double behind = 0;
            for (std::size_t q = out.size() - 1; q > floor && out.size() - q <= most && behind <= reach; --q) {
                const Vec2 b0 = out[q - 1], bd = out[q] - b0;
                const double bl = length(bd);
                const double den = cross(bd, fd);
                if (bl > 0 && std::fabs(den) > 1e-12 * bl * len[m]) {
                    const Vec2 e = f0 - b0;
                    const double u = cross(e, fd) / den, w = cross(e, bd) / den;
                    const double cost = ahead + w * len[m] + behind + (1 - u) * bl;
                    if (u >= 0 && u <= 1 && w >= 0 && w <= 1 && cost < best_cost) {
                        best_cost = cost;
                        best = Recrossing{q, b0 + bd * u, m, w * len[m]};
                    }
                }
                behind += bl;
            }
        }
        if (!best) return best;
        // Within half the width of a chord about the corner: inside the stroke.
        const double limit = half_ * (1 - 1e-6), span = reach + 2 * half_;
        auto near = [&](std::size_t k) {
            const Vec2 a = pts[k].p, d = pts[(k + 1) % n].p - a;
            const double l2 = dot(d, d);
            const double f = l2 > 0 ? std::clamp(dot(best->at - a, d) / l2, 0.0, 1.0) : 0.0;
            return length(best->at - (a + d * f)) < limit;
        };
        double walked = 0;
        for (std::size_t k = i + 1; k-- > 0 && walked <= span; walked += len[k])
            if (near(k)) return std::nullopt;
        walked = 0;
        for (std::size_t k = i + 1; k < segs && walked <= span; walked += len[k], ++k)
            if (near(k)) return std::nullopt;
        return best;
    }

    // One band over the whole width: the two sides of the line as one
    // outline, left side forward and right side back. An inner corner
    // goes through the crossing of the offsets on its side (of its two
    // chords for a gentle turn between chords long enough, else of the
    // chords about it); where none is found it goes through the vertex
    // itself: the small loop that makes lies inside the stroke and winds
    // the same way as the rest, so it fills, but where that loop's double
    // winding meets the outside within one pixel, the pixel's coverage,
    // summed as area, counts its overlap twice. A closed line starts
    // midway along its first chord, so that every corner of it is one of
    // these. Every part of the outline winds the same way, so where the
    // line crosses itself the windings add up rather than cancel.
    void ribbon(const std::vector<Vertex>& given, bool closed) {
        std::vector<Vertex> split;
        if (closed && given.size() > 1) {
            split.reserve(given.size() + 1);
            split.push_back({(given[0].p + given[1].p) * 0.5, false});
            split.insert(split.end(), given.begin() + 1, given.end());
            split.push_back(given[0]);
        }
        const std::vector<Vertex>& pts = split.empty() ? given : split;
        const std::size_t n = pts.size();
        const std::size_t segs = closed ? n : n - 1;
        std::vector<Vec2> t(segs);
        std::vector<double> len(segs);
        for (std::size_t i = 0; i < segs; ++i) {
            const Vec2 d = pts[(i + 1) % n].p - pts[i].p;
            len[i] = length(d);
            t[i] = len[i] > 0 ? d * (1 / len[i]) : Vec2{1, 0};
        }
        auto side = [&](double s, std::vector<Vec2>& out) {
            // How far the current chord's offset starts past its own start,
            // where the previous inner corner cut it.
            double cut = 0;
            bool started = false;  // the previous corner's crossing starts it
            std::size_t floor = 0;  // the outline's points before this stay: a join of this side ends there
            for (std::size_t i = 0; i < segs; ++i) {
                const Vec2 nn = normal(t[i]) * (s * half_);
                if (!started) out.push_back(pts[i].p + nn);
                const double here = cut;
                cut = 0, started = false;
                const Vec2 end = pts[(i + 1) % n].p + nn;
                out.push_back(end);
                if (i + 1 == segs && !closed) break;
                const std::size_t j = (i + 1) % segs;
                const Vec2 v = pts[(i + 1) % n].p;
                const double c = cross(t[i], t[j]), d = dot(t[i], t[j]);
                if (std::fabs(c) < 1e-12 && d > 0) continue;
                // The offsets meet half_ * tan(turn / 2) beyond the end of
                // this chord's and before the start of the next one's on the
                // outer side, as far within them on the inner side.
                const double back = d > 0 ? half_ * std::fabs(c) / (1 + d) : INFINITY;
                if ((c > 0 ? -1.0 : 1.0) == s) {
                    const bool corner = pts[(i + 1) % n].corner;
                    // Between the chords of a curve, a turn whose miter stays
                    // within the tolerance of the curve's own offset is
                    // mitred: one point rather than a bevel's two.
                    if (!corner && j != 0 && back * back <= tolerance_ * (2 * half_ + tolerance_)) {
                        out.back() = end + t[i] * back;
                        started = true;
                        floor = out.size() - 1;
                        continue;
                    }
                    join_points(v, t[i], t[j], s, half_, corner ? style_.join : JoinStyle::Bevel, out);
                    floor = out.size() - 1;
                    continue;
                }
                // Inner corners: through the crossing of the two chords'
                // offsets where it lies within both, else through where the
                // offsets about the corner cross, else round the vertex (a
                // closed line's last corner, which lies midway along a
                // chord, turns nowhere).
                if (j != 0 && back <= len[i] - here && back <= len[j]) {
                    out.back() = end - t[i] * back;
                    cut = back, started = true;
                    continue;
                }
                if (j != 0) {
                    if (const std::optional<Recrossing> x = recross(pts, t, len, segs, i, s, out, floor)) {
                        out.resize(x->keep);
                        out.push_back(x->at);
                        cut = x->along, started = true;
                        i = x->chord - 1;
                        continue;
                    }
                }
                out.push_back(v);
            }
        };
        std::vector<Vec2> left, right;
        side(1, left);
        side(-1, right);
        std::reverse(right.begin(), right.end());
        if (!closed) {
            left.insert(left.end(), right.begin(), right.end());
            polygon(left);
            return;
        }
        // A closed line: two loops of opposite senses, the ring between them.
        auto area = [](const std::vector<Vec2>& p) {
            double a = 0;
            for (std::size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
            return a;
        };
        if (area(left) + area(right) < 0) {
            std::reverse(left.begin(), left.end());
            std::reverse(right.begin(), right.end());
        }
        out_.push_back({std::move(left), true});
        out_.push_back({std::move(right), true});
    }

    // Bands of their own (compound lines): each chord and join a piece.
    void bands(const std::vector<Vertex>& pts, bool closed) {
        const std::size_t n = pts.size();
        const std::size_t segs = closed ? n : n - 1;
        for (std::size_t i = 0; i < segs; ++i) {
            const Vec2 a = pts[i].p, b = pts[(i + 1) % n].p;
            const Vec2 nn = normal(unit(b - a));
            for (const Band& band : bands_) {
                std::vector<Vec2> q = {a + nn * band.d0, b + nn * band.d0, b + nn * band.d1, a + nn * band.d1};
                polygon(q);
            }
        }
        for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            const Vec2 prev = pts[(i + n - 1) % n].p, v = pts[i].p, next = pts[(i + 1) % n].p;
            join(v, unit(v - prev), unit(next - v), pts[i].corner ? style_.join : JoinStyle::Bevel);
        }
    }

    // The dash pattern in the path's units, and where in it each subpath
    // starts: the same for all of them, so made once (a long pattern on
    // many subpaths would otherwise be walked again for each).
    const DashPattern& dash_pattern() {
        if (dash_pattern_) return *dash_pattern_;
        DashPattern& out = dash_pattern_.emplace();
        std::vector<double>& pattern = out.lengths;
        double total = 0;
        for (double d : style_.dashes) {
            pattern.push_back(std::isfinite(d) ? std::max(0.0, d) * style_.width : 0.0);
            total += pattern.back();
        }
        if (pattern.size() % 2) {
            // An odd pattern repeats twice over so that dashes and gaps alternate.
            const std::size_t n = pattern.size();
            for (std::size_t i = 0; i < n; ++i) pattern.push_back(pattern[i]);
            total *= 2;
        }
        if (pattern.empty() || !(total > 0) || !std::isfinite(total)) {
            pattern.clear();
            return out;
        }
        double phase = std::fmod(style_.dash_offset * style_.width, total);
        if (!std::isfinite(phase)) phase = 0;
        if (phase < 0) phase += total;
        std::size_t k = 0;
        while (phase >= pattern[k] && phase > 0) {
            phase -= pattern[k];
            k = (k + 1) % pattern.size();
        }
        out.start = k, out.left = pattern[k] - phase;
        return out;
    }

    std::vector<Run> dash(const Contour& c) {
        std::vector<Run> runs;
        const CapStyle first = c.closed ? style_.dash_cap : style_.start_cap;
        const CapStyle last = c.closed ? style_.dash_cap : style_.end_cap;
        const DashPattern& dashes = dash_pattern();
        if (dashes.lengths.empty()) {
            runs.push_back({c.points, c.closed, c.closed ? CapStyle::Flat : first, c.closed ? CapStyle::Flat : last});
            return runs;
        }
        const std::vector<double>& pattern = dashes.lengths;
        std::size_t k = dashes.start;
        double rem = dashes.left;
        bool on = k % 2 == 0;
        const std::size_t n = c.points.size();
        if (n == 0) return runs;
        if (on) runs.push_back({{c.points[0]}, false, first, style_.dash_cap});
        const std::size_t segs = c.closed ? n : n - 1;
        // Only so many dashes: a pattern far finer than the tolerance on a
        // long path would otherwise make millions of pieces, and so would
        // one on each of many subpaths.
        const std::size_t granted = std::min(kContourDashes, dashes_left_);
        std::size_t budget = granted;
        for (std::size_t i = 0; i < segs; ++i) {
            const Vertex a = c.points[i], b = c.points[(i + 1) % n];
            const double len = length(b.p - a.p);
            const Vec2 dir = len > 0 ? (b.p - a.p) * (1 / len) : Vec2{1, 0};
            double pos = 0;
            while (len - pos > rem && budget > 0) {
                --budget;
                pos += rem;
                const Vertex q{a.p + dir * pos, false};
                if (on) {
                    runs.back().points.push_back(q);
                    runs.back().direction = dir;
                } else {
                    runs.push_back({{q}, false, style_.dash_cap, style_.dash_cap, dir});
                }
                on = !on;
                k = (k + 1) % pattern.size();
                rem = pattern[k];
            }
            rem -= len - pos;
            if (on) {
                runs.back().points.push_back(b);
                runs.back().direction = dir;
            }
        }
        if (on && !runs.empty()) runs.back().end = last;
        dashes_left_ -= granted - budget;
        return runs;
    }

    static constexpr std::size_t kContourDashes = std::size_t{1} << 18, kStrokeDashes = std::size_t{1} << 20;

    const StrokeStyle& style_;
    std::size_t dashes_left_ = kStrokeDashes;
    std::optional<DashPattern> dash_pattern_;
    double half_, tolerance_;
    std::vector<Band> bands_;
    std::vector<Polyline> out_;
};

std::vector<Contour> contours_of(const Path& path, double tolerance) {
    std::vector<Contour> out;
    const auto& pts = path.points();
    std::size_t pi = 0;
    std::vector<Vec2> chords;
    for (Path::Verb v : path.verbs()) {
        switch (v) {
            case Path::Verb::Move:
                out.push_back({{{pts[pi++], true}}, false});
                break;
            case Path::Verb::Line:
                out.back().points.push_back({pts[pi++], true});
                break;
            case Path::Verb::Cubic: {
                chords.clear();
                flatten_cubic(out.back().points.back().p, pts[pi], pts[pi + 1], pts[pi + 2], tolerance, chords);
                for (std::size_t i = 0; i < chords.size(); ++i)
                    out.back().points.push_back({chords[i], i + 1 == chords.size()});
                pi += 3;
                break;
            }
            case Path::Verb::Close:
                out.back().closed = true;
                break;
        }
    }
    return out;
}

std::vector<Polyline> outline(const std::vector<Contour>& contours, const StrokeStyle& style) {
    Builder b(style);
    for (const Contour& c : contours) b.stroke(c);
    return b.take();
}

Path to_path(const std::vector<Polyline>& lines) {
    Path p;
    for (const Polyline& l : lines) {
        if (l.points.empty()) continue;
        p.move_to(l.points[0]);
        for (std::size_t i = 1; i < l.points.size(); ++i) p.line_to(l.points[i]);
        if (l.closed) p.close();
    }
    return p;
}

}  // namespace

Path stroke_outline(const Path& path, const StrokeStyle& style) {
    return to_path(outline(contours_of(path, flattening_tolerance(path, style.tolerance)), style));
}

std::vector<Edge> stroke_edges(const Path& path, const StrokeStyle& style) {
    return edges_of(outline(contours_of(path, flattening_tolerance(path, style.tolerance)), style));
}

Path stroke_outline(const std::vector<Polyline>& lines, const StrokeStyle& style) {
    std::vector<Contour> contours;
    for (const Polyline& l : lines) {
        Contour c{{}, l.closed};
        for (Vec2 p : l.points) c.points.push_back({p, true});
        contours.push_back(std::move(c));
    }
    return to_path(outline(contours, style));
}

namespace {

std::vector<Polyline> fill_of(const std::vector<Contour>& closed) {
    std::vector<Polyline> shape;
    for (const Contour& c : closed) {
        Polyline l{{}, true};
        for (const Vertex& v : c.points) l.points.push_back(v.p);
        shape.push_back(std::move(l));
    }
    return shape;
}

}  // namespace

void stroke_coverage(const Path& path, const StrokeStyle& style, FillRule rule, const PixelRect& area, float* out,
                     std::size_t stride, bool antialias, float* within_fill) {
    std::vector<Contour> contours = contours_of(path, flattening_tolerance(path, style.tolerance));
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0) return;
    const std::size_t pitch = static_cast<std::size_t>(w);
    auto write = [&](const std::vector<float>& v, float* to) {
        for (int y = 0; y < h; ++y)
            std::copy_n(v.data() + static_cast<std::size_t>(y) * pitch, w, to + static_cast<std::size_t>(y) * stride);
    };
    if (style.alignment == StrokeAlignment::Center) {
        const std::vector<Edge> edges = edges_of(outline(contours, style));
        rasterize(edges, FillRule::NonZero, area, out, stride, antialias);
        if (!within_fill) return;
        // The band's share within the closed subpaths' fill.
        std::vector<Contour> closed;
        for (const Contour& c : contours)
            if (c.closed) closed.push_back(c);
        const std::vector<Edge> fill_edges = edges_of(fill_of(closed));
        std::vector<float> band(pitch * h), fill(pitch * h), both(pitch * h);
        for (int y = 0; y < h; ++y)
            std::copy_n(out + static_cast<std::size_t>(y) * stride, w, band.data() + static_cast<std::size_t>(y) * pitch);
        rasterize(fill_edges, rule, area, fill.data(), pitch, antialias);
        for (std::size_t i = 0; i < both.size(); ++i) both[i] = band[i] * fill[i];
        if (antialias) {
            // Where the edges of both cross a pixel, the product holds only
            // if each were spread evenly over it; along the fill's edge the
            // band shares only the fill's side.
            std::vector<std::uint8_t> crossed(both.size());
            for (std::size_t i = 0; i < both.size(); ++i)
                crossed[i] = static_cast<std::uint8_t>(partial_coverage(band[i]) + partial_coverage(fill[i]));
            const Outline outlines[] = {{edges, FillRule::NonZero}, {fill_edges, rule}};
            remeasure_crossings(
                outlines, 1.0f,
                [](std::size_t, float* into, const float* part, std::size_t count) {
                    for (std::size_t k = 0; k < count; ++k) into[k] *= part[k];
                },
                area, crossed.data(), pitch, both.data(), pitch);
        }
        write(both, within_fill);
        return;
    }
    // Closed subpaths: a stroke twice as wide, kept on one side of the
    // fill; open ones are stroked centred.
    std::vector<Contour> closed, open;
    for (Contour& c : contours) (c.closed ? closed : open).push_back(std::move(c));
    StrokeStyle wide = style;
    wide.width = style.width * 2;
    wide.dash_offset = style.dash_offset / 2;
    for (double& d : wide.dashes) d /= 2;
    std::vector<float> band(pitch * h), fill(pitch * h), kept(pitch * h), centred;
    const std::vector<Edge> band_edges = edges_of(outline(closed, wide)), fill_edges = edges_of(fill_of(closed));
    rasterize(band_edges, FillRule::NonZero, area, band.data(), pitch, antialias);
    rasterize(fill_edges, rule, area, fill.data(), pitch, antialias);
    if (!open.empty()) {
        centred.resize(pitch * h);
        rasterize(edges_of(outline(open, style)), FillRule::NonZero, area, centred.data(), pitch, antialias);
    }
    // The band is masked by the fill's coverage (or what it leaves), pixel
    // by pixel: Photoshop's inside and outside strokes follow that mask
    // rather than the band's exact part on either side of the outline.
    const bool inside = style.alignment == StrokeAlignment::Inside;
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = band[i] * (inside ? fill[i] : 1 - fill[i]);
    for (int y = 0; y < h; ++y) {
        float* o = out + static_cast<std::size_t>(y) * stride;
        float* f = within_fill ? within_fill + static_cast<std::size_t>(y) * stride : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * pitch + x;
            float v = kept[i];
            // An inside stroke lies whole within the fill, an outside one
            // beside it; an open subpath's crosses it evenly.
            float in = inside ? v : 0.0f;
            if (!centred.empty()) {
                in = in + centred[i] * fill[i] - in * centred[i] * fill[i];
                v = v + centred[i] - v * centred[i];
            }
            o[x] = v;
            if (f) f[x] = std::min(in, v);
        }
    }
}

}  // namespace vemora::engine::drawing
