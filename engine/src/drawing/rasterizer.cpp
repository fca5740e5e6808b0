#include "vemora/engine/drawing/rasterizer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace vemora::engine::drawing {

std::vector<Edge> edges_of(const std::vector<Polyline>& lines) {
    std::vector<Edge> edges;
    std::size_t total = 0;
    for (const Polyline& l : lines) total += l.points.size();
    edges.reserve(total);
    auto finite = [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (const Polyline& l : lines) {
        const std::size_t n = l.points.size();
        if (n < 2) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const Vec2 a = l.points[i], b = l.points[(i + 1) % n];
            if (finite(a) && finite(b) && a.y != b.y) edges.push_back({a.x, a.y, b.x, b.y});
        }
    }
    return edges;
}

std::vector<Edge> edges_of(const Path& path, double tolerance) {
    return edges_of(path.flatten(tolerance));
}

EdgeBounds edge_bounds(std::span<const Edge> edges) {
    double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
    for (const Edge& e : edges) {
        l = std::min({l, e.x0, e.x1}), r = std::max({r, e.x0, e.x1});
        t = std::min({t, e.y0, e.y1}), b = std::max({b, e.y0, e.y1});
    }
    return {l, t, r, b};
}

PixelRect EdgeBounds::pixels() const {
    constexpr double big = 1 << 30;
    auto lo = [&](double v) { return static_cast<int>(std::floor(std::clamp(v, -big, big))); };
    auto hi = [&](double v) { return static_cast<int>(std::ceil(std::clamp(v, -big, big))); };
    return {lo(left), lo(top), hi(right), hi(bottom)};
}

PixelRect edge_extent(std::span<const Edge> edges) {
    if (edges.empty()) return {};
    return edge_bounds(edges).pixels();
}

namespace {

constexpr int sub_rows = 8;
constexpr int chunk_rows = 32;  // rows per pass, which bounds the sub-row buffer
constexpr int cell_size = 3 * sub_rows;  // floats per cell

// Sums of float cells leave a residue where the winding comes back to a
// whole number; a thin row less covered than 1/4096 counts as not covered
// (far below what a level of 8 or 16 bits holds), so that the pixels beside
// an outline stay untouched.
constexpr float residue = 1.0f / 4096;

// The share of a pixel that a thin row of the given winding covers.
template <bool NonZero>
float thin_coverage(float sum) {
    float a = std::fabs(sum);
    if constexpr (!NonZero) {
        a -= 2.0f * std::floor(a * 0.5f);
        a = a > 1.0f ? 2.0f - a : a;
    }
    return a < residue ? 0.0f : std::min(a, 1.0f) * (1.0f / sub_rows);
}

// Within a thin row of a cell, one edge passing through, or several that
// turn back (one rising, one falling), leave the winding at two
// neighbouring values, and the cell's sum is then exactly the share the
// rule covers. Two edges of one direction over the same height make three
// values (0, 1 and 2 beside two outlines that overlap): the sum counts the
// doubly wound part twice, and neither rule can undo that afterwards. A
// thin row through which more than this height of one direction passes
// within one cell is measured exactly instead. (Edges that each pass
// through only part of a thin row wind the cells right of them unevenly
// too; those thin rows are found from the edges' ends. A rising and a
// falling edge that cross within the thin row make three values as well,
// one more between them on one side of the crossing and one less on the
// other; the cells that edges of both directions pass are looked at for
// such crossings.)
constexpr float single_height = 1.0f + 1.0f / 256;

// Measures the wound cells of one pixel row exactly. Within a thin row,
// between the heights where an edge ends or two edges cross, the edges keep
// their order across the cell, and each stretch between two of them is
// covered or not all along: its area is how far apart the two lie on
// average, each held within the cell. Where very many edges meet one cell,
// finding every crossing would cost too much, and the thin row is taken in
// even bands, each in the order halfway down it.
// The work of one pixel row is held to a multiple of its edges and width,
// as summing it costs (hostile outlines wind very many edges over one
// another): past it, the thin rows left keep their summed share.
class MeasuredRow {
public:
    // Begins a pass over the pixel rows [top, top + rows): the rows that
    // ask are started over the same edges.
    void begin_pass(int top, int rows) {
        pass_top_ = top, pass_rows_ = std::clamp(rows, 0, chunk_rows);
        pass_starts_ = 0;
        indexed_ = false;
    }

    // Starts pixel row `y` of the pass over the edges that cross it (x
    // within the area `width` wide from `left`). `reaching` holds the
    // pass's edges, which are the same for each of its rows.
    void start(int y, std::span<const Edge> edges, std::span<const std::uint32_t> reaching, int left, int width) {
        y_ = y;
        edges_.clear();
        // From the second row of a pass on, each row looks only at the
        // edges listed for it: those of the pass that may reach it, in
        // their order.
        if (!indexed_ && ++pass_starts_ > 1) index(edges, reaching, left);
        if (indexed_ && y >= pass_top_ && y < pass_top_ + pass_rows_) {
            const std::size_t row = static_cast<std::size_t>(y - pass_top_);
            for (std::size_t n = row_from_[row]; n < row_from_[row + 1]; ++n) add(prepared_[listed_[n]], y);
        } else {
            for (const std::uint32_t at : reaching) {
                const Edge& e = edges[at];
                if (!(std::max(e.y0, e.y1) > y && std::min(e.y0, e.y1) < y + 1)) continue;
                const Prepared p = prepare(e, left);
                if (std::isfinite(p.slope)) add(p, y);
            }
        }
        spent_ = 0;
        width_ = std::max(width, 0);
        budget_ = work_per_row * (edges_.size() + static_cast<std::size_t>(std::max(width, 0))) + spare_work;
    }

    // The share of pixel `col` that thin row `k` covers under the rule.
    float thin_row(FillRule rule, int col, int k) {
        const double left = col, right = col + 1.0;
        const double top = y_ + static_cast<double>(k) / sub_rows, bottom = y_ + (k + 1.0) / sub_rows;
        // The edges across the thin row that are not wholly right of the
        // cell, cut to its height: those that reach into the cell, and
        // those left of it, which only wind what lies right of them. The
        // latter that cross the whole height wind all of it alike.
        near_.clear();
        left_.clear();
        wound_ = 0;
        for (const RowEdge& e : edges_) {
            if (!(e.hi > top && e.lo < bottom) || !(e.xlo < right)) continue;
            const bool whole = e.lo <= top && e.hi >= bottom;
            if (whole && e.xhi <= left) {
                wound_ += e.winding;
                continue;
            }
            const double ya = std::max(e.lo, top), yb = std::min(e.hi, bottom);
            const Piece p{e.x0 + (ya - e.y0) * e.slope, ya, e.slope, yb, e.winding};
            const double xb = e.x0 + (yb - e.y0) * e.slope;
            if (!(std::min(p.x, xb) < right)) continue;  // wholly right
            if (std::max(p.x, xb) > left)
                near_.push_back(p);
            else if (whole)
                wound_ += e.winding;
            else
                left_.push_back(p);
        }
        // Where the order of the pieces across the cell can change: between
        // two such heights, each stretch between neighbouring pieces is
        // covered or not all along.
        const std::size_t most = 2 + 2 * left_.size() + (near_.size() > crowded ? crowd_lines : 2 * near_.size() + near_.size() * near_.size() / 2);
        if (heights_.size() < most) heights_.resize(most);
        double* const heights = heights_.data();
        std::size_t count = 0;
        heights[count++] = top, heights[count++] = bottom;
        auto note = [&](double h) {
            if (h > top && h < bottom) heights[count++] = h;
        };
        for (const Piece& p : left_) note(p.y0), note(p.y1);
        if (near_.size() > crowded) {
            for (int n = 1; n < crowd_lines; ++n) heights[count++] = top + (bottom - top) * n / crowd_lines;
        } else {
            for (std::size_t i = 0; i < near_.size(); ++i) {
                const Piece& p = near_[i];
                note(p.y0), note(p.y1);
                for (std::size_t j = 0; j < i; ++j) {
                    const Piece& q = near_[j];
                    if (p.slope == q.slope) continue;
                    // p.x + (h - p.y0) p.slope = q.x + (h - q.y0) q.slope
                    note(((q.x - q.y0 * q.slope) - (p.x - p.y0 * p.slope)) / (p.slope - q.slope));
                }
            }
        }
        sort_few(heights, count, [](double a, double b) { return a < b; });
        spent_ += edges_.size() + count * (near_.size() + left_.size() + 1) * std::bit_width(near_.size() + 1);
        if (crossings_.size() < near_.size()) crossings_.resize(near_.size());
        double area = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const double h0 = heights[i], h1 = heights[i + 1];
            if (h1 > h0) area += covered(rule, h0, h1, left) * (h1 - h0);
        }
        return static_cast<float>(area);
    }

