// Fuzzes the descriptor parser: any bytes as a descriptor body and as a
// versioned one. Engine exceptions are the expected way to refuse input; a
// crash, a sanitizer report, or a parsed tree that does not write back to
// the bytes it was read from is a finding. Parsed trees also go through
// the animation model's reading and writing of a layer state and the
// stroke style's values; the bytes are also read as single nodes (an
// item, a reference entry), which must write back the same way, and as
// the payloads of path and alias items and as the animation block.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/animation.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/descriptor_payloads.hpp"
#include "vemora/engine/psd/stroke_style.hpp"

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

    namespace ss = stroke_style;
    (void)ss::cap(d), (void)ss::join(d), (void)ss::alignment(d), (void)ss::dashes(d);
    for (const ss::Spec& row : ss::table()) {
        const ss::Settings s(d);
        (void)s.number(row.item), (void)s.flag(row.item), (void)s.enumeration(row.item), (void)s.mode(row.item);
    }
    ss::set_cap(d, ss::Cap::Round);
    ss::set_join(d, ss::Join::Bevel);
    ss::set_alignment(d, ss::Alignment::Outside);
    ss::set_dashes(d, {1, 2});
    auto w = ss::writer(d);
    w.set_mode(ss::Item::Mode, BlendMode::Multiply);
    w.set_flag(ss::Item::Enabled, true);
    w.set_number(ss::Item::Width, 2);
    if (ss::cap(ss::parse(ss::encode(d))) != ss::Cap::Round) std::abort();
}

void nodes(std::span<const std::uint8_t> bytes) {
    std::size_t used = 0;
    try {
        const descriptor::Item item = descriptor::parse_item(bytes, &used);
        std::vector<std::uint8_t> again;
        descriptor::write_identifier(item.key, again);
        for (int s = 24; s >= 0; s -= 8) again.push_back(static_cast<std::uint8_t>(item.value.type >> s));
        const std::size_t header = again.size();
        descriptor::write_value(item.value, again);
        if (again.size() != used || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
        if (descriptor::value_length(item.value) != used - header) std::abort();
        if (descriptor::identifier_length(item.key) != header - 4) std::abort();
    } catch (const Exception&) {
    }
    try {
        const descriptor::ReferenceItem entry = descriptor::parse_reference_item(bytes, &used);
        std::vector<std::uint8_t> again;
        descriptor::write_reference_item(entry, again);
        if (again.size() != used || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    } catch (const Exception&) {
    }
}

// The payloads the tree keeps as bytes but reads for files (paths and
// aliases), and the animation block around its descriptor: a path that
// reads writes back and reads the same; a descriptor put into the block
// reads back from it.
void payloads(std::span<const std::uint8_t> bytes) {
    try {
        const descriptor::FilePath p = descriptor::parse_file_path(bytes);
        const descriptor::FilePath q = descriptor::parse_file_path(descriptor::encode_file_path(p));
        if (q.prefix != p.prefix || q.path != p.path) std::abort();
    } catch (const Exception&) {
    }
    (void)descriptor::alias_path(bytes);
    const std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
    try {
        if (std::optional<descriptor::Descriptor> d = animation::animation_descriptor(block)) {
            d->set("AFSt", descriptor::Value::of_integer(1));
            if (animation::animation_descriptor(animation::with_animation_descriptor(block, *d)) != d) std::abort();
        }
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    round_trip(bytes, false);
    round_trip(bytes, true);
    nodes(bytes);
    payloads(bytes);
    return 0;
}
