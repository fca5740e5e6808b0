// Coverage of random shapes, each rasterised within its box under both
// fill rules: ellipses, whose outlines never wind twice over the same
// place, and the outlines of 3 px polyline strokes, which do where the
// pieces of a stroke meet at its corners.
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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::vector<float> out;
    for (const auto& [name, shapes] : {std::pair{"ellipses", &ellipses}, std::pair{"strokes ", &strokes}}) {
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
