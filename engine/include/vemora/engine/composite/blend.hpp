// Blend modes: the function B(Cb, Cs) that combines a backdrop colour Cb
// with a source colour Cs, as Photoshop computes it.
//
// Values are normalised to [0, 1] (32-bit documents may go beyond). The
// separable modes work on each channel alone; hue, saturation, color,
// luminosity, darker color and lighter color work on whole RGB pixels.
// Where Photoshop departs from the textbook formulas the departure is
// kept: vivid light has no backdrop guards, hard mix breaks ties by the
// backdrop, soft light keys its curve on the backdrop, and linear light
// has an 8-bit constant of 256 so that it keeps a neutral value.
#pragma once

#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>

namespace vemora::engine::composite {

using psd::BlendMode;

// The arithmetic a document is composited in: its depth decides the
// rounding after each layer and one constant of linear light.
enum class Precision : std::uint8_t { Bits8, Bits16, Float };

constexpr Precision precision_of_depth(int depth) {
    return depth == 32 ? Precision::Float : depth == 16 ? Precision::Bits16 : Precision::Bits8;
}

// True for the 27 modes a layer can blend with (pass through and absent
// are not blend functions).
bool has_blend_function(BlendMode mode);
// True for the modes that work on each channel alone.
bool is_separable(BlendMode mode);
// True for hue, saturation, color, luminosity, darker and lighter color.
bool is_nonseparable(BlendMode mode);

// B(Cb, Cs) of a separable mode. Dissolve and unknown keys blend as normal.
float blend_separable(BlendMode mode, float cb, float cs, Precision precision = Precision::Float);

using Rgb = std::array<float, 3>;
// B(Cb, Cs) of a non-separable mode on RGB colours.
Rgb blend_nonseparable(BlendMode mode, const Rgb& cb, const Rgb& cs);

// B(Cb, Cs) of any mode on RGB colours: the separable ones channel by
// channel, the others on the whole pixel. Dissolve and unknown keys blend
// as normal (dissolve chooses pixels by dissolve_noise instead).
Rgb blend_rgb(BlendMode mode, const Rgb& cb, const Rgb& cs, Precision precision = Precision::Float);

// The noise dissolve draws with, fixed by the document position: a value
// in [0, 1); a pixel takes the source whole where it lies below the
// opacity, else keeps the backdrop.
float dissolve_noise(std::int64_t x, std::int64_t y);

// The luminosity the non-separable modes use: 0.3 R + 0.59 G + 0.11 B.
constexpr float luminosity(const Rgb& c) {
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

}  // namespace vemora::engine::composite
