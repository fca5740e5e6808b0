// JPEG-LS through CharLS, for the JPEG codec: files with a SOF55 frame.
#pragma once

#include "vemora/engine/formats/jpeg.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vemora::engine::formats::detail {

// The APP1, APP2 and COM segments of a save, in the order the JPEG writer
// uses: comment, EXIF, XMP, then the ICC profile (of the output's model) in
// numbered chunks. ArgumentException when a block does not fit.
struct JpegSegments {
    std::vector<std::pair<int, std::vector<std::uint8_t>>> app;  // id (n of APPn) and payload
    std::vector<std::string> comments;
    std::size_t bytes = 0;  // with markers and lengths
};
JpegSegments jpeg_segments(const JpegOptions& options, int components);

// Gathers the EXIF, XMP and ICC blocks of APPn segments while a file is
// read; finish() puts them into the result once its raster is made.
class JpegAppReader {
public:
    void application(int id, const std::uint8_t* data, std::size_t size, ImageMetadata& metadata);
    void finish(DecodedImage<JpegOptions>& result);

private:
    std::map<int, std::vector<std::uint8_t>> icc_chunks_;
    int icc_count_ = 0;
};

// `rows` gives 8-bit samples of `components` components (1 grey, 3 RGB, 4
// CMYK ink amounts), interleaved. The colour space is named in a SPIFF
// header, with the resolution; comment, EXIF, XMP and the ICC profile go
// into their usual segments. ArgumentException for options CharLS refuses.
void encode_jpeg_ls(RowSource& rows, Stream& out, const JpegOptions& options, int components);

DecodedImage<JpegOptions> decode_jpeg_ls(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace vemora::engine::formats::detail