    // From column `col` on, thin rows `rows` are wound unevenly where `set`
    // holds them, evenly where not.
    struct Change {
        int col;
        unsigned rows, set;
    };

    // Finds, for the thin rows `rows` of the pixel row, the cells where the
    // edges that begin or end within a thin row wind it unevenly: what
    // winds right of those wholly left of the cell, or of those reaching
    // into it, takes more than two neighbouring values down the thin row.
    // The cells where it does are measured. Appends the changes, in order.
    void uneven(unsigned rows, std::vector<Change>& out) {
        for (int k = 0; k < sub_rows; ++k) {
            if (!(rows >> k & 1u)) continue;
            const double top = y_ + static_cast<double>(k) / sub_rows, bottom = y_ + (k + 1.0) / sub_rows;
            ends_.clear();
            for (const RowEdge& e : edges_) {
                if (!((e.lo > top && e.lo < bottom) || (e.hi > top && e.hi < bottom))) continue;
                const double a = std::max(e.lo, top), b = std::min(e.hi, bottom);
                const double xa = e.x0 + (a - e.y0) * e.slope, xb = e.x0 + (b - e.y0) * e.slope;
                auto column = [](double x) { return static_cast<int>(std::clamp(x, -1.0, double(1 << 30))); };
                ends_.push_back({a, b, e.winding, column(std::floor(std::min(xa, xb))), column(std::ceil(std::max(xa, xb)))});
            }
            if (ends_.empty()) continue;
            const unsigned bit = 1u << k;
            const std::size_t before = out.size();
            auto change = [&](int col, bool set) {
                const unsigned now = set ? bit : 0;
                if (out.size() > before && out.back().col == col) {
                    out.back().set = now;
                    return;
                }
                if (out.size() == before ? !set : out.back().set == now) return;
                out.push_back({col, bit, now});
            };
            if (ends_.size() > many_ends) {
                int from = ends_[0].from;
                for (const End& e : ends_) from = std::min(from, e.from);
                change(from, true);
            } else {
                // Between the columns where an edge starts to reach a cell or
                // is wholly left of it, the same edges are.
                columns_.clear();
                for (const End& e : ends_) columns_.push_back(e.from), columns_.push_back(e.past);
                std::sort(columns_.begin(), columns_.end());
                columns_.erase(std::unique(columns_.begin(), columns_.end()), columns_.end());
                for (const int col : columns_) {
                    bool even = evenly(top, bottom, [col](const End& e) { return e.past <= col; }) &&
                                evenly(top, bottom, [col](const End& e) { return e.from <= col; });
                    change(col, !even);
                }
            }
        }
        // The changes of each thin row are in order; those of all, merged.
        std::stable_sort(out.begin(), out.end(), [](const Change& a, const Change& b) { return a.col < b.col; });
    }

    // Finds the cells where a rising and a falling edge cross within a thin
    // row: there the winding takes three values down the thin row (one
    // more between the two on one side of the crossing, one less on the
    // other), and the sum counts the two stretches against each other.
    // Gives each such cell with those thin rows as bits, in order, merged
    // per cell. Edges that only meet where both begin or both end (a top
    // or a bottom) do not cross.
    void crossed(std::vector<std::pair<int, unsigned>>& out) {
        out.clear();
        // Heights and places this close to a border count on both sides.
        constexpr double near = 1e-7;
        // A share of a pixel far below a level.
        constexpr double negligible = 1.0 / 4096;
        const double top = y_, bottom = y_ + 1.0;
        // Two edges whose places across the row overlap; each pair is taken
        // once, either way round (the sums below come out the same).
        auto pair = [&](const RowEdge& p, const RowEdge& q) {
            ++spent_;
            // Only a rising and a falling edge, not parallel, cross.
            if (q.winding == p.winding || q.slope == p.slope) return;
            // Where the two lines meet, from their places at the row's top.
            const double pt = p.x0 + (top - p.y0) * p.slope, qt = q.x0 + (top - q.y0) * q.slope;
            const double h = top + (qt - pt) / (p.slope - q.slope);
            const double from = std::max({p.lo, q.lo, top}), to = std::min({p.hi, q.hi, bottom});
            if (!(h >= from - near && h <= to + near)) return;
            if ((p.lo == q.lo && h <= p.lo + near) || (p.hi == q.hi && h >= p.hi - near)) return;
            // The two stretches between them within the thin row, on either
            // side of the crossing, are no larger than triangles as tall as
            // the crossing lies from the thin row's top and bottom: the
            // sum's fault is at most twice the smaller.
            const double k = (h - top) * sub_rows, from_side = std::min(k - std::floor(k), std::ceil(k) - k) / sub_rows;
            if (from_side * from_side * std::fabs(p.slope - q.slope) < negligible) return;
            const int k0 = std::clamp(static_cast<int>(std::floor(k - near)), 0, sub_rows - 1);
            const int k1 = std::clamp(static_cast<int>(std::floor(k + near)), 0, sub_rows - 1);
            const unsigned rows = ((2u << k1) - 1u) & ~((1u << k0) - 1u);
            // Every cell the two pass within those thin rows holds part of
            // the stretches between them.
            const double ya = std::max(top + double(k0) / sub_rows, from), yb = std::min(top + (k1 + 1.0) / sub_rows, to);
            const double xs[4] = {p.x0 + (ya - p.y0) * p.slope, p.x0 + (yb - p.y0) * p.slope,
                                  q.x0 + (ya - q.y0) * q.slope, q.x0 + (yb - q.y0) * q.slope};
            const double c0 = std::floor(std::min({xs[0], xs[1], xs[2], xs[3]}) - near),
                         c1 = std::floor(std::max({xs[0], xs[1], xs[2], xs[3]}) + near);
            if (!(c1 >= 0 && c0 < width_)) return;
            const int first = static_cast<int>(std::max(c0, 0.0)), last = static_cast<int>(std::min(c1, width_ - 1.0));
            spent_ += static_cast<std::size_t>(last - first);
            for (int c = first; c <= last; ++c) out.emplace_back(c, rows);
        };
        const std::size_t n = edges_.size();
        const std::size_t pairs = n * (n - (n > 0)) / 2;
        if (n <= few_crossing && spent_ + pairs * (static_cast<std::size_t>(width_) + 1) < budget_) {
            // A few edges, and work to spare for every pair: the pairs that
            // overlap are taken as they come, as sorting them by place finds
            // the same ones.
            for (std::size_t i = 0; i < n; ++i) {
                const RowEdge& p = edges_[i];
                for (std::size_t j = i + 1; j < n; ++j) {
                    const RowEdge& q = edges_[j];
                    if (std::max(p.xlo, q.xlo) <= std::min(p.xhi, q.xhi)) pair(p, q);
                }
            }
        } else {
            // Sorted by where they begin, each edge meets those after it up
            // to the first that begins past its end; the work may run out
            // on the way.
            order_.clear();
            for (std::size_t i = 0; i < n; ++i) order_.push_back(static_cast<std::uint32_t>(i));
            sort_few(order_.data(), n, [&](std::uint32_t a, std::uint32_t b) { return edges_[a].xlo < edges_[b].xlo; });
            for (std::size_t at = 0; at < n && spent_ < budget_; ++at) {
                const RowEdge& p = edges_[order_[at]];
                for (std::size_t m = at + 1; m < n; ++m) {
                    const RowEdge& q = edges_[order_[m]];
                    if (q.xlo > p.xhi) break;
                    pair(p, q);
                }
            }
        }
        std::sort(out.begin(), out.end());
        std::size_t kept = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (kept > 0 && out[kept - 1].first == out[i].first)
                out[kept - 1].second |= out[i].second;
            else
                out[kept++] = out[i];
        }
        out.resize(kept);
    }

    // The share of pixel `col` that the rule covers: the thin rows whose
    // bits `rows` holds are measured, the others keep their share in
    // `shares`.
    float cell(FillRule rule, int col, unsigned rows, const float* shares) {
        float total = 0;
        for (int k = 0; k < sub_rows; ++k)
            total += (rows >> k & 1u) && spent_ < budget_ ? thin_row(rule, col, k) : shares[k];
        return total;
    }

