#include "vemora/engine/drawing/rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

PixelRect edge_extent(std::span<const Edge> edges) {
    if (edges.empty()) return {};
    double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
    for (const Edge& e : edges) {
        l = std::min({l, e.x0, e.x1}), r = std::max({r, e.x0, e.x1});
        t = std::min({t, e.y0, e.y1}), b = std::max({b, e.y0, e.y1});
    }
    constexpr double big = 1 << 30;
    auto lo = [&](double v) { return static_cast<int>(std::floor(std::clamp(v, -big, big))); };
    auto hi = [&](double v) { return static_cast<int>(std::ceil(std::clamp(v, -big, big))); };
    return {lo(l), lo(t), hi(r), hi(b)};
}

namespace {

constexpr int sub_rows = 8;
constexpr int chunk_rows = 32;  // rows per pass, which bounds the sub-row buffer

struct Scratch {
    std::vector<float> cells;  // all zero between uses
    std::vector<int> first, last;
};

// Accumulates the rows [r0, r0 + rows) of `area` into `out` (zeroed), each
// pixel row as sub_rows thin rows. Only the cells that edges touch are
// summed: before a thin row's first touched cell the winding is 0, after
// its last it stays what it is up to the area's right side.
void accumulate(std::span<const Edge> edges, FillRule rule, const PixelRect& area, int r0, int rows, float* out,
                std::size_t stride, Scratch& scratch) {
    const int w = area.width();
    const std::size_t pitch = static_cast<std::size_t>(w) + 2;
    const int h = rows * sub_rows;
    if (scratch.cells.size() < pitch * static_cast<std::size_t>(h))
        scratch.cells.assign(pitch * static_cast<std::size_t>(h), 0.0f);
    scratch.first.assign(static_cast<std::size_t>(h), w + 2);
    scratch.last.assign(static_cast<std::size_t>(h), -1);
    std::vector<float>& acc = scratch.cells;
    int* first = scratch.first.data();
    int* last = scratch.last.data();
    const double top_row = (static_cast<double>(area.top) + r0) * sub_rows;
    auto line = [&](double x0, double y0, double x1, double y1) {
        if (y0 == y1) return;
        double dir = 1;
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
            const double xa = std::clamp(std::min(x, xnext), 0.0, static_cast<double>(w));
            const double xb = std::clamp(std::max(x, xnext), 0.0, static_cast<double>(w));
            const int ia = static_cast<int>(std::floor(xa));
            const int ib = static_cast<int>(std::ceil(xb));
            first[row] = std::min(first[row], ia);
            last[row] = std::max(last[row], std::max(ib, ia + 1));
            if (ib <= ia + 1) {
                const double xm = 0.5 * (xa + xb) - ia;
                cells[ia] += static_cast<float>(d - d * xm);
                cells[ia + 1] += static_cast<float>(d * xm);
            } else {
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
    for (const Edge& ln : edges) {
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
    const bool nonzero = rule == FillRule::NonZero;
    auto coverage = [nonzero](float sum) {
        float a = std::fabs(sum);
        if (!nonzero) {
            a -= 2.0f * std::floor(a * 0.5f);
            if (a > 1.0f) a = 2.0f - a;
        }
        return std::min(a, 1.0f) * (1.0f / sub_rows);
    };
    for (int row = 0; row < h; ++row) {
        if (last[row] < 0) continue;
        float* cells = acc.data() + static_cast<std::size_t>(row) * pitch;
        float* o = out + static_cast<std::size_t>(r0 + row / sub_rows) * stride;
        const int end = std::min(last[row], w - 1);
        float sum = 0;
        for (int i = first[row]; i <= end; ++i) {
            sum += cells[i];
            o[i] += coverage(sum);
        }
        if (end + 1 < w) {
            const float a = coverage(sum);
            if (a > 0)
                for (int i = end + 1; i < w; ++i) o[i] += a;
        }
        std::fill(cells + first[row], cells + last[row] + 1, 0.0f);
    }
}

}  // namespace

void rasterize(std::span<const Edge> edges, FillRule rule, const PixelRect& area, float* out, std::size_t stride,
               bool antialias) {
    const int w = area.width(), h = area.height();
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) std::fill_n(out + static_cast<std::size_t>(y) * stride, w, 0.0f);
    // Only the rows and columns the edges reach need work: nothing lies
    // left of the extent, so starting there changes no sum.
    const PixelRect ext = edge_extent(edges);
    const PixelRect work{std::max(area.left, ext.left), std::max(area.top, ext.top), std::min(area.right, ext.right),
                         std::min(area.bottom, ext.bottom)};
    if (work.empty()) return;
    float* base = out + static_cast<std::size_t>(work.top - area.top) * stride + (work.left - area.left);
    thread_local Scratch scratch;
    for (int r0 = 0; r0 < work.height(); r0 += chunk_rows)
        accumulate(edges, rule, work, r0, std::min(chunk_rows, work.height() - r0), base, stride, scratch);
    if (!antialias)
        for (int y = 0; y < work.height(); ++y) {
            float* o = base + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < work.width(); ++x) o[x] = o[x] >= 0.5f ? 1.0f : 0.0f;
        }
}

}  // namespace vemora::engine::drawing
