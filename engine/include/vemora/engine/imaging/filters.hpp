// Neighbourhood filters of raster pixels: median, bilateral smoothing, box
// means, convolution (Gaussian blur, sharpen, any kernel with a factor and
// a bias) and Wiener deconvolution with Gaussian and motion point-spread
// functions (through KissFFT).
//
// A filter changes the pixels inside an area only, and reads the pixels
// around it where the raster has them: filtering an area gives inside it
// what filtering the whole raster gives there. Beyond the raster's edges
// the edge pixels repeat.
//
// Samples are filtered as fractions of full scale, every channel on its
// own. The linear filters (box, convolution) weigh colour by alpha, so
// transparent pixels lend no colour to their neighbours; the factor and
// bias of a convolution apply to colour, never to alpha. Median and
// bilateral smoothing work on the straight samples; deconvolution leaves
// alpha as it was.
//
// Window sizes are sides in pixels (size 5: a 5 x 5 window centred on the
// pixel; an even size takes the next odd one). Sizes, radii and lengths run
// from 1 to kMaxFilterExtent, standard deviations and factors must be
// finite and positive: anything else is refused with
// ArgumentOutOfRangeException before any pixel is touched.
#pragma once

#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace vemora::engine::imaging {

// The largest size, radius or length a filter takes: windows stay below
// 2^11 pixels on a side, so no count of their pixels overflows and no
// kernel or padding grows past what the image itself needs.
constexpr int kMaxFilterExtent = 1023;

// The median of each channel in a size x size window. Sliding histograms
// make the cost per pixel independent of the size: 8-bit samples up to any
// size, 16-bit samples up to 255, float samples (ranked within tiles) up to
// 129; larger windows of deep samples go through a selection per window.
// Float samples are ordered by value with -0 below +0 and NaNs beyond the
// infinities, so the result is always one of the window's samples.
struct MedianFilter {
    int size = 3;
};

// Edge-preserving smoothing: each neighbour q of p in a size x size window
// weighs exp(-spatial_factor * (d / r)^spatial_power - color_factor *
// c^color_power), d the distance from p, r half the window (at least 1), c
// the mean absolute difference of the colour samples of p and q (a
// fraction of full scale).
struct BilateralFilter {
    int size = 5;
    double spatial_factor = 1.0;
    double spatial_power = 2.0;
    double color_factor = 30.0;
    double color_power = 1.0;
};

// The mean of a size x size window.
struct BoxFilter {
    int size = 3;
};

// What every convolution carries: the result is factor * (kernel * pixels)
// + bias, the bias in 8-bit levels (bias 255 adds full scale).
struct ConvolutionSettings {
    double factor = 1.0;
    std::int32_t bias = 0;
};

// Any kernel, rows top to bottom, of odd width and height.
struct KernelFilter : ConvolutionSettings {
    int width = 1;
    int height = 1;
    std::vector<double> weights;
};

// The normalised Gaussian of 2 * radius + 1 taps, applied along rows and
// then columns.
struct GaussianBlurFilter : ConvolutionSettings {
    int radius = 2;
    double sigma = 1.0;
};

// An unsharp mask over a size x size Gaussian G of standard deviation sigma:
// pixels + (pixels - G * pixels) / (1 + g), g the weight of G's centre (the
// kernel 2 at the centre less G, scaled back to a sum of 1).
struct SharpenFilter : ConvolutionSettings {
    int size = 3;
    double sigma = 1.0;
};

// Wiener deconvolution: the spectrum of the pixels times conj(H) / (|H|^2 +
// 1 / snr), H the spectrum of the point-spread function, the result scaled
// by brightness. Grayscale restores the luminance only and moves every
// colour channel by its change, so hues stay as they were.
struct DeconvolutionSettings {
    double snr = 100.0;
    double brightness = 1.0;
    bool grayscale = false;
};

// Restores a Gaussian blur of standard deviation smooth and radius: the
// blur GaussianBlurFilter makes with these values.
struct GaussWienerFilter : DeconvolutionSettings {
    int radius = 2;
    double smooth = 1.0;
};

// Restores a motion blur: a line of `length` pixels at `angle` degrees
// (counter-clockwise from the x axis), of Gaussian cross-section with
// standard deviation smooth.
struct MotionWienerFilter : DeconvolutionSettings {
    int length = 5;
    double smooth = 1.0;
    double angle = 0.0;
};

using Filter = std::variant<MedianFilter, BilateralFilter, BoxFilter, KernelFilter, GaussianBlurFilter, SharpenFilter,
                            GaussWienerFilter, MotionWienerFilter>;

// The area a filter changes, raster coordinates.
struct FilterArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// ArgumentOutOfRangeException naming the value out of range.
void check_filter(const Filter& filter);

// Filters the part of `area` that lies in the raster (nothing when none
// does); the rest of the pixels stay as they are. Long work answers the
// caller's cancellation token between bands.
void apply_filter(Raster& pixels, const FilterArea& area, const Filter& filter);

// The normalised Gaussian weights of 2 * radius + 1 taps (sigma > 0).
std::vector<float> gaussian_kernel(int radius, double sigma);

// True when a filter works in bands of rows; false for the deconvolution
// filters, which need their whole area at once.
bool filters_in_bands(const Filter& filter);

}  // namespace vemora::engine::imaging
