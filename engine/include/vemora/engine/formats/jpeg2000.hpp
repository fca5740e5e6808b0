// JPEG 2000 through OpenJPEG: raw codestreams (J2K) and JP2 files, lossless
// (reversible 5/3 wavelet) or lossy (irreversible 9/7) at the given
// compression ratios, one quality layer per ratio.
#pragma once

#include "vemora/engine/formats/image_format.hpp"

#include <string>
#include <vector>

namespace vemora::engine::formats {

enum class Jpeg2000Codec : std::int32_t { J2k = 0, Jp2 = 1, Jpt = 2 };

struct Jpeg2000Options : ImageOptionsBase {
    // One comment is written (a COM segment); more are refused.
    std::vector<std::string> comments;
    Jpeg2000Codec codec = Jpeg2000Codec::J2k;  // Jpt (a JPIP stream) is read only
    // Compression ratios (e.g. 20 for 20:1), one quality layer each, largest
    // first; empty or a single 1 is lossless.
    std::vector<std::int32_t> compression_ratios;
    bool irreversible = false;
};

// Gray, RGB or CMYK with or without alpha, 8 or 16 bits (float becomes 16).
// XMP goes into JP2's XMP box (J2K has no place for it); resolution cannot
// be written by OpenJPEG and is refused.
void encode(RowSource& source, Stream& out, const Jpeg2000Options& options);

// Decodes to Gray, RGB (sYCC converted) or CMYK, with alpha where a
// component is one, at 8 bits (precision up to 8) or 16.
DecodedImage<Jpeg2000Options> decode_jpeg2000(Stream& in, const DecodeLimits& limits = {});

}  // namespace vemora::engine::formats
