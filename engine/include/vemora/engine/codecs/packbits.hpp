// PackBits run-length coding (the RLE of PSD, TIFF and Macintosh images).
//
// A packed stream is a series of (header, payload) pairs: a header h of
// 0..127 copies the next h + 1 bytes, -1..-127 repeats the next byte 1 - h
// times, -128 does nothing. Rows are packed on their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemora::engine::codecs {

// Largest packed size of n bytes.
constexpr std::size_t packbits_bound(std::size_t n) {
    return n + (n + 127) / 128;
}

struct PackBitsResult {
    std::size_t consumed = 0;  // input bytes read
    std::size_t produced = 0;  // output bytes written
};

// Unpacks src into dst, stopping when dst is full or src is used up. Runs
// that would overflow dst are cut at its end; callers decide whether a short
// or overlong row is an error.
PackBitsResult packbits_decode(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst, std::size_t dst_len);

// Packs n bytes into dst, which must hold packbits_bound(n) bytes; returns
// the packed size. Runs of three or more equal bytes become repeats.
std::size_t packbits_encode(const std::uint8_t* src, std::size_t n, std::uint8_t* dst);

}  // namespace vemora::engine::codecs
