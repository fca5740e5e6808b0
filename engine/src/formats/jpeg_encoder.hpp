// How the JPEG encoder splits its work.
#pragma once

#include "vemora/engine/formats/jpeg.hpp"

#include <cstddef>

namespace vemora::engine::formats::detail {

// Baseline images are coded in bands of whole MCU rows of about this many
// pixels, on the workers, one restart interval each. The split depends on
// the image alone, so every machine writes the same file.
constexpr std::size_t kJpegBandPixels = std::size_t(1) << 18;

// encode() with bands of about `band_pixels` pixels; 0 codes every image
// in one pass of libjpeg, as an image of one band is.
void encode_jpeg_in_bands(RowSource& source, Stream& out, const JpegOptions& options, std::size_t band_pixels);

}  // namespace vemora::engine::formats::detail
