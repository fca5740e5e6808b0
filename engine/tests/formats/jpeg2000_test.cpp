/*
 * Checks JPEG 2000 encoding and decoding, with Pillow as an independent codec on the other side.
 * What the engine writes is decoded by both and compared sample by sample, exactly for lossless
 * settings and against a PSNR floor for lossy ones; files Pillow writes are decoded by both as
 * well. The remaining tests expect particular exception types for options that cannot be written,
 * for damaged or oversized input, for decode limits and for cancellation. Tests that need Pillow
 * start with VEMORA_REQUIRE_PILLOW; the others work wholly in memory.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/jpeg2000.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/parallel.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

const PixelFormat kRgb = kRgb8;

// One encoder setting and how closely its file must come back. min_psnr also picks the source
// image and the kind of comparison, so a lossy setting needs a value above 0 here.
struct EncodeCase {
    const char* name;
    PixelFormat format;
    Jpeg2000Codec codec;
    std::vector<std::int32_t> ratios;
    bool irreversible;
    const char* pillow_mode;
    double min_psnr;  // 0: exact
};

class Jpeg2000Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Jpeg2000Encode, PillowDecodesWhatWeWrite) {
    VEMORA_REQUIRE_PILLOW();
    const EncodeCase& c = GetParam();
    TempDir dir;
    // Lossy cases get the smooth image, on which a PSNR floor is meaningful; exact cases get the
    // sample image, since nothing may be lost whatever the content.
    Raster source = c.min_psnr ? smooth_image(96, 64, c.format) : sample_image(96, 64, c.format, 3);
    Jpeg2000Options o;
    o.codec = c.codec;
    o.compression_ratios = c.ratios;
    o.irreversible = c.irreversible;
    auto file = dir / (c.codec == Jpeg2000Codec::Jp2 ? "out.jp2" : "out.j2k");
    save(source, file.string(), o);
    Raster theirs = pillow_decode(file, c.pillow_mode);
    // Samples can only be compared in one layout, so the source is brought to the format Pillow
    // returned rather than the reverse.
    Raster expected = imaging::convert(source, theirs.format());
    if (c.min_psnr == 0)
        EXPECT_EQ(differing_samples(theirs, expected), 0u);
    else
        EXPECT_GT(psnr(theirs, expected), c.min_psnr);
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_jpeg2000(in);
    EXPECT_EQ(ours.options.codec, c.codec);
    EXPECT_EQ(ours.options.irreversible, c.irreversible);
    // This holds for lossy cases too: the loss happened in the encoder, so two decoders of the
    // same file must still agree on every sample.
    EXPECT_EQ(differing_samples(imaging::convert(ours.raster, theirs.format()), theirs), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Jpeg2000Encode,
    ::testing::Values(EncodeCase{"j2k_lossless_rgb", kRgb, Jpeg2000Codec::J2k, {}, false, "RGB", 0},
                      EncodeCase{"jp2_lossless_rgba", PixelFormat::rgba8(), Jpeg2000Codec::Jp2, {}, false, "RGBA", 0},
                      EncodeCase{"jp2_lossless_gray16", kGray16, Jpeg2000Codec::Jp2, {1}, false, "I;16", 0},
                      EncodeCase{"j2k_irreversible_layers", kRgb, Jpeg2000Codec::J2k, {40, 10}, true, "RGB", 34},
                      EncodeCase{"jp2_reversible_rate", kRgb, Jpeg2000Codec::Jp2, {20}, false, "RGB", 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Jpeg2000Encode, CommentAndXmp) {
    Raster source = smooth_image(32, 32, kRgb);
    Jpeg2000Options o;
    o.codec = Jpeg2000Codec::Jp2;
    o.comments = {"made by a test"};
    std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    o.xmp_data.assign(xmp.begin(), xmp.end());
    MemoryStream out;
    encode(source, out, o);
    auto bytes = out.take_bytes();
    // The text is copied out before the bytes are moved into the input stream below. The comment
    // is looked for in the raw file, while the XMP is checked through the decoder's metadata.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("made by a test"), std::string::npos);
    MemoryStream in(std::move(bytes));
    auto d = decode_jpeg2000(in);
    EXPECT_EQ(std::string(d.metadata.xmp_data.begin(), d.metadata.xmp_data.end()), xmp);
    EXPECT_EQ(differing_samples(d.raster, source), 0u);
}

TEST(Jpeg2000Encode, RefusesWhatItCannotWrite) {
    Raster source = smooth_image(8, 8, kRgb);
    MemoryStream out;
    // Each refusal changes one setting of the default options, so the exception can only come from
    // that setting.
    EXPECT_THROW(encode(source, out, with(Jpeg2000Options{}, [](auto& o) { o.codec = Jpeg2000Codec::Jpt; })),
                 NotSupportedException);
    EXPECT_THROW(encode(source, out,
                        with(Jpeg2000Options{},
                             [](auto& o) {
                                 // A single comment is accepted, as CommentAndXmp shows; it is the
                                 // second that is refused.
                                 o.comments = {"a", "b"};
                             })),
                 NotSupportedException);
    EXPECT_THROW(encode(source, out,
                        with(Jpeg2000Options{},
                             [](auto& o) {
                                 // Ratios must not grow from layer to layer: {40, 10} is encoded
                                 // in the cases above, {10, 20} is refused.
                                 o.compression_ratios = {10, 20};
                             })),
                 ArgumentException);
    EXPECT_THROW(encode(source, out, with(Jpeg2000Options{}, [](auto& o) { o.compression_ratios = {0}; })),
                 ArgumentOutOfRangeException);
    // The default codec writes a bare codestream, which has no place for XMP; the same kind of
    // data is kept when the codec is Jp2.
    EXPECT_THROW(encode(source, out, with(Jpeg2000Options{}, [](auto& o) { o.xmp_data = {'x'}; })),
                 NotSupportedException);
    EXPECT_THROW(encode(source, out,
                        with(Jpeg2000Options{},
                             [](auto& o) {
                                 o.resolution_settings = {72, 72};
                             })),
                 NotSupportedException);
}

TEST(Jpeg2000Decode, ReadsFilesOfAnotherWriter) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster src = smooth_image(70, 45, PixelFormat::rgba8());
    // With 32 x 32 tiles the 70 x 45 image splits into 3 x 2 tiles, the last column 6 pixels wide
    // and the last row 13 high, so partial tiles are read as well.
    for (const char* kwargs : {"{}", "{'irreversible': True, 'quality_mode': 'rates', 'quality_layers': [30]}",
                               "{'tile_size': (32, 32), 'progression': 'RPCL'}"})
        for (const char* ext : {"j2k", "jp2"}) {
            auto file = dir / (std::string("in.") + ext);
            pillow_encode(src, "RGBA", file, "JPEG2000", kwargs);
            FileStream in(file.string(), FileMode::Read);
            auto ours = decode_jpeg2000(in);
            // The reference is Pillow's decode of the file, not src, which is why the irreversible
            // variant can be held to zero differences.
            EXPECT_EQ(differing_samples(ours.raster, pillow_decode(file, "RGBA")), 0u) << kwargs << " " << ext;
        }
}

TEST(Jpeg2000Decode, BadInputRaisesJpeg2000Exception) {
    Jpeg2000Options o;
    o.codec = Jpeg2000Codec::Jp2;
    MemoryStream out;
    encode(smooth_image(40, 40, kRgb), out, o);
    const auto good = out.take_bytes();
    // Takes the bytes by value, so each call damages its own copy and the good file stays intact
    // for the next one.
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        expect_rejected<Jpeg2000Exception>([](Stream& in) { decode_jpeg2000(in); }, std::move(bytes), what);
    };
    expect_error({}, "empty");
    expect_error({'n', 'o', 'p', 'e'}, "not JPEG 2000");
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + 60), "truncated header");
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated data");
    // A codestream whose image and tile claim 30000 x 30000 pixels over a
    // few hundred bytes: refused before the decoder takes 32 bits a sample.
    MemoryStream j2k_out;
    // The default options give a bare codestream, so the size fields lie at fixed offsets from the
    // start, with no boxes before them.
    encode(smooth_image(40, 40, kRgb), j2k_out, Jpeg2000Options{});
    auto huge = j2k_out.take_bytes();
    ASSERT_TRUE(huge.size() > 40 && huge[2] == 0xff && huge[3] == 0x51);  // SIZ first
    // After the 2-byte SOC come the SIZ marker, its length and a capability field, 2 bytes each,
    // so the image width starts at 8 and the height at 12. The two offsets at 16 and 20 are left
    // alone, and the tile size follows at 24 and 28. Each is a big-endian 32-bit number: 0x7530 is
    // 30000.
    for (std::size_t at : {8u, 12u, 24u, 28u}) {                          // image and tile size
        huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0x75, huge[at + 3] = 0x30;
    }
    expect_error(huge, "huge");
    // The intact file is refused as well once its 40 x 40 = 1600 pixels exceed the caller's limit.
    DecodeLimits limits;
    limits.max_pixels = 100;
    MemoryStream in(good);
    EXPECT_THROW(decode_jpeg2000(in, limits), Jpeg2000Exception);
}

}  // namespace

TEST(Jpeg2000Decode, StopsAtTheTimeLimitAndWhenInterrupted) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    // Many small tiles: the decoder reads one block of input after another.
    auto file = dir / "tiles.j2k";
    pillow_encode(smooth_image(1024, 1024, kRgb), "RGB", file, "JPEG2000", "{'tile_size': (32, 32)}");
    // Opens the file anew on each call, so every decode starts at the first byte.
    auto decode = [&](const DecodeLimits& limits) {
        FileStream in(file.string(), FileMode::Read);
        return decode_jpeg2000(in, limits);
    };
    DecodeLimits generous;
    generous.max_decoding_time = std::chrono::hours(1);
    EXPECT_EQ(decode(generous).raster.width(), 1024);

    DecodeLimits tight;
    tight.max_decoding_time = std::chrono::milliseconds(1);
    // Caught by hand instead of with EXPECT_THROW, because the message must show that time ran out
    // and not that the file was bad.
    try {
        decode(tight);
        ADD_FAILURE() << "a decode of 1024 tiles took less than a millisecond";
    } catch (const Jpeg2000Exception& e) {
        EXPECT_NE(std::string(e.what()).find("maximum decoding time"), std::string::npos) << e.what();
    }

    auto token = std::make_shared<CancellationToken>();
    // Cancelled before the decode starts, so the result does not depend on timing. The scope lasts
    // to the end of the test, so decodes meant to succeed belong above it.
    token->cancel();
    CancellationScope scope(token);
    EXPECT_THROW(decode({}), OperationInterruptedException);
}

TEST(Jpeg2000Decode, OneTileDecodedPastTheTimeLimitIsNoSuccess) {
    // One tile, small enough for the decoder's first block of input: every
    // read is done before the tile is decoded, so only the check after the
    // decode can see the limit has passed.
    MemoryStream out;
    Jpeg2000Options lossy;
    lossy.irreversible = true;
    // 1536 x 1536 x 3 bytes is 7077888; at 400 to 1 that is about 17700, well under the 32768
    // asserted below.
    lossy.compression_ratios = {400};
    encode(smooth_image(1536, 1536, kRgb), out, lossy);
    const auto bytes = out.take_bytes();
    ASSERT_LT(bytes.size(), 1u << 15);
    DecodeLimits tight;
    tight.max_decoding_time = std::chrono::milliseconds(1);
    MemoryStream in(bytes);
    try {
        decode_jpeg2000(in, tight);
        ADD_FAILURE() << "a decode of 1536 x 1536 pixels took less than a millisecond";
    } catch (const Jpeg2000Exception& e) {
        EXPECT_NE(std::string(e.what()).find("maximum decoding time"), std::string::npos) << e.what();
    }
    // The same bytes decode under a generous limit, which proves that the failure above came from
    // the clock and not from the file.
    DecodeLimits generous;
    generous.max_decoding_time = std::chrono::hours(1);
    MemoryStream again(bytes);
    EXPECT_EQ(decode_jpeg2000(again, generous).raster.width(), 1536);
}
