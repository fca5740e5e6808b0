// Raw pixel data of every layout read into rasters of every format, and
// written back: the first bytes choose the layout, the raster and the
// rectangle, the rest is the data.
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/raw_data.hpp"

#include <array>
#include <cstdint>
#include <span>

using namespace vemora::engine;
using namespace vemora::engine::imaging;
using drawing::PixelDataFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes 0 to 5 are all read below; at exactly six bytes the pixel data is an empty span.
    if (size < 6) return 0;
    // Byte 0 picks by position modulo the count, so 22 gives entry 1, cmyk. Adding or reordering
    // entries changes what saved inputs exercise.
    const std::array<PixelDataFormat::Ptr, 21> formats = {PixelDataFormat::rgb_32_bpp(),
                                                          PixelDataFormat::cmyk(),
                                                          PixelDataFormat::cmyka(),
                                                          PixelDataFormat::rgb_24_bpp(),
                                                          PixelDataFormat::rgb_16_bpp_555(),
                                                          PixelDataFormat::rgb_16_bpp_565(),
                                                          PixelDataFormat::rgb_indexed_8_bpp(),
                                                          PixelDataFormat::rgb_indexed_4_bpp(),
                                                          PixelDataFormat::rgb_indexed_2_bpp(),
                                                          PixelDataFormat::rgb_indexed_1_bpp(),
                                                          PixelDataFormat::y_cb_cr(),
                                                          PixelDataFormat::grayscale(),
                                                          PixelDataFormat::ycck(),
                                                          PixelDataFormat::rgba_32_bpp(),
                                                          PixelDataFormat::rgba_64_bpp(),
                                                          PixelDataFormat::rgb_24_bpp_png(),
                                                          PixelDataFormat::grayscale_alpha(),
                                                          PixelDataFormat::get_rgb(5, 6, 7),
                                                          PixelDataFormat::get_cmyka(1, 2, 3, 32, 9),
                                                          PixelDataFormat::get_grayscale(32),
                                                          PixelDataFormat::get_cie_lab(8, 8, 8)};
    const std::array<PixelFormat, 6> rasters = {PixelFormat::rgba8(),
                                                PixelFormat::rgba16(),
                                                PixelFormat::rgbaf(),
                                                PixelFormat{ColorModel::Gray, false, SampleType::UInt8},
                                                PixelFormat{ColorModel::CMYK, true, SampleType::UInt8},
                                                PixelFormat{ColorModel::Lab, false, SampleType::UInt16}};
    RawDataSettings settings;
    settings.pixel_data_format = formats[data[0] % formats.size()];
    // Multiples of 8 give 0 and other bytes give 1 to 63: 70 becomes 6. The same byte also sizes
    // the rectangle below.
    settings.line_size = data[1] % 8 == 0 ? 0 : data[1] % 64;
    settings.dithering_method = static_cast<drawing::DitheringMethods>(data[2] % 2);
    // Ranges from 0 to 4 while the palette has four entries, so a byte 2 of 8 or 9 gives an index
    // one past its end.
    settings.fallback_index = data[2] / 2 % 5;
    // Entries are signed 32-bit, so 0xFFFFFFFF and 0xFF000000 are written as -1 and -16777216.
    settings.color_palette =
        std::make_shared<drawing::ColorPalette>(std::vector<std::int32_t>{0, -1, 0x7F102030, -16777216});
    // The added 1 keeps the raster from being empty; it is at most 9 by 5.
    Raster raster(1 + data[3] % 9, 1 + data[4] % 5, rasters[data[5] % rasters.size()]);
    // The rectangle is not clipped to the raster and may be empty. With byte 3 at 32 and byte 1 at
    // 70, the raster is 6 wide, while the rectangle starts at 2 with an extent of 8.
    const drawing::Rectangle r(data[3] / 16 % 3, data[4] / 16 % 3, data[1] / 8 % 10, data[2] / 32 % 6);
    // From 0 to 3, not checked against the data length, so it can point beyond a short input.
    const std::int32_t offset = static_cast<std::int32_t>(data[5] / 8 % 4);
    PixelColors colors;
    try {
        // Here save_raw takes the input bytes and fills the raster; load_raw then reads the same
        // rectangle back with the same settings and colors. If the first throws, the second is
        // skipped.
        save_raw(raster, std::span<const std::uint8_t>(data + 6, size - 6), offset, r, settings, colors);
        (void)load_raw(raster, r, settings, colors);
    } catch (const Exception&) {
    }
    return 0;
}
