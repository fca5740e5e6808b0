// Tone and colour adjustments of whole rasters: grey, brightness, contrast,
// gamma, thresholding (fixed, Otsu, Bradley) and colour replacement.
//
// Each works on any pixel format, in place, on the straight colour values
// (alpha is kept unless a member says otherwise). The tone curves act on
// the light of a channel as a fraction of full scale: Gray and RGB samples
// as they are, CMYK inks inverted (light = 1 - ink) and Lab on L alone.
// Grey levels and thresholds use the Rec. 601 luma of RGB samples
// (0.299 R + 0.587 G + 0.114 B); CMYK and Lab are taken to grey through the
// colour module. Where a colour cannot be held by the raster's format (a
// colour on a grey raster, a translucent one on a raster without alpha) the
// raster is first widened (Gray to RGB, alpha added) so nothing is lost.
#pragma once

#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/raster.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vemora::engine::color {
struct ModelProfiles;
}

namespace vemora::engine::imaging {

// Replaces every colour by its grey level; the format stays (RGB keeps
// three equal channels, CMYK becomes black ink only, Lab neutral).
void grayscale(Raster& raster);

// light + brightness / 255: brightness counts 8-bit levels; beyond +-255
// every pixel is white or black already.
void adjust_brightness(Raster& raster, int brightness);

// (light - 1/2) * ((100 + contrast) / 100)^2 + 1/2, contrast in [-100, 100]
// (-100 makes every channel mid grey, 0 changes nothing, 100 quadruples the
// slope). ArgumentOutOfRangeException outside that range.
void adjust_contrast(Raster& raster, float contrast);

// light^(1 / gamma): a gamma above 1 lightens, below 1 darkens; each gamma
// must be positive (ArgumentOutOfRangeException). The three-gamma form
// treats red, green and blue apart; a grey raster with unequal gammas is
// widened to RGB; CMYK and Lab take only equal gammas
// (NotSupportedException otherwise, as their channels are not R, G, B).
void adjust_gamma(Raster& raster, float gamma);
void adjust_gamma(Raster& raster, float gamma_red, float gamma_green, float gamma_blue);

// 8-bit grey levels of every pixel, rows top to bottom.
std::vector<std::uint8_t> luma8(const Raster& raster);
std::array<std::uint64_t, 256> luma_histogram(const Raster& raster);

// Pixels whose grey level is above the threshold become white, the others
// black (alpha kept).
void binarize_fixed(Raster& raster, std::uint8_t threshold);

// Otsu's threshold of a histogram: the last level of the dark class that
// maximises the variance between the two classes (the middle of the range
// of levels where several tie); 0 for a histogram of one level.
int otsu_threshold(const std::array<std::uint64_t, 256>& histogram);
void binarize_otsu(Raster& raster);

// Bradley's adaptive threshold: a pixel turns black when its grey level is
// at most (1 - brightness_difference) times the mean of the window_size by
// window_size window around it (clipped at the edges), else white.
// brightness_difference in [0, 1], window_size positive
// (ArgumentOutOfRangeException otherwise).
void binarize_bradley(Raster& raster, double brightness_difference, int window_size);
// The window of the one-argument form: an eighth of the larger side, at
// least 1.
int default_bradley_window(int width, int height);

// Every pixel whose alpha, red, green and blue each differ from old_color
// by at most difference (in 8-bit levels) becomes new_color, alpha too.
void replace_color(Raster& raster, Rgba old_color, std::uint8_t difference, Rgba new_color);

// Every pixel that is not fully transparent takes new_color's red, green
// and blue and keeps its own alpha, so smooth edges stay smooth.
void replace_non_transparent_colors(Raster& raster, Rgba new_color);

// A raster in another format, through the colour module where the colour
// model changes to or from CMYK or Lab.
Raster convert_any(const Raster& raster, PixelFormat to);
// The same through the colour module with the given profiles (an embedded
// source profile, say), whatever the models.
Raster convert_any(const Raster& raster, PixelFormat to, const color::ModelProfiles& profiles);

// The format a raster needs to hold `color` as well as its own pixels.
PixelFormat format_holding(PixelFormat format, Rgba color);
// The samples of one pixel of `color` in `format` (alpha last when the
// format has it).
std::vector<std::uint8_t> encode_color(Rgba color, PixelFormat format);

}  // namespace vemora::engine::imaging
