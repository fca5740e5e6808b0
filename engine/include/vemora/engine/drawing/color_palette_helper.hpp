// Standard palettes, and palettes made from the colours of an image.
//
// The image is read as 8-bit ARGB: grey and RGB rasters of any sample type
// (16-bit and float samples are scaled to 8 bits); CMYK and Lab rasters are
// refused with NotSupportedException. Fully transparent pixels do not count
// as colours; when an image has some, its palettes end with one transparent
// entry (ARGB 0).
#pragma once

#include "vemora/engine/drawing/color_palette.hpp"
#include "vemora/engine/drawing/geometry.hpp"

#include <memory>

namespace vemora::engine {
class Raster;
}

namespace vemora::engine::drawing {

class ColorPaletteHelper {
public:
    ColorPaletteHelper() = delete;

    // At most entries_count colours close to those of the image (or of
    // dest_bounds within it): the image's own colours when it has no more
    // than that, else the means of a median cut, most used first. With
    // use_image_palette, an image_palette of at most entries_count entries is
    // returned as it is.
    static std::shared_ptr<IColorPalette> get_close_image_palette(const Raster* image, std::int32_t entries_count);
    static std::shared_ptr<IColorPalette> get_close_image_palette(const Raster* image, const Rectangle& dest_bounds,
                                                                  std::int32_t entries_count);
    static std::shared_ptr<IColorPalette> get_close_image_palette(const Raster* image, const Rectangle& dest_bounds,
                                                                  std::int32_t entries_count, bool use_image_palette,
                                                                  const IColorPalette* image_palette = nullptr);

    // Black and white.
    static std::shared_ptr<IColorPalette> create_monochrome();
    // The 16 colours of the standard 4-bit palette, black to white.
    static std::shared_ptr<IColorPalette> create_4_bit();
    // 16 or 256 evenly spaced greys, black first unless min_is_white.
    static std::shared_ptr<IColorPalette> create_4_bit_grayscale(bool min_is_white);
    static std::shared_ptr<IColorPalette> create_8_bit_grayscale(bool min_is_white);
    // The 216 web-safe colours (6 levels each of red, green and blue, red
    // slowest), then 40 greys between the cube's own.
    static std::shared_ptr<IColorPalette> create_8_bit();

    // 256 entries spread evenly over the image's colour space: greys for a
    // grey image, else 8 levels of red and green and 4 of blue.
    static ColorPalette::Ptr get_uniform_color_palette(const Raster* image);
    // The image's colours with each channel cut to the most bits (8 down to
    // 1) that leave at most 256 of them; each entry is the mean of the
    // pixels it stands for, most used first.
    static ColorPalette::Ptr get_downscale_palette(const Raster* image);

    // Whether any entry is not fully opaque.
    static bool has_transparent_colors(const IColorPalette* palette);
};

}  // namespace vemora::engine::drawing
