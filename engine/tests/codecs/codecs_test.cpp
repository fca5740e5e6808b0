/*
 * Checks three codecs, PackBits, sample prediction and zlib deflate, by round trips and by
 * comparison with bytes worked out by hand. Small helpers wrap the raw pointer calls in vectors,
 * so that a case reads as input against output. Damaged PackBits input is expected to end early
 * with counts of what was done, while damaged zlib data is expected to throw. The random input
 * comes from fixed seeds, so a failure repeats on the next run.
 */
#include "vemora/engine/codecs/deflate.hpp"
#include "vemora/engine/codecs/packbits.hpp"
#include "vemora/engine/codecs/prediction.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::codecs;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The buffer starts at the worst-case size because the encoder gets no output length, then shrinks
// to the count it returns.
Bytes pack(const Bytes& in) {
    Bytes out(packbits_bound(in.size()));
    out.resize(packbits_encode(in.data(), in.size(), out.data()));
    return out;
}

// Bytes the decoder leaves alone keep the 0xEE fill, which shows exactly where it stopped.
Bytes unpack(const Bytes& in, std::size_t n, PackBitsResult* result = nullptr) {
    Bytes out(n, 0xEE);
    PackBitsResult r = packbits_decode(in.data(), in.size(), out.data(), out.size());
    if (result) *result = r;
    return out;
}

// A small alphabet makes neighbours equal often: with 3 values, about one byte in three repeats
// the one before.
Bytes random_bytes(std::size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng() % alphabet);
    return b;
}

}  // namespace

TEST(PackBits, RoundTripsEveryShapeOfInput) {
    std::vector<Bytes> cases = {
        {},
        {7},
        {1, 2},
        {3, 3},
        {4, 4, 4},
        Bytes(127, 9),
        Bytes(128, 9),
        Bytes(129, 9),
        Bytes(1000, 0),
        random_bytes(1000, 1),
        random_bytes(5000, 2, 3),  // short runs everywhere
    };
    // The ascending bytes wrap after 255 and have no equal neighbours, so they need more than one
    // literal run of 128 before the long repeat begins.
    Bytes mixed;
    for (int i = 0; i < 300; ++i) mixed.push_back(static_cast<std::uint8_t>(i));
    mixed.insert(mixed.end(), 300, 5);
    mixed.insert(mixed.end(), {1, 1, 2, 2, 2, 3});
    cases.push_back(mixed);
    for (const Bytes& c : cases) {
        Bytes packed = pack(c);
        EXPECT_LE(packed.size(), packbits_bound(c.size()));
        PackBitsResult r;
        EXPECT_EQ(unpack(packed, c.size(), &r), c) << "size " << c.size();
        EXPECT_EQ(r.consumed, packed.size());
        EXPECT_EQ(r.produced, c.size());
    }
    // A repeat run covers at most 128 bytes and takes two: 300 = 128 + 128 + 44, so 3 x 2 = 6.
    EXPECT_EQ(pack(Bytes(300, 5)).size(), 6u);  // three repeat runs
}

TEST(PackBits, DecodingStopsSafelyOnBadInput) {
    PackBitsResult r;
    // A literal header promising more bytes than are left.
    EXPECT_EQ(unpack({4, 1, 2}, 5, &r), (Bytes{1, 2, 0xEE, 0xEE, 0xEE}));
    // Header 4 announces five literals, but two follow; those two are kept and counted.
    EXPECT_EQ(r.produced, 2u);
    // A repeat without its byte, and the -128 no-op.
    EXPECT_EQ(unpack({0x80, 0xFE}, 3, &r), (Bytes{0xEE, 0xEE, 0xEE}));
    // 0xFE is -2, a repeat of three, but the input ends before the value to repeat.
    EXPECT_EQ(r.produced, 0u);
    // A run longer than the row is cut at the row end.
    EXPECT_EQ(unpack({0x81, 7}, 4, &r), (Bytes{7, 7, 7, 7}));
    // 0x81 is -127, which asks for 128 copies. The row takes four, yet both input bytes count as
    // consumed.
    EXPECT_EQ(r.consumed, 2u);
}

