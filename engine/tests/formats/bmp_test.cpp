/*
 * Checks the BMP encoder and decoder against each other, against Pillow, and on files written by
 * ImageMagick. The parameterised encode cases build a raster, save it, then decode the file with
 * both Pillow and decode_bmp, so a mistake shared by our writer and reader still shows. The later
 * tests patch or build file bytes directly, at offsets that assume a 14-byte file header followed
 * by a 40-byte info header. Encoding refuses bad options with ArgumentException or
 * NotSupportedException, while decoding reports bad files as BmpImageException.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

const PixelFormat kRgb = kRgb8;
const PixelFormat kGray = kGray8;

// An image of at most 16 colours, so that indexed depths keep it exactly.
Raster few_colours(int w, int h, int levels_bits) {
    Raster r = sample_image(w, h, kRgb, 5);
    // Two values in each of three channels give at most 2 * 2 * 2 = 8 colours, which fits a 4-bit
    // palette.
    for (auto& b : r.bytes()) b = b >= 128 ? 255 : 0;
    // One bit per pixel has room for two palette entries, so red is copied over green and blue,
    // leaving black and white.
    if (levels_bits == 1)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = r.row(y) + x * 3;
                p[1] = p[2] = p[0];
            }
    return r;
}

struct EncodeCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    int bpp;
    BitmapCompression comp;
    bool exact;  // lossless for the chosen source
    // Mode Pillow decodes into. It also steers the source: "RGBA" asks for an alpha channel, and
    // "L" at 8 bits for a grayscale image.
    const char* pillow_mode;
};

class BmpEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(BmpEncode, PillowReadsWhatWeWrite) {
    VEMORA_REQUIRE_PILLOW();
    const EncodeCase& c = GetParam();
    TempDir dir;
    const bool alpha = std::string(c.pillow_mode) == "RGBA";
    // Indexed depths need a source that fits their palette, or the exact comparison below would
    // fail. The 3 passed for 8 bits only means "not 1", which keeps all eight colours. A width of
    // 53 makes rows need padding at every depth but 32: 159 bytes become 160 at 24 bits, and 7
    // become 8 at 1 bit.
    Raster source = c.bpp <= 4                                        ? few_colours(53, 21, c.bpp)
                    : c.bpp == 8 && std::string(c.pillow_mode) == "L" ? sample_image(53, 21, kGray)
                    : c.bpp == 8                                      ? few_colours(53, 21, 3)
                                 : sample_image(53, 21, alpha ? PixelFormat::rgba8() : kRgb);
    BmpOptions o;
    o.bits_per_pixel = c.bpp;
    o.compression = c.comp;
    auto file = dir / "out.bmp";
    save(source, file.string(), o);
    Raster theirs = pillow_decode(file, c.pillow_mode);
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_bmp(in);
    EXPECT_EQ(ours.options.bits_per_pixel, c.bpp);
    EXPECT_EQ(ours.options.compression, c.comp);
    // Samples can only be compared in one layout, so our raster is brought to Pillow's. The two
    // decoders must agree exactly even for 16-bit files, since both start from the same stored
    // bits.
    Raster ours_cmp = imaging::convert(ours.raster, theirs.format());
    EXPECT_EQ(differing_samples(ours_cmp, theirs), 0u);
    if (c.exact) {
        EXPECT_EQ(differing_samples(theirs, imaging::convert(source, theirs.format())), 0u);
    } else {
        // Dropping three low bits changes a sample by at most 7. If every sample were off by 7,
        // the result would still be 10 * log10(255 * 255 / 49), about 31.2 dB, just above the
        // limit.
        EXPECT_GT(psnr(theirs, imaging::convert(source, theirs.format())), 30.0);  // 5 or 6 bits per channel
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpEncode,
    ::testing::Values(EncodeCase{"rgb24", 24, BitmapCompression::Rgb, true, "RGB"},
                      EncodeCase{"rgb32", 32, BitmapCompression::Rgb, true, "RGB"},
                      EncodeCase{"bitfields32_alpha", 32, BitmapCompression::Bitfields, true, "RGBA"},
                      EncodeCase{"rgb16_555", 16, BitmapCompression::Rgb, false, "RGB"},
                      EncodeCase{"bitfields16_565", 16, BitmapCompression::Bitfields, false, "RGB"},
                      EncodeCase{"palette8", 8, BitmapCompression::Rgb, true, "RGB"},
                      EncodeCase{"gray8", 8, BitmapCompression::Rgb, true, "L"},
                      EncodeCase{"rle8", 8, BitmapCompression::Rle8, true, "RGB"},
                      EncodeCase{"rle4", 4, BitmapCompression::Rle4, true, "RGB"},
                      EncodeCase{"palette4", 4, BitmapCompression::Rgb, true, "RGB"},
                      EncodeCase{"mono1", 1, BitmapCompression::Rgb, true, "RGB"}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameterised cases run as Layouts/BmpEncode, so this plain test can use the same suite name
// without clashing with the fixture.
TEST(BmpEncode, AlphaBitfieldsAndEmbeddedPngRoundTrip) {
    Raster source = sample_image(30, 20, PixelFormat::rgba8());
    for (auto comp : {BitmapCompression::AlphaBitfields, BitmapCompression::Png}) {
        BmpOptions o;
        o.bits_per_pixel = 32;
        o.compression = comp;
        o.resolution_settings = {96, 96};
        MemoryStream out;
        encode(source, out, o);
        MemoryStream in(out.take_bytes());
        auto d = decode_bmp(in);
        EXPECT_EQ(differing_samples(d.raster, source), 0u) << int(comp);
        if (comp != BitmapCompression::Png) {
            // BMP stores whole pixels per metre. 96 per inch is 3779.53 per metre, which reads
            // back as 96.012 when stored as 3780, hence a tolerance instead of equality.
            EXPECT_NEAR(d.resolution.horizontal_resolution, 96, 0.05);
        }
    }
}

TEST(BmpEncode, RefusesInvalidOptions) {
    Raster source = sample_image(4, 4, kRgb);
    MemoryStream out;
    auto with = [](int bpp, BitmapCompression c) {
        BmpOptions o;
        o.bits_per_pixel = bpp;
        o.compression = c;
        return o;
    };
    EXPECT_THROW(encode(source, out, with(12, BitmapCompression::Rgb)), ArgumentException);
    EXPECT_THROW(encode(source, out, with(24, BitmapCompression::Rle8)), ArgumentException);
    EXPECT_THROW(encode(source, out, with(8, BitmapCompression::Rle4)), ArgumentException);
    EXPECT_THROW(encode(source, out, with(24, BitmapCompression::Bitfields)), ArgumentException);
    EXPECT_THROW(encode(source, out, with(24, BitmapCompression::Dxt1)), NotSupportedException);
    EXPECT_THROW(encode(source, out, with(24, static_cast<BitmapCompression>(9))), ArgumentException);
    // Everything else stays at its default, so the XMP data alone has to cause the refusal.
    BmpOptions xmp;
    xmp.xmp_data = {'<', 'x', '/', '>'};
    EXPECT_THROW(encode(source, out, xmp), NotSupportedException);
}

struct DecodeCase {
    const char* name;
    // Must end in the output format prefix with no space after it, because the path is appended
    // directly: "BMP3:" and the path form one argument.
    const char* magick_args;  // how ImageMagick writes the file from a PNG
};

class BmpDecode : public ::testing::TestWithParam<DecodeCase> {};

// Files of ImageMagick's BMP writer decode to what Pillow reads from them.
TEST_P(BmpDecode, ReadsFilesOfAnotherWriter) {
    VEMORA_REQUIRE_MAGICK();
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    auto png = dir / "src.png";
    pillow_encode(sample_image(41, 27, PixelFormat::rgba8(), 9), "RGBA", png, "PNG");
    auto file = dir / "in.bmp";
    ASSERT_EQ(magick(png.string() + " " + GetParam().magick_args + file.string()), 0);
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_bmp(in);
    // Pillow is asked for the layout our decoder chose, so that both rasters have the same
    // channels.
    const char* mode = ours.raster.format().alpha                       ? "RGBA"
                       : ours.raster.format().model == ColorModel::Gray ? "L"
                                                                        : "RGB";
    EXPECT_EQ(differing_samples(ours.raster, pillow_decode(file, mode)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Writers, BmpDecode,
                         ::testing::Values(DecodeCase{"bmp3_24", "-alpha off -type TrueColor BMP3:"},
                                           DecodeCase{"v5_alpha", "-type TrueColorAlpha BMP:"},
                                           DecodeCase{"bmp3_palette", "-alpha off -colors 200 -type Palette BMP3:"},
                                           DecodeCase{"rle8",
                                                      "-alpha off -colors 100 -type Palette -compress RLE BMP3:"},
                                           DecodeCase{"bmp2_core", "-alpha off -colors 16 -type Palette BMP2:"},
                                           DecodeCase{"rgb565", "-alpha off -define bmp:subtype=RGB565 BMP:"},
                                           DecodeCase{"gray", "-alpha off -colorspace Gray -type Grayscale BMP3:"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpDecode, TopDownRows) {
    Raster source = sample_image(7, 5, kRgb);
    MemoryStream out;
    encode(source, out, BmpOptions{});
    auto bytes = out.take_bytes();
    // Flip to top-down by hand: negative height, rows reversed.
    std::int32_t h = -5;
    std::memcpy(&bytes[22], &h, 4);
    // Seven pixels of 3 bytes make 21, padded to 24, and pixels start at 14 + 40 = 54. Both
    // numbers rely on default options writing 24 bits without a palette.
    const std::size_t stride = 24, off = 54;
    // A copy is needed because reversing in place would overwrite rows 3 and 4 before they are
    // read.
    std::vector<std::uint8_t> flipped(bytes.begin() + off, bytes.end());
    for (int y = 0; y < 5; ++y) std::memcpy(&bytes[off + y * stride], &flipped[(4 - y) * stride], stride);
    MemoryStream in(std::move(bytes));
    EXPECT_EQ(differing_samples(decode_bmp(in).raster, source), 0u);
}

TEST(BmpDecode, BadInputRaisesBmpImageException) {
    MemoryStream good_out;
    BmpOptions rle;
    rle.bits_per_pixel = 8;
    rle.compression = BitmapCompression::Rle8;
    encode(few_colours(20, 20, 3), good_out, rle);
    const auto good = good_out.take_bytes();
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        expect_rejected<BmpImageException>([](Stream& in) { decode_bmp(in); }, std::move(bytes), what);
    };
    expect_error({'B', 'M'}, "short");
    // Forty bytes hold the file header but only 26 of the info header's 40.
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "truncated header");
    auto huge = good;
    std::int32_t big = 1 << 30;
    std::memcpy(&huge[18], &big, 4);
    expect_error(huge, "huge");
    auto depth = good;
    depth[28] = 13;
    expect_error(depth, "depth");
    auto offset = good;
    // Sets the low three bytes of the pixel data offset, pointing it far beyond the file.
    offset[10] = 0xff, offset[11] = 0xff, offset[12] = 0xff;
    expect_error(offset, "offset");
    // Garbage RLE data must decode without reading out of bounds.
    auto garbage = good;
    // Starts at byte 1078, after the headers and 256 palette entries, so the file is still
    // accepted as far as the RLE codes. As 37 is odd, the values run through all 256 bytes before
    // repeating.
    for (std::size_t i = 54 + 256 * 4; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37);
    MemoryStream in(std::move(garbage));
    // Either an image or a BmpImageException is acceptable; another exception type fails the test.
    try {
        decode_bmp(in);
    } catch (const BmpImageException&) {
    }
    MemoryStream uncompressed_out;
    encode(sample_image(20, 20, kRgb), uncompressed_out, BmpOptions{});
    auto cut = uncompressed_out.take_bytes();
    // Rows are 60 bytes without padding, so this cuts into the last stored one.
    cut.resize(cut.size() - 10);
    expect_error(cut, "truncated pixels");
}

// A BMP header with the given fields over a few bytes of pixel data.
std::vector<std::uint8_t> bmp_header(std::int32_t w, std::int32_t h, std::uint16_t bpp, std::uint32_t comp,
                                     std::size_t data_bytes) {
    // The palette takes 4 bytes per colour: 4 << 8 = 1024 puts 8-bit pixels at 1078, and 4 << 4 =
    // 64 puts 4-bit ones at 118.
    const std::uint32_t palette = bpp <= 8 ? 4u << bpp : 0, offset = 54 + palette;
    // Fields not set below stay zero, including the colour count, where zero means a full palette.
    std::vector<std::uint8_t> b(offset + data_bytes, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    b[26] = 1, b[28] = static_cast<std::uint8_t>(bpp);
    put32(30, comp);
    return b;
}

// Claimed sizes are weighed against the pixel data before any memory is
// taken: RLE codes cover a bounded number of pixels per byte, uncompressed
// rows need their bytes (with a stride computed without overflow).
TEST(BmpDecode, ImagesOutOfProportionToTheDataAreRefused) {
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        expect_rejected<BmpImageException>([](Stream& in) { decode_bmp(in); }, std::move(bytes), what);
    };
    auto rle = bmp_header(32767, 32767, 8, 1, 0);
    // Zero pairs are end-of-line codes, so 12 bytes stand against 1,073,676,289 claimed pixels.
    rle.resize(rle.size() + 10, 0);
    rle.insert(rle.end(), {0, 1});  // end of bitmap
    expect_error(rle, "RLE8 claiming 32767x32767");
    auto rle4 = bmp_header(30000, 30000, 4, 2, 64);
    expect_error(rle4, "RLE4 claiming 30000x30000");
    // 2^27 pixels of 32 bits wrap a 32-bit stride to 0.
    expect_error(bmp_header(1 << 27, 1, 32, 0, 64), "stride past 32 bits");
    // A row is 2^28 * 24 = 6,442,450,944 bits, which would wrap to 2,147,483,648 in 32 bits.
    expect_error(bmp_header(1 << 28, 2, 24, 0, 64), "24-bit rows past 32 bits");
    // A small RLE image, mostly blank, still reads.
    auto blank = bmp_header(300, 200, 8, 1, 0);
    // Here 4 bytes cover 60,000 pixels, 15,000 per byte, against about 14 million per byte in the
    // refused RLE4 case. A tighter limit in the decoder must still let this image through.
    blank.insert(blank.end(), {5, 1, 0, 1});  // five pixels of colour 1, then the end
    MemoryStream in(std::move(blank));
    EXPECT_EQ(decode_bmp(in).raster.width(), 300);
}

}  // namespace