private:
    // Edges in one cell beyond which a thin row is measured along lines.
    static constexpr std::size_t crowded = 32;
    static constexpr int crowd_lines = 16;
    // The work a pixel row may spend measuring, in edges visited and
    // sorted: this much per edge and pixel of the row, and this much more
    // (some hundred wound thin rows of a few edges each, so that an
    // outline drawn whole or in tiles is measured alike).
    static constexpr std::size_t work_per_row = 64, spare_work = std::size_t{1} << 18;

    // Thin rows in which more edges end are measured whole from the
    // leftmost of them on.
    static constexpr std::size_t many_ends = 16;

    // Edges across a row up to which its crossings are looked for over
    // every pair.
    static constexpr std::size_t few_crossing = 16;

    // An edge that begins or ends within a thin row: the heights it crosses
    // there, and the columns from which it reaches a cell and is wholly
    // left of it.
    struct End {
        double a, b;
        int winding;
        int from, past;
    };

    // Whether the edges that `which` takes wind the thin row between `top`
    // and `bottom` at no more than two neighbouring values.
    template <class Which>
    bool evenly(double top, double bottom, Which which) {
        steps_.clear();
        for (const End& e : ends_)
            if (which(e)) steps_.emplace_back(e.a, e.winding), steps_.emplace_back(e.b, -e.winding);
        std::sort(steps_.begin(), steps_.end());
        int w = 0, lo = 0, hi = 0;
        double at = top;
        for (const auto& [h, turn] : steps_) {
            if (h > at) lo = std::min(lo, w), hi = std::max(hi, w), at = h;
            w += turn;
        }
        if (bottom > at) lo = std::min(lo, w), hi = std::max(hi, w);
        return hi - lo <= 1;
    }

    // An edge of the pass, as each row takes it: x (from the area's left)
    // at y0, and along y; its heights; its direction.
    struct Prepared {
        double x0, y0, slope;
        double lo, hi;
        int winding;
    };
    static Prepared prepare(const Edge& e, int left) {
        const double x0 = e.x0 - left, x1 = e.x1 - left;
        return {x0, e.y0, (x1 - x0) / (e.y1 - e.y0), std::min(e.y0, e.y1), std::max(e.y0, e.y1), e.y1 > e.y0 ? 1 : -1};
    }

    // Adds the edge if it crosses pixel row y.
    void add(const Prepared& e, int y) {
        if (!(e.hi > y && e.lo < y + 1)) return;
        // Where it enters and leaves the pixel row: every thin row's piece
        // lies between, as x is computed alike at each height.
        const double xa = e.x0 + (std::max(e.lo, double(y)) - e.y0) * e.slope;
        const double xb = e.x0 + (std::min(e.hi, y + 1.0) - e.y0) * e.slope;
        // (An edge as good as level, or beyond any place, winds nothing
        // that measuring would see.)
        if (!std::isfinite(xa) || !std::isfinite(xb)) return;
        edges_.push_back({e.x0, e.y0, e.slope, e.lo, e.hi, std::min(xa, xb), std::max(xa, xb), e.winding});
    }

    // Lists, per pixel row of the pass, the pass's edges that may cross it
    // (those whose heights reach from its top to its bottom, a few more at
    // most), in the order of `reaching`.
    void index(std::span<const Edge> edges, std::span<const std::uint32_t> reaching, int left) {
        prepared_.clear();
        spans_.clear();
        std::fill_n(row_from_, pass_rows_ + 1, 0u);
        const int last_row = pass_rows_ - 1;
        // The row of the pass at height v from its top, held within it.
        auto row_at = [last_row](double v) { return v > 0 ? (v < last_row ? static_cast<int>(v) : last_row) : 0; };
        for (const std::uint32_t at : reaching) {
            // (Heights not a number and edges as good as level never cross.)
            const Edge& edge = edges[at];
            if (!(std::max(edge.y0, edge.y1) > pass_top_ && std::min(edge.y0, edge.y1) < pass_top_ + pass_rows_))
                continue;
            const Prepared e = prepare(edge, left);
            if (!std::isfinite(e.slope)) continue;
            // A row y crosses it where y < hi and y + 1 > lo, so within
            // [floor(lo), floor(hi)].
            const int first = row_at(e.lo - pass_top_), last = row_at(e.hi - pass_top_);
            spans_.push_back({first, last});
            prepared_.push_back(e);
            for (int r = first; r <= last; ++r) ++row_from_[r + 1];
        }
        for (int r = 0; r < pass_rows_; ++r) row_from_[r + 1] += row_from_[r];
        listed_.resize(row_from_[pass_rows_]);
        std::uint32_t fill[chunk_rows];
        std::copy_n(row_from_, pass_rows_, fill);
        for (std::size_t i = 0; i < prepared_.size(); ++i)
            for (int r = spans_[i].first; r <= spans_[i].second; ++r)
                listed_[fill[r]++] = static_cast<std::uint32_t>(i);
        indexed_ = true;
    }

    // An edge across the pixel row, with what its pieces need.
    struct RowEdge {
        double x0, y0, slope;  // x at y0, and along y
        double lo, hi;         // its heights
        double xlo, xhi;       // x across the pixel row
        int winding;
    };
    struct Piece {
        double x, y0, slope, y1;  // x at y0, across the height [y0, y1)
        int winding;
    };

    // Sorts a few values by insertion, many by std::sort.
    template <class T, class Less>
    static void sort_few(T* v, std::size_t n, Less less) {
        if (n > 24) return std::sort(v, v + n, less);
        for (std::size_t i = 1; i < n; ++i) {
            const T t = v[i];
            std::size_t j = i;
            for (; j > 0 && less(t, v[j - 1]); --j) v[j] = v[j - 1];
            v[j] = t;
        }
    }

    // The mean over a height of where a line from `a` to `b` (across the
    // cell, from its left side) lies, held within the cell.
    static double mean_within(double a, double b) {
        if (a > b) std::swap(a, b);
        if (b <= 0) return 0;
        if (a >= 1) return 1;
        if (a >= 0 && b <= 1) return 0.5 * (a + b);
        // Into or out of the cell: the share of the height within it at
        // its mean place, and the share beyond its right side at 1.
        const double lo = std::max(a, 0.0), hi = std::min(b, 1.0);
        return ((hi - lo) * 0.5 * (lo + hi) + std::max(0.0, b - std::max(a, 1.0))) / (b - a);
    }

    // The mean share of the cell's width from `left` that the rule covers
    // between heights h0 and h1, across which no two pieces cross.
    double covered(FillRule rule, double h0, double h1, double left) {
        const double h = 0.5 * (h0 + h1);
        int w = wound_;
        for (const Piece& p : left_)
            if (h >= p.y0 && h < p.y1) w += p.winding;
        Crossing* const crossings = crossings_.data();
        std::size_t n = 0;
        for (const Piece& p : near_)
            if (h >= p.y0 && h < p.y1) {
                const double a = p.x + (h0 - p.y0) * p.slope - left, b = p.x + (h1 - p.y0) * p.slope - left;
                crossings[n++] = {0.5 * (a + b), p.winding, mean_within(a, b)};
            }
        sort_few(crossings, n, [](const Crossing& a, const Crossing& b) {
            return a.x < b.x || (a.x == b.x && a.winding < b.winding);
        });
        auto in = [rule](int w) { return rule == FillRule::NonZero ? w != 0 : (w & 1) != 0; };
        double from = 0, length = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Crossing& c = crossings[i];
            if (in(w)) length += c.within - from;
            from = c.within;
            w += c.winding;
        }
        if (in(w)) length += 1 - from;
        return std::clamp(length, 0.0, 1.0);  // (pieces that cross within a band, when crowded)
    }

    int y_ = 0, width_ = 0;
    std::size_t spent_ = 0, budget_ = 0;
    std::vector<RowEdge> edges_;
    // The thin row being measured: its pieces that reach into the cell,
    // those left of it that cross only part of its height, and the winding
    // of those left of it that cross all of it.
    std::vector<Piece> near_, left_;
    int wound_ = 0;
    std::vector<double> heights_;
    // A piece between two heights: its mean place, and where it lies
    // within the cell on average.
    struct Crossing {
        double x;
        int winding;
        double within;
    };
    std::vector<Crossing> crossings_;
    std::vector<End> ends_;
    std::vector<int> columns_;
    std::vector<std::pair<double, int>> steps_;
    std::vector<std::uint32_t> order_;
    // The pass: its rows, how many have started, and once a second does,
    // its edges as rows take them, the rows each may cross, and per row
    // (from row_from_[r] to row_from_[r + 1]) the edges that may cross it.
    int pass_top_ = 0, pass_rows_ = 0;
    int pass_starts_ = 0;
    bool indexed_ = false;
    std::vector<Prepared> prepared_;
    std::vector<std::pair<int, int>> spans_;
    std::uint32_t row_from_[chunk_rows + 1] = {};
    std::vector<std::uint32_t> listed_;
};

