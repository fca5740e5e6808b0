// Fuzzes the old fixed-layout effects block as the compositor reads it:
// any bytes as an lrFX payload, turned into an effects descriptor, read,
// then every effect painted around a small shape. Engine exceptions are
// the expected way to refuse input; a crash, a sanitizer report or a hang
// is a finding.
#include "effects_fuzz_paint.hpp"
#include "vemora/engine/error.hpp"

#include <cstddef>
#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::composite::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        paint_fuzzed_effects(legacy_effects_descriptor({data, size}));
    } catch (const Exception&) {
    }
    return 0;
}
