// Fuzzes the reading of an effects block into drawing parameters and the
// drawing itself: any bytes as an lfx2 payload, read, then every effect
// painted around a small shape. Engine exceptions are the expected way to
// refuse input; a crash, a sanitizer report or a hang is a finding.
#include "../src/composite/effects.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::composite::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const psd::EffectsBlock block = psd::parse_effects_block({data, size}, "lfx2");
        FxContext context;
        context.color = [](const Descriptor&) { return FxColor{0.5f, 0.25f, 1.0f}; };
        LayerEffects fx = parse_layer_effects(block.body, context);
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
        for (FxStage stage : {FxStage::Below, FxStage::Above})
            paint_effects(fx, stage, shape.data(), padded, area, [](const FxCoat& c) {
                for (int i = 0; i < 64; ++i)
                    if (!(c.coverage[i] >= 0.0f && c.coverage[i] <= 1.0f)) __builtin_trap();
            });
    } catch (const Exception&) {
    }
    return 0;
}
