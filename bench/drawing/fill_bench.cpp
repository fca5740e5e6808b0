// Coverage of random shapes, each rasterised within its box under both
// fill rules: ellipses, whose outlines never wind twice over the same
// place, and the outlines of 3 px polyline strokes, which do where the
// pieces of a stroke meet at its corners; then two shapes that each pixel
// row finds edges of both directions in: hairlines (0.5 px strokes of
// Beziers, whose two sides share every row) and small 12-gons.
//
//   bench_fills [runs]
//
// The best run counts, and only the rasteriser is timed. Each line also
// gives a hash of every coverage value, so that a change meant to keep the
// results can show that it does.
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/rasterizer.hpp"
#include "vemora/engine/drawing/stroke.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

using namespace vemora::engine::drawing;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> at(0, 900), size(5, 300), step(-60, 60);
    std::vector<std::vector<Edge>> ellipses, strokes;
    for (int i = 0; i < 3000; ++i) {
        Path p;
        p.add_ellipse(at(rng), at(rng), size(rng), size(rng));
        ellipses.push_back(edges_of(p));
    }
    StrokeStyle style;
    style.width = 3;
    style.tolerance = 0.1;
    for (int i = 0; i < 3000; ++i) {
        Path p;
        double x = at(rng), y = at(rng);
        p.move_to({x, y});
        for (int k = 0; k < 6; ++k) x += step(rng), y += step(rng), p.line_to({x, y});
        strokes.push_back(stroke_edges(p, style));
    }
    // (Drawn from a generator of their own, so that the shapes above stay.)
    std::mt19937 thin_rng(5);
    std::uniform_real_distribution<double> off(-150, 150), radius(1.5, 6), turn(0, 2 * std::numbers::pi);
    std::vector<std::vector<Edge>> hairlines, gons;
    StrokeStyle hair;
    hair.width = 0.5;
    hair.tolerance = 0.1;
    for (int i = 0; i < 1500; ++i) {
        Path p;
        const Vec2 s{at(thin_rng), at(thin_rng)};
        p.move_to(s);
        p.cubic_to({s.x + off(thin_rng), s.y + off(thin_rng)}, {s.x + off(thin_rng), s.y + off(thin_rng)},
                   {s.x + off(thin_rng), s.y + off(thin_rng)});
        hairlines.push_back(stroke_edges(p, hair));
    }
    for (int i = 0; i < 20000; ++i) {
        const double cx = at(thin_rng), cy = at(thin_rng), r = radius(thin_rng), a = turn(thin_rng);
        Polyline gon;
        gon.closed = true;
        for (int k = 0; k < 12; ++k)
            gon.points.push_back(
                {cx + r * std::cos(a + k * std::numbers::pi / 6), cy + r * std::sin(a + k * std::numbers::pi / 6)});
        gons.push_back(edges_of(std::vector<Polyline>{gon}));
    }
    std::vector<float> out;
    for (const auto& [name, shapes] : {std::pair{"ellipses", &ellipses}, std::pair{"strokes ", &strokes},
                                       std::pair{"hairline", &hairlines}, std::pair{"12-gons ", &gons}}) {
        for (const FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
            double best = 1e9;
            std::uint64_t hash = 0;
            for (int r = 0; r < runs; ++r) {
                double spent = 0;
                hash = 1469598103934665603ull;
                for (const std::vector<Edge>& edges : *shapes) {
                    const PixelRect box = edge_extent(edges);
                    const std::size_t n = static_cast<std::size_t>(box.width()) * box.height();
                    out.assign(n, 0.0f);
                    const auto t = Clock::now();
                    rasterize(edges, rule, box, out.data(), static_cast<std::size_t>(box.width()));
                    spent += std::chrono::duration<double>(Clock::now() - t).count();
                    for (const float v : out) {
                        std::uint32_t bits;
                        std::memcpy(&bits, &v, sizeof bits);
                        hash = (hash ^ bits) * 1099511628211ull;
                    }
                }
                best = std::min(best, spent);
            }
            std::printf("%s %-8s %8.3f s  hash %016llx\n", name, rule == FillRule::NonZero ? "nonzero" : "evenodd", best,
                        static_cast<unsigned long long>(hash));
        }
    }
    return 0;
}