struct Scratch {
    // The cells of a pass, a pixel row at a time, each cell holding its
    // sub_rows thin rows side by side, then the height of edge that rises
    // through each of them, then the height that falls; all zero between
    // uses.
    std::vector<float> cells;
    // Per pixel row of a pass: the cells its thin rows touch, as ranges
    // (inclusive, merged once the edges are in).
    std::vector<std::vector<std::pair<int, int>>> touched;
    std::vector<float> values;
    // Per pass: the edges that may reach its rows.
    std::vector<std::vector<std::uint32_t>> reaching;
    // Per pixel row of a pass: the cells where edges of one direction pass
    // through a thin row more than once over, each with those thin rows as
    // bits.
    std::vector<std::vector<std::pair<int, unsigned>>> wound;
    // The ends of edges within a thin row of a pass that meet no other edge
    // of their outline there: the thin row, and the place.
    struct End {
        int thin;
        double x, y;
        bool first;  // where the edge begins
    };
    std::vector<End> alone;
    // Per pixel row of a pass: the thin rows where such ends lie, as bits;
    // all zero between uses.
    std::vector<unsigned> uneven;
    // The columns from which thin rows are wound unevenly or no longer.
    std::vector<MeasuredRow::Change> changes;
    // The cells of a pixel row where a rising and a falling edge cross
    // within a thin row, with those thin rows.
    std::vector<std::pair<int, unsigned>> crossed;
    // Per pixel row of a pass: the columns that rising edges (in [0] and
    // [1]) and falling ones (in [2] and [3]) pass through, as first and
    // last; empty between uses. Only where the two meet can a cell hold
    // edges of both directions.
    struct Reach {
        int cols[4] = {std::numeric_limits<int>::max(), -1, std::numeric_limits<int>::max(), -1};
    };
    std::vector<Reach> reach;
    // Per pixel row of a pass: the cells where an outline turns (a top or
    // a bottom, where a falling edge meets a rising one), each with the
    // edge that ends there (the next begins there) and the top of the
    // pixel row in thin rows, from which the heights the two pass through
    // the cell are found when a cell asks.
    struct Turn {
        int col;
        std::uint32_t at;
        double row_top;
    };
    std::vector<std::vector<Turn>> turns;
    MeasuredRow measured;
};

// Four thin rows of a cell side by side, summed at once.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = std::int32_t __attribute__((vector_size(16)));
constexpr int lane_count = 4;
static_assert(sub_rows % lane_count == 0);

// thin_coverage<true> of each lane, without branches.
inline Lanes nonzero_coverage(Lanes sum) {
    const LaneBits magnitude = std::bit_cast<LaneBits>(sum) & 0x7fffffff;
    const Lanes a = std::bit_cast<Lanes>(magnitude);
    const Lanes one = a - a + 1.0f;
    const LaneBits over = a > one;
    const LaneBits capped = (magnitude & ~over) | (std::bit_cast<LaneBits>(one) & over);
    const Lanes share = std::bit_cast<Lanes>(capped) * (1.0f / sub_rows);
    return std::bit_cast<Lanes>(std::bit_cast<LaneBits>(share) & (a >= residue));
}

// Whether a rising and a falling edge both pass through one thin row of
// the cell, as they do where they cross within it (and at tops, bottoms
// and outlines thinner than a pixel, where they need not).
inline bool both_ways(const float* cell) {
    LaneBits any{};
    for (int l = 0; l < sub_rows / lane_count; ++l) {
        Lanes up, down;
        std::memcpy(&up, cell + sub_rows + l * lane_count, sizeof up);
        std::memcpy(&down, cell + 2 * sub_rows + l * lane_count, sizeof down);
        any |= (up > 0.0f) & (down > 0.0f);
    }
    return std::bit_cast<unsigned __int128>(any) != 0;
}

// The cells of one pixel row where edges cross, found at the first cell
// that asks (rarely needed, and kept out of the loop over cells).
struct RowCrossings {
    int pixel_row;  // within the pass
    int y;
    std::span<const Edge> edges;
    std::span<const std::uint32_t> reaching;
    int left, width;
    bool started;  // whether the row's measuring has started
    bool found = false;
    std::size_t next = 0;
};

// The height, in thin rows, that the two edges of a turn pass through each
// thin row of its cell (`left` the area's, `row_top` the pixel row's top in
// thin rows): rising ones first, then falling ones, as the cells hold them.
void turn_heights(std::span<const Edge> edges, const Scratch::Turn& turn, int left, float* heights) {
    std::fill_n(heights, 2 * sub_rows, 0.0f);
    const int col = turn.col;
    for (const Edge* g : {&edges[turn.at], &edges[turn.at + 1]}) {
        const double x0 = g->x0 - left, y0 = g->y0 * sub_rows - turn.row_top;
        const double x1 = g->x1 - left, y1 = g->y1 * sub_rows - turn.row_top;
        // The part of it within the cell's column.
        double t0 = 0, t1 = 1;
        if (x0 != x1) {
            const double a = (col - x0) / (x1 - x0), b = (col + 1 - x0) / (x1 - x0);
            t0 = std::max(t0, std::min(a, b)), t1 = std::min(t1, std::max(a, b));
        }
        if (!(t1 > t0)) continue;
        const double ya = y0 + (y1 - y0) * t0, yb = y0 + (y1 - y0) * t1;
        const double lo = std::min(ya, yb), hi = std::max(ya, yb);
        float* part = heights + (g->y1 > g->y0 ? 0 : sub_rows);
        // Only the thin rows from floor(lo) to ceil(hi) hold any of it (all
        // where the heights are not numbers).
        const double below = std::floor(lo), above = std::ceil(hi);
        const int k0 = below > 0 ? (below < sub_rows ? static_cast<int>(below) : sub_rows) : 0;
        const int k1 = above < sub_rows ? (above > 0 ? static_cast<int>(above) : 0) : sub_rows;
        for (int k = k0; k < k1; ++k)
            part[k] += static_cast<float>(std::max(0.0, std::min(hi, k + 1.0) - std::max(lo, double(k))));
    }
}

// The thin rows of cell i (cells asked in order) where edges cross; the
// heights that rising and falling edges pass through the cell's thin rows
// are in `heights`. Where an outline turns within the cell and its two
// edges there make up all of both heights in every thin row that both
// pass, nothing else passes there to cross them.
[[gnu::noinline]] unsigned crossed_rows(Scratch& scratch, RowCrossings& row, int i, const float* heights) {
    const std::vector<Scratch::Turn>& turns = scratch.turns[static_cast<std::size_t>(row.pixel_row)];
    const Scratch::Turn* turn = nullptr;
    for (const Scratch::Turn& t : turns)
        if (t.col == i) {
            if (turn) {  // two turns, which may cross each other
                turn = nullptr;
                break;
            }
            turn = &t;
        }
    if (turn) {
        // Edges that pass less than this of a thin row wind less of it than
        // a level holds.
        constexpr float slight = 1.0f / 8192;
        float own[2 * sub_rows];
        turn_heights(row.edges, *turn, row.left, own);
        bool alone = true;
        for (int k = 0; k < sub_rows && alone; ++k)
            if (heights[k] > 0 && heights[sub_rows + k] > 0)
                alone = std::fabs(heights[k] - own[k]) < slight &&
                        std::fabs(heights[sub_rows + k] - own[sub_rows + k]) < slight;
        if (alone) return 0;
    }
    const std::vector<std::pair<int, unsigned>>& crossed = scratch.crossed;
    if (!row.found) {
        if (!row.started) scratch.measured.start(row.y, row.edges, row.reaching, row.left, row.width);
        scratch.measured.crossed(scratch.crossed);
        row.started = row.found = true;
    }
    while (row.next < crossed.size() && crossed[row.next].first < i) ++row.next;
    return row.next < crossed.size() && crossed[row.next].first == i ? crossed[row.next].second : 0u;
}

// Hands the accumulated rows [r0, r0 + rows) of `area` to the sink and
// clears their cells: the touched ranges of each pixel row are summed
// cell by cell, and between them the winding of every thin row stays what
// it is, so the pixels there come as one run.
template <bool NonZero>
void emit(std::span<const Edge> edges, std::span<const std::uint32_t> reaching, const PixelRect& area, int r0,
          int rows, std::size_t pitch, CoverageSink& sink, Scratch& scratch) {
    const int w = area.width();
    float* values = scratch.values.data();
    scratch.measured.begin_pass(area.top + r0, rows);
    // How many rows ahead the sink hears of the cells to come.
    constexpr int lead = 2;
    for (int pr = 0; pr < rows; ++pr) {
        if (pr + lead < rows) {
            const std::vector<std::pair<int, int>>& later = scratch.touched[static_cast<std::size_t>(pr + lead)];
            if (!later.empty()) {
                int lo = w, hi = 0;
                for (const auto& [a, b] : later) lo = std::min(lo, a), hi = std::max(hi, b + 1);
                if (lo < std::min(hi, w)) sink.ahead(area.top + r0 + pr + lead, area.left + lo, area.left + std::min(hi, w));
            }
        }
        std::vector<std::pair<int, int>>& ranges = scratch.touched[static_cast<std::size_t>(pr)];
        const unsigned uneven = std::exchange(scratch.uneven[static_cast<std::size_t>(pr)], 0u);
        // The cells that edges of both directions may pass.
        const Scratch::Reach reach = std::exchange(scratch.reach[static_cast<std::size_t>(pr)], Scratch::Reach{});
        const int both_from = std::max(reach.cols[0], reach.cols[2]), both_to = std::min(reach.cols[1], reach.cols[3]);
        if (ranges.empty()) {
            scratch.turns[static_cast<std::size_t>(pr)].clear();
            continue;
        }
        std::sort(ranges.begin(), ranges.end());
        const int y = area.top + r0 + pr;
        float* row_cells = scratch.cells.data() + static_cast<std::size_t>(pr) * pitch * cell_size;
        // The cells wound over, in order, which are measured over the edges
        // across the row.
        std::vector<std::pair<int, unsigned>>& wound = scratch.wound[static_cast<std::size_t>(pr)];
        std::sort(wound.begin(), wound.end());
        auto next_wound = wound.begin();
        const bool started = !wound.empty() || uneven;
        if (started) scratch.measured.start(y, edges, reaching, area.left, w);
        // The cells, in order, whose thin rows are wound unevenly from the
        // left.
        std::vector<MeasuredRow::Change>& changes = scratch.changes;
        changes.clear();
        if (uneven) scratch.measured.uneven(uneven, changes);
        auto next_change = changes.begin();
        unsigned unevenly = 0;
        // The thin rows of cell i (the cells come in order) wound over.
        const bool measuring = !wound.empty() || !changes.empty();
        auto wound_rows = [&](int i) {
            if (!measuring) return 0u;
            while (next_wound != wound.end() && next_wound->first < i) ++next_wound;
            unsigned rows = 0;
            for (; next_wound != wound.end() && next_wound->first == i; ++next_wound) rows |= next_wound->second;
            for (; next_change != changes.end() && next_change->col <= i; ++next_change)
                unevenly = (unevenly & ~next_change->rows) | next_change->set;
            return rows | unevenly;
        };
        // The cells where edges that pass a thin row both ways cross.
        RowCrossings crossings{pr, y, edges, reaching, area.left, w, started};
        constexpr FillRule rule = NonZero ? FillRule::NonZero : FillRule::EvenOdd;
        float sum[sub_rows] = {};
        Lanes lanes[sub_rows / lane_count] = {};  // the same sums, when the rule allows them at once
        float between = 0;  // the coverage after the cells summed so far
        int x = 0;
        for (std::size_t r = 0; r < ranges.size();) {
            const int a = ranges[r].first;
            int b = ranges[r].second;
            for (++r; r < ranges.size() && ranges[r].first <= b + 1; ++r) b = std::max(b, ranges[r].second);
            if (between > 0 && a > x && x < w) sink.run(y, area.left + x, std::min(a, w) - x, between);
            for (int i = a; i <= b; ++i) {
                float* cell = row_cells + static_cast<std::size_t>(i) * cell_size;
                unsigned crossing = 0;  // the thin rows where edges cross
                if (i >= both_from && i <= both_to && both_ways(cell)) [[unlikely]]
                    crossing = crossed_rows(scratch, crossings, i, cell + sub_rows);
                std::fill_n(cell + sub_rows, cell_size - sub_rows, 0.0f);
                float c[sub_rows];
                if constexpr (NonZero) {
                    Lanes both{}, shares[sub_rows / lane_count];
                    for (int l = 0; l < sub_rows / lane_count; ++l) {
                        Lanes in;
                        std::memcpy(&in, cell + l * lane_count, sizeof in);
                        lanes[l] += in;
                        shares[l] = nonzero_coverage(lanes[l]);
                        both += shares[l];
                    }
                    std::fill_n(cell, sub_rows, 0.0f);
                    values[i - a] = (both[0] + both[1]) + (both[2] + both[3]);
                    if (const unsigned rows = wound_rows(i) | crossing) {
                        std::memcpy(c, shares, sizeof c);
                        values[i - a] = scratch.measured.cell(rule, i, rows, c);
                    }
                    continue;
                } else {
                    for (int k = 0; k < sub_rows; ++k) {
                        sum[k] += cell[k];
                        cell[k] = 0.0f;
                        c[k] = thin_coverage<NonZero>(sum[k]);
                    }
                }
                float v = 0;
                for (int k = 0; k < sub_rows; ++k) v += c[k];
                const unsigned rows = wound_rows(i) | crossing;
                values[i - a] = rows ? scratch.measured.cell(rule, i, rows, c) : v;
            }
            // Up to the next touched cell every thin row keeps the sum of
            // this range's last cell, and with it that cell's coverage.
            between = values[b - a];
            if (a < w) sink.cells(y, area.left + a, std::min(b, w - 1) - a + 1, values);
            x = b + 1;
        }
        if (between > 0 && x < w) sink.run(y, area.left + x, w - x, between);
        ranges.clear();
        wound.clear();
        scratch.turns[static_cast<std::size_t>(pr)].clear();
    }
}

