// Fuzzes the descriptor parser: any bytes as a descriptor body and as a
// versioned one. Engine exceptions are the expected way to refuse input; a
// crash, a sanitizer report, or a parsed tree that does not write back to
// the bytes it was read from is a finding. Parsed trees also go through
// the animation model's reading and writing of a layer state.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

void round_trip(std::span<const std::uint8_t> bytes, bool versioned) {
    std::size_t used = 0;
    descriptor::Descriptor d;
    try {
        d = versioned ? descriptor::parse_versioned(bytes, &used) : descriptor::parse(bytes, &used);
    } catch (const Exception&) {
        return;
    }
    const auto again = versioned ? descriptor::write_versioned(d) : descriptor::write(d);
    if (again.size() != used || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    if (descriptor::parse(std::span(again).subspan(versioned ? 4 : 0)) != d) std::abort();

    animation::LayerState s{1, d};
    (void)s.enabled(), (void)s.offset_x(), (void)s.offset_y(), (void)s.opacity(), (void)s.fill_opacity();
    (void)s.blend_mode(), (void)s.effects_visible(), (void)s.reference_x();
    s.set_offset(s.offset_x() + 1, 2);
    s.set_opacity(50);
    s.set_effects_visible(!s.effects_visible());
    (void)descriptor::write(s.settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    round_trip(bytes, false);
    round_trip(bytes, true);
    return 0;
}
