// One colour at a time: between sRGB and the device-independent spaces that
// settings records store (CIE Lab, CIE XYZ), through LittleCMS with its
// built-in profiles (D50, relative colorimetric); and a colour as documents
// store it taken to sRGB.
#pragma once

#include <array>
#include <cstdint>

namespace vemora::engine::color {

// The spaces of colours as documents store them, each with its components
// in the units the files keep: RGB 0..255, HSB degrees and percent, CMYK
// percent of ink, Lab L 0..100 and a, b -128..127, gray percent of ink.
enum class Space : std::uint8_t { RGB, HSB, CMYK, Lab, Gray };

// sRGB components in [0, 1] of a stored colour: Lab through the colour
// profiles above, the others by the plain formulas; components past their
// range (or not finite) are taken to its nearest end.
std::array<double, 3> to_srgb(Space space, const std::array<double, 4>& values);

// L 0..100, a and b about -128..127.
std::array<std::uint8_t, 3> lab_to_srgb(double l, double a, double b);
std::array<double, 3> srgb_to_lab(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Y 1.0 for the white point.
std::array<std::uint8_t, 3> xyz_to_srgb(double x, double y, double z);
std::array<double, 3> srgb_to_xyz(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace vemora::engine::color