// Accumulates the rows [r0, r0 + rows) of `area`, each pixel row as
// sub_rows thin rows, noting the cells that edges touch, and hands them to
// `sink`. `reaching` lists (in order) the edges that may reach those rows.
void accumulate(std::span<const Edge> edges, std::span<const std::uint32_t> reaching, FillRule rule,
                const PixelRect& area, int r0, int rows, CoverageSink& sink, Scratch& scratch) {
    const int w = area.width();
    const std::size_t pitch = static_cast<std::size_t>(w) + 2;  // cells per pixel row
    const int h = rows * sub_rows;
    if (scratch.cells.size() < pitch * static_cast<std::size_t>(rows) * cell_size)
        scratch.cells.assign(pitch * static_cast<std::size_t>(rows) * cell_size, 0.0f);
    if (scratch.touched.size() < static_cast<std::size_t>(rows)) scratch.touched.resize(static_cast<std::size_t>(rows));
    if (scratch.wound.size() < static_cast<std::size_t>(rows)) scratch.wound.resize(static_cast<std::size_t>(rows));
    if (scratch.values.size() < pitch) scratch.values.resize(pitch);
    if (scratch.uneven.size() < static_cast<std::size_t>(rows)) scratch.uneven.resize(static_cast<std::size_t>(rows));
    if (scratch.reach.size() < static_cast<std::size_t>(rows)) scratch.reach.resize(static_cast<std::size_t>(rows));
    if (scratch.turns.size() < static_cast<std::size_t>(rows)) scratch.turns.resize(static_cast<std::size_t>(rows));
    std::vector<float>& acc = scratch.cells;
    auto* touched = scratch.touched.data();
    Scratch::Reach* const reach_rows = scratch.reach.data();
    const double top_row = (static_cast<double>(area.top) + r0) * sub_rows;
    auto touch = [touched](int pixel_row, int lo, int hi) {
        std::vector<std::pair<int, int>>& ranges = touched[pixel_row];
        if (!ranges.empty()) {
            std::pair<int, int>& back = ranges.back();
            if (lo <= back.second + 1 && hi + 1 >= back.first) {
                back.first = std::min(back.first, lo), back.second = std::max(back.second, hi);
                return;
            }
        }
        ranges.emplace_back(lo, hi);
    };
    const double right = static_cast<double>(w);
    // Adds an edge (in thin rows, inside [0, right] across) to the cells. It
    // is cut where it crosses pixel rows and columns of cells: within a
    // piece, each thin row it passes adds the area right of it to its cell
    // and the rest of its height to the next one, which the row's sum then
    // carries on to the right.
    // An edge wholly left of the area stands at its first column, where it
    // meets no other: it does not count towards the cells wound over.
    auto line = [&](double x0, double y0, double x1, double y1, bool beside) {
        if (y0 == y1) return;
        double dir = 1;
        if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1), dir = -1;
        const double top = std::max(y0, top_row), bottom = std::min(y1, top_row + h);
        if (top >= bottom) return;
        const double dxdy = (x1 - x0) / (y1 - y0);
        const double dydx = (y1 - y0) / (x1 - x0);  // used only where the edge crosses a column
        // Positions are computed from the edge's own ends, never stepped,
        // so that a pixel gets the same value whatever area is asked for.
        auto x_at = [&](double y) { return std::min(std::max(x0 + (y - y0) * dxdy, 0.0), right); };
        auto piece = [&](int pixel_row, double ys, double ye, int col) {
            const std::size_t at = static_cast<std::size_t>(pixel_row) * pitch + static_cast<std::size_t>(col);
            float* c0 = acc.data() + at * cell_size;
            float* c1 = c0 + cell_size;
            float* height = c0 + (dir > 0 ? sub_rows : 2 * sub_rows);
            unsigned over = 0;  // the thin rows wound over
            // Thin rows (and places) are never negative here, so casts
            // stand for floor.
            const int first_row = static_cast<int>(ys - top_row);
            double ry0 = ys, xp = x0 + (ys - y0) * dxdy;
            // The thin row's bottom, a whole number (exact in a double).
            double below = top_row + first_row + 1.0;
            const unsigned end = static_cast<unsigned>(std::min(h, (first_row / sub_rows + 1) * sub_rows));
            for (unsigned row = static_cast<unsigned>(first_row); row < end && ry0 < ye; ++row, below += 1.0) {
                const double ry1 = std::min(below, ye);
                const double xn = x0 + (ry1 - y0) * dxdy;
                const double d = (ry1 - ry0) * dir;
                const double xm = std::min(std::max(0.5 * (xp + xn) - col, 0.0), 1.0);
                c0[row % sub_rows] += static_cast<float>(d - d * xm);
                c1[row % sub_rows] += static_cast<float>(d * xm);
                if (!beside) {
                    // Noted once, when the thin row first passes a single
                    // edge's height, however many edges wind it further.
                    float& wound_height = height[row % sub_rows];
                    const bool was_over = wound_height > single_height;
                    wound_height += static_cast<float>(ry1 - ry0);
                    over |= unsigned(!was_over && wound_height > single_height) << (row % sub_rows);
                }
                ry0 = ry1, xp = xn;
            }
            if (over) scratch.wound[static_cast<std::size_t>(pixel_row)].emplace_back(col, over);
        };
        for (double ya = top; ya < bottom;) {
            const int pixel_row = static_cast<int>(ya - top_row) / sub_rows;
            const double yb = std::min(bottom, top_row + (pixel_row + 1) * sub_rows);
            const double xa = x_at(ya), xb = x_at(yb);
            const bool rightward = xb > xa;
            int col = static_cast<int>(xa);
            if (!rightward && col == xa && col > 0) --col;
            const int first = col;
            for (double ys = ya;;) {
                const double bound = rightward ? col + 1.0 : static_cast<double>(col);
                const bool ends = rightward ? xb <= bound : xb >= bound;
                double ye = yb;
                if (!ends) ye = std::min(std::max(y0 + (bound - x0) * dydx, ys), yb);
                piece(pixel_row, ys, ye, col);
                if (ends) break;
                ys = ye;
                col += rightward ? 1 : -1;
            }
            touch(pixel_row, std::min(first, col), std::max(first, col) + 1);
            if (!beside) {
                int* const reach = reach_rows[pixel_row].cols + (dir > 0 ? 0 : 2);
                reach[0] = std::min(reach[0], std::min(first, col));
                reach[1] = std::max(reach[1], std::max(first, col));
            }
            ya = yb;
        }
    };
    // Where an edge begins or ends within a thin row, it winds only part of
    // its height, and so does what lies right of it. Where it meets the
    // next edge of its outline there, the two wind the whole height alike
    // (a corner) or cancel (a top); but where it meets none (a level side
    // left out), it and another such end can wind the cells right of both
    // unevenly (one outline twice, or tops within one thin row), which the
    // sums cannot tell. Thin rows where such an end lies are looked at over
    // their edges.
    // (An outline's last edge meets its first, which is not the one before
    // it in the list: an edge that ends where one alone begins is taken as
    // meeting it.)
    std::vector<Scratch::End>& alone = scratch.alone;
    alone.clear();
    // The thin row strictly within which height y lies, or -1.
    auto within = [&](double y) {
        const double in = y - top_row;
        if (!(in > 0 && in < h)) return -1;
        const int thin = static_cast<int>(in);
        return in == thin ? -1 : thin;
    };
    auto note_ends = [&](std::uint32_t at, double y0, double y1) {
        const Edge& e = edges[at];
        if (const int thin = within(y0); thin >= 0 && !(at > 0 && edges[at - 1].x1 == e.x0 && edges[at - 1].y1 == e.y0))
            alone.push_back({thin, e.x0, e.y0, true});
        if (const int thin = within(y1);
            thin >= 0 && !(at + 1 < edges.size() && edges[at + 1].x0 == e.x1 && edges[at + 1].y0 == e.y1))
            alone.push_back({thin, e.x1, e.y1, false});
    };
    // Where an edge meets the next going back the other way, the cell of
    // the place is noted.
    auto note_turn = [&](std::uint32_t at) {
        const Edge &e = edges[at], &n = edges[at + 1];
        const double vx = e.x1 - area.left, vy = e.y1 * sub_rows - top_row;
        if (!(vy >= 0 && vy < h && vx >= 0 && vx < right)) return;
        if (!(n.x0 == e.x1 && n.y0 == e.y1 && (e.y1 > e.y0) != (n.y1 > n.y0))) return;
        const int pixel_row = static_cast<int>(vy) / sub_rows, col = static_cast<int>(vx);
        scratch.turns[static_cast<std::size_t>(pixel_row)].push_back({col, at, top_row + pixel_row * sub_rows});
    };
    // Edges left of the area count in full at its first column; edges
    // right of it do not reach it. Split each edge where it crosses.
    for (const std::uint32_t at : reaching) {
        const Edge& ln = edges[at];
        const double x0 = ln.x0 - area.left, y0 = ln.y0 * sub_rows, x1 = ln.x1 - area.left, y1 = ln.y1 * sub_rows;
        if (std::max(y0, y1) <= top_row || std::min(y0, y1) >= top_row + h) continue;
        if (std::min(x0, x1) >= right) continue;
        note_ends(at, y0, y1);
        if (at + 1 < edges.size()) note_turn(at);
        int n = 0;
        double cuts[2];
        for (double c : {0.0, right})
            if ((x0 < c && x1 > c) || (x0 > c && x1 < c)) cuts[n++] = (c - x0) / (x1 - x0);
        if (n == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
        double px = x0, py = y0;
        for (int k = 0; k <= n; ++k) {
            const double t = k < n ? cuts[k] : 1.0;
            const double qx = k < n ? x0 + (x1 - x0) * t : x1, qy = k < n ? y0 + (y1 - y0) * t : y1;
            const double mid = 0.5 * (px + qx);
            if (mid < right) {
                if (mid <= 0)
                    line(0, py, 0, qy, true);
                else
                    line(std::clamp(px, 0.0, right), py, std::clamp(qx, 0.0, right), qy, false);
            }
            px = qx, py = qy;
        }
    }
    if (!alone.empty()) {
        auto key = [](const Scratch::End& e) { return std::tuple(e.thin, e.x, e.y, e.first); };
        std::sort(alone.begin(), alone.end(), [&](const Scratch::End& a, const Scratch::End& b) { return key(a) < key(b); });
        unsigned* const uneven = scratch.uneven.data();
        for (std::size_t i = 0; i < alone.size(); ++i) {
            const Scratch::End& e = alone[i];
            const bool met = i + 1 < alone.size() && !e.first && alone[i + 1].first && e.thin == alone[i + 1].thin &&
                             e.x == alone[i + 1].x && e.y == alone[i + 1].y &&
                             !(i + 2 < alone.size() && key(alone[i + 2]) == key(alone[i + 1])) &&
                             !(i > 0 && key(alone[i - 1]) == key(e));
            if (met) {
                ++i;
                continue;
            }
            uneven[e.thin / sub_rows] |= 1u << (e.thin % sub_rows);
        }
    }
    if (rule == FillRule::NonZero)
        emit<true>(edges, reaching, area, r0, rows, pitch, sink, scratch);
    else
        emit<false>(edges, reaching, area, r0, rows, pitch, sink, scratch);
}

