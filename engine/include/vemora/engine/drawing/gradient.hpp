// Gradient ramps: the colour and transparency stops of a gradient (or a
// noise gradient's seed and limits) and the table of evenly spaced colours
// they make, which every gradient painter lays over its pixels: fill
// layers, overlays, glows, strokes and gradient maps of documents, and the
// gradients of vector documents.
//
// Tables are RGB (0..1) with alpha; a painter in another colour space
// converts the entries (few) rather than the pixels (many).
#pragma once

#include "vemora/engine/color/single.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vemora::engine::drawing {

// A colour as a descriptor gives it: its model and components in the
// descriptor's units (RGB 0..255, HSB degrees and percent, CMYK percent,
// Lab L 0..100 and a, b -128..127, gray percent of ink).
struct GradientColor {
    using Model = color::Space;
    Model model = Model::RGB;
    std::array<double, 4> values{};

    static GradientColor rgb(double r, double g, double b) { return {Model::RGB, {r, g, b, 0}}; }
    // sRGB components in [0, 1].
    std::array<double, 3> to_rgb() const;
    // The colour in another model through its sRGB (8-bit for Lab): gray
    // keeps its lightness as ink, CMYK is the plain ink formula (no
    // profile), Lab is D50; HSB asks for RGB. The colour itself where it is
    // in that model already.
    GradientColor in_model(Model to) const;
};

struct GradientColorStop {
    double location = 0;    // 0..1 along the gradient
    double midpoint = 0.5;  // where, between this stop and the next, the colours are half mixed
    GradientColor color;
};

struct GradientTransparencyStop {
    double location = 0;
    double midpoint = 0.5;
    double opacity = 1;  // 0..1
};

enum class GradientInterpolation : std::uint8_t {
    Classic,     // 'Gcls': sRGB values, eased by the smoothness
    Perceptual,  // 'Perc': mixed in a perceptual (Oklab) space, eased by the smoothness
    Linear,      // 'Lnr ': mixed in linear light, eased by the smoothness
    Smooth,      // 'Smoo': sRGB values, eased fully between stops
    Stripes,     // 'GIMs' (also read by its name, "Stripes"): each stop's colour holds up to the next stop
};

enum class NoiseColorModel : std::uint8_t { RGB = 3, HSB = 4, Lab = 6 };

struct Gradient {
    enum class Kind : std::uint8_t { Solid, Noise };
    Kind kind = Kind::Solid;
    std::u16string name;

    // Solid gradients. Stops are kept in stored order; sample() sorts them.
    std::vector<GradientColorStop> color_stops;
    std::vector<GradientTransparencyStop> transparency_stops;
    double smoothness = 1;  // 'Intr' 0..4096 as 0..1
    GradientInterpolation interpolation = GradientInterpolation::Classic;

    // Noise gradients.
    std::uint32_t seed = 0;
    double roughness = 1;  // 0..1 ('Smth' 0..4096)
    NoiseColorModel color_model = NoiseColorModel::RGB;
    std::array<double, 4> minimum{0, 0, 0, 0};  // per component (and alpha), 0..1
    std::array<double, 4> maximum{1, 1, 1, 1};
    bool show_transparency = false;  // random transparency
    bool vector_color = true;        // restrict colours: none oversaturates

    // A two-stop black-to-white gradient.
    static Gradient black_to_white();
};

// Evenly spaced entries from location 0 to 1: `channels` colour values,
// then alpha, each. sample() gives RGB tables; a caller may convert the
// entries to its own colour space (and channel count) in place.
struct GradientTable {
    std::size_t size = 0;
    int channels = 3;
    std::vector<float> values;  // (channels + 1) * size
    float* entry(std::size_t i) { return values.data() + static_cast<std::size_t>(channels + 1) * i; }
    const float* entry(std::size_t i) const { return values.data() + static_cast<std::size_t>(channels + 1) * i; }
};
// `n` (>= 2) entries.
GradientTable sample(const Gradient& gradient, std::size_t n = 4096);
// The stops' colours (sRGB, 0..1, in location order) in another colour
// space: `channels` values for each, one stop after another.
using StopColorSpace = std::function<std::vector<float>(const std::vector<std::array<double, 3>>& srgb)>;
// The same mixed in another colour space, as documents in other colour
// modes mix their gradients: the stops are taken into it first and their
// values mixed there (the linear-light and perceptual methods mix as the
// classic one). Noise entries are made as sRGB and then taken into it.
GradientTable sample(const Gradient& gradient, std::size_t n, int channels, const StopColorSpace& to_space);

// The integer hash behind noise gradients, and behind the dither that
// gradient painters add: small, fast and the same everywhere.
std::uint32_t gradient_hash(std::uint32_t x);

}  // namespace vemora::engine::drawing