TEST(Prediction, RoundTripsAtEveryDepth) {
    for (int depth : {8, 16, 32}) {
        const std::size_t width = 37, rows = 5, n = width * rows * depth / 8;
        Bytes native = random_bytes(n, depth);
        Bytes stored(n);
        predict(native.data(), stored.data(), width, rows, depth);
        // The inverse works in place, so it gets a copy.
        Bytes back = stored;
        unpredict(back.data(), width, rows, depth);
        EXPECT_EQ(back, native) << depth;
    }
    // 16 bits: deltas of big-endian values, first sample stored as is.
    std::uint16_t samples[3] = {0x0102, 0x0105, 0x0100};
    Bytes stored(6);
    predict(reinterpret_cast<const std::uint8_t*>(samples), stored.data(), 3, 1, 16);
    // 0x0105 - 0x0102 = 3, and 0x0100 - 0x0105 = -5, which wraps to 0xFFFB.
    EXPECT_EQ(stored, (Bytes{0x01, 0x02, 0x00, 0x03, 0xFF, 0xFB}));
    // 32 bits: the row is split into byte planes before the byte deltas.
    float f[2] = {1.0f, 0.5f};  // 3F800000, 3F000000
    Bytes s32(8);
    predict(reinterpret_cast<const std::uint8_t*>(f), s32.data(), 2, 1, 32);
    // The deltas run on across plane borders: 0x80 - 0x3F = 0x41, then 0x00 - 0x80 wraps to 0x80.
    EXPECT_EQ(s32, (Bytes{0x3F, 0x00, 0x41, 0x80, 0x00, 0x00, 0x00, 0x00}));  // planes 3F 3F | 80 00 | 00 00 | 00 00
    EXPECT_THROW(unpredict(s32.data(), 8, 1, 1), ArgumentException);
}

TEST(Deflate, WholeAndIncrementalInflateAgree) {
    Bytes data = random_bytes(200000, 7, 4);
    Bytes z = zlib_deflate(data);
    Bytes whole(data.size());
    zlib_inflate(z, whole);
    EXPECT_EQ(whole, data);

    ZlibInflater inf;
    Bytes pieces;
    std::size_t fed = 0;
    std::uint8_t buf[1000];
    while (!inf.finished()) {
        if (inf.needs_input()) {
            // Without this stop, an inflater that kept asking for input after the last piece would
            // loop forever.
            ASSERT_LT(fed, z.size());
            std::size_t n = std::min<std::size_t>(333, z.size() - fed);
            inf.feed({z.data() + fed, n});
            fed += n;
        }
        // A call may fill less than the buffer, so just the returned count is appended.
        std::size_t got = inf.inflate(buf);
        pieces.insert(pieces.end(), buf, buf + got);
    }
    EXPECT_EQ(pieces, data);
}

TEST(Deflate, CorruptOrMissizedDataIsAnError) {
    Bytes data(1000, 3);
    Bytes z = zlib_deflate(data);
    Bytes small(999), large(1001);
    // The output must have exactly the inflated size: one byte short and one byte over both fail.
    EXPECT_THROW(zlib_inflate(z, small), DeflateCompressorException);
    EXPECT_THROW(zlib_inflate(z, large), DeflateCompressorException);
    Bytes bad = z;
    // The low half of the first zlib byte names the method, 8 for deflate; flipping the bits makes
    // it 7.
    bad[0] ^= 0xFF;
    Bytes out(1000);
    EXPECT_THROW(zlib_inflate(bad, out), DeflateCompressorException);
    ZlibInflater inf;
    // Feeding bad bytes is not expected to throw; the error comes when they are inflated.
    inf.feed(bad);
    EXPECT_THROW(inf.inflate(out), DeflateCompressorException);
}
