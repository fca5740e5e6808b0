// JPEG-LS through CharLS, for the JPEG codec: files with a SOF55 frame.
#pragma once

#include "vemora/engine/formats/jpeg.hpp"

#include <cstdint>
#include <span>

namespace vemora::engine::formats::detail {

// True when the first frame header after the file's tables is a JPEG-LS
// one (SOF55).
bool is_jpeg_ls(std::span<const std::uint8_t> bytes);

// `rows` gives 8-bit samples of `components` components (1 grey, 3 RGB, 4
// CMYK ink amounts), interleaved. The colour space is named in a SPIFF
// header, with the resolution; comment, EXIF, XMP and the ICC profile go
// into their usual segments. ArgumentException for options CharLS refuses.
void encode_jpeg_ls(RowSource& rows, Stream& out, const JpegOptions& options, int components);

DecodedImage<JpegOptions> decode_jpeg_ls(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace vemora::engine::formats::detail
