// Geometric operations on rasters: resize (canvas anchoring and resampling
// filters), the sixteen rotate-flip combinations, and crop.
#pragma once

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

// Rotation clockwise by 0, 90, 180 or 270 degrees, then the flip (X mirrors
// left and right, Y top and bottom).
Raster rotate_flip(const Raster& source, RotateFlipType type);

// The pixels of a rectangle, which must lie within the image.
Raster crop(const Raster& source, int x, int y, int width, int height);
// Crop by the given number of pixels off each edge.
Raster crop_edges(const Raster& source, int left_shift, int right_shift, int top_shift, int bottom_shift);

}  // namespace vemora::engine::imaging
