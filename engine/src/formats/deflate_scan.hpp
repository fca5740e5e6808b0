// Where the blocks of a raw deflate stream lie, found without inflating it:
// the Huffman codes are decoded and lengths and distances skipped, but no
// output is written and no match copied. The parallel deflater needs the
// final block's header to turn a complete stream into a piece of a longer
// one.
#pragma once

#include <cstdint>
#include <span>

namespace vemora::engine::formats::detail {

struct DeflateBlocks {
    std::uint64_t last_block = 0;  // bit where the final block's header starts
    std::uint64_t end = 0;         // bit after its end-of-block code (or its stored bytes)
    std::uint64_t output = 0;      // bytes the stream inflates to
};

// Walks `stream` (raw deflate, no zlib header) up to the end of its final
// block. Throws DeflateCompressorException on a malformed stream: one that
// ends early, has an invalid code or a distance reaching before the start.
DeflateBlocks scan_deflate_blocks(std::span<const std::uint8_t> stream);

}  // namespace vemora::engine::formats::detail
