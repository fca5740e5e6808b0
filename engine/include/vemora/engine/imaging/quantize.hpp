// Colour reduction: choosing a palette for an image and mapping its pixels
// onto it, with or without error diffusion.
#pragma once

#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <vector>

namespace vemora::engine::imaging {

enum class ColorQuantizationMethod : std::int32_t {
    None = 0,        // no preference: median cut refined by k-means
    Popularity = 1,  // the most frequent colours
};

enum class DitheringMethod : std::int32_t {
    ThresholdDithering = 0,       // each pixel takes its nearest palette colour
    FloydSteinbergDithering = 1,  // nearest colour, the error spread to the neighbours
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // one byte per pixel, rows top to bottom
    std::vector<Rgba> palette;
};

// Chooses at most max_colors (1..256) colours for an RGBA8 raster. Pixels
// with alpha 0 share one fully transparent entry. With binary_alpha, alpha
// is first cut at 128 to 0 or 255 (for formats with one transparent index).
std::vector<Rgba> build_palette(const Raster& rgba8, int max_colors,
                                ColorQuantizationMethod method = ColorQuantizationMethod::None,
                                bool binary_alpha = false);

// Maps an RGBA8 raster onto a palette (1..256 entries).
IndexedImage remap(const Raster& rgba8, const std::vector<Rgba>& palette, DitheringMethod dithering,
                   bool binary_alpha = false);

// build_palette then remap.
IndexedImage quantize(const Raster& rgba8, int max_colors, DitheringMethod dithering,
                      ColorQuantizationMethod method = ColorQuantizationMethod::None, bool binary_alpha = false);

// Reduces an image to 2^bits_count colours (a custom palette when given, else
// one chosen for the image) and returns it in its own pixel format.
Raster dither(const Raster& raster, DitheringMethod method, int bits_count,
              const std::vector<Rgba>* custom_palette = nullptr);

// Reduces an image to at most max_colors colours (a custom palette when
// given, else one chosen by `method`) and returns it in its own format.
Raster reduce_colors(const Raster& raster, int max_colors, DitheringMethod dithering,
                     ColorQuantizationMethod method = ColorQuantizationMethod::None,
                     const std::vector<Rgba>* custom_palette = nullptr);

// A grey ramp of 2^bits entries (bits 1..8), black to white.
std::vector<Rgba> gray_palette(int bits);

}  // namespace vemora::engine::imaging
