// Layer pixels for the compositor benchmarks.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace vemora::bench {

// Smooth colour fields (varied by `seed`) inside a soft ellipse filling
// the layer, so that every blend mode meets a spread of values and edges
// are antialiased.
inline void paint_soft_field(engine::psd::Layer& l, int seed) {
    const engine::psd::Rect b = l.bounds();
    const int w = static_cast<int>(b.width()), h = static_cast<int>(b.height());
    const engine::psd::PlaneFormat f{w, h, 8};
    for (int c = -1; c < 3; ++c) {
        std::vector<std::uint8_t> p(f.plane_bytes());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v;
                if (c < 0) {
                    const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                    v = (1.0 - std::sqrt(dx * dx + dy * dy)) * 600.0;
                } else {
                    v = 128 + 127 * std::sin((x * (c + 1) + y * (seed + 2)) * 0.01 + seed);
                }
                p[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        l.set_channel(static_cast<std::int16_t>(c), f, std::move(p));
    }
}

}  // namespace vemora::bench
