// The pieces the parallel deflater joins: whatever each compressor leaves
// in its last byte, the pieces must concatenate into one stream that zlib
// inflates to the input.
#include "formats/parallel_deflate.hpp"
#include "formats/deflate_scan.hpp"
#include "formats/zlib_walk.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vemora::engine::formats::detail;
using vemora::engine::DeflateCompressorException;
using vemora::engine::testing::zlib_walk;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Content of the kinds the two compressors meet: random bytes (libdeflate
// stores them), runs, smooth ramps and small noisy differences, as
// filtered image rows are.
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
                b[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(double(i) * 0.001));
                break;
            default:
                b[i] = static_cast<std::uint8_t>(rng() % 5 == 0 ? rng() % 7 : 0);
                break;
        }
    }
    return b;
}

// Filtered rows of a photograph: small differences with grain, every
// fourth byte (an opaque alpha) zero.
Bytes photo_rows(std::size_t n, std::mt19937& rng) {
    std::normal_distribution<double> grain(0.0, 2.0);
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = i % 4 == 3 ? 0
                          : static_cast<std::uint8_t>(
                                static_cast<int>(std::lround(grain(rng) + 1.5 * std::sin(double(i) * 0.0007))));
    return b;
}

Bytes raw_inflate(const Bytes& stream, std::size_t expected) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(expected + 1);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

