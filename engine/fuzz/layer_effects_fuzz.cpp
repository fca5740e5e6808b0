// Fuzzes the reading of an effects block into drawing parameters and the
// drawing itself: any bytes as an lfx2 payload, read, then every effect
// painted around a small shape. Engine exceptions are the expected way to
// refuse input; a crash, a sanitizer report or a hang is a finding.
#include "effects_fuzz_paint.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <cstddef>
#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::composite::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const psd::EffectsBlock block = psd::parse_effects_block({data, size}, "lfx2");
        paint_fuzzed_effects(block.body);
    } catch (const Exception&) {
    }
    return 0;
}
