// The pieces the parallel deflater joins: whatever each compressor leaves
// in its last byte, the pieces must concatenate into one stream that zlib
// inflates to the input.
#include "formats/parallel_deflate.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vemora::engine::formats::detail;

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
