// Gradients: the one renderer behind gradient fill layers, gradient
// overlays, glows and strokes, and gradient maps.
//
// A Gradient is the colour ramp as a document stores it (the 'Grdn'
// object of a descriptor, or the binary record of a gradient map): solid
// gradients have colour and transparency stops with midpoints, a
// smoothness and an interpolation method; noise gradients have a seed,
// a roughness, a colour model and per-component limits. sample() turns
// either into a table of evenly spaced RGBA entries, and render_gradient()
// lays a table over pixels along one of the gradient shapes (linear,
// radial, angle, reflected, diamond, or shape burst from a distance plane
// the caller supplies).
//
// Tables are RGB (0..1) with alpha; a document in another colour mode
// converts the entries (few) rather than the pixels (many).
#pragma once

#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/drawing/gradient.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::composite {

using drawing::Gradient;
using drawing::GradientColor;
using drawing::GradientColorStop;
using drawing::GradientInterpolation;
using drawing::GradientTable;
using drawing::GradientTransparencyStop;
using drawing::NoiseColorModel;
using drawing::sample;
using drawing::StopColorSpace;

// The colour of a colour descriptor (RGBC, HSBC, CMYC, LbCl, Grsc; other
// classes read as RGB).
GradientColor parse_color(const psd::descriptor::Descriptor& color);

// The four-character code of an interpolation method as a descriptor
// stores it ('Gcls', 'Perc', 'Lnr ', 'Smoo', 'GIMs'; the stripes method
// also by its name); FormatException for a text that is no code.
std::uint32_t interpolation_method_code(std::string_view stored);

// The 'Grdn' object of a descriptor (the "Grad" item of a gradient fill,
// overlay, glow or stroke). Missing items take their defaults; a
// descriptor that is not a gradient throws FormatException.
Gradient parse_gradient(const psd::descriptor::Descriptor& grdn);
// The gradient of a fill, overlay, stroke or glow descriptor: its "Grad"
// item, mixed by the interpolation method the descriptor names beside it
// (where Photoshop keeps the method), else by the gradient's own. Throws
// FormatException when there is no gradient.
Gradient parse_fill_gradient(const psd::descriptor::Descriptor& fill);
// The gradient of a gradient-map record.
Gradient gradient_of(const psd::GradientMapBlock& block);

// A gradient map record's gradient as the 'Grdn' descriptor a gradient
// fill holds (stop colours in their own colour spaces), and a descriptor
// gradient written into a record. What a descriptor does not carry (the
// expansion count, the bytes after the known fields, a noise gradient's
// limits when the descriptor has none) stays as the record had it; a
// colour space the record cannot name throws FormatException.
psd::descriptor::Descriptor gradient_descriptor(const psd::GradientMapBlock& block);
void set_gradient(psd::GradientMapBlock& block, const psd::descriptor::Descriptor& grdn);

// One stop colour of a gradient map record (its colour space, 0 RGB,
// 1 HSB, 2 CMYK, 7 Lab, 8 gray, and four words) as a colour descriptor,
// and a colour descriptor as a record's space and words.
psd::descriptor::Descriptor stop_color_descriptor(std::uint16_t space, const std::array<std::uint16_t, 4>& words);
void set_stop_color(const psd::descriptor::Descriptor& color, std::uint16_t& space,
                    std::array<std::uint16_t, 4>& words);

enum class GradientType : std::uint8_t { Linear, Radial, Angle, Reflected, Diamond, ShapeBurst };

struct GradientGeometry {
    GradientType type = GradientType::Linear;
    double angle = 90;                  // degrees, counter-clockwise from the positive x axis
    double scale = 1;                   // 1 = 100%
    double offset_x = 0, offset_y = 0;  // fractions of the box's width and height
    bool reverse = false;
    // Dithered: half a level of 8 bits of noise against banding. Only
    // 8-bit documents draw it; at 16 and 32 bits Photoshop's ramps are
    // smooth.
    bool dither = false;
    // Align with layer: the box is the layer's bounds; otherwise the
    // canvas. The caller chooses `box` accordingly; the flag is kept so
    // that it can.
    bool align = true;
    psd::Rect box;  // the rectangle the gradient spans, document pixels
    // How the line meets the pixel grid. Layer effects keep the line's
    // reach from the box's centre in whole pixels and take each pixel's
    // value at its centre. A fill layer and a stroke effect place their
    // two points as the gradient tool would (the start and end of a linear gradient, the
    // centre and end of the others), each on the whole pixel at or above
    // and left of it, and takes each pixel's value at its top-left corner.
    bool tool_points = false;
};

// The positions of a shape burst over a `width` x `height` plane of
// coverage (row-major): each covered pixel's exact Euclidean distance in
// from the coverage's edge over `reach` (the scale applied), 0..1; 0
// outside the coverage. The plane's border counts as inside: a shape cut
// by it keeps its distances from the edges it has.
std::vector<float> shape_burst_positions(const float* coverage, int width, int height, double reach);

// The placement items of a fill, overlay or stroke descriptor ("Type",
// "Angl", "Scl ", "Ofst", "Rvrs", "Dthr", "Algn") in a document of `depth`
// bits: Photoshop dithers a gradient at 8 bits only; `box` is left empty.
GradientGeometry parse_gradient_geometry(const psd::descriptor::Descriptor& fill, int depth = 8);

// Where each pixel of `area` lies along the gradient, 0..1 (reverse
// applied), written row by row `stride` floats apart. Shape burst reads
// its positions from `shape_burst` instead (the same layout: 0 on the
// shape's edge to 1 at its farthest inside point), null giving 0.
void gradient_positions(const GradientGeometry& geometry, const psd::Rect& area, float* out, std::size_t stride,
                        const float* shape_burst = nullptr);

// The table laid over `area`: the colour into `planes` (one per colour
// channel of the table) and alpha into `alpha` (may be
// null), each row `stride` floats apart. Dither adds a deterministic
// noise of under half an 8-bit level that keeps the mean.
void render_gradient(const GradientTable& table, const GradientGeometry& geometry, const psd::Rect& area,
                     std::span<float* const> planes, float* alpha, std::size_t stride,
                     const float* shape_burst = nullptr);
// The same into a tile with the table's channel count (its area, planes
// and alpha).
void render_gradient(const GradientTable& table, const GradientGeometry& geometry, Tile& tile,
                     const float* shape_burst = nullptr);

}  // namespace vemora::engine::composite
