// One colour at a time between sRGB and the device-independent spaces that
// settings records store (CIE Lab, CIE XYZ), through LittleCMS with its
// built-in profiles (D50, relative colorimetric).
#pragma once

#include <array>
#include <cstdint>

namespace vemora::engine::color {

// L 0..100, a and b about -128..127.
std::array<std::uint8_t, 3> lab_to_srgb(double l, double a, double b);
std::array<double, 3> srgb_to_lab(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Y 1.0 for the white point.
std::array<std::uint8_t, 3> xyz_to_srgb(double x, double y, double z);
std::array<double, 3> srgb_to_xyz(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace vemora::engine::color
