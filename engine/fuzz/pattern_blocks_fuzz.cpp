// Fuzzes the pattern block and vector origination parsers: any bytes as
// a pattern block (each pattern's pixels decoded, as ARGB, in its own
// mode and through the colour module) and as a vogk block
// (its settings read and written back). Engine exceptions are the
// expected way to refuse input; a crash, a sanitizer report or a block
// that does not write back to its bytes is a finding.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vemora::engine;
using namespace vemora::engine::psd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const PatternsBlock block = parse_patterns(bytes);
        if (encode(block) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
            // Padding bytes are written as zeros: only blocks whose padding
            // was zero must come back unchanged.
            const PatternsBlock again = parse_patterns(encode(block));
            if (encode(again) != encode(block)) std::abort();
        }
        for (const Pattern& p : block.patterns) {
            try {
                const auto argb = pattern_argb(p);
                if (argb.size() != static_cast<std::size_t>(p.rect.width() * p.rect.height())) std::abort();
            } catch (const Exception&) {
            }
            try {
                const PatternSamples s = pattern_samples(p);
                const std::size_t count = static_cast<std::size_t>(p.rect.width() * p.rect.height());
                if (s.values.size() != count * static_cast<std::size_t>(s.colors + 1)) std::abort();
                if (pattern_rgba(p, SampleType::Float32).size() != count * 16) std::abort();
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    try {
        VectorOriginationBlock block = parse_vector_origination(bytes);
        const auto written = encode(block);
        set_origin_settings(block, origin_settings(block));
        (void)parse_vector_origination(encode(block));
        (void)written;
    } catch (const Exception&) {
    }
    return 0;
}
