// Fuzzes the adjustment settings records: any bytes as each record kind.
// Engine exceptions are the expected way to refuse input; a crash, a
// sanitizer report, or a parsed record that does not write back to the
// bytes it was read from is a finding. Parsed curves also go through the
// curve tables the compositor uses, and every record that parses is
// applied to a few pixels in each colour mode.
#include "vemora/engine/error.hpp"
#include "vemora/engine/composite/adjustments_apply.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/adjustments.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace vemora::engine;
using namespace vemora::engine::psd;

namespace {

template <class Parse>
void round_trip(std::span<const std::uint8_t> bytes, Parse parse) {
    try {
        const auto record = parse(bytes);
        const Bytes again = encode(record);
        if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    round_trip(bytes, parse_color_balance);
    round_trip(bytes, parse_brightness_contrast);
    round_trip(bytes, parse_exposure);
    round_trip(bytes, parse_hue_saturation);
    round_trip(bytes, parse_levels);
    round_trip(bytes, parse_channel_mixer);
    round_trip(bytes, parse_posterize);
    round_trip(bytes, parse_photo_filter);
    round_trip(bytes, parse_threshold);
    round_trip(bytes, parse_selective_color);
    // The bytes as the record of each adjustment key, applied.
    for (const char* key :
         {"nvrt", "thrs", "post", "levl", "curv", "brit", "expA", "hue2", "blnc", "mixr", "phfl", "selc", "grdm"}) {
        TaggedBlocks blocks;
        blocks.set_data(fourcc(key), {bytes.begin(), bytes.end()});
        try {
            const auto settings = composite::adjustment_settings(blocks);
            if (!settings) continue;
            for (ColorMode mode : {ColorMode::RGB, ColorMode::CMYK, ColorMode::Grayscale, ColorMode::Lab})
                for (int depth : {8, 32}) {  // 16 bits differ from 8 only by their longer tables
                    float planes[4][3] = {{0, 0.5f, 1}, {1, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, {0, 1, 2}};
                    composite::PixelRows rows;
                    rows.channels = 4;
                    rows.count = 3;
                    for (int c = 0; c < 4; ++c) rows.planes[static_cast<std::size_t>(c)] = planes[c];
                    composite::apply_adjustment(*settings, rows, mode, depth);
                }
        } catch (const Exception&) {
        }
    }
    round_trip(bytes, [](auto b) { return parse_descriptor_block(b, fourcc("CgEd")); });
    try {
        CurvesBlock c = parse_curves(bytes);
        const Bytes again = encode(c);
        if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
        for (const CurveChannel& ch : c.channels()) {
            try {
                (void)curve_table(ch, c.discrete != 0);
            } catch (const Exception&) {
            }
        }
        if (!c.channels().empty()) c.set_channel(0, c.channels()[0]);
        (void)encode(c);
    } catch (const Exception&) {
    }
    return 0;
}
