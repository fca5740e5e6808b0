// The deflate block scanner on any bytes: it must refuse or answer, never
// crash or read outside them; and where it answers, zlib must read the
// same stream to the same final block and length.
#include "formats/deflate_scan.hpp"
#include "vemora/engine/error.hpp"

#include <zlib.h>

#include <cstdint>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::formats::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DeflateBlocks got;
    try {
        got = scan_deflate_blocks({data, size});
    } catch (const DeflateCompressorException&) {
        return 0;
    }
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return 0;
    std::vector<std::uint8_t> scratch(1 << 16);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    std::uint64_t block_start = 0;
    bool agreed = false;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in != 0)) break;
        if (z.data_type & 128) {
            const std::uint64_t at = std::uint64_t(z.total_in) * 8 - static_cast<std::uint64_t>(z.data_type & 7);
            if (z.data_type & 64) {
                agreed = got.last_block == block_start && got.end == at && got.output == z.total_out;
                break;
            }
            block_start = at;
        }
    }
    inflateEnd(&z);
    if (!agreed) __builtin_trap();
    return 0;
}
