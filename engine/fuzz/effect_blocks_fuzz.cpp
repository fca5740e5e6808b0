// Fuzzes the parsers of the fill, effects, gradient-map and filter-effect
// blocks: any bytes through each parser, and what parses is written back.
// Engine exceptions are the expected way to refuse input; a crash, a
// sanitizer report or a parsed block that does not write back to its bytes
// is a finding. The planes of the filter-effect records are decoded too,
// where small enough to stay quick, and a record's plane is found by id
// and read row by row. Records are moved by id in place: where the block
// parses whole, the bytes moved are those of the parsed block with the
// record's bounds moved; a move refused leaves the bytes as they were.
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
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

// Decodes every written plane of the records over its rectangle.
void decode_planes(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t budget = std::size_t(1) << 22;
    try {
        for (const FilterEffectMask& m : parse_filter_effects(bytes).masks) {
            if (m.depth != 8 && m.depth != 16 && m.depth != 32) continue;
            const int depth = static_cast<int>(m.depth);
            const PlaneFormat format{m.rect.width(), m.rect.height(), depth};
            const PlaneFormat extra{m.extra_rect.width(), m.extra_rect.height(), depth};
            auto decode = [](const FilterEffectChannel& c, const PlaneFormat& f) {
                if (!c.written || !c.has_compression || !plane_fits(f, budget)) return;
                try {
                    if (decode_plane(c, f).size() != f.plane_bytes()) std::abort();
                } catch (const Exception&) {
                }
            };
            for (const FilterEffectChannel& c : m.channels) decode(c, format);
            if (m.has_extra) decode(m.extra, extra);
        }
    } catch (const Exception&) {
    }
}

// Finds a record's extra plane by id (no id, and the first record's as the
// bytes would hold it) and reads the rows of what is found.
void find_planes(std::span<const std::uint8_t> bytes) {
    // Row by row through the row readers, whose buffers a sanitized run
    // keeps long after each input: small planes only, so that a run's
    // memory stays within its limit.
    constexpr std::size_t budget = std::size_t(1) << 16;
    std::string first;
    if (bytes.size() > 12)
        first.assign(bytes.begin() + 13, bytes.begin() + 13 + std::min<std::size_t>(bytes[12], bytes.size() - 13));
    for (const std::string& id : {std::string(), first}) {
        try {
            const std::optional<FilterEffectPlane> p = find_filter_effect_plane(bytes, id);
            if (!p) continue;
            if (p->depth != 8 && p->depth != 16 && p->depth != 32) continue;
            const PlaneFormat f{p->rect.width(), p->rect.height(), static_cast<int>(p->depth)};
            // (A plane of no width has rows of no bytes, as many as it says.)
            if (f.width <= 0 || f.height <= 0 || !plane_fits(f, budget)) continue;
            std::vector<std::uint8_t> row(f.row_bytes());
            const auto rows = plane_rows(*p, f);
            for (std::int64_t y = 0; y < f.height; ++y) rows->read_rows(y, 1, row.data(), row.size());
        } catch (const Exception&) {
        }
    }
}

// Moves the records of an id (no id, and the first record's) in a copy of
// the bytes.
void move_records(std::span<const std::uint8_t> bytes) {
    std::string first;
    if (bytes.size() > 12)
        first.assign(bytes.begin() + 13, bytes.begin() + 13 + std::min<std::size_t>(bytes[12], bytes.size() - 13));
    std::optional<FilterEffectsBlock> parsed;
    try {
        parsed = parse_filter_effects(bytes);
    } catch (const Exception&) {
    }
    const std::int32_t dx = 3, dy = -70000;
    for (const std::string& id : {std::string(), first}) {
        std::vector<std::uint8_t> moved(bytes.begin(), bytes.end());
        const bool done = move_filter_effect_record(moved, id, dx, dy);
        if (!done && !std::equal(moved.begin(), moved.end(), bytes.begin())) std::abort();
        if (!parsed) continue;
        // The parsed block with the bounds moved, where every edge stays
        // within 32 bits.
        FilterEffectsBlock expected = *parsed;
        bool found = false, fits = true;
        auto move = [&](Rect& r) {
            const std::int64_t e[] = {std::int64_t(r.top) + dy, std::int64_t(r.left) + dx, std::int64_t(r.bottom) + dy,
                                      std::int64_t(r.right) + dx};
            for (std::int64_t v : e) fits = fits && v >= INT32_MIN && v <= INT32_MAX;
            if (fits)
                r = Rect{static_cast<std::int32_t>(e[0]), static_cast<std::int32_t>(e[1]),
                         static_cast<std::int32_t>(e[2]), static_cast<std::int32_t>(e[3])};
        };
        for (FilterEffectMask& m : expected.masks)
            if (m.id == id) {
                found = true;
                move(m.rect);
                if (m.has_extra) move(m.extra_rect);
            }
        if (done != (found && fits)) std::abort();
        if (done && encode(expected) != moved) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    round_trip(bytes, [](auto b) { return parse_descriptor_block(b, "SoCo"); });
    round_trip(bytes, [](auto b) { return parse_effects_block(b, "lfx2"); });
    round_trip(bytes, [](auto b) { return parse_gradient_map(b); });
    round_trip(bytes, [](auto b) { return parse_filter_effects(b); });
    decode_planes(bytes);
    find_planes(bytes);
    move_records(bytes);
    return 0;
}
