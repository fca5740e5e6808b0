// Fuzzes the old fixed-layout effects block as the compositor reads it:
// any bytes as an lrFX payload, turned into an effects descriptor, read,
// then every effect painted around a small shape; and as the block an
// edit rewrites: parsed and written back (which must give the same
// bytes), then every record's settings written anew. Engine exceptions are
// the expected way to refuse input; a crash, a sanitizer report or a hang
// is a finding.
#include "effects_fuzz_paint.hpp"
#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/legacy_effects.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include <cstddef>
#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::composite::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const psd::LegacyEffectsBlock block = psd::parse_legacy_effects(bytes);
        const std::vector<std::uint8_t> again = psd::encode(block);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    } catch (const Exception&) {
    }
    const psd::descriptor::Descriptor read = psd::legacy_effects_descriptor(bytes);
    psd::descriptor::Descriptor none;
    none.set("masterFXSwitch", psd::descriptor::Value::of_bool(!read.boolean("masterFXSwitch", true)));
    (void)psd::legacy_effects_after_edit(bytes, none, read);
    (void)psd::legacy_effects_after_edit(bytes, read, psd::descriptor::Descriptor{});
    try {
        paint_fuzzed_effects(read);
    } catch (const Exception&) {
    }
    return 0;
}
