// Small documents for compositor tests: RGB documents, layers of one
// colour, and the pixels of a render.
#pragma once

#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemora::engine::testing {

using Pixel = std::array<int, 4>;

inline psd::Document rgb_document(int w, int h, int depth = 8) {
    return psd::Document::create(w, h, psd::ColorMode::RGB, depth, 3);
}

// A layer filled with one colour; the fourth component fills the
// transparency channel. `at` places it in the layer list (default: on top).
inline psd::Layer& solid(psd::Document& d, const std::string& name, const psd::Rect& r, Pixel c,
                         std::optional<std::size_t> at = std::nullopt) {
    psd::Layer& l = d.add_layer(name, r, at);
    const psd::PlaneFormat f{r.width(), r.height(), d.depth()};
    for (int ch = 0; ch < 3; ++ch)
        l.set_channel(
            static_cast<std::int16_t>(ch), f,
            std::vector<std::uint8_t>(f.plane_bytes(), static_cast<std::uint8_t>(c[static_cast<std::size_t>(ch)])));
    l.set_channel(psd::channel_id::transparency, f,
                  std::vector<std::uint8_t>(f.plane_bytes(), static_cast<std::uint8_t>(c[3])));
    return l;
}

// A vector mask over the left half of the canvas.
inline psd::VectorMaskBlock left_half() {
    auto knot = [](double x, double y) { return psd::PathRecord::knot(true, true, {{{x, y}, {x, y}, {x, y}}}); };
    psd::VectorMaskBlock v;
    v.records = {psd::PathRecord::path_fill_rule(), psd::PathRecord::length(true, 4), knot(0.0, 0.0), knot(0.5, 0.0),
                 knot(0.5, 1.0), knot(0.0, 1.0)};
    return v;
}

// The 8-bit RGBA pixel of a render at (x, y).
inline Pixel at(const Raster& r, int x, int y) {
    const std::uint8_t* p = r.row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace vemora::engine::testing
