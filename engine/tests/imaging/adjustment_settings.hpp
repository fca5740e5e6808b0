// Settings records for the adjustment tests.
#pragma once

#include "vemora/engine/psd/adjustment_blocks.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vemora::engine::testing {

// A channel mixer of output rows (red, green, blue, fourth source,
// constant; percent).
inline psd::ChannelMixerBlock mixer(std::vector<std::array<int, 5>> rows, bool mono = false) {
    psd::ChannelMixerBlock b;
    b.monochrome = mono ? 1 : 0;
    for (const auto& r : rows) {
        std::array<std::uint8_t, 10> raw{};
        for (std::size_t i = 0; i < 5; ++i) {
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(r[i]));
            raw[2 * i] = static_cast<std::uint8_t>(v >> 8), raw[2 * i + 1] = static_cast<std::uint8_t>(v);
        }
        b.channels.push_back(raw);
    }
    return b;
}

// Curves with one curve through `points` on channel `id` (0: every one).
inline psd::CurvesBlock curve(std::vector<psd::CurvePoint> points, std::uint16_t id = 0) {
    psd::CurvesBlock b = psd::new_curves(4, false);
    psd::CurveChannel ch;
    ch.id = id;
    ch.points = std::move(points);
    b.set_channel(id, ch);
    return b;
}

}  // namespace vemora::engine::testing
