// The deflate block scanner on any bytes: it must refuse or answer, never
// crash or read outside them; and where it answers, zlib must read the
// same stream to the same final block and length.
#include "formats/deflate_scan.hpp"
#include "formats/zlib_walk.hpp"
#include "vemora/engine/error.hpp"

#include <cstdint>

using namespace vemora::engine;
using namespace vemora::engine::formats::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DeflateBlocks got;
    try {
        got = scan_deflate_blocks({data, size});
    } catch (const DeflateCompressorException&) {
        return 0;
    }
    const auto want = testing::zlib_walk({data, size});
    if (!want || want->last_block != got.last_block || want->end != got.end || want->output != got.output)
        __builtin_trap();
    return 0;
}
