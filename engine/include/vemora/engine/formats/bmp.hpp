// BMP, read and written by our own code: 1, 4, 8, 16, 24 and 32 bits per
// pixel, RLE4 and RLE8, bit-field masks (with alpha), and embedded JPEG or
// PNG data.
#pragma once

#include "vemora/engine/formats/image_format.hpp"

namespace vemora::engine::formats {

// The compression codes of the BMP format.
enum class BitmapCompression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    Bitfields = 3,
    Jpeg = 4,
    Png = 5,
    AlphaBitfields = 6,
    Dxt1 = 0x31545844,  // "DXT1"
};

struct BmpOptions : ImageOptionsBase {
    // 1, 4, 8 (a palette: `palette`, a grey ramp for grey sources, else one
    // chosen for the image), 16, 24 or 32.
    int bits_per_pixel = 24;
    // Rgb for any depth; Rle8 with 8 bits, Rle4 with 4; Bitfields with 16
    // (5-6-5) or 32 (8-8-8 and alpha when the source has it); AlphaBitfields
    // with 16 (4-4-4-4) or 32 (8-8-8-8); Jpeg and Png embed a whole file of
    // that format (bits_per_pixel is then ignored).
    BitmapCompression compression = BitmapCompression::Rgb;
};

// BMP has no place for XMP: a set xmp_data is refused.
void encode(RowSource& source, Stream& out, const BmpOptions& options);

// Decodes to RGB8, RGBA8 (alpha masks) or Gray8 (a grey palette).
DecodedImage<BmpOptions> decode_bmp(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats
