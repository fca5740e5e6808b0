// What the effects fuzz targets share: an effects descriptor read for
// drawing, then every effect painted around a small shape, each coverage
// checked to lie in 0..1.
#pragma once

#include "../src/composite/effects.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

inline void paint_fuzzed_effects(const vemora::engine::composite::detail::Descriptor& d) {
    using namespace vemora::engine;
    using namespace vemora::engine::composite::detail;
    FxContext context;
    context.color = [](const Descriptor&) { return FxColor{0.5f, 0.25f, 1.0f}; };
    LayerEffects fx = parse_layer_effects(d, context);
    // Keep each run small: the sizes the bytes ask for are capped here.
    for (FxParams& e : fx.effects) {
        e.size = std::min(e.size, 12.0);
        e.distance = std::min(e.distance, 12.0);
        e.soften = std::min(e.soften, 12.0);
    }
    const psd::Rect area{0, 0, 8, 8};
    const int reach = fx.reach();
    const psd::Rect padded{-reach, -reach, 8 + reach, 8 + reach};
    std::vector<float> shape(static_cast<std::size_t>(padded.width()) * padded.height(), 0.0f);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) shape[static_cast<std::size_t>(y + reach) * padded.width() + x + reach] = 1.0f;
    for (FxStage stage : {FxStage::Below, FxStage::Behind, FxStage::Interior, FxStage::Above})
        paint_effects(fx, stage, shape.data(), padded, area, [](const FxCoat& c) {
            for (int i = 0; i < 64; ++i)
                if (!(c.coverage[i] >= 0.0f && c.coverage[i] <= 1.0f)) __builtin_trap();
        });
}
