// Geometric operations on rasters: resize (canvas anchoring and resampling
// filters), the sixteen rotate-flip combinations, rotation by any angle,
// skew detection, and crop.
#pragma once

#include "vemora/engine/drawing/color_enums.hpp"
#include "vemora/engine/imaging/quantize.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>

namespace vemora::engine::imaging {

enum class ResizeType : std::int32_t {
    None = 0,  // no interpolation: each pixel takes the nearest source pixel
    // Canvas changes: the pixels keep their size and stay anchored at the
    // named point; new area is transparent (zero).
    LeftTopToLeftTop = 1,
    RightTopToRightTop = 2,
    RightBottomToRightBottom = 3,
    LeftBottomToLeftBottom = 4,
    CenterToCenter = 5,
    // Resampling filters.
    LanczosResample = 6,           // Lanczos, 3 lobes
    NearestNeighbourResample = 7,  // nearest source pixel
    AdaptiveResample = 8,          // area average when reducing, linear when enlarging
    BilinearResample = 9,          // triangle
    HighQualityResample = 10,      // Lanczos, 4 lobes
    CatmullRom = 11,               // cubic B=0, C=1/2
    CubicConvolution = 12,         // Keys' cubic, a = -0.75
    CubicBSpline = 13,             // cubic B=1, C=0
    Mitchell = 14,                 // cubic B=1/3, C=1/3
    SinC = 15,                     // sinc truncated at 4 pixels
    Bell = 16,                     // quadratic bell, support 1.5
};

enum class RotateFlipType : std::int32_t {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,
    Rotate90FlipX = 5,
    Rotate180FlipX = 6,
    Rotate270FlipX = 7,
    RotateNoneFlipY = 8,
    Rotate90FlipY = 9,
    Rotate180FlipY = 10,
    Rotate270FlipY = 11,
    RotateNoneFlipXY = 12,
    Rotate90FlipXY = 13,
    Rotate180FlipXY = 14,
    Rotate270FlipXY = 15,
};

// A resampling kernel: weight(x) for a distance x in source pixels, zero
// beyond `support` (when reducing, both stretch by the reduction factor).
struct ResampleKernel {
    double support;
    double (*weight)(double x);
};

// Whether a resize type changes the canvas only.
bool is_canvas_resize(ResizeType type);
// The kernel of a resampling type (Adaptive answers its enlarging kernel).
// Throws ArgumentException for the canvas types and unknown values.
ResampleKernel kernel_of(ResizeType type);

// Any pixel format; alpha is premultiplied while filtering, so transparent
// pixels lend no colour to their neighbours. Spread over all cores.
Raster resize(const Raster& source, int new_width, int new_height, ResizeType type);
// Throws as a resize of an image of width x height to the new size would
// for the size alone (not positive, or too large).
void check_new_size(int width, int height, int new_width, int new_height);
// Throws ArgumentOutOfRangeException for an angle that is not finite.
void check_rotation_angle(float angle);
// Throws ArgumentException for a rotate-flip type outside 0 to 15.
void check_rotate_flip(RotateFlipType type);
// The same from a source read once, in order, a band of rows at a time:
// the resampling types hold only the rows one band of the result spans
// (the result is the same as from the source's pixels as a raster); the
// others read the whole source first.
Raster resize(RowSource& source, int new_width, int new_height, ResizeType type);

// A smoothing pass before resampling: a box average over a small (3 by 3)
// or big (5 by 5) rectangle of source pixels, clipped at the edges.
enum class ImageFilterType : std::int32_t { None = 0, BigRectangular = 1, SmallRectangular = 2 };

// How to resize: the resampling or canvas mode, a smoothing pass, and for
// images with a palette the number of colours and how they are chosen and
// matched when the resampled pixels are mapped back onto a palette.
struct ResizeSettings {
    ResizeType mode = ResizeType::LanczosResample;
    ImageFilterType filter_type = ImageFilterType::None;
    ColorQuantizationMethod color_quantization_method = ColorQuantizationMethod::None;
    drawing::ColorCompareMethod color_compare_method = drawing::ColorCompareMethod::Euclidian;
    int entries_count = 256;
};

// Resize by the settings; with palette_colors the result is reduced to at
// most entries_count colours (1..256, else ArgumentOutOfRangeException),
// as an image with a palette must be.
Raster resize(const Raster& source, int new_width, int new_height, const ResizeSettings& settings,
              bool palette_colors = false);

// Rotation clockwise by 0, 90, 180 or 270 degrees, then the flip (X mirrors
// left and right, Y top and bottom).
Raster rotate_flip(const Raster& source, RotateFlipType type);

// Rotation by any angle, clockwise in degrees, about the centre, sampled
// bilinearly with alpha premultiplied. With resize_proportionally the
// canvas grows to hold the whole rotated image, else it keeps its size and
// the corners are cut. Uncovered area takes the background colour; the
// format is widened where it cannot hold that colour (see adjust.hpp).
// Quarter turns move pixels exactly, as rotate_flip does.
Raster rotate(const Raster& source, float angle, bool resize_proportionally, Rgba background);

// The skew of text lines in a scanned page, in degrees in [-45, 45]
// (positive: the lines fall to the right, as after a clockwise rotation):
// the angle whose projection of the ink pixels (the smaller class of an
// Otsu threshold) onto the vertical gives the sharpest profile. 0 for an
// image without ink.
float get_skew_angle(const Raster& source);

// Rotates by the negative skew, so that the text lines come out level.
Raster normalize_angle(const Raster& source, bool resize_proportionally, Rgba background);

// The pixels of a rectangle, which must lie within the image.
Raster crop(const Raster& source, int x, int y, int width, int height);
// Crop by the given number of pixels off each edge.
Raster crop_edges(const Raster& source, int left_shift, int right_shift, int top_shift, int bottom_shift);

// What a crop keeps of an image of image_width x image_height: the
// rectangle, or what the shifts off the edges leave. Throws
// ArgumentOutOfRangeException unless that is a non-empty part of the image.
struct CropArea {
    int x = 0, y = 0, width = 0, height = 0;
};
CropArea crop_area(int image_width, int image_height, int x, int y, int width, int height);
CropArea crop_edges_area(int image_width, int image_height, int left_shift, int right_shift, int top_shift,
                         int bottom_shift);

}  // namespace vemora::engine::imaging
