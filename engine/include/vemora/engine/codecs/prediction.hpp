// Sample order and delta prediction of planar image data.
//
// Stored planes hold big-endian samples; decoded planes in the engine hold
// native-endian ones (uint8, uint16, float for 8, 16 and 32 bits; 1-bit
// planes stay packed, most significant bit first). Prediction restarts on
// every row: 8 bits are byte deltas, 16 bits deltas of big-endian uint16,
// 32 bits byte deltas over the row split into four byte planes (most
// significant bytes of all samples first).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemora::engine::codecs {

// Bytes of one row of `width` samples at `depth` bits.
constexpr std::size_t row_bytes(std::uint64_t width, int depth) {
    return static_cast<std::size_t>((width * static_cast<std::uint64_t>(depth) + 7) / 8);
}

// Swaps big-endian samples to native order in place, or back (the same
// operation). A no-op for 1 and 8 bits.
void swap_sample_order(std::uint8_t* data, std::size_t bytes, int depth);

// Undoes prediction of `rows` stored rows in place, leaving native samples.
void unpredict(std::uint8_t* data, std::size_t width, std::size_t rows, int depth);

// Applies prediction to native rows, writing stored rows to dst (may equal src).
void predict(const std::uint8_t* src, std::uint8_t* dst, std::size_t width, std::size_t rows, int depth);

}  // namespace vemora::engine::codecs
