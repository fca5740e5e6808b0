// zlib's own walk of a raw deflate stream, the reference the block scanner
// is held to: zlib stops at every block boundary when asked (Z_BLOCK) and
// says how many bits of the last byte it left.
#pragma once

#include "formats/deflate_scan.hpp"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::testing {

// Where the final block starts and ends and what the stream inflates to;
// none where zlib refuses the stream.
inline std::optional<formats::detail::DeflateBlocks> zlib_walk(std::span<const std::uint8_t> stream) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> scratch(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    std::uint64_t block_start = 0;
    std::optional<formats::detail::DeflateBlocks> result;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in != 0)) break;
        if (z.data_type & 128) {
            const std::uint64_t at = std::uint64_t(z.total_in) * 8 - static_cast<std::uint64_t>(z.data_type & 7);
            if (z.data_type & 64) {
                result = formats::detail::DeflateBlocks{block_start, at, z.total_out};
                break;
            }
            block_start = at;
        }
    }
    inflateEnd(&z);
    return result;
}

}  // namespace vemora::engine::testing
