// Baseline Huffman coding of quantised DCT blocks, for the JPEG encoder
// that codes bands of an image on several threads: the symbols of every
// band are counted, one optimal table set is made from the sums, and each
// band is coded with it into an entropy-coded segment of its own (DC
// prediction starting afresh, as after a restart marker).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemora::engine::formats::detail {

// Quantised blocks are kept packed, one after another: per block a mask
// of the coefficients kept, in zigzag order (four 16-bit words, lowest
// first; bit 0, the DC coefficient, always set: the others are those not
// zero), then those coefficients in zigzag order.
constexpr std::size_t kMaxPackedBlock = 4 + 64;  // words

// Packs the block of 64 coefficients in natural (row) order at `out`;
// returns the words written.
std::size_t pack_jpeg_block(const std::int16_t* natural, std::int16_t* out);

// The blocks of one MCU: for each, its component within the scan and the
// DC and AC table numbers (0 to 3) of that component.
struct JpegMcuLayout {
    std::vector<int> component;
    std::vector<int> dc_table;
    std::vector<int> ac_table;
    int components = 0;  // in the scan
};

// Symbol counts per table number: 256 symbols each.
struct JpegSymbolCounts {
    std::array<std::array<std::uint64_t, 256>, 4> dc{}, ac{};
    JpegSymbolCounts& operator+=(const JpegSymbolCounts& other);
};

// A table as the DHT segment stores it: the number of codes of each length
// 1 to 16 (bits[0] unused), then the symbols in code order.
struct JpegHuffmanTable {
    std::array<std::uint8_t, 17> bits{};
    std::vector<std::uint8_t> values;
};

// The length-limited optimal table of the standard's procedure for these
// counts (one code point kept free, so no code is all ones). Symbols never
// counted get no code; counts without any symbol give an empty table.
JpegHuffmanTable optimal_huffman_table(const std::array<std::uint64_t, 256>& counts);

// Counts the symbols coding `mcus` MCUs of packed blocks
// (layout.component.size() blocks each) take, DC prediction starting at 0. JpegException when a
// coefficient is beyond baseline range.
void count_jpeg_symbols(const std::int16_t* packed, std::size_t mcus, const JpegMcuLayout& layout,
                        JpegSymbolCounts& counts);

// Codes those MCUs with the tables (indexed by table number): the bytes of
// one entropy-coded segment, 0xFF bytes stuffed, the last byte padded with
// one bits.
std::vector<std::uint8_t> encode_jpeg_blocks(const std::int16_t* packed, std::size_t mcus, const JpegMcuLayout& layout,
                                             const std::array<JpegHuffmanTable, 4>& dc,
                                             const std::array<JpegHuffmanTable, 4>& ac);

}  // namespace vemora::engine::formats::detail
