/*
 * Tests the GIF encoder and decoder against each other and against two outside tools. The encoder
 * tests write a generated raster to memory or to a temporary file, then compare the decoded pixels
 * and options with the source. Tests that use Pillow or ImageMagick begin with a require macro and
 * go through a file, so both decoders see the same bytes. The last test feeds damaged or oversized
 * data to the decoder and expects one exception type throughout.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/gif.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <cstring>
#include <set>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

// Works on its own copy, so the caller's raster keeps its alpha. Starting at byte 3 and stepping
// by 4 assumes four 8-bit channels with alpha last.
Raster opaque(Raster r) {
    for (std::size_t i = 3; i < r.bytes().size(); i += 4) r.bytes()[i] = 255;
    return r;
}

std::vector<std::uint8_t> gif_bytes(const Raster& r, const GifOptions& o) {
    MemoryStream out;
    encode(r, out, o);
    return out.take_bytes();
}

// The size check records a failure but does not stop the test. With no frames, at(0) then throws
// instead of reading past the end.
DecodedImage<GifOptions> decode_one(std::vector<std::uint8_t> bytes) {
    MemoryStream in(std::move(bytes));
    auto frames = decode_gif(in);
    EXPECT_EQ(frames.size(), 1u);
    return std::move(frames.at(0));
}

// A photo-like image through the quantiser and error diffusion: Pillow reads
// what we read, and the result stays above 26 dB of the source.
TEST(GifEncode, PhotoThroughQuantiserAndDithering) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster source = opaque(sample_image(160, 120, PixelFormat::rgba8()));
    for (bool interlaced : {false, true}) {
        GifOptions o;
        o.interlaced = interlaced;
        auto file = dir / "photo.gif";
        // Both passes write to the same path, so the second file replaces the first; each is read
        // back before the next save.
        save(source, file.string(), o);
        Raster theirs = pillow_decode(file, "RGBA");
        FileStream in(file.string(), FileMode::Read);
        auto ours = decode_gif(in);
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_EQ(ours[0].options.interlaced, interlaced);
        EXPECT_EQ(differing_samples(ours[0].raster, theirs), 0u);
        // Quality is measured on Pillow's pixels, so an error shared by our encoder and decoder
        // cannot hide the loss.
        EXPECT_GT(psnr(theirs, source), 26.0);
    }
}

TEST(GifEncode, FewColoursAndTransparencyAreExact) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster source = sample_image(64, 40, PixelFormat::rgba8(), 4);
    for (std::size_t i = 0; i < source.bytes().size(); i += 4) {
        std::uint8_t* p = &source.bytes()[i];
        // Two levels per channel leave at most eight opaque colours, plus one transparent entry.
        // That fits a GIF palette, so the comparison below can demand zero differences. For
        // example, 127 becomes 20 and 128 becomes 200.
        for (int c = 0; c < 3; ++c) p[c] = p[c] >= 128 ? 200 : 20;
        if (p[3] < 128)
            std::memset(p, 0, 4);  // transparent pixels lose their colour
        else
            p[3] = 255;
    }
    auto file = dir / "few.gif";
    save(source, file.string(), GifOptions{});
    EXPECT_EQ(differing_samples(pillow_decode(file, "RGBA"), source), 0u);
}

TEST(GifEncode, HeaderOptionsRoundTrip) {
    Raster source = opaque(sample_image(33, 17, PixelFormat::rgba8()));
    GifOptions o;
    o.is_palette_sorted = true;
    o.pixel_aspect_ratio = 49;
    o.background_color_index = 3;
    o.color_resolution = 4;
    std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
    o.xmp_data.assign(xmp.begin(), xmp.end());
    auto d = decode_one(gif_bytes(source, o));
    EXPECT_TRUE(d.options.is_palette_sorted);
    EXPECT_EQ(d.options.pixel_aspect_ratio, 49);
    EXPECT_EQ(d.options.background_color_index, 3);
    EXPECT_EQ(d.options.color_resolution, 4);
    EXPECT_TRUE(d.options.has_trailer);
    // The packet goes in through the options but comes back through the decoded image's metadata.
    EXPECT_EQ(std::string(d.metadata.xmp_data.begin(), d.metadata.xmp_data.end()), xmp);

    // Starts again from defaults, so the trailer flag is the one option changed.
    o = {};
    o.has_trailer = false;
    auto bytes = gif_bytes(source, o);
    // The GIF trailer is the byte 0x3B, a semicolon. Without it the file must still decode, and
    // the decoder must report that it was absent.
    EXPECT_NE(bytes.back(), ';');
    EXPECT_FALSE(decode_one(bytes).options.has_trailer);
    EXPECT_EQ(gif_bytes(source, GifOptions{}).back(), ';');
}

TEST(GifEncode, FixedPaletteAndLossyCompression) {
    Raster source = opaque(sample_image(120, 80, PixelFormat::rgba8()));
    GifOptions fixed;
    fixed.do_palette_correction = false;
    auto d = decode_one(gif_bytes(source, fixed));
    std::set<std::uint32_t> colors;
    for (std::size_t i = 0; i < d.raster.bytes().size(); i += 4) {
        const std::uint8_t* p = &d.raster.bytes()[i];
        if (p[0] == p[1] && p[1] == p[2]) continue;  // greys
        // Web colours use the steps 0, 51, 102, 153, 204 and 255. Remainders cannot be negative,
        // so their sum is zero only when each one is: 102, 51, 0 passes, while 100, 51, 0 leaves
        // 49 and fails.
        EXPECT_EQ(p[0] % 51 + p[1] % 51 + p[2] % 51, 0) << "not a web colour";
    }
    GifOptions lossy;
    lossy.max_diff = 80;
    // The two encodings differ in max_diff alone, so the smaller size comes from the lossy
    // setting. The PSNR floor below limits what it may cost in quality.
    const auto plain = gif_bytes(source, GifOptions{}), small = gif_bytes(source, lossy);
    EXPECT_LT(small.size(), plain.size());
    EXPECT_GT(psnr(decode_one(small).raster, source), 18.0);
}

// Several frames: each stands alone (disposed to the background), frames of
// other colours carry their own palette, and both we and Pillow read them.
TEST(GifEncode, FramesEachWithItsPalette) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster red(16, 8, PixelFormat::rgba8()), blue(16, 8, PixelFormat::rgba8());
    for (std::size_t i = 0; i < red.bytes().size(); i += 4) {
        red.bytes()[i] = 255, red.bytes()[i + 3] = 255;
        // Odd pixels are opaque and even ones transparent: i = 4 is pixel 1 and gets alpha 255, i
        // = 0 gets alpha 0. Transparent pixels still hold blue 255 here, which the decoder is not
        // expected to return.
        blue.bytes()[i + 2] = 255, blue.bytes()[i + 3] = (i / 4) % 2 ? 255 : 0;
    }
    RasterRowSource a = borrow_rows(red), b = borrow_rows(blue);
    // The first source is listed twice, so the third frame must yield the same red pixels although
    // its rows were already read for the first.
    RowSource* const frames[] = {&a, &b, &a};
    auto file = dir / "frames.gif";
    MemoryStream written;
    encode(std::span<RowSource* const>(frames), written, GifOptions{});
    const std::vector<std::uint8_t> bytes = written.take_bytes();
    write_file(file, bytes);
    MemoryStream in(bytes);
    auto decoded = decode_gif(in);
    ASSERT_EQ(decoded.size(), 3u);
    // The expected second frame: transparent pixels come back as four zero bytes, so their blue is
    // cleared before the exact comparison.
    Raster blue_seen = blue;
    for (std::size_t i = 0; i < blue_seen.bytes().size(); i += 4)
        if (!blue_seen.bytes()[i + 3]) std::memset(&blue_seen.bytes()[i], 0, 4);
    EXPECT_EQ(differing_samples(decoded[0].raster, red), 0u);
    EXPECT_EQ(differing_samples(decoded[1].raster, blue_seen), 0u);
    EXPECT_EQ(differing_samples(decoded[2].raster, red), 0u);
    // Pillow shows what lies under a transparent pixel as its version
    // decides; the opaque ones are the frame's own.
    Raster pillow_blue = pillow_decode(file, "RGBA", 1);
    for (std::size_t i = 0; i < blue.bytes().size(); i += 4)
        if (blue.bytes()[i + 3]) {
            EXPECT_EQ(std::memcmp(&pillow_blue.bytes()[i], &blue.bytes()[i], 4), 0) << i / 4;
        }
    // The last frame is fully opaque, so nothing beneath it shows and every pixel can be compared.
    EXPECT_EQ(differing_samples(pillow_decode(file, "RGBA", 2), red), 0u);
    Raster big(32, 8, PixelFormat::rgba8());
    RasterRowSource c = borrow_rows(big);
    // The second frame is 32 pixels wide against 16 for the first. Frames of unequal size are
    // refused, as is an empty list.
    RowSource* const misfit[] = {&a, &c};
    MemoryStream out;
    EXPECT_THROW(encode(std::span<RowSource* const>(misfit), out, GifOptions{}), ArgumentException);
    EXPECT_THROW(encode(std::span<RowSource* const>(), out, GifOptions{}), ArgumentException);
}

TEST(GifEncode, RefusesInvalidOptions) {
    Raster source = sample_image(4, 4, PixelFormat::rgba8());
    MemoryStream out;
    GifOptions o;
    // The field in the GIF screen descriptor has three bits, so 7 is the largest value and 8 the
    // first one refused. The options are reset before each later case so that one error does not
    // mask another.
    o.color_resolution = 8;
    EXPECT_THROW(encode(source, out, o), ArgumentOutOfRangeException);
    o = {};
    o.max_diff = -1;
    EXPECT_THROW(encode(source, out, o), ArgumentOutOfRangeException);
    o = {};
    // A GIF colour table holds at most 256 entries.
    o.palette.resize(257);
    EXPECT_THROW(encode(source, out, o), ArgumentException);
    // GIF stores width in 16 bits, so 70000 exceeds the limit of 65535.
    EXPECT_THROW(encode(Raster(70000, 1, PixelFormat::rgba8()), out, GifOptions{}), ArgumentException);
    o = {};
    o.resolution_settings = {72, 72};
    EXPECT_THROW(encode(source, out, o), NotSupportedException);
}

// An animation written by ImageMagick: every frame matches Pillow's.
TEST(GifDecode, FramesOfAnotherWriter) {
    VEMORA_REQUIRE_MAGICK();
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    auto file = dir / "anim.gif";
    // The three image arguments become three frames of one file, all 23 by 11.
    ASSERT_EQ(magick("-size 23x11 xc:red gradient:blue-yellow plasma:fractal -seed 3 -colors 64 " + file.string()), 0);
    FileStream in(file.string(), FileMode::Read);
    auto frames = decode_gif(in);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(differing_samples(frames[static_cast<std::size_t>(i)].raster, pillow_decode(file, "RGBA", i)), 0u)
            << i;
}

TEST(GifDecode, PillowFileWithTransparency) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster src = sample_image(30, 20, PixelFormat::rgba8());
    // GIF pixels are either transparent or opaque, so alpha is reduced to these two values before
    // Pillow writes the file.
    for (std::size_t i = 3; i < src.bytes().size(); i += 4) src.bytes()[i] = src.bytes()[i] < 128 ? 0 : 255;
    auto file = dir / "p.gif";
    pillow_encode(src, "RGBA", file, "GIF");
    FileStream in(file.string(), FileMode::Read);
    auto frames = decode_gif(in);
    ASSERT_EQ(frames.size(), 1u);
    Raster theirs = pillow_decode(file, "RGBA");
    // Pillow leaves the colour of transparent pixels; compare alpha and the opaque ones.
    for (std::size_t i = 0; i < theirs.bytes().size(); i += 4) {
        ASSERT_EQ(frames[0].raster.bytes()[i + 3], theirs.bytes()[i + 3]);
        if (theirs.bytes()[i + 3]) {
            ASSERT_EQ(std::memcmp(&frames[0].raster.bytes()[i], &theirs.bytes()[i], 3), 0);
        }
    }
}

TEST(GifDecode, BadInputRaisesGifImageException) {
    const auto good = gif_bytes(opaque(sample_image(40, 30, PixelFormat::rgba8())), GifOptions{});
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        // The lambda discards the frames; only the exception matters, and the label names the
        // failing case.
        expect_rejected<GifImageException>([](Stream& in) { decode_gif(in); }, std::move(bytes), what);
    };
    expect_error({}, "empty");
    expect_error({'G', 'I', 'F', '8', '9', 'a'}, "header only");
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated");
    auto huge = good;
    // Bytes 6 to 9 hold the screen width and height, low byte first. All ones means 65535 by
    // 65535, over four billion pixels from a small file.
    huge[6] = huge[7] = huge[8] = huge[9] = 0xff;
    expect_error(huge, "huge screen");
    auto zero = good;
    zero[6] = zero[7] = 0;
    expect_error(zero, "zero width");
    // One-pixel frames on a large canvas: each frame comes out as a whole
    // canvas, so the frames together must stay in proportion to the file.
    // The canvas alone fits; with its first frame's copy it no longer does.
    std::vector<std::uint8_t> many = {'G', 'I', 'F', '8', '9', 'a', 0x94, 0x11, 0x94, 0x11, 0, 0, 0};  // 4500 x 4500
    // Each frame takes 21 bytes, so the finished file has 182. At four bytes a pixel, one canvas
    // needs 81 million bytes and eight frames 648 million. With a minimum code size of 2, codes
    // are three bits wide: 0x44 0x01 read from the low bit gives 4 (clear), 0 and 5 (end).
    for (int i = 0; i < 8; ++i)
        many.insert(many.end(), {0x2c, 0, 0,    0,    0, 1, 0, 1, 0, 0x80, 0, 0, 0, 255, 255, 255,  // 1x1, 2 colours
                                 2,    2, 0x44, 0x01, 0});                                          // clear, 0, end
    many.push_back(0x3b);
    expect_error(many, "many frames on a large canvas");
    DecodeLimits limits;
    // The image has 40 by 30, or 1200, pixels, so a limit of 100 must reject bytes that are
    // otherwise well formed.
    limits.max_pixels = 100;
    MemoryStream in(good);
    EXPECT_THROW(decode_gif(in, limits), GifImageException);
}

}  // namespace
