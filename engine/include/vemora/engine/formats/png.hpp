// PNG: decoding through libpng; encoding with libpng for the header chunks
// and our own filtering and deflate, both spread over all cores, so a large
// image is written band by band in bounded memory.
#pragma once

#include "vemora/engine/formats/image_format.hpp"

namespace vemora::engine::formats {

// PNG colour types (the codes of the PNG standard).
enum class PngColorType : std::int32_t {
    Grayscale = 0,
    Truecolor = 2,
    IndexedColor = 3,
    GrayscaleWithAlpha = 4,
    TruecolorWithAlpha = 6,
};

// Row filters: the five of the PNG standard, or Adaptive (each row takes the
// filter whose output looks most compressible).
enum class PngFilterType : std::int32_t { None = 0, Sub = 1, Up = 2, Avg = 3, Paeth = 4, Adaptive = 5 };

struct PngOptions : ImageOptionsBase {
    static constexpr int kDefaultCompressionLevel = 7;

    PngColorType color_type = PngColorType::TruecolorWithAlpha;
    // Adam7 interlacing. The whole image is held in memory to interlace it.
    bool progressive = false;
    PngFilterType filter_type = PngFilterType::Adaptive;
    int compression_level = kDefaultCompressionLevel;  // 0 (stored) .. 9
    // 1, 2, 4, 8 or 16 as the colour type allows. Indexed colour quantises
    // the image (whole, in memory) unless `palette` is given.
    std::uint8_t bit_depth = 8;
};

void encode(RowSource& source, Stream& out, const PngOptions& options);

// Decodes to Gray, Gray+alpha, RGB or RGBA at 8 or 16 bits (palette and
// low-depth images expand to 8 bits; a tRNS chunk becomes alpha).
DecodedImage<PngOptions> decode_png(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats
