// Fuzzes the parsers of the fill, effects, gradient-map and filter-effect
// blocks: any bytes through each parser, and what parses is written back.
// Engine exceptions are the expected way to refuse input; a crash, a
// sanitizer report or a parsed block that does not write back to its bytes
// is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

template <class Parse>
void round_trip(std::span<const std::uint8_t> bytes, Parse parse) {
    try {
        const auto block = parse(bytes);
        const std::vector<std::uint8_t> again = encode(block);
        if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    round_trip(bytes, [](auto b) { return parse_descriptor_block(b, "SoCo"); });
    round_trip(bytes, [](auto b) { return parse_effects_block(b, "lfx2"); });
    round_trip(bytes, [](auto b) { return parse_gradient_map(b); });
    round_trip(bytes, [](auto b) { return parse_filter_effects(b); });
    return 0;
}
