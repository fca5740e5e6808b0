/*
 * Holds the TIFF encoder and decoder to each other and to two outside programs, Pillow and
 * ImageMagick. The encode table saves a generated image, has another program read it, and compares
 * both that reading and the library's own with the source. The decode table goes the other way:
 * another program writes the file, and the library's reading must match a second reader's. The
 * single tests cover what the tables do not, such as page tags, streaming, refused options, colour
 * conversion and damaged or oversized input. Apart from the multi-page test, those work on memory
 * streams.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <zlib.h>

#include <cstring>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

using C = TiffCompressions;
using P = TiffPhotometrics;

// One row of the encode table. min_psnr decides two things at once: 0 takes the noisy source and
// demands equal samples, while a higher value takes the smooth source and demands that many
// decibels.
struct EncodeCase {
    const char* name;
    PixelFormat source;
    TiffOptions options;
    const char* reader;  // "pillow:<mode>" or "magick:<map>:<depth>"
    double min_psnr;     // 0: exact
    // Counts bits, not levels: 2 leaves the four values 0, 85, 170 and 255. The 0 default leaves
    // the source as generated.
    int levels = 0;      // source posterised to this many bits
};

// Keeps the table rows short. An omitted photometric or bit list is assigned as empty, which
// replaces whatever TiffOptions holds there by default.
TiffOptions opts(C c, std::optional<P> p = {}, std::vector<std::uint16_t> bits = {}) {
    TiffOptions o;
    o.compression = c;
    o.photometric = p;
    o.bits_per_sample = std::move(bits);
    return o;
}

class TiffEncode : public ::testing::TestWithParam<EncodeCase> {};

// Both readings are held to the source and not just to each other, because an encoder and a
// decoder that share a mistake would agree on wrong pixels.
TEST_P(TiffEncode, IndependentDecoderReadsTheSamePixels) {
    const EncodeCase& c = GetParam();
    const std::string reader = c.reader;
    // rfind from position 0 can match only at the very start, so this is a starts-with test.
    if (reader.rfind("pillow", 0) == 0) {
        VEMORA_REQUIRE_PILLOW();
    } else {
        VEMORA_REQUIRE_MAGICK();
    }
    TempDir dir;
    // Noise and hard edges cost a lossy format many decibels, so rows with a threshold get the
    // smooth image. The size 77 x 45 is no multiple of the tile sizes in the table: tiles of 32 x
    // 16 leave 13 columns and 13 rows for the last ones.
    Raster source = c.min_psnr ? smooth_image(77, 45, c.source) : sample_image(77, 45, c.source, 11);
    // Samples of few bits come back exactly only if the source holds no values in between. One bit
    // per channel also leaves an RGB image at most 8 colours, which fit even the 16 entries of a
    // 4-bit palette.
    if (c.levels) source = posterize(std::move(source), c.levels);
    auto file = dir / "out.tif";
    save(source, file.string(), c.options);
    Raster theirs;
    if (reader.rfind("pillow:", 0) == 0) {
        theirs = pillow_decode(file, reader.substr(7));
    } else {
        // Both prefixes are seven characters long, so the mode or map starts at 7. In
        // "magick:rgb:16" the second colon is at 10, which gives the map "rgb" and the depth 16.
        const auto colon = reader.find(':', 7);
        // Setting the colourspace only relabels the pixels, so the raw output keeps the L*, a* and
        // b* channels unconverted. The word Lab in the comment option is what magick_decode looks
        // for to label its raster as Lab.
        theirs = magick_decode(file, reader.substr(7, colon - 7), std::stoi(reader.substr(colon + 1)), 0,
                               c.source.model == ColorModel::Lab ? "-set colorspace sRGB -set comment Lab" : "");
    }
    // The reader may return fewer channels or another depth than the source has, and the
    // comparisons below need equal formats. A preset that drops alpha, for example, is compared as
    // RGB.
    Raster expected = imaging::convert(source, theirs.format());
    if (c.min_psnr == 0)
        EXPECT_EQ(differing_samples(theirs, expected), 0u);
    else
        EXPECT_GT(psnr(theirs, expected), c.min_psnr);
    // Our decoder reads it back the same way.
    FileStream in(file.string(), FileMode::Read);
    auto pages = decode_tiff(in);
    ASSERT_EQ(pages.size(), 1u);
    // Pixels alone would not show that another compression was written than the one asked for.
    EXPECT_EQ(pages[0].options.compression, c.options.compression);
    Raster ours = imaging::convert(pages[0].raster, theirs.format());
    if (c.min_psnr == 0)
        EXPECT_EQ(differing_samples(ours, expected), 0u);
    else
        EXPECT_GT(psnr(ours, expected), c.min_psnr);
}

const PixelFormat kRgb = kRgb8;
const PixelFormat kGray = kGray8;
const PixelFormat kCmyk = kCmyk8;
const PixelFormat kLab = kLab8;

// The lambda at the end turns each name into a part of the test's name, so names must be unique
// and hold only letters, digits and underscores. Rows with a threshold are those that cannot be
// exact: JPEG loses detail, premultiplied colour is rounded again when alpha is divided out, and
// Lab takes a detour through 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffEncode,
    ::testing::Values(
        EncodeCase{"rgb_lzw_predictor", kRgb,
                   with(opts(C::Lzw), [](auto& o) { o.predictor = TiffPredictor::Horizontal; }), "pillow:RGB", 0},
        EncodeCase{"rgba_deflate_planar", PixelFormat::rgba8(),
                   with(opts(C::AdobeDeflate), [](auto& o) { o.planar_configuration = TiffPlanarConfigs::Separate; }),
                   "pillow:RGBA", 0},
        EncodeCase{
            "rgba_tiled_big_endian", PixelFormat::rgba8(),
            with(opts(C::Packbits),
                 [](auto& o) { o.tile_width = 32, o.tile_length = 16, o.byte_order = TiffByteOrder::BigEndian; }),
            "pillow:RGBA", 0},
        EncodeCase{"rgba_associated", PixelFormat::rgba8(),
                   with(opts(C::None), [](auto& o) { o.premultiply_components = true; }), "magick:rgba:8", 30},
        EncodeCase{"gray16_packbits", kGray16, opts(C::Packbits), "magick:gray:16", 0},
        EncodeCase{"rgb16_deflate_tiled", kRgb16,
                   with(opts(C::Deflate),
                        [](auto& o) { o.tile_width = o.tile_length = 16, o.predictor = TiffPredictor::Horizontal; }),
                   "magick:rgb:16", 0},
        EncodeCase{"bilevel_fax4", kGray, TiffOptions::from_expected_format(TiffExpectedFormat::TiffCcittFax4),
                   "pillow:L", 0, 1},
        EncodeCase{"bilevel_fax3", kGray, TiffOptions::from_expected_format(TiffExpectedFormat::TiffCcittFax3),
                   "pillow:L", 0, 1},
        EncodeCase{"bilevel_lzw", kGray, TiffOptions::from_expected_format(TiffExpectedFormat::TiffLzwBw), "pillow:L",
                   0, 1},
        EncodeCase{"bilevel_ccitt_rle", kGray, TiffOptions::from_expected_format(TiffExpectedFormat::TiffCcitRle),
                   "pillow:L", 0, 1},
        EncodeCase{"gray2", kGray, opts(C::None, P::MinIsBlack, {2}), "pillow:L", 0, 2},
        EncodeCase{"gray4_miniswhite", kGray, opts(C::Lzw, P::MinIsWhite, {4}), "pillow:L", 0, 4},
        EncodeCase{"palette8", kRgb, opts(C::Lzw, P::Palette, {8}), "pillow:RGB", 0, 1},
        EncodeCase{"palette4", kRgb, opts(C::Packbits, P::Palette, {4}), "pillow:RGB", 0, 1},
        EncodeCase{"cmyk_lzw", kCmyk, opts(C::Lzw), "pillow:CMYK", 0},
        // Pillow stores CIELab a and b unsigned, against the TIFF standard; ImageMagick
        // reads them right, off by one level from its 16-bit round trip.
        EncodeCase{"lab_cielab", kLab, opts(C::None), "magick:rgb:8", 45},
        EncodeCase{"float_gray", kGrayF,
                   with(opts(C::AdobeDeflate), [](auto& o) { o.sample_format = {TiffSampleFormats::IeeeFp}; }),
                   "pillow:F", 0},
        EncodeCase{"jpeg_ycbcr", kRgb,
                   with(TiffOptions::from_expected_format(TiffExpectedFormat::TiffJpegYCbCr),
                        [](auto& o) { o.compressed_quality = 92; }),
                   "pillow:RGB", 30},
        EncodeCase{"jpeg_rgb_preset_drops_alpha", PixelFormat::rgba8(),
                   TiffOptions::from_expected_format(TiffExpectedFormat::TiffJpegRgb), "pillow:RGB", 30},
        EncodeCase{"rgb_preset_none", PixelFormat::rgba8(),
                   TiffOptions::from_expected_format(TiffExpectedFormat::TiffNoCompressionRgb), "pillow:RGB", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The pages differ in size and format, so a page that took over its neighbour's layout would fail.
// One options object serves all three pages.
TEST(TiffEncode, PagesAndMetadata) {
    VEMORA_REQUIRE_PILLOW();
    TempDir dir;
    Raster a = sample_image(30, 20, kRgb, 1), b = sample_image(11, 40, PixelFormat::rgba8(), 2),
           c = sample_image(5, 5, kGray, 3);
    RasterRowSource ra = borrow_rows(a), rb = borrow_rows(b), rc = borrow_rows(c);
    RowSource* pages[] = {&ra, &rb, &rc};
    TiffOptions o;
    o.artist = "An Artist";
    o.copyright = "(c) nobody";
    o.image_description = "three pages";
    o.software_type = "vemora";
    o.scanner_manufacturer = "Make";
    o.xp_title = "Titel \xc3\xa4";
    // The two axes differ so that swapped values would show.
    o.resolution_settings = {300, 200};
    std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    o.xmp_data.assign(xmp.begin(), xmp.end());
    auto file = dir / "pages.tif";
    save(std::span<RowSource* const>(pages), file.string(), o);
    FileStream in(file.string(), FileMode::Read);
    auto d = decode_tiff(in);
    ASSERT_EQ(d.size(), 3u);
    const Raster* src[] = {&a, &b, &c};
    const char* modes[] = {"RGB", "RGBA", "L"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(differing_samples(d[static_cast<std::size_t>(i)].raster, *src[i]), 0u) << i;
        EXPECT_EQ(differing_samples(pillow_decode(file, modes[i], i), *src[i]), 0u) << i;
        // The pair is the page's index from zero and the total: the last page holds {2, 3}.
        EXPECT_EQ(d[static_cast<std::size_t>(i)].options.page_number,
                  (std::vector<std::uint16_t>{std::uint16_t(i), 3}));
        EXPECT_EQ(d[static_cast<std::size_t>(i)].options.sub_file_type, TiffNewSubFileTypes::FileTypePage);
    }
    // The text tags are read from the second page, which shows that they are not written to the
    // first one only.
    const TiffOptions& r = d[1].options;
    EXPECT_EQ(r.artist, o.artist);
    EXPECT_EQ(r.copyright, o.copyright);
    EXPECT_EQ(r.image_description, o.image_description);
    EXPECT_EQ(r.software_type, o.software_type);
    EXPECT_EQ(r.scanner_manufacturer, o.scanner_manufacturer);
    EXPECT_EQ(r.xp_title, o.xp_title);
    // TIFF stores a resolution as a fraction of two integers, hence the small tolerance.
    EXPECT_NEAR(d[1].resolution.horizontal_resolution, 300, 0.01);
    EXPECT_NEAR(d[1].resolution.vertical_resolution, 200, 0.01);
    EXPECT_EQ(std::string(d[1].metadata.xmp_data.begin(), d[1].metadata.xmp_data.end()), xmp);
}

// The XP tags hold UTF-16: characters beyond the first 64K travel as
// surrogate pairs and must come back as the same UTF-8.
TEST(TiffEncode, XpTagsKeepEveryCharacter) {
    TiffOptions o;
    // The four-byte sequence is U+1F600 and needs a surrogate pair; the two-byte and three-byte
    // ones fit one UTF-16 unit each. The mix shows that a pair does not upset the characters after
    // it.
    o.xp_comment = "smile \xf0\x9f\x98\x80, \xc3\xa4 and \xe2\x82\xac";
    o.xp_keywords = "\xf0\x90\x8d\x88";
    MemoryStream out;
    encode(sample_image(4, 4, kRgb), out, o);
    MemoryStream in(out.take_bytes());
    const TiffOptions r = decode_tiff(in).at(0).options;
    EXPECT_EQ(r.xp_comment, o.xp_comment);
    EXPECT_EQ(r.xp_keywords, o.xp_keywords);
}

// Tiles are written a row of tiles at a time: the source is asked for no
// more rows at once than a tile is high, and only forward.
TEST(TiffEncode, TilesStreamInBands) {
    // Neither side is a whole number of tiles: 200 rows make six bands of 32 and a last one of 8,
    // and 300 columns make four tiles of 64 and 44 left over.
    ForwardOnlySource source(300, 200);
    TiffOptions o;
    o.tile_width = 64, o.tile_length = 32;
    MemoryStream out;
    encode(source, out, o);
    // Equality also fails if the encoder asks for smaller pieces throughout. A step backwards
    // needs no check here, since the source throws on it inside encode.
    EXPECT_EQ(source.largest_read(), 32);
    MemoryStream in(out.take_bytes());
    auto d = decode_tiff(in);
    ASSERT_EQ(d.size(), 1u);
    // Row 199 is the last row of the short final band, so it is right only if the bands before it
    // were placed correctly. Index 5 is the second sample of the second pixel, at four samples a
    // pixel.
    EXPECT_EQ(d[0].raster.row(199)[5], ForwardOnlySource::value(199, 5));
    EXPECT_EQ(d[0].options.tile_width, 64u);
}

// JPEG strips are whole rows of blocks: strip heights that are not (the
// default one of a wide image, or one asked for) grow to the next that is,
// and the file reads back.
TEST(TiffEncode, JpegStripsHoldWholeBlockRows) {
    struct Case {
        TiffExpectedFormat format;
        std::uint32_t rows_per_strip;  // 0: the encoder's own
        // Rows covered by one row of JPEG blocks: 8 when each channel has full height, 16 when the
        // chroma has half of it.
        std::uint32_t unit;
    };
    // A wide image makes the encoder's own strip height small, which is where rounding up to whole
    // blocks matters.
    const Raster source = smooth_image(817, 120, kRgb);
    for (const Case& c : {Case{TiffExpectedFormat::TiffJpegRgb, 0, 8}, Case{TiffExpectedFormat::TiffJpegRgb, 10, 8},
                          Case{TiffExpectedFormat::TiffJpegYCbCr, 0, 16},
                          Case{TiffExpectedFormat::TiffJpegYCbCr, 10, 16}}) {
        SCOPED_TRACE(static_cast<int>(c.format));
        SCOPED_TRACE(c.rows_per_strip);
        TiffOptions o = TiffOptions::from_expected_format(c.format);
        o.rows_per_strip = c.rows_per_strip;
        MemoryStream out;
        ASSERT_NO_THROW(encode(source, out, o));
        MemoryStream in(out.take_bytes());
        auto d = decode_tiff(in);
        ASSERT_EQ(d.size(), 1u);
        // A request for 10 rows becomes 16 under the rule above, for either unit. The test asks
        // only for a multiple of the unit, because the encoder's own choice is not fixed here.
        EXPECT_EQ(d[0].options.rows_per_strip % c.unit, 0u);
        // One strip of all 120 rows would pass the check above for a unit of 8, since 120 is 15
        // times 8. This makes sure there are several strips to join.
        EXPECT_LT(d[0].options.rows_per_strip, 120u);
        EXPECT_GT(psnr(imaging::convert(d[0].raster, source.format()), source), 30);
    }
}

// Each refusal is tied to an exception type, so callers can tell options that contradict each
// other from a layout that is not supported. The calls share one output stream because none of
// them is expected to succeed.
TEST(TiffEncode, RefusesInvalidOptions) {
    Raster rgb = sample_image(8, 8, kRgb);
    MemoryStream out;
    // JBIG is bilevel only; libtiff's word-aligned RLE does not read back.
    EXPECT_THROW(encode(rgb, out, opts(C::Jbig, P::Rgb, {8, 8, 8})), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::CcittRleW)), NotSupportedException);
    EXPECT_THROW(encode(rgb, out, opts(C::PixarLog, P::MinIsBlack, {4})), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::Sgilog24, P::Logl)), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::Sgilog, P::Rgb)), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::None, P::Mask, {8})), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::Ojpeg)), NotSupportedException);
    // TIFF counts LZW among its extensions, so it contradicts a request for a baseline file.
    EXPECT_THROW(encode(rgb, out, with(opts(C::Lzw), [](auto& o) { o.file_standard = TiffFileStandards::Baseline; })),
                 ArgumentException);
    // TIFF requires tile sides that are multiples of 16; the width of 20 breaks this while the
    // length of 16 keeps it.
    EXPECT_THROW(encode(rgb, out, with(opts(C::None), [](auto& o) { o.tile_width = 20, o.tile_length = 16; })),
                 ArgumentException);
    // The next three vary the bit list for RGB: unequal depths, one entry too few, and a depth of
    // 4 for each channel.
    EXPECT_THROW(encode(rgb, out, opts(C::None, P::Rgb, {8, 16, 8})), NotSupportedException);
    EXPECT_THROW(encode(rgb, out, opts(C::None, P::Rgb, {8, 8})), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::None, P::Rgb, {4, 4, 4})), ArgumentException);
    EXPECT_THROW(encode(rgb, out, opts(C::None, P::Ycbcr)), NotSupportedException);
    EXPECT_THROW(encode(rgb, out, opts(C::None, P::Logluv)), ArgumentException);
    EXPECT_THROW(encode(rgb, out, with(opts(C::Jpeg), [](auto& o) { o.compressed_quality = 0; })),
                 ArgumentOutOfRangeException);
    // The source is 8 pixels wide, so a stated width of 9 contradicts it.
    EXPECT_THROW(encode(rgb, out, with(opts(C::None), [](auto& o) { o.image_width = 9; })), ArgumentException);
}

// Lab samples stored with ITU's ranges come back as the same samples (within
// the rounding of the wider a* and b* steps), and the file holds ITU values:
// a* 0 at 85/170 of the range, b* 0 at 75/200.
TEST(TiffEncode, ItuLabRoundTrips) {
    Raster lab(3, 1, PixelFormat{ColorModel::Lab, false, SampleType::UInt8});
    // Three pixels of L*, a* and b*, where 128 stands for zero on the a* and b* axes. The second
    // pixel has a* 50 and b* -30, the third a* -48 and b* 32, all inside the ITU ranges of -85 to
    // 85 and -75 to 125.
    const std::uint8_t samples[] = {128, 128, 128, 255, 178, 98, 60, 80, 160};
    std::memcpy(lab.row(0), samples, sizeof samples);
    MemoryStream out;
    encode(lab, out, opts(C::None, P::Itulab, {8, 8, 8}));
    // Kept in a variable because the raw file is searched again after decoding.
    const auto bytes = out.take_bytes();
    MemoryStream in(bytes);
    auto d = decode_tiff(in);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].raster.format().model, ColorModel::Lab);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(d[0].raster.row(0)[i], samples[i], 1) << i;
    const std::uint8_t* strip = nullptr;
    // The round trip would also pass if the file held ordinary CIELab values, so the stored bytes
    // are checked as well. No compression is used, so the first pixel stands in the file as it is,
    // but its place is not fixed and the whole file is searched. Adding 3 to i, instead of taking
    // 3 from the size, keeps the unsigned bound from wrapping.
    for (std::size_t i = 0; i + 3 <= bytes.size(); ++i)
        if (bytes[i] == 128 && bytes[i + 1] == 128 && bytes[i + 2] == 96) strip = &bytes[i];
    ASSERT_NE(strip, nullptr);  // L* 50: 128; a* 0: 127.5 rounds up; b* 0: 95.6 rounds to 96
}

// RGB written as inks or CIE Lab goes through the colour module, and reads
// back as the same colours (red and white lie within the inks' gamut).
TEST(TiffEncode, WritesRgbAsCmykAndLab) {
    Raster rgb(2, 1, PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
    const std::uint8_t red_white[] = {255, 0, 0, 255, 255, 255};
    std::memcpy(rgb.row(0), red_white, sizeof red_white);
    const struct {
        P photometric;
        std::vector<std::uint16_t> bits;
        ColorModel model;
        // Largest difference allowed per 8-bit sample. Inks get 48, so a red of 255 may come back
        // as low as 207 and a green of 0 as high as 48, which still tells the colours apart.
        int tolerance;
    } cases[] = {{P::Separated, {8, 8, 8, 8}, ColorModel::CMYK, 48}, {P::Cielab, {8, 8, 8}, ColorModel::Lab, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.photometric));
        MemoryStream out;
        encode(rgb, out, opts(C::Lzw, c.photometric, c.bits));
        MemoryStream in(out.take_bytes());
        auto d = decode_tiff(in);
        ASSERT_EQ(d.size(), 1u);
        // The decoder keeps the colour model of the file, so the way back to RGB is a separate
        // step below.
        EXPECT_EQ(d[0].raster.format().model, c.model);
        const Raster back = imaging::convert_any(d[0].raster, PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.row(0)[i], red_white[i], c.tolerance) << i;
    }
}

struct DecodeCase {
    const char* name;
    // The kwargs are a Python dict literal, parsed by the Pillow script. The ImageMagick arguments
    // go into a shell command unquoted, between the input and the output file.
    const char* writer;  // "pillow:<mode>:<kwargs>" or "magick:<args>"
};

class TiffDecode : public ::testing::TestWithParam<DecodeCase> {};

// Files of other writers decode to what Pillow (or ImageMagick for what
// Pillow cannot read) reads from them.
TEST_P(TiffDecode, ReadsFilesOfAnotherWriter) {
    // Both programs are needed whichever one writes: Pillow also makes the PNG that ImageMagick
    // starts from, and the format of the decoded page decides which of them reads the file.
    VEMORA_REQUIRE_PILLOW();
    VEMORA_REQUIRE_MAGICK();
    const std::string writer = GetParam().writer;
    TempDir dir;
    auto file = dir / "in.tif";
    Raster src = sample_image(67, 39, PixelFormat::rgba8(), 21);
    if (writer.rfind("pillow:", 0) == 0) {
        // Only the first colon after the prefix separates mode and kwargs; the dict may contain
        // more. In "pillow:RGB:{}" it is at 10, so the mode is "RGB" and the rest is "{}".
        const auto colon = writer.find(':', 7);
        const std::string mode = writer.substr(7, colon - 7);
        Raster s = mode == "RGB" ? imaging::convert(src, kRgb) : mode == "L" ? imaging::convert(src, kGray) : src;
        // The RGBA bytes are reused as ink values, since both formats have four 8-bit channels a
        // pixel. The colours need not make sense: the test compares two readings of the file, not
        // the file with the source.
        if (mode == "CMYK") {
            s = Raster(src.width(), src.height(), kCmyk);
            std::memcpy(s.bytes().data(), src.bytes().data(), s.bytes().size());
        }
        pillow_encode(s, mode, file, "TIFF", writer.substr(colon + 1));
    } else {
        auto png = dir / "src.png";
        pillow_encode(src, "RGBA", png, "PNG");
        // The arguments follow the input because ImageMagick applies operators to images it has
        // already read.
        ASSERT_EQ(magick(png.string() + " " + writer.substr(7) + " " + file.string()), 0);
    }
    FileStream in(file.string(), FileMode::Read);
    auto pages = decode_tiff(in);
    ASSERT_GE(pages.size(), 1u);
    const Raster& ours = pages[0].raster;
    const PixelFormat f = ours.format();
    // Other depths and Lab take the ImageMagick branch, where both sides are compared as 16-bit
    // samples.
    if (f.type == SampleType::UInt8 && f.model != ColorModel::Lab) {
        // The mode follows the decoded format, so that Pillow returns the same channels;
        // differing_samples fails on rasters of unequal format.
        const char* mode = f.model == ColorModel::CMYK   ? "CMYK"
                           : f.model == ColorModel::Gray ? (f.alpha ? "LA" : "L")
                                                         : (f.alpha ? "RGBA" : "RGB");
        // The match is on the writer's arguments, which contain alpha=associated, and not on the
        // name of the case.
        if (writer.find("associated") != std::string::npos) {
            EXPECT_GT(psnr(ours, pillow_decode(file, mode)), 45.0);  // unpremultiplying rounds its own way
        } else {
            EXPECT_EQ(differing_samples(ours, pillow_decode(file, mode)), 0u);
        }
    } else {
        const char* map = f.model == ColorModel::Gray ? "gray" : f.alpha ? "rgba" : "rgb";
        Raster theirs = magick_decode(file, map, 16);
        // With a peak of 65535, 60 dB allows a root mean square error of about 65 levels, a
        // quarter of one 8-bit step.
        EXPECT_GT(psnr(imaging::convert(ours, theirs.format()), theirs), 60.0);
    }
}

// The rows vary one writer's choice or a few at a time: compression, tiles, planes, byte order,
// depth, alpha and photometric. Turning alpha off removes the fourth channel that the shared RGBA
// source would otherwise bring along.
INSTANTIATE_TEST_SUITE_P(
    Writers, TiffDecode,
    ::testing::Values(DecodeCase{"pillow_rgb_raw", "pillow:RGB:{}"},
                      DecodeCase{"pillow_rgba_lzw", "pillow:RGBA:{'compression': 'tiff_lzw'}"},
                      DecodeCase{"pillow_gray_deflate", "pillow:L:{'compression': 'tiff_adobe_deflate'}"},
                      DecodeCase{"pillow_cmyk", "pillow:CMYK:{}"},
                      DecodeCase{"pillow_jpeg", "pillow:RGB:{'compression': 'jpeg'}"},
                      DecodeCase{"magick_tiled", "magick:-alpha off -define tiff:tile-geometry=32x32 -compress zip"},
                      DecodeCase{"magick_planar", "magick:-interlace plane -compress lzw"},
                      DecodeCase{"magick_big_endian16", "magick:-endian MSB -depth 16 -compress zip"},
                      DecodeCase{"magick_associated", "magick:-define tiff:alpha=associated"},
                      DecodeCase{"magick_miniswhite_fax", "magick:-alpha off -monochrome -compress group4"},
                      DecodeCase{"magick_palette", "magick:-alpha off -colors 50 -type palette"},
                      DecodeCase{"magick_float",
                                 "magick:-alpha off -colorspace gray -define quantum:format=floating-point -depth 32"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TiffDecode, BadInputRaisesTiffImageException) {
    MemoryStream out;
    encode(sample_image(40, 40, kRgb), out, opts(C::Lzw));
    const auto good = out.take_bytes();
    // Takes the bytes by value, so the intact file stays available for the damaged copies that
    // follow.
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        expect_rejected<TiffImageException>([](Stream& in) { decode_tiff(in); }, std::move(bytes), what);
    };
    expect_error({}, "empty");
    // The header puts the first directory at offset 8, which is exactly where this file ends.
    expect_error({'I', 'I', 42, 0, 8, 0, 0, 0}, "no directory");
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated");
    auto garbage = good;
    // Starting after the 8-byte header keeps the file recognisable as TIFF, so the damage reaches
    // the directory and the strips.
    for (std::size_t i = 8; i < garbage.size(); i += 7) garbage[i] ^= 0x5a;
    // Damaged data may still happen to decode, so both outcomes pass. What fails the test is a
    // crash or an exception that is not the library's own.
    try {
        MemoryStream in(std::move(garbage));
        decode_tiff(in);
    } catch (const Exception&) {
    }
    DecodeLimits limits;
    // The image has 40 x 40 = 1600 pixels, so this limit refuses a file that is otherwise intact.
    limits.max_pixels = 1000;
    MemoryStream in(good);
    EXPECT_THROW(decode_tiff(in, limits), TiffImageException);
}

}  // namespace

// The claimed size comes to about 19 billion samples.
TEST(TiffDecode, ImageOutOfProportionToTheFileIsRefused) {
    // A 202-byte fax file (found by fuzzing) claiming 9 x 63993 pixels of
    // 32830 samples each: refused before anything is allocated.
    const std::uint8_t file[] = {
        0x49, 0x49, 0x2a, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x26, 0xb8, 0x20, 0xb8, 0x48, 0x28, 0x61, 0x05, 0xf6,
        0x14, 0x20, 0x82, 0x09, 0xdb, 0x61, 0x5f, 0x80, 0x08, 0x00, 0x80, 0x0e, 0x00, 0xfe, 0x00, 0x04, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x09,
        0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0xf9, 0xf9, 0x00, 0x00, 0x02, 0x01,
        0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x0a, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x01, 0x04, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x3e, 0x80, 0x00, 0x00, 0x1e, 0x01, 0x03,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x14, 0x00, 0x00, 0x00, 0x1c, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x53,
        0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    MemoryStream in(std::span<const std::uint8_t>(file, sizeof(file)), nullptr);
    try {
        decode_tiff(in);
        FAIL() << "no exception";
    } catch (const TiffImageException& e) {
        // Other faults in a file raise the same type, so the message is what shows that the size
        // check was the one to refuse it.
        EXPECT_NE(std::string(e.what()).find("far larger than"), std::string::npos) << e.what();
    }
}

namespace {

// A little-endian TIFF of `pages` directories of 1024 x 1024 grey pixels
// that all point to one deflated blank strip.
std::vector<std::uint8_t> pages_sharing_one_strip(int pages) {
    // The file is laid out as the 8-byte header, the packed strip, a padding byte if needed, and
    // then the directories, each linked from the one before.
    std::vector<std::uint8_t> blank(1024 * 1024, 0);
    // compressBound gives the room that compress2 may need at worst. compress2 then overwrites
    // packed_size with the length it used, and the buffer is cut to that.
    uLongf packed_size = compressBound(static_cast<uLong>(blank.size()));
    std::vector<std::uint8_t> strip(packed_size);
    EXPECT_EQ(compress2(strip.data(), &packed_size, blank.data(), static_cast<uLong>(blank.size()), 9), Z_OK);
    strip.resize(packed_size);
    std::vector<std::uint8_t> f;
    // A directory takes 2 + 9 x 12 + 4 = 114 bytes, so 120 a page leaves room for the padding too.
    f.reserve(8 + strip.size() + static_cast<std::size_t>(pages) * 120);
    f.assign({'I', 'I', 42, 0, 0, 0, 0, 0});
    // Low byte first, as the II in the header promises: 1024 written by put32 becomes 0, 4, 0, 0.
    auto put16 = [&](std::uint16_t v) { f.insert(f.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    auto put32 = [&](std::uint32_t v) { put16(std::uint16_t(v)), put16(std::uint16_t(v >> 16)); };
    auto patch32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&f[at], &v, 4); };
    const auto strip_at = static_cast<std::uint32_t>(f.size());
    f.insert(f.end(), strip.begin(), strip.end());
    // TIFF wants directories to begin at an even offset.
    if (f.size() % 2) f.push_back(0);
    std::size_t link = 4;  // where the offset of the next directory goes
    for (int p = 0; p < pages; ++p) {
        // The end of the file is where this directory begins, so the link must be filled in before
        // anything is appended.
        patch32(link, static_cast<std::uint32_t>(f.size()));
        // Each entry is a tag, a type and a value, where type 3 is a 16-bit and type 4 a 32-bit
        // number. Tags must stay in ascending order, and put16(9) below must match their count.
        // Tag 273, the strip offset, is the same for each page, which is how the pages share their
        // data.
        const std::uint32_t entries[][3] = {
            {256, 4, 1024}, {257, 4, 1024}, {258, 3, 8},
            {259, 3, 8},    {262, 3, 1},    {273, 4, strip_at},
            {277, 3, 1},    {278, 4, 1024}, {279, 4, static_cast<std::uint32_t>(strip.size())}};
        put16(9);
        for (const auto& e : entries) {
            put16(std::uint16_t(e[0])), put16(std::uint16_t(e[1])), put32(1);
            // The value field is four bytes wide; a 16-bit value fills the first two and zeros the
            // rest.
            e[1] == 3 ? (put16(std::uint16_t(e[2])), put16(0)) : put32(e[2]);
        }
        // The zero written here ends the chain unless the next page replaces it with its own
        // offset.
        link = f.size();
        put32(0);
    }
    return f;
}

}  // namespace

// Pages may share their strips, so the proportion of pixels to file holds
// over all pages together: a 12 KB file of a hundred pages that each fit
// alone must not decode to 100 MB.
TEST(TiffDecode, PagesTogetherStayInProportionToTheFile) {
    // Sharing a strip is allowed in itself: three pages stay within the proportion and must
    // decode.
    MemoryStream few(pages_sharing_one_strip(3));
    EXPECT_EQ(decode_tiff(few).size(), 3u);
    MemoryStream many(pages_sharing_one_strip(100));
    try {
        decode_tiff(many);
        FAIL() << "no exception";
    } catch (const TiffImageException& e) {
        EXPECT_NE(std::string(e.what()).find("far larger than"), std::string::npos) << e.what();
    }
}
