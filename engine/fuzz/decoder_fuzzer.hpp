// The shared body of the decoder fuzz targets: decode the input with small
// limits; a clear engine exception is a pass, anything else (a crash, a
// sanitizer report, another exception) a finding.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/stream.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

template <class Decode>
int fuzz_decoder(const std::uint8_t* data, std::size_t size, Decode decode) {
    vemora::engine::MemoryStream in(std::span<const std::uint8_t>(data, size), nullptr);
    vemora::engine::formats::DecodeLimits limits;
    limits.max_pixels = std::uint64_t(1) << 22;
    limits.max_frames = 64;
    try {
        decode(in, limits);
    } catch (const vemora::engine::Exception&) {
    }
    // Tolerant decoding walks the same bytes on other paths (closing a cut
    // file, keeping the rows that decoded).
    vemora::engine::MemoryStream again(std::span<const std::uint8_t>(data, size), nullptr);
    limits.recover = true;
    try {
        decode(again, limits);
    } catch (const vemora::engine::Exception&) {
    }
    return 0;
}
