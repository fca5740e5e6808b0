// What adjustment settings compute, independent of where they are stored:
// the resources hand these out, and the compositor applies the same
// results to pixels.
#pragma once

#include "vemora/engine/psd/adjustment_blocks.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vemora::engine::psd {

using CurveTable = std::array<std::uint8_t, 256>;

// The 256-entry table of a curve through `points` (input x, output y, both
// 0..255, x strictly rising): a natural cubic spline through the points,
// flat before the first and after the last, rounded and clamped to 0..255.
// Throws ArgumentException when fewer than two points are given, when a
// value is above 255, or when the inputs do not rise.
CurveTable curve_table(std::span<const CurvePoint> points);

// The natural cubic spline through `points` (input x, output y, x strictly
// rising, at least two), at any input: flat before the first point and
// after the last, neither rounded nor clamped. Throws ArgumentException
// when fewer than two points are given or the inputs do not rise.
class CurveSpline {
public:
    explicit CurveSpline(std::span<const std::pair<double, double>> points);
    double operator()(double x) const;

private:
    std::vector<double> x_, y_, m_;  // m_: the second derivative at each point
};

// The spline of a curve's points (0..255), refused as curve_table refuses
// them.
CurveSpline curve_spline(std::span<const CurvePoint> points);

// The spline through `points` at each whole input 0..255. Curves and the
// smooth runs of a contour are both drawn through it.
std::array<double, 256> spline_values(std::span<const std::pair<double, double>> points);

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

// The settings of the descriptor-bodied records. Photoshop leaves out the
// items that hold their defaults, so an absent item reads as its default;
// storing writes every setting into the descriptor (other items kept).
// An item of an unexpected type is refused (InvalidOperationException).
struct BrightnessContrastSettings {  // CgEd
    std::int32_t version = 1, brightness = 0, contrast = 0, mean = 127;
    bool lab = false, use_legacy = false, automatic = false;
};
BrightnessContrastSettings brightness_contrast_settings(const descriptor::Descriptor& d);
void store(const BrightnessContrastSettings& s, descriptor::Descriptor& d);

struct BlackWhiteSettings {                                       // blwh
    std::array<std::int32_t, 6> weights{40, 60, 40, 60, 20, 80};  // reds, yellows, greens, cyans, blues, magentas
    bool use_tint = false;
    std::array<std::uint8_t, 3> tint{225, 211, 179};  // RGB
    std::int32_t preset_kind = 1;
    std::optional<std::u16string> preset_file_name;
};
BlackWhiteSettings black_white_settings(const descriptor::Descriptor& d);
void store(const BlackWhiteSettings& s, descriptor::Descriptor& d);

struct VibranceSettings {  // vibA
    std::int32_t vibrance = 0, saturation = 0;
};
VibranceSettings vibrance_settings(const descriptor::Descriptor& d);
void store(const VibranceSettings& s, descriptor::Descriptor& d);

// A colour lookup (clrL, a u16 version before the descriptor): a 3D table
// from the file the layer embeds, or an ICC profile. Read only.
struct ColorLookupSettings {
    enum class Kind : std::uint8_t { None, Table, AbstractProfile, DeviceLink };  // None: an empty lookup
    enum class Format : std::uint8_t { Unknown, Look, Cube, ThreeDL };
    Kind kind = Kind::None;
    std::u16string name;
    bool dither = false;
    std::vector<std::uint8_t> profile;  // ICC
    Format format = Format::Unknown;
    // The order of the table's entries and of the values in each (3DL):
    // red to blue (false) or blue to red.
    bool data_bgr = false, table_bgr = false;
    std::vector<std::uint8_t> file_data;  // the table file as stored
    std::u16string file_name;
};
ColorLookupSettings color_lookup_settings(const descriptor::Descriptor& d);

}  // namespace vemora::engine::psd
