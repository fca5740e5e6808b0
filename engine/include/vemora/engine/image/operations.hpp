// The editing operations of raster images: geometry, colour reduction,
// thresholds, tone and colour replacement, over the image's pixels.
//
// Each reads the pixels, computes the new ones and replaces them in one
// step, so an operation that fails (bad arguments, no memory) leaves the
// image as it was. The algorithms are the imaging module's
// (imaging/geometry.hpp, imaging/adjust.hpp, imaging/quantize.hpp); see
// there for formulas and for how the pixel formats are treated.
#pragma once

#include "vemora/engine/drawing/color_palette.hpp"
#include "vemora/engine/drawing/geometry.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/filters.hpp"
#include "vemora/engine/imaging/geometry.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <cstdint>

namespace vemora::engine::image {

// A 32-bit ARGB value (alpha in the top byte) as a colour.
Rgba rgba_of_argb(std::int32_t argb);

// Resize by settings; an image with a palette comes back to at most the
// settings' entries count of colours. Other images than raster ones
// resize by the settings' mode.
void resize(RasterImage& image, int new_width, int new_height, const imaging::ResizeSettings& settings);
void resize(Image& image, int new_width, int new_height, const imaging::ResizeSettings& settings);

// Crop to a rectangle, which must lie within the image.
void crop(RasterImage& image, const drawing::Rectangle& rectangle);
// Crop the given numbers of pixels off the edges.
void crop(RasterImage& image, int left_shift, int right_shift, int top_shift, int bottom_shift);

void rotate(RasterImage& image, float angle, bool resize_proportionally, Rgba background);
// The one-argument rotation: the canvas grows, uncovered area is
// transparent.
void rotate(RasterImage& image, float angle);
float skew_angle(const RasterImage& image);
void normalize_angle(RasterImage& image, bool resize_proportionally, Rgba background);
// The argument-free form: the canvas keeps its size, uncovered area is
// white, as the paper of a scanned page.
void normalize_angle(RasterImage& image);

// Reduce to 2^bits_count colours, or to the palette's colours when given
// (which must not be empty).
void dither(RasterImage& image, imaging::DitheringMethod method, int bits_count,
            const drawing::IColorPalette* palette = nullptr);

void binarize_fixed(RasterImage& image, std::uint8_t threshold);
void binarize_otsu(RasterImage& image);
void binarize_bradley(RasterImage& image, double brightness_difference, int window_size);
// The window an eighth of the image's larger side.
void binarize_bradley(RasterImage& image, double brightness_difference);

void grayscale(RasterImage& image);
void adjust_brightness(RasterImage& image, int brightness);
void adjust_contrast(RasterImage& image, float contrast);
void adjust_gamma(RasterImage& image, float gamma);
void adjust_gamma(RasterImage& image, float gamma_red, float gamma_green, float gamma_blue);

// Filters the pixels inside a rectangle (all of them for an empty one); a
// document filters every layer, mask and its merged image there, in
// document coordinates. ArgumentOutOfRangeException for a negative width
// or height and for the filter's values out of range.
void filter(RasterImage& image, const drawing::Rectangle& rectangle, const imaging::Filter& filter);

void replace_color(RasterImage& image, Rgba old_color, std::uint8_t old_color_diff, Rgba new_color);
void replace_non_transparent_colors(RasterImage& image, Rgba new_color);

}  // namespace vemora::engine::image
