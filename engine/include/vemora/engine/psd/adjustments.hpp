// What adjustment settings compute, independent of where they are stored:
// the resources hand these out, and the compositor applies the same
// results to pixels.
#pragma once

#include "vemora/engine/psd/adjustment_blocks.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace vemora::engine::psd {

using CurveTable = std::array<std::uint8_t, 256>;

// The 256-entry table of a curve through `points` (input x, output y, both
// 0..255, x strictly rising): a natural cubic spline through the points,
// flat before the first and after the last, rounded and clamped to 0..255.
// Throws ArgumentException when fewer than two points are given, when a
// value is above 255, or when the inputs do not rise.
CurveTable curve_table(std::span<const CurvePoint> points);

// The table of a curves channel in either form.
CurveTable curve_table(const CurveChannel& channel, bool discrete);

// The curve point limits Photoshop keeps to.
constexpr std::size_t kMinCurvePoints = 2;
constexpr std::size_t kMaxCurvePoints = 19;

// Checks a curve's points: 2..19 of them, values 0..255, inputs rising.
void check_curve_points(std::span<const CurvePoint> points);

// The hue weight of a hue/saturation range at a hue (degrees, any value:
// taken modulo 360): 1 between the inner borders, falling linearly to 0 at
// the outer borders, 0 outside. Borders wrap around 360.
double hue_range_coefficient(const HueRange& range, double hue);
// Whether the hue lies between the outer borders (big) or the inner ones
// (small).
bool hue_in_big_range(const HueRange& range, double hue);
bool hue_in_small_range(const HueRange& range, double hue);

}  // namespace vemora::engine::psd
