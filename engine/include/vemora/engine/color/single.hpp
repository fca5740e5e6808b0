// One colour at a time between sRGB and the device-independent spaces that
// settings records store (CIE Lab, CIE XYZ), through LittleCMS with its
// built-in profiles (D50, relative colorimetric); and the plain ink
// formulas that stand in for a CMYK profile where there is none.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace vemora::engine::color {

// L 0..100, a and b about -128..127.
std::array<std::uint8_t, 3> lab_to_srgb(double l, double a, double b);
std::array<double, 3> srgb_to_lab(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Y 1.0 for the white point.
std::array<std::uint8_t, 3> xyz_to_srgb(double x, double y, double z);
std::array<double, 3> srgb_to_xyz(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Ink without a profile, all in fractions 0..1: K is the darkest part of
// the colour, C, M and Y what remains of it; and back, each ink taking its
// share of the light K leaves.
template <class T>
std::array<T, 4> plain_cmyk(T r, T g, T b) {
    const T k = 1 - std::max({r, g, b});
    const auto ink = [&](T x) { return k < 1 ? (1 - x - k) / (1 - k) : T(0); };
    return {ink(r), ink(g), ink(b), k};
}
template <class T>
std::array<T, 3> plain_cmyk_to_rgb(T c, T m, T y, T k) {
    return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
}

}  // namespace vemora::engine::color
