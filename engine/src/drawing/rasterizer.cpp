#include "vemora/engine/drawing/rasterizer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

struct Scratch {
    // The cells of a pass, a pixel row at a time, each cell holding its
    // sub_rows thin rows side by side; all zero between uses.
    std::vector<float> cells;
    // Per pixel row of a pass: the cells its thin rows touch, as ranges
    // (inclusive, merged once the edges are in).
    std::vector<std::vector<std::pair<int, int>>> touched;
    std::vector<float> values;
    // Per pass: the edges that may reach its rows.
    std::vector<std::vector<std::uint32_t>> reaching;
};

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

// Hands the accumulated rows [r0, r0 + rows) of `area` to the sink and
// clears their cells: the touched ranges of each pixel row are summed
// cell by cell, and between them the winding of every thin row stays what
// it is, so the pixels there come as one run.
template <bool NonZero>
void emit(const PixelRect& area, int r0, int rows, std::size_t pitch, CoverageSink& sink, Scratch& scratch) {
    const int w = area.width();
    float* values = scratch.values.data();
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
        if (ranges.empty()) continue;
        std::sort(ranges.begin(), ranges.end());
        const int y = area.top + r0 + pr;
        float* row_cells = scratch.cells.data() + static_cast<std::size_t>(pr) * pitch * sub_rows;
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
                float* cell = row_cells + static_cast<std::size_t>(i) * sub_rows;
                float c[sub_rows];
                if constexpr (NonZero) {
                    Lanes both{};
                    for (int l = 0; l < sub_rows / lane_count; ++l) {
                        Lanes in;
                        std::memcpy(&in, cell + l * lane_count, sizeof in);
                        lanes[l] += in;
                        both += nonzero_coverage(lanes[l]);
                    }
                    std::fill_n(cell, sub_rows, 0.0f);
                    values[i - a] = (both[0] + both[1]) + (both[2] + both[3]);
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
                values[i - a] = v;
            }
            // Up to the next touched cell every thin row keeps the sum of
            // this range's last cell, and with it that cell's coverage.
            between = values[b - a];
            if (a < w) sink.cells(y, area.left + a, std::min(b, w - 1) - a + 1, values);
            x = b + 1;
        }
        if (between > 0 && x < w) sink.run(y, area.left + x, w - x, between);
        ranges.clear();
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
    if (scratch.cells.size() < pitch * static_cast<std::size_t>(h))
        scratch.cells.assign(pitch * static_cast<std::size_t>(h), 0.0f);
    if (scratch.touched.size() < static_cast<std::size_t>(rows)) scratch.touched.resize(static_cast<std::size_t>(rows));
    if (scratch.values.size() < pitch) scratch.values.resize(pitch);
    std::vector<float>& acc = scratch.cells;
    auto* touched = scratch.touched.data();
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
    auto line = [&](double x0, double y0, double x1, double y1) {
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
        auto piece = [&](float* cells, double ys, double ye, int col) {
            float* c0 = cells + static_cast<std::size_t>(col) * sub_rows;
            float* c1 = c0 + sub_rows;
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
                ry0 = ry1, xp = xn;
            }
        };
        for (double ya = top; ya < bottom;) {
            const int pixel_row = static_cast<int>(ya - top_row) / sub_rows;
            const double yb = std::min(bottom, top_row + (pixel_row + 1) * sub_rows);
            float* cells = acc.data() + static_cast<std::size_t>(pixel_row) * pitch * sub_rows;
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
                piece(cells, ys, ye, col);
                if (ends) break;
                ys = ye;
                col += rightward ? 1 : -1;
            }
            touch(pixel_row, std::min(first, col), std::max(first, col) + 1);
            ya = yb;
        }
    };
    // Edges left of the area count in full at its first column; edges
    // right of it do not reach it. Split each edge where it crosses.
    for (const std::uint32_t at : reaching) {
        const Edge& ln = edges[at];
        const double x0 = ln.x0 - area.left, y0 = ln.y0 * sub_rows, x1 = ln.x1 - area.left, y1 = ln.y1 * sub_rows;
        if (std::max(y0, y1) <= top_row || std::min(y0, y1) >= top_row + h) continue;
        if (std::min(x0, x1) >= right) continue;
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
                    line(0, py, 0, qy);
                else
                    line(std::clamp(px, 0.0, right), py, std::clamp(qx, 0.0, right), qy);
            }
            px = qx, py = qy;
        }
    }
    if (rule == FillRule::NonZero)
        emit<true>(area, r0, rows, pitch, sink, scratch);
    else
        emit<false>(area, r0, rows, pitch, sink, scratch);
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
