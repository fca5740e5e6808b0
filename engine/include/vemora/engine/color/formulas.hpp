// The plain RGB <-> CMYK formulas, in bytes and in unit floats.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vemora::engine::drawing::detail {

// Packed 0xCCMMYYKK from 8-bit red, green and blue.
constexpr std::uint32_t plain_rgb_to_cmyk(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    std::uint32_t mx = std::max({r, g, b});
    if (mx == 0) return 0xFFu;
    auto ink = [mx](std::uint32_t v) { return (2u * 255u * (mx - v) + mx) / (2u * mx); };
    return ink(r) << 24 | ink(g) << 16 | ink(b) << 8 | (255u - mx);
}

// Opaque ARGB from packed CMYK.
constexpr std::uint32_t plain_cmyk_to_argb(std::uint32_t cmyk) {
    std::uint32_t k = 255u - (cmyk & 0xFFu);
    auto light = [k](std::uint32_t ink) { return (2u * (255u - ink) * k + 255u) / 510u; };
    return 0xFF000000u | light(cmyk >> 24) << 16 | light((cmyk >> 16) & 0xFFu) << 8 | light((cmyk >> 8) & 0xFFu);
}

// The same over components in 0..1.
inline void plain_rgb_to_cmyk(const double rgb[3], double cmyk[4]) {
    double mx = std::max({rgb[0], rgb[1], rgb[2]});
    cmyk[3] = 1.0 - mx;
    for (int i = 0; i < 3; ++i) cmyk[i] = mx > 0.0 ? (mx - rgb[i]) / mx : 0.0;
}
inline void plain_cmyk_to_rgb(const double cmyk[4], double rgb[3]) {
    for (int i = 0; i < 3; ++i) rgb[i] = (1.0 - cmyk[i]) * (1.0 - cmyk[3]);
}

}  // namespace vemora::engine::drawing::detail
