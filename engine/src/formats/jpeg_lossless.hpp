// Lossless JPEG (the predictive process with Huffman coding, SOF3), for the
// JPEG codec: 2 to 16 bits per sample, predictors 1 to 7, point transform.
#pragma once

#include "vemora/engine/formats/jpeg.hpp"

#include <cstdint>
#include <span>

namespace vemora::engine::formats::detail {

// A JFIF density (dots per inch, or per centimetre with `cm`) of a
// resolution in dots per inch: rounded and held to 1 to 65535, the range of
// the field, so that no resolution wraps around it (none that is not a
// positive number gives 1).
std::uint16_t jfif_density(double dots_per_inch, bool cm);

// The marker of the first frame header after the file's tables (0xC0 to
// 0xCF for the JPEG processes, 0xF7 for JPEG-LS); 0 when a scan or the end
// of the data comes first.
int first_frame_marker(std::span<const std::uint8_t> bytes);

// How the samples are coded; JpegOptions has no fields for them.
struct LosslessJpegCoding {
    // 1 to 7 (the prediction of T.81 table H.1); 0 takes the one that codes
    // the image in the fewest bytes.
    int predictor = 0;
    // Low bits dropped from every sample (0 keeps them all: lossless).
    int point_transform = 0;
    // Pixels between restart markers; 0 writes none.
    int restart_interval = 0;
};

// `rows` gives samples of `components` components (1 grey, 3 RGB, 4 CMYK
// ink amounts), interleaved, 8-bit for options.bits_per_channel up to 8 and
// 16-bit above; they are scaled to that precision (2 to 16). Grey files get
// a JFIF header with the resolution, RGB and CMYK an Adobe one (CMYK is
// stored inverted, as Adobe's files have it); comment, EXIF, XMP and the
// ICC profile go into their usual segments.
void encode_lossless_jpeg(RowSource& rows, Stream& out, const JpegOptions& options, int components,
                          const LosslessJpegCoding& coding = {});

// Gray, RGB or CMYK; 8-bit for a precision up to 8, else 16-bit, with the
// samples scaled to the full range.
DecodedImage<JpegOptions> decode_lossless_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace vemora::engine::formats::detail