// Many short pieces of random lengths end at every bit position of their
// last byte; libdeflate at each kind of its parsers and zlib pieces primed
// with the data before them take turns.
TEST(ParallelDeflate, PiecesOfBothCompressorsJoin) {
    for (int level : {0, 1, 4, 6, 9, 10, 12}) {
        SCOPED_TRACE("libdeflate level " + std::to_string(level));
        std::mt19937 rng(static_cast<unsigned>(level) + 3);
        Bytes all, stream, piece;
        for (int i = 0; i < 160; ++i) {
            const Bytes input = content(i + level, 1 + rng() % (i % 10 == 9 ? 70000 : 3000), rng);
            if (i % 3 == 2) {
                const std::size_t window = std::min<std::size_t>(all.size(), 32768);
                zlib_piece(6, Z_FILTERED, {all.data() + all.size() - window, window}, input, piece);
            } else {
                libdeflate_piece(level, input, piece);
            }
            all.insert(all.end(), input.begin(), input.end());
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
        stream.insert(stream.end(), {0x03, 0x00});  // an empty final block
        EXPECT_TRUE(raw_inflate(stream, all.size()) == all);
    }
}

// Groups of blocks whose content changes between noise and smooth ramps make
// the stream switch compressor; it stays one zlib stream with the right
// checksum, whether a block brings its window or takes the one before it.
TEST(ParallelDeflate, GroupsSwitchingCompressorFormOneStream) {
    for (int level : {0, 1, 6, 7, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Bytes stream, all;
        ParallelDeflate deflate(level, Z_FILTERED,
                                [&](const std::uint8_t* p, std::size_t n) { stream.insert(stream.end(), p, p + n); });
        std::mt19937 rng(11);
        const std::size_t blocks = 4 * ParallelDeflate::group_blocks + 3;
        for (std::size_t i = 0; i < blocks; ++i) {
            const std::size_t group = i / ParallelDeflate::group_blocks;
            auto block = std::make_shared<Bytes>(content(group % 2 ? 2 : 3, 4000 + rng() % 20000, rng));
            if (i == 37) block->clear();  // an empty block among them
            const bool follows = i % 5 != 0;
            auto before = std::make_shared<Bytes>(
                all.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 40000)), all.end());
            deflate.submit(
                [block, before](Bytes& input, Bytes* window) {
                    input = *block;
                    if (window) *window = *before;
                },
                follows);
            all.insert(all.end(), block->begin(), block->end());
        }
        deflate.finish();
        Bytes out(all.size());
        uLongf n = static_cast<uLongf>(out.size());
        ASSERT_EQ(uncompress(out.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
        EXPECT_EQ(n, all.size());
        EXPECT_TRUE(out == all);
    }
}

namespace {

// The blocks deflated as one stream on 1, 8 and 3 threads, each block
// bringing the bytes before it as its window: the same bytes every time,
// which inflate to the blocks.
void expect_one_stream_on_any_threads(int level, const std::vector<Bytes>& blocks) {
    Bytes all;
    std::vector<std::pair<std::size_t, std::size_t>> befores;  // where each block's window lies in `all`
    for (const Bytes& b : blocks) {
        befores.emplace_back(all.size() - std::min<std::size_t>(all.size(), 40000), all.size());
        all.insert(all.end(), b.begin(), b.end());
    }
    std::optional<Bytes> first;
    for (unsigned threads : {1u, 8u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        vemora::engine::set_worker_count(threads);
        Bytes stream;
        {
            ParallelDeflate deflate(level, Z_FILTERED,
                                    [&](const std::uint8_t* p, std::size_t n) { stream.insert(stream.end(), p, p + n); });
            for (std::size_t i = 0; i < blocks.size(); ++i)
                deflate.submit(
                    [&, i](Bytes& input, Bytes* window) {
                        input = blocks[i];
                        if (window)
                            window->assign(all.begin() + static_cast<std::ptrdiff_t>(befores[i].first),
                                           all.begin() + static_cast<std::ptrdiff_t>(befores[i].second));
                    },
                    i > 0);
            deflate.finish();
        }
        vemora::engine::set_worker_count(0);
        if (!first) {
            Bytes out(all.size());
            uLongf n = static_cast<uLongf>(out.size());
            ASSERT_EQ(uncompress(out.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
            EXPECT_TRUE(n == all.size() && out == all);
            first = std::move(stream);
        } else {
            EXPECT_TRUE(stream == *first) << stream.size() << " bytes against " << first->size();
        }
    }
}

}  // namespace

// Blocks of a group start before the group has chosen its compressor and
// are compressed again where zlib wins: the stream is the same bytes as on
// one thread, where each choice is made before the blocks after it start.
// Each group opens with a large block (a slow choice) before small ones.
TEST(ParallelDeflate, BlocksStartedBeforeTheirGroupsChoiceGiveTheSameStream) {
    std::vector<Bytes> blocks;
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < 3 * ParallelDeflate::group_blocks + 2; ++i) {
        const std::size_t group = i / ParallelDeflate::group_blocks;
        const bool first = i % ParallelDeflate::group_blocks == 0;
        blocks.push_back(content(group % 2 ? 3 : 2, first ? 900000 : 6000 + rng() % 9000, rng));
    }
    expect_one_stream_on_any_threads(6, blocks);
}

// The choice of compressor by content and level: libdeflate's greedy
// parser on what it does as well as zlib (random bytes), zlib on what
// shrinks to a few per cent (runs), and libdeflate's near-optimal parser on
// photographs at the lazy levels only.
TEST(ParallelDeflate, ChoosesTheCompressorByContentAndLevel) {
    std::mt19937 rng(3);
    const Bytes random = content(0, 256 << 10, rng), runs = content(1, 256 << 10, rng),
                photo = photo_rows(256 << 10, rng);
    const struct {
        const Bytes& sample;
        const char* what;
        Compressor expected[10];  // by level
    } cases[] = {
        {random, "random", {Compressor::Fast, Compressor::Fast, Compressor::Fast, Compressor::Fast, Compressor::Fast,
                            Compressor::Fast, Compressor::Fast, Compressor::Fast, Compressor::Fast, Compressor::Fast}},
        {runs, "runs", {Compressor::Fast, Compressor::Zlib, Compressor::Zlib, Compressor::Zlib, Compressor::Zlib,
                        Compressor::Zlib, Compressor::Zlib, Compressor::Zlib, Compressor::Zlib, Compressor::Zlib}},
        {photo, "photo", {Compressor::Fast, Compressor::Fast, Compressor::Fast, Compressor::Fast, Compressor::Zlib,
                          Compressor::Strong, Compressor::Strong, Compressor::Strong, Compressor::Fast,
                          Compressor::Fast}},
    };
    for (const auto& c : cases)
        for (int level = 0; level <= 9; ++level)
            EXPECT_EQ(static_cast<int>(choose_compressor(level, Z_FILTERED, c.sample)),
                      static_cast<int>(c.expected[level]))
                << c.what << " at level " << level;
    EXPECT_EQ(choose_compressor(7, Z_FILTERED, {}), Compressor::Fast);
}

// Groups whose choices differ from the group before, so that blocks
// started before their group's choice guess wrong and are compressed again
// (greedy to near-optimal, near-optimal to greedy and to zlib): the same
// stream on any number of threads.
TEST(ParallelDeflate, GuessedCompressorsGiveTheSameStream) {
    std::mt19937 rng(8);
    // photo, photo, random, photo, runs, photo: each group opens with a
    // large block (a slow choice) before small ones.
    std::vector<Bytes> blocks;
    for (int kind : {4, 4, 0, 4, 1, 4})
        for (std::size_t i = 0; i < ParallelDeflate::group_blocks; ++i) {
            const std::size_t n = i == 0 ? 600000 : 5000 + rng() % 9000;
            blocks.push_back(kind == 4 ? photo_rows(n, rng) : content(kind, n, rng));
        }
    expect_one_stream_on_any_threads(7, blocks);
}

// The task that makes a group's choice hands the blocks zlib must do again
// to the workers; they may all end before it is done with the stream, so
// the stream may not go until it is. Streams made and dropped one after the
// other, each with groups that zlib wins (under the address sanitizer a
// late touch of a stream gone is a use after scope).
TEST(ParallelDeflate, AStreamWaitsForTheTaskThatMadeItsChoice) {
    std::mt19937 rng(9);
    std::vector<Bytes> blocks;
    for (std::size_t i = 0; i < 2 * ParallelDeflate::group_blocks; ++i)
        blocks.push_back(content(i / ParallelDeflate::group_blocks % 2 ? 3 : 2, 4000 + rng() % 4000, rng));
    Bytes all;
    for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
    vemora::engine::set_worker_count(8);
    for (int round = 0; round < 30; ++round) {
        Bytes stream;
        {
            ParallelDeflate deflate(6, Z_FILTERED,
                                    [&](const std::uint8_t* p, std::size_t n) { stream.insert(stream.end(), p, p + n); });
            for (std::size_t i = 0; i < blocks.size(); ++i)
                deflate.submit(
                    [&blocks, i](Bytes& input, Bytes* window) {
                        input = blocks[i];
                        if (window) *window = blocks[i - 1];
                    },
                    i > 0);
            deflate.finish();
        }
        Bytes out(all.size());
        uLongf n = static_cast<uLongf>(out.size());
        ASSERT_EQ(uncompress(out.data(), &n, stream.data(), static_cast<uLong>(stream.size())), Z_OK) << round;
        ASSERT_TRUE(n == all.size() && out == all) << round;
    }
    vemora::engine::set_worker_count(0);
}

namespace {

// Rows of a simple pattern, until a row where reading fails.
class FailingSource final : public vemora::engine::RowSource {
public:
    FailingSource(int width, int height, int fail_at) : width_(width), height_(height), fail_at_(fail_at) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    vemora::engine::PixelFormat format() const override { return vemora::engine::PixelFormat::rgba8(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t stride) override {
        if (y + count > fail_at_)
            throw vemora::engine::ImageLoadException("the source fails at row " + std::to_string(fail_at_));
        for (int r = 0; r < count; ++r)
            for (int i = 0; i < width_ * 4; ++i)
                dst[static_cast<std::size_t>(r) * stride + i] = static_cast<std::uint8_t>((y + r) * 7 + i);
    }

private:
    int width_, height_, fail_at_;
};

}  // namespace

// Later blocks of rows are read while earlier ones compress: a source
// failing there fails the encode with its own error, and nothing is left
// running.
TEST(ParallelDeflate, SourceFailureWhileCompressingReachesTheCaller) {
    for (int fail_at : {1, 15000, 19999}) {
        SCOPED_TRACE("failing at row " + std::to_string(fail_at));
        FailingSource source(1000, 20000, fail_at);
        vemora::engine::MemoryStream out;
        try {
            vemora::engine::formats::encode(source, out, vemora::engine::formats::PngOptions{});
            ADD_FAILURE() << "the encode succeeded";
        } catch (const vemora::engine::ImageLoadException& e) {
            EXPECT_NE(std::string(e.what()).find("fails at row"), std::string::npos) << e.what();
        }
    }
}

// The block scanner that turns libdeflate's streams into pieces, against
// zlib's walk of the same streams: where the final block starts, where it
// ends and how much the stream inflates to; and refusal, never a crash or
// a wrong answer, on damaged streams.
namespace {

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
