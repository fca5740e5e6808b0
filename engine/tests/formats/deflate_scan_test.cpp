// The block scanner against zlib's own walk of the same streams: where the
// final block starts, where it ends and how much the stream inflates to;
// and refusal, never a crash or a wrong answer, on damaged streams.
#include "formats/deflate_scan.hpp"
#include "formats/parallel_deflate.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::formats::detail;

namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib stops at every block boundary when asked (Z_BLOCK) and says how many
// bits of the last byte it left: the reference answer, or none where zlib
// refuses the stream.
std::optional<DeflateBlocks> zlib_walk(const Bytes& stream) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    Bytes scratch(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    DeflateBlocks r;
    std::uint64_t block_start = 0;
    std::optional<DeflateBlocks> result;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in != 0)) break;
        if (z.data_type & 128) {
            const std::uint64_t at = std::uint64_t(z.total_in) * 8 - static_cast<std::uint64_t>(z.data_type & 7);
            if (z.data_type & 64) {
                r.last_block = block_start;
                r.end = at;
                r.output = z.total_out;
                result = r;
                break;
            }
            block_start = at;
        }
    }
    inflateEnd(&z);
    return result;
}

Bytes content(int kind, std::size_t n, std::mt19937& rng) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind % 4) {
            case 0:
                b[i] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                b[i] = static_cast<std::uint8_t>(i / 700);
                break;
            case 2:
                b[i] = static_cast<std::uint8_t>((i * 7 + i / 13) % 251);
                break;
            default:
                b[i] = static_cast<std::uint8_t>(rng() % 5 == 0 ? rng() % 7 : 0);
                break;
        }
    }
    return b;
}

Bytes libdeflate_stream(int level, const Bytes& input) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(c, input.size()));
    out.resize(libdeflate_deflate_compress(c, input.data(), input.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// zlib's strategies give the block kinds libdeflate may not: fixed codes,
// stored blocks after compressed ones, Huffman-only and run-length codes.
Bytes zlib_stream(int level, int strategy, const Bytes& input) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, static_cast<uLong>(input.size())) + 64);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

void expect_same(const Bytes& stream) {
    const std::optional<DeflateBlocks> want = zlib_walk(stream);
    ASSERT_TRUE(want);
    const DeflateBlocks got = scan_deflate_blocks(stream);
    EXPECT_EQ(got.last_block, want->last_block);
    EXPECT_EQ(got.end, want->end);
    EXPECT_EQ(got.output, want->output);
}

}  // namespace

// Streams of every parser and block kind, of sizes from nothing to many
// blocks, each scanned as zlib walks it.
TEST(DeflateScan, FindsTheFinalBlockAsZlibDoes) {
    std::mt19937 rng(4);
    for (std::size_t size :
         {std::size_t(0), std::size_t(1), std::size_t(300), std::size_t(70000), std::size_t(1) << 20}) {
        for (int kind = 0; kind < 4; ++kind) {
            const Bytes input = content(kind, size, rng);
            for (int level : {0, 1, 4, 6, 10, 12}) {
                SCOPED_TRACE("libdeflate " + std::to_string(level) + ", kind " + std::to_string(kind) + ", " +
                             std::to_string(size) + " bytes");
                expect_same(libdeflate_stream(level, input));
            }
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
                SCOPED_TRACE("zlib strategy " + std::to_string(strategy) + ", kind " + std::to_string(kind) + ", " +
                             std::to_string(size) + " bytes");
                expect_same(zlib_stream(strategy == Z_DEFAULT_STRATEGY ? 0 : 6, strategy, input));
                expect_same(zlib_stream(9, strategy, input));
            }
        }
    }
}

// A stream cut anywhere, or with a byte changed, is refused or scanned
// exactly as zlib reads it; never read past its end.
TEST(DeflateScan, DamagedStreamsAreRefusedOrReadAsZlibReadsThem) {
    std::mt19937 rng(9);
    Bytes input = content(2, 5000, rng);
    const Bytes more = content(3, 5000, rng);
    input.insert(input.end(), more.begin(), more.end());
    for (const Bytes& stream :
         {libdeflate_stream(6, input), zlib_stream(6, Z_FIXED, input), zlib_stream(0, 0, input)}) {
        for (std::size_t cut = 0; cut < stream.size(); ++cut) {
            const Bytes part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_THROW(scan_deflate_blocks(part), DeflateCompressorException) << "cut at " << cut;
        }
        for (int trial = 0; trial < 400; ++trial) {
            Bytes damaged = stream;
            damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            const std::optional<DeflateBlocks> want = zlib_walk(damaged);
            try {
                const DeflateBlocks got = scan_deflate_blocks(damaged);
                ASSERT_TRUE(want) << "scanned a stream zlib refuses (trial " << trial << ")";
                EXPECT_EQ(got.last_block, want->last_block);
                EXPECT_EQ(got.end, want->end);
                EXPECT_EQ(got.output, want->output);
            } catch (const DeflateCompressorException&) {
                EXPECT_FALSE(want) << "refused a stream zlib reads (trial " << trial << ")";
            }
        }
    }
}