// Without antialiasing: each pixel in or out.
class ThresholdSink final : public CoverageSink {
public:
    explicit ThresholdSink(CoverageSink& inner) : inner_(inner) {}
    void cells(int y, int x, int count, const float* coverage) override {
        if (buffer_.size() < static_cast<std::size_t>(count)) buffer_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) buffer_[static_cast<std::size_t>(i)] = coverage[i] >= 0.5f ? 1.0f : 0.0f;
        inner_.cells(y, x, count, buffer_.data());
    }
    void run(int y, int x, int count, float coverage) override {
        if (coverage >= 0.5f) inner_.run(y, x, count, 1.0f);
    }

private:
    CoverageSink& inner_;
    std::vector<float> buffer_;
};

class DenseSink final : public CoverageSink {
public:
    DenseSink(const PixelRect& area, float* out, std::size_t stride) : area_(area), out_(out), stride_(stride) {}
    void cells(int y, int x, int count, const float* coverage) override {
        std::copy_n(coverage, count, at(y, x));
    }
    void run(int y, int x, int count, float coverage) override {
        std::fill_n(at(y, x), count, coverage);
    }

private:
    float* at(int y, int x) const {
        return out_ + static_cast<std::size_t>(y - area_.top) * stride_ + static_cast<std::size_t>(x - area_.left);
    }
    PixelRect area_;
    float* out_;
    std::size_t stride_;
};

}  // namespace

void rasterize(std::span<const Edge> edges, FillRule rule, const PixelRect& area, CoverageSink& sink,
               bool antialias) {
    if (area.empty()) return;
    // Only the rows and columns the edges reach need work: nothing lies
    // left of the extent, so starting there changes no sum.
    const PixelRect ext = edge_extent(edges);
    const PixelRect work{std::max(area.left, ext.left), std::max(area.top, ext.top), std::min(area.right, ext.right),
                         std::min(area.bottom, ext.bottom)};
    if (work.empty()) return;
    ThresholdSink threshold(sink);
    CoverageSink& to = antialias ? sink : threshold;
    thread_local Scratch scratch;
    // Each pass looks only at the edges whose rows meet its own, kept in
    // their order so that the cells sum the same way.
    const int passes = (work.height() + chunk_rows - 1) / chunk_rows;
    std::vector<std::vector<std::uint32_t>>& reaching = scratch.reaching;
    if (reaching.size() < static_cast<std::size_t>(passes)) reaching.resize(static_cast<std::size_t>(passes));
    for (int k = 0; k < passes; ++k) reaching[static_cast<std::size_t>(k)].clear();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        const double lo = (std::min(e.y0, e.y1) - work.top) / chunk_rows, hi = (std::max(e.y0, e.y1) - work.top) / chunk_rows;
        int first = 0, last = passes - 1;  // where unknown (not a number), every pass
        if (lo <= hi) {
            first = static_cast<int>(std::floor(std::clamp(lo, 0.0, static_cast<double>(passes - 1))));
            last = static_cast<int>(std::floor(std::clamp(hi, 0.0, static_cast<double>(passes - 1))));
        }
        for (int k = first; k <= last; ++k) reaching[static_cast<std::size_t>(k)].push_back(static_cast<std::uint32_t>(i));
    }
    for (int k = 0; k < passes; ++k) {
        const int r0 = k * chunk_rows;
        accumulate(edges, reaching[static_cast<std::size_t>(k)], rule, work, r0,
                   std::min(chunk_rows, work.height() - r0), to, scratch);
    }
}

void rasterize(std::span<const Edge> edges, FillRule rule, const PixelRect& area, float* out, std::size_t stride,
               bool antialias) {
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, 0.0f);
    DenseSink dense(area, out, stride);
    rasterize(edges, rule, area, dense, antialias);
}

void remeasure_crossings(std::span<const Outline> outlines, float start, const CombineParts& combine,
                         const PixelRect& area, const std::uint8_t* crossed, std::size_t crossed_stride, float* out,
                         std::size_t stride) {
    constexpr int split = sub_rows;
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0 || outlines.empty()) return;
    // Per outline, the edges that cross the pixel row, scaled to the parts:
    // the others add nothing to it.
    std::vector<std::vector<Edge>> fine(outlines.size());
    // And the rows each outline spans, so that rows it misses cost nothing.
    std::vector<EdgeBounds> bounds(outlines.size());
    for (std::size_t i = 0; i < outlines.size(); ++i) bounds[i] = edge_bounds(outlines[i].edges);
    std::vector<float> sum, part;
    auto twice = [](std::uint8_t n) { return n >= 2; };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* c = crossed + static_cast<std::size_t>(y) * crossed_stride;
        const int row = area.top + y;
        bool scaled = false;
        // Runs of pixels crossed twice, one after another.
        for (const std::uint8_t* at = std::find_if(c, c + w, twice); at != c + w; at = std::find_if(at, c + w, twice)) {
            const std::uint8_t* end = std::find_if_not(at, c + w, twice);
            const int x0 = static_cast<int>(at - c), x1 = static_cast<int>(end - c);
            at = end;
            if (!scaled) {
                for (std::size_t i = 0; i < outlines.size(); ++i) {
                    fine[i].clear();
                    if (bounds[i].bottom <= row || bounds[i].top >= row + 1) continue;
                    for (const Edge& e : outlines[i].edges)
                        if (std::max(e.y0, e.y1) > row && std::min(e.y0, e.y1) < row + 1)
                            fine[i].push_back({e.x0 * split, e.y0 * split, e.x1 * split, e.y1 * split});
                }
                scaled = true;
            }
            const PixelRect parts{(area.left + x0) * split, row * split, (area.left + x1) * split, (row + 1) * split};
            const std::size_t pw = static_cast<std::size_t>(parts.width()), size = pw * split;
            sum.assign(size, start);
            part.resize(size);
            for (std::size_t i = 0; i < outlines.size(); ++i) {
                if (fine[i].empty())
                    std::fill(part.begin(), part.end(), 0.0f);
                else
                    rasterize(fine[i], outlines[i].rule, parts, part.data(), pw);
                combine(i, sum.data(), part.data(), size);
            }
            float* o = out + static_cast<std::size_t>(y) * stride;
            for (int x = x0; x < x1; ++x) {
                float v = 0;
                for (int sy = 0; sy < split; ++sy)
                    for (int sx = 0; sx < split; ++sx)
                        v += sum[static_cast<std::size_t>(sy) * pw + static_cast<std::size_t>((x - x0) * split + sx)];
                o[x] = v / (split * split);
            }
        }
    }
}

}  // namespace vemora::engine::drawing
