// The plain colour formulas, where no profile decides: RGB <-> CMYK by the
// naive ink formula (K the darkest part, C, M, Y what remains) and HSB to
// RGB. The one place they are written; every conversion without a profile
// uses them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vemora::engine::color {

// Inks 0..1 of an RGB colour 0..1: K = 1 - max(R, G, B), and each of C, M,
// Y the part of the rest its channel lacks; black has no coloured ink.
template <class T>
constexpr std::array<T, 4> plain_cmyk(T r, T g, T b) {
    const T k = 1 - std::max({r, g, b});
    auto ink = [k](T v) { return k < 1 ? (1 - v - k) / (1 - k) : T(0); };
    return {ink(r), ink(g), ink(b), k};
}

// RGB 0..1 of inks 0..1.
template <class T>
constexpr std::array<T, 3> plain_rgb(T c, T m, T y, T k) {
    return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
}

// The same on 8-bit values, rounded to the nearest: packed 0xCCMMYYKK from
// red, green and blue.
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

// RGB 0..1 of a hue in degrees (any, taken round the circle), a saturation
// and a brightness 0..1.
inline std::array<double, 3> hsb_to_rgb(double h, double s, double b) {
    h = std::fmod(std::fmod(h, 360) + 360, 360) / 60;
    const int i = std::min(5, static_cast<int>(h));
    const double f = h - i, p = b * (1 - s), q = b * (1 - s * f), t = b * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {b, t, p};
        case 1:
            return {q, b, p};
        case 2:
            return {p, b, t};
        case 3:
            return {p, q, b};
        case 4:
            return {t, p, b};
        default:
            return {b, p, q};
    }
}

}  // namespace vemora::engine::color
