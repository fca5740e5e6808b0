/*
 * Runs images through the JPEG encoder and decoder in memory or through temporary files, and
 * compares the result with the source or with what Pillow, ImageMagick or CharLS make of the same
 * bytes. Most tests follow one path: a generated raster and a JpegOptions go into encode or save,
 * the bytes go into decode_jpeg, and the returned raster, options, metadata and resolution are
 * checked. The parameterized suites take their settings from case structs, while the plain tests
 * cover refusals, damaged input and the search for a quality. Lossy pixels are held to a PSNR or
 * to a largest difference per sample, since exact equality holds only where the coding allows it.
 */
#include "tools.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/bmp.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <charls/charls.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

using M = JpegCompressionColorMode;
const PixelFormat kRgb = kRgb8;
const PixelFormat kGray = kGray8;
const PixelFormat kCmyk = kCmyk8;

// One encoder setup and the PSNR it must exceed. Empty h and v leave the sampling to the encoder,
// and the test then does not check which factors come back.
struct EncodeCase {
    const char* name;
    M color;
    JpegCompressionMode mode;
    int quality;
    std::vector<std::uint8_t> h, v;  // sampling
    double min_psnr;                 // against the source, on a smooth image
};

// Googletest registers the parameterized tests under the instantiation's prefix, as
// Modes/JpegEncode, so the plain TESTs that also use the name JpegEncode form a separate suite and
// do not need this fixture.
class JpegEncode : public ::testing::TestWithParam<EncodeCase> {};

// Pillow (its own libjpeg) decodes our files to what we decode, and the
// pixels stay within the stated PSNR of the source.
TEST_P(JpegEncode, PillowDecodesWithinTheBound) {
    VEMORA_REQUIRE_PILLOW();
    const EncodeCase& c = GetParam();
    TempDir dir;
    // YCCK is only the form in which CMYK is stored in the file, so both four-channel cases start
    // from CMYK pixels and are read back as CMYK.
    const bool four = c.color == M::Cmyk || c.color == M::Ycck;
    const PixelFormat f = four ? kCmyk : c.color == M::Grayscale ? kGray : kRgb;
    // Neither side is a multiple of the 8-pixel block (121 = 15 * 8 + 1, 67 = 8 * 8 + 3), so the
    // blocks at the right and bottom edges are only partly covered by the image and their padding
    // is exercised too.
    Raster source = smooth_image(121, 67, f);
    JpegOptions o;
    o.color_type = c.color;
    o.compression_type = c.mode;
    o.quality = c.quality;
    o.horizontal_sampling = c.h;
    o.vertical_sampling = c.v;
    auto file = dir / "out.jpg";
    save(source, file.string(), o);
    // Pillow's mode has to give the source's channel layout, because the two rasters are compared
    // sample by sample.
    Raster theirs = pillow_decode(file, four ? "CMYK" : c.color == M::Grayscale ? "L" : "RGB");
    EXPECT_GT(psnr(theirs, source), c.min_psnr);
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_jpeg(in);
    EXPECT_EQ(ours.options.color_type, c.color);
    EXPECT_EQ(ours.options.compression_type, c.mode);
    if (!c.h.empty()) {
        EXPECT_EQ(ours.options.horizontal_sampling, c.h);
    }
    // Two decoders may round differently, so this is a bound and not equality. With a peak of 255,
    // 50 dB is a mean squared error of about 0.65, so the typical difference stays below one
    // level.
    EXPECT_GT(psnr(ours.raster, theirs), 50.0);
}

// The floors follow the loss each case allows: 40 dB at quality 95 without chroma subsampling, 33
// dB at quality 75 with halved chroma. The case name becomes part of the test name, so it must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, JpegEncode,
    ::testing::Values(
        EncodeCase{"ycbcr_420", M::YCbCr, JpegCompressionMode::Baseline, 90, {}, {}, 36},
        EncodeCase{"ycbcr_444_q95", M::YCbCr, JpegCompressionMode::Baseline, 95, {1, 1, 1}, {1, 1, 1}, 40},
        EncodeCase{"ycbcr_422_progressive", M::YCbCr, JpegCompressionMode::Progressive, 75, {2, 1, 1}, {1, 1, 1}, 33},
        EncodeCase{"gray", M::Grayscale, JpegCompressionMode::Baseline, 90, {}, {}, 40},
        EncodeCase{"rgb", M::Rgb, JpegCompressionMode::Progressive, 90, {}, {}, 36},
        EncodeCase{"cmyk", M::Cmyk, JpegCompressionMode::Baseline, 90, {}, {}, 36},
        EncodeCase{"ycck", M::Ycck, JpegCompressionMode::Baseline, 90, {}, {}, 34}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JpegEncode, MetadataBlocksRoundTrip) {
    Raster source = smooth_image(40, 30, kRgb);
    JpegOptions o;
    o.comment = "a comment";
    o.exif_data = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    o.xmp_data.assign(xmp.begin(), xmp.end());
    o.rgb_color_profile.assign(3000, 7);  // spans one ICC marker; opaque to the codec
    // Two different values, so that swapped axes would show.
    o.resolution_settings = {150, 300};
    MemoryStream out;
    encode(source, out, o);
    MemoryStream in(out.take_bytes());
    auto d = decode_jpeg(in);
    EXPECT_EQ(d.metadata.comments, std::vector<std::string>{"a comment"});
    EXPECT_EQ(d.metadata.exif_data, o.exif_data);
    EXPECT_EQ(std::string(d.metadata.xmp_data.begin(), d.metadata.xmp_data.end()), xmp);
    EXPECT_EQ(d.metadata.icc_profile, o.rgb_color_profile);
    EXPECT_NEAR(d.resolution.horizontal_resolution, 150, 0.01);
    EXPECT_NEAR(d.resolution.vertical_resolution, 300, 0.01);
    // The options named no JFIF data, yet a resolution alone must produce it. ASSERT stops here if
    // it is absent, because the next line dereferences the optional.
    ASSERT_TRUE(d.options.jfif);
    EXPECT_EQ(d.options.jfif->density_units, JfifDensityUnits::PixelsPerInch);

    JpegOptions j;
    // Explicit JFIF fields in centimetres, with no resolution_settings beside them. The file has
    // to carry these units and this density as given.
    j.jfif = JfifData{JfifDensityUnits::PixelsPerCm, 0x0102, 40, 20, {}};
    MemoryStream out2;
    encode(source, out2, j);
    MemoryStream in2(out2.take_bytes());
    auto d2 = decode_jpeg(in2);
    ASSERT_TRUE(d2.options.jfif);
    EXPECT_EQ(d2.options.jfif->version, 0x0102);
    EXPECT_EQ(d2.options.jfif->x_density, 40);
    // The decoded resolution is in pixels per inch whatever unit the file uses: 40 per cm * 2.54 =
    // 101.6.
    EXPECT_NEAR(d2.resolution.horizontal_resolution, 101.6, 0.01);
}

// The JFIF density field holds 1 to 65535: a resolution beyond is held
// at the end of the range, not wrapped around it, in either process; one
// that is no positive number is none (the file says no density).
TEST(JpegEncode, ResolutionsOutsideTheDensityFieldAreHeldToIt) {
    const Raster source = smooth_image(16, 16, kGray);
    struct Case {
        double resolution;
        double density;
    };
    for (const JpegCompressionMode mode : {JpegCompressionMode::Baseline, JpegCompressionMode::Lossless}) {
        // The second number is the density expected back. Wrapped to 16 bits, 100000 would come
        // back as 34464 (100000 - 65536), a plausible but false value, where the test wants 65535.
        // The negative value and the NaN must both end as 0; NaN compares false with every number,
        // so a plain range check alone does not catch it.
        for (const Case& c : {Case{300, 300}, Case{1e12, 65535}, Case{100000, 65535}, Case{-72, 0},
                              Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
            // Names the failing resolution in the output, as the checks below are shared by all
            // cases.
            SCOPED_TRACE(c.resolution);
            JpegOptions o;
            o.compression_type = mode;
            o.color_type = JpegCompressionColorMode::Grayscale;
            o.resolution_settings = {c.resolution, c.resolution};
            MemoryStream out;
            encode(source, out, o);
            MemoryStream in(out.take_bytes());
            auto d = decode_jpeg(in);
            EXPECT_DOUBLE_EQ(d.resolution.horizontal_resolution, c.density);
            EXPECT_DOUBLE_EQ(d.resolution.vertical_resolution, c.density);
        }
    }
}

TEST(JpegEncode, AlphaIsDroppedOrBlendedOntoWhite) {
    // All samples are zero, so the two treatments lie as far apart as they can: dropping the alpha
    // leaves black (0), blending onto white gives 255.
    Raster source(16, 16, PixelFormat::rgba8());  // transparent black
    JpegOptions o;
    o.quality = 100;
    for (bool blend : {false, true}) {
        o.preblend_alpha_if_present = blend;
        MemoryStream out;
        encode(source, out, o);
        MemoryStream in(out.take_bytes());
        // Reads the first sample of pixel (8, 8); the decoded image has three bytes a pixel. The
        // image is flat, so one pixel stands for the rest, and quality 100 keeps it within one
        // level.
        EXPECT_NEAR(decode_jpeg(in).raster.row(8)[8 * 3], blend ? 255 : 0, 1) << blend;
    }
}

TEST(JpegEncode, SamplingTooLargeForOneScanIsRefusedByName) {
    // 4x2 for Y beside the 1x1 of the chroma is 10 blocks a unit, the most
    // an interleaved scan holds; one more block is refused before libjpeg.
    Raster source = smooth_image(40, 24, kRgb);
    JpegOptions fits;
    // A list shorter than the number of components is filled up with 1, so {4} is read back below
    // as {4, 1, 1}.
    fits.horizontal_sampling = {4};
    fits.vertical_sampling = {2};
    MemoryStream ok;
    encode(source, ok, fits);
    MemoryStream in(ok.take_bytes());
    EXPECT_EQ(decode_jpeg(in).options.horizontal_sampling, (std::vector<std::uint8_t>{4, 1, 1}));
    for (auto compression : {JpegCompressionMode::Baseline, JpegCompressionMode::Progressive}) {
        JpegOptions o;
        o.compression_type = compression;
        // Blocks a unit are the sum of horizontal times vertical factors: 4 * 2 + 1 * 1 + 2 * 1 =
        // 11, one over the limit of 10.
        o.horizontal_sampling = {4, 1, 2};
        o.vertical_sampling = {2};
        MemoryStream out;
        try {
            encode(source, out, o);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "11 blocks a unit were written";
        } catch (const ArgumentOutOfRangeException& e) {
            // The message must show the lists after filling, [2, 1, 1] for the given {2}, so that
            // the sum of 11 can be followed from the text.
            EXPECT_NE(std::string(e.what()).find("horizontal_sampling [4, 1, 2] and vertical_sampling [2, 1, 1] give "
                                                 "11 blocks"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(JpegEncode, RefusesWhatItCannotWrite) {
    Raster source = smooth_image(8, 8, kRgb);
    MemoryStream out;
    // Each call starts from default options and applies one change, so a refusal can be traced to
    // that change. The tag is a throwaway value passed only for its type, which decltype recovers;
    // EXPECT_THROW also accepts a type derived from it. All calls share one output stream, whose
    // content is not looked at.
    auto refuse = [&](auto change, auto tag) {
        JpegOptions o;
        change(o);
        EXPECT_THROW(encode(source, out, o), decltype(tag));
    };
    auto lossless = [](JpegOptions& o) { o.compression_type = JpegCompressionMode::Lossless; };
    refuse([&](JpegOptions& o) { lossless(o), o.color_type = M::Ycck; }, NotSupportedException(""));
    refuse([&](JpegOptions& o) { lossless(o), o.vertical_sampling = {1, 2}; }, NotSupportedException(""));
    // Lossless JPEG allows a precision of 2 to 16 bits, so 1 and 17 are the nearest values outside
    // it.
    refuse([&](JpegOptions& o) { lossless(o), o.bits_per_channel = 1; }, NotSupportedException(""));
    refuse([&](JpegOptions& o) { lossless(o), o.bits_per_channel = 17; }, NotSupportedException(""));
    // A bit budget is met by trying qualities, and lossless coding has no quality to vary.
    refuse([&](JpegOptions& o) { lossless(o), o.rd_opt_settings = RdOptimizerSettings{}; }, NotSupportedException(""));
    auto ls = [](JpegOptions& o) { o.compression_type = JpegCompressionMode::JpegLs; };
    refuse([&](JpegOptions& o) { ls(o), o.color_type = M::Ycck; }, NotSupportedException(""));
    refuse([&](JpegOptions& o) { ls(o), o.horizontal_sampling = {2, 1, 1}; }, NotSupportedException(""));
    // For 8-bit samples JPEG-LS allows an error bound of 0 to 127 (half of 255, rounded down); 128
    // and -1 are the nearest values outside.
    refuse([&](JpegOptions& o) { ls(o), o.jpeg_ls_allowed_lossy_error = 128; }, ArgumentOutOfRangeException(""));
    refuse([&](JpegOptions& o) { ls(o), o.jpeg_ls_allowed_lossy_error = -1; }, ArgumentOutOfRangeException(""));
    // The modes None, Line and Sample use the values 0 to 2, so 3 is the first value that names no
    // mode.
    refuse([&](JpegOptions& o) { ls(o), o.jpeg_ls_interleave_mode = static_cast<JpegLsInterleaveMode>(3); },
           ArgumentException(""));
    // The thresholds must not decrease, and 9 followed by 3 does.
    refuse([&](JpegOptions& o) { ls(o), o.jpeg_ls_preset = JpegLsPresetCodingParameters{255, 9, 3, 0, 0}; },
           ArgumentException(""));
    refuse([&](JpegOptions& o) { ls(o), o.rd_opt_settings = RdOptimizerSettings{}; }, NotSupportedException(""));
    refuse(
        [&](JpegOptions& o) {
            // Only the combination is refused: a reset value of 32 is accepted with Line
            // interleaving, and Sample is accepted with a reset value of 64, both in the JpegLs
            // cases below.
            ls(o), o.jpeg_ls_interleave_mode = JpegLsInterleaveMode::Sample;
            o.jpeg_ls_preset = JpegLsPresetCodingParameters{0, 0, 0, 0, 32};
        },
        NotSupportedException(""));
    // Here compression_type keeps its default, so this refusal concerns the ordinary lossy process
    // and not the lossless one.
    refuse([](JpegOptions& o) { o.bits_per_channel = 12; }, NotSupportedException(""));
    // Quality runs from 1 to 100; this line and the next test the values just outside.
    refuse([](JpegOptions& o) { o.quality = 0; }, ArgumentOutOfRangeException(""));
    refuse([](JpegOptions& o) { o.quality = 101; }, ArgumentOutOfRangeException(""));
    refuse([](JpegOptions& o) { o.sample_rounding_mode = SampleRoundingMode::Truncate; }, NotSupportedException(""));
    // JPEG sampling factors go from 1 to 4.
    refuse([](JpegOptions& o) { o.horizontal_sampling = {5}; }, ArgumentOutOfRangeException(""));
    // Four factors for an image of three components: a short list is filled up, but a long one is
    // not cut down.
    refuse([](JpegOptions& o) { o.horizontal_sampling = {1, 1, 1, 1}; }, ArgumentException(""));
    refuse([](JpegOptions& o) { o.color_type = static_cast<M>(7); }, ArgumentException(""));
    // A marker segment states its length in 16 bits, and that length counts its own two bytes, so
    // at most 65533 bytes of payload fit. 70000 bytes of XMP cannot go into one segment, whereas
    // an ICC profile of that size is split over several.
    refuse([](JpegOptions& o) { o.xmp_data.assign(70000, 'x'); }, ArgumentException(""));
    // A JFIF thumbnail's width and height are a byte each.
    refuse([](JpegOptions& o) { o.jfif = JfifData{}, o.jfif->thumbnail = Raster(256, 2, PixelFormat::rgba8()); },
           ArgumentException(""));
}

struct DecodeCase {
    const char* name;
    // Both prefixes are seven characters long, and the test relies on that when it cuts them off
    // with substr(7).
    const char* writer;  // "pillow:<mode>:<kwargs>" or "magick:<args>"
};

class JpegDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(JpegDecode, ReadsFilesOfAnotherWriter) {
    VEMORA_REQUIRE_PILLOW();
    VEMORA_REQUIRE_MAGICK();
    const std::string writer = GetParam().writer;
    TempDir dir;
    auto file = dir / "in.jpg";
    // As in the encoder test, neither side is a multiple of 8, so partly filled edge blocks are
    // decoded as well.
    Raster src = smooth_image(83, 51, kRgb);
    if (writer.rfind("pillow:", 0) == 0) {
        // Searching from index 7 skips the prefix's own colon. For "pillow:RGB:{'quality': 85}"
        // the colon found is at 10, the mode is the three characters from 7, "RGB", and everything
        // from 11 on is passed as keyword arguments, which may contain colons themselves.
        const auto colon = writer.find(':', 7);
        const std::string mode = writer.substr(7, colon - 7);
        Raster s = mode == "L" ? imaging::convert(src, kGray) : src;
        // CMYK pixels are generated directly instead of converted, so no colour conversion takes
        // part in the comparison.
        if (mode == "CMYK") s = smooth_image(83, 51, kCmyk);
        pillow_encode(s, mode, file, "JPEG", writer.substr(colon + 1));
    } else {
        // ImageMagick gets its input as PNG, which is lossless, so the only JPEG coding is the one
        // under test.
        auto png = dir / "src.png";
        pillow_encode(src, "RGB", png, "PNG");
        ASSERT_EQ(magick(png.string() + " " + writer.substr(7) + " " + file.string()), 0);
    }
    FileStream in(file.string(), FileMode::Read);
    auto ours = decode_jpeg(in);
    // The mode asked of Pillow follows what our decoder reports, because the case itself does not
    // state the colour model for files written by ImageMagick.
    const ColorModel m = ours.raster.format().model;
    Raster theirs = pillow_decode(file, m == ColorModel::CMYK ? "CMYK" : m == ColorModel::Gray ? "L" : "RGB");
    // Stricter than the PSNR used for our own files: the inverse transform, the chroma upsampling
    // and the colour conversion must match Pillow's to the last sample.
    EXPECT_EQ(differing_samples(ours.raster, theirs), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, JpegDecode,
    ::testing::Values(DecodeCase{"pillow_rgb", "pillow:RGB:{'quality': 85}"},
                      DecodeCase{"pillow_progressive", "pillow:RGB:{'progressive': True, 'optimize': True}"},
                      DecodeCase{"pillow_gray", "pillow:L:{}"}, DecodeCase{"pillow_cmyk_adobe", "pillow:CMYK:{}"},
                      DecodeCase{"magick_444_restart", "magick:-sampling-factor 1x1 -define jpeg:restart-interval=2"},
                      DecodeCase{"magick_ycck", "magick:-colorspace CMYK -define jpeg:colorspace=11"},
                      DecodeCase{"magick_arithmetic", "magick:-define jpeg:arithmetic-coding=true"}),
    [](const auto& info) { return std::string(info.param.name); });

// A BMP may hold a whole JPEG stream in place of its pixel array. The round trip is therefore
// lossy and is checked by PSNR, not for equality.
TEST(JpegDecode, EmbeddedInBmp) {
    Raster source = smooth_image(30, 20, kRgb);
    BmpOptions o;
    o.compression = BitmapCompression::Jpeg;
    MemoryStream out;
    encode(source, out, o);
    MemoryStream in(out.take_bytes());
    EXPECT_GT(psnr(decode_bmp(in).raster, source), 30.0);
}

TEST(JpegDecode, BadInputRaisesJpegLoadException) {
    MemoryStream out;
    encode(smooth_image(64, 64, kRgb), out, JpegOptions{});
    const auto good = out.take_bytes();
    // Takes the bytes by value, so the stream can take them over while the caller's vector stays
    // usable; huge is still needed after its call. Only JpegLoadException is caught, so any other
    // exception fails the test.
    auto expect_error = [](std::vector<std::uint8_t> bytes, const char* what) {
        MemoryStream in(std::move(bytes));
        try {
            decode_jpeg(in);
            ADD_FAILURE() << "no error for " << what;
        } catch (const JpegLoadException& e) {
            EXPECT_STREQ(e.type_name(), "Vemora.PSD.CoreExceptions.ImageFormats.JpegLoadException");
        }
    };
    expect_error({}, "empty");
    expect_error({0xff, 0xd8, 0xff, 0xe0, 0, 2}, "header only");
    // Keeps the first two thirds of a good file. Data that ends early must raise the error and not
    // return a partly filled image.
    expect_error(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3), "truncated");
    // A frame header claiming 60000 x 60000 pixels over a few hundred bytes.
    auto huge = good;
    // Starts after the two bytes of the start marker and looks for a baseline (0xc0) or
    // progressive (0xc2) frame header. The bound i + 8 keeps the last byte written below inside
    // the vector.
    for (std::size_t i = 2; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xff && (huge[i + 1] == 0xc0 || huge[i + 1] == 0xc2)) {
            // After the two marker bytes come two of length and one of precision, so height lies
            // at i + 5 and width at i + 7, high byte first. 0xea60 is 60000.
            huge[i + 5] = 0xea, huge[i + 6] = 0x60, huge[i + 7] = 0xea, huge[i + 8] = 0x60;
            break;
        }
    expect_error(huge, "huge");
    // The same as an arithmetic-coded frame, whose coding has no floor of
    // bits per block: bounded all the same.
    auto arithmetic = huge;
    for (std::size_t i = 2; i + 1 < arithmetic.size(); ++i)
        if (arithmetic[i] == 0xff && (arithmetic[i + 1] == 0xc0 || arithmetic[i + 1] == 0xc2)) {
            // Marker 0xc9 announces a sequential frame with arithmetic coding. The dimensions
            // patched above stay in place.
            arithmetic[i + 1] = 0xc9;
            break;
        }
    expect_error(arithmetic, "huge arithmetic-coded");
    DecodeLimits limits;
    // The undamaged file has 64 * 64 = 4096 pixels, well over 100, so the caller's limit alone
    // must cause the refusal.
    limits.max_pixels = 100;
    MemoryStream in(good);
    EXPECT_THROW(decode_jpeg(in, limits), JpegLoadException);
}

}  // namespace

// RGB pixels saved as CMYK go through the colour module: plain ink without
// a profile, the options' CMYK profile (embedded) when there is one, which
// another reader then takes back to the same colours.
TEST(JpegEncode, RgbToCmykThroughTheProfiles) {
    Raster source(4, 1, kRgb);
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 128, 255}, {128, 128, 128}, {250, 230, 200}};
    for (int x = 0; x < 4; ++x) std::memcpy(source.row(0) + x * 3, colours[x], 3);
    JpegOptions o;
    o.color_type = M::Cmyk;
    o.quality = 100;
    // One by one for all four inks: subsampling would average neighbouring pixels, and here each
    // pixel is a different colour with its own expected value.
    o.horizontal_sampling = o.vertical_sampling = {1, 1, 1, 1};

    MemoryStream plain;
    encode(source, plain, o);
    MemoryStream plain_in(plain.take_bytes());
    auto naive = decode_jpeg(plain_in);
    ASSERT_EQ(naive.raster.format(), kCmyk);
    EXPECT_TRUE(naive.metadata.icc_profile.empty());
    // K is the darkest part, C, M and Y what remains of each.
    const int expected[4][4] = {{0, 255, 255, 0}, {255, 127, 0, 0}, {0, 0, 0, 127}, {0, 20, 51, 5}};
    // The parts left after K are scaled by the brightest channel. For {250, 230, 200}, K = 255 -
    // 250 = 5, C = 0, M = 20 * 255 / 250 = 20 and Y = 50 * 255 / 250 = 51. The tolerance of 3
    // covers the coding loss.
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(naive.raster.row(0)[x * 4 + c], expected[x][c], 3) << x << " " << c;

    const auto press = test::read_file("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    // The checks without a profile have already run by now, so a machine lacking the profile or
    // ImageMagick still tests that half.
    if (press.empty() || !have_magick()) GTEST_SKIP() << "no CMYK press profile or ImageMagick here";
    o.cmyk_color_profile = press;
    TempDir dir;
    const auto file = dir / "press.jpg";
    save(source, file.string(), o);
    FileStream in(file.string(), FileMode::Read);
    auto managed = decode_jpeg(in);
    EXPECT_EQ(managed.metadata.icc_profile, press);
    // Different ink values from the same source show that the profile took part in the conversion
    // and was not merely embedded.
    EXPECT_GT(differing_samples(managed.raster, naive.raster), 0u) << "the profile was not used";
    // ImageMagick takes the file's CMYK through its embedded profile to sRGB:
    // the colours the press holds come back, the saturated ones outside its
    // gamut come back as its nearest (red stays red, blue stays blue).
    const Raster back = magick_decode(file, "rgb", 8, 0, "-profile /usr/share/color/icc/ghostscript/srgb.icc");
    ASSERT_EQ(back.width(), 4);
    // Only the grey and the pale tone are compared by value. The first two pixels are the
    // saturated ones, for which just the order and rough size of the channels are checked below.
    for (int x = 2; x < 4; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.row(0)[x * 3 + c], colours[x][c], 8) << x << " " << c;
    const std::uint8_t* red = back.row(0);
    const std::uint8_t* blue = back.row(0) + 3;
    EXPECT_GT(red[0], 200);
    EXPECT_LT(std::max(red[1], red[2]), 100);
    EXPECT_GT(blue[2], 150);
    EXPECT_GT(blue[2], blue[1]);
    EXPECT_GT(blue[1], blue[0]);
}

// A budget of bits per pixel picks the quality: the output fits it, a
// larger budget never gives a smaller file, and a budget the lowest
// quality cannot meet is refused.
TEST(JpegBudget, QualityIsSearchedForTheBudget) {
    const Raster source = sample_image(96, 64, kRgb);
    const double pixels = 96.0 * 64.0;
    // Returns the size of the whole file for a budget. Setting rd_opt_settings is what turns the
    // search on, and the optional must hold a value before bpp_max is written through it.
    auto size_for = [&](double bpp) {
        JpegOptions o;
        o.rd_opt_settings = RdOptimizerSettings{};
        o.rd_opt_settings->bpp_max = bpp;
        MemoryStream out;
        encode(source, out, o);
        return out.bytes().size();
    };
    std::size_t last = 0;
    for (double bpp : {1.0, 2.0, 4.0, 8.0}) {
        const std::size_t size = size_for(bpp);
        // The budget covers the headers too: at 1 bit a pixel, 96 * 64 = 6144 bits allow 768 bytes
        // for the complete file.
        EXPECT_LE(size * 8.0, bpp * pixels) << bpp;
        EXPECT_GE(size, last) << bpp;
        last = size;
    }
    // 0.01 * 6144 is about 61 bits, under 8 bytes, which no JPEG file can fit. The error leaves
    // the lambda through encode.
    EXPECT_THROW(size_for(0.01), RdOptimizationError);
    RdOptimizerSettings rd;
    rd.bpp_max = 1.257;
    rd.bpp_scale = 10;
    // 1.257 * 10 = 12.57 gives 12: the fraction is dropped, since rounding to 13 would allow more
    // than the budget.
    EXPECT_EQ(rd.discretized_bpp_max(), 12);
}

// A flat image is clear at any quality: a generous budget stops at the
// lowest quality that is clear enough, below the highest allowed.
TEST(JpegBudget, ClearEnoughStopsTheSearch) {
    const Raster source(96, 64, kRgb);
    JpegOptions searched;
    searched.rd_opt_settings = RdOptimizerSettings{};
    // 24 bits a pixel is the size of the uncompressed RGB data, so the budget does not hold the
    // search back and only the clarity limit can end it early.
    searched.rd_opt_settings->bpp_max = 24;
    MemoryStream a;
    encode(source, a, searched);
    JpegOptions top;
    top.quality = 100;
    MemoryStream b;
    encode(source, b, top);
    EXPECT_LT(a.bytes().size(), b.bytes().size());
    MemoryStream in(std::vector<std::uint8_t>(a.bytes().begin(), a.bytes().end()), false);
    // The search may stop once psnr_max is reached, so the chosen quality must still deliver it;
    // 0.01 absorbs rounding in the measurement.
    EXPECT_GE(psnr(decode_jpeg(in).raster, source), RdOptimizerSettings::psnr_max - 0.01);
}

// One JPEG-LS setup. The near value is the largest difference allowed for a sample, with 0 meaning
// lossless; without a preset, the coding parameters are left at their defaults.
struct JpegLsCase {
    const char* name;
    M color;
    JpegLsInterleaveMode interleave;
    int near;
    std::optional<JpegLsPresetCodingParameters> preset;
};

class JpegLs : public ::testing::TestWithParam<JpegLsCase> {};

// CharLS's own decoder reads the frame, the loss bound, the interleaving,
// the preset parameters and the SPIFF colour space we wrote; our decoder
// gives them back with the pixels, each sample within the bound.
TEST_P(JpegLs, CharLSReadsTheFieldsAndThePixelsStayWithinTheBound) {
    const JpegLsCase& c = GetParam();
    // The YCbCr case also starts from RGB pixels, as only CMYK and grayscale need another layout.
    const PixelFormat f = c.color == M::Cmyk ? kCmyk : c.color == M::Grayscale ? kGray : kRgb;
    const Raster source = smooth_image(67, 41, f);
    JpegOptions o;
    o.compression_type = JpegCompressionMode::JpegLs;
    o.color_type = c.color;
    o.jpeg_ls_interleave_mode = c.interleave;
    o.jpeg_ls_allowed_lossy_error = c.near;
    o.jpeg_ls_preset = c.preset;
    o.comment = "kept";
    o.resolution_settings = ResolutionSetting{150, 75};
    o.xmp_data = {'<', 'x', '/', '>'};
    o.exif_data = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    // Both profile options hold the same bytes, so one comparison further down serves the RGB and
    // the CMYK cases.
    o.rgb_color_profile = o.cmyk_color_profile = std::vector<std::uint8_t>(70000, 7);  // three segments
    MemoryStream out;
    encode(source, out, o);
    const std::vector<std::uint8_t> bytes(out.bytes().begin(), out.bytes().end());

    const int components = c.color == M::Cmyk ? 4 : c.color == M::Grayscale ? 1 : 3;
    // The false keeps CharLS from parsing the header in the constructor: the SPIFF header has to
    // be read first, and read_header called after it. The decoder reads from the vector's memory,
    // so the vector must outlive it.
    charls::jpegls_decoder theirs(bytes, false);
    ASSERT_TRUE(theirs.read_spiff_header());
    theirs.read_header();
    EXPECT_EQ(theirs.frame_info().width, 67u);
    EXPECT_EQ(theirs.frame_info().height, 41u);
    EXPECT_EQ(theirs.frame_info().bits_per_sample, 8);
    EXPECT_EQ(theirs.frame_info().component_count, components);
    EXPECT_EQ(theirs.near_lossless(0), c.near);
    // A single component has nothing to interleave, so the file must say 0 (none) for it.
    // Otherwise the engine's enum values must equal those of CharLS for this cast to compare them.
    EXPECT_EQ(static_cast<int>(theirs.interleave_mode()),
              components == 1 ? 0 : static_cast<int>(c.interleave));
    const auto space = theirs.spiff_header().color_space;
    // The space depends on the component count alone, so the YCbCr case also expects RGB in the
    // file.
    EXPECT_EQ(space, components == 1   ? charls::spiff_color_space::grayscale
                     : components == 3 ? charls::spiff_color_space::rgb
                                       : charls::spiff_color_space::cmyk);
    EXPECT_EQ(theirs.spiff_header().resolution_units, charls::spiff_resolution_units::dots_per_inch);
    EXPECT_EQ(theirs.spiff_header().horizontal_resolution, 150u);
    if (c.preset) {
        EXPECT_EQ(theirs.preset_coding_parameters().threshold1, c.preset->threshold1);
    }

    MemoryStream in(std::vector<std::uint8_t>(bytes), false);
    const DecodedImage<JpegOptions> d = decode_jpeg(in);
    // Must hold before the loop below, which walks both rasters' rows byte by byte with the
    // source's layout.
    ASSERT_EQ(d.raster.format(), f);
    int worst = 0;
    for (int y = 0; y < source.height(); ++y)
        for (std::size_t i = 0; i < static_cast<std::size_t>(source.width() * components); ++i)
            worst = std::max(worst, std::abs(int(d.raster.row(y)[i]) - int(source.row(y)[i])));
    // With a near value of 0 this demands identical pixels; with 3, the worst sample may be off by
    // 3.
    EXPECT_LE(worst, c.near);
    EXPECT_EQ(d.options.compression_type, JpegCompressionMode::JpegLs);
    EXPECT_EQ(d.options.jpeg_ls_allowed_lossy_error, c.near);
    if (components > 1) {
        EXPECT_EQ(d.options.jpeg_ls_interleave_mode, c.interleave);
    }
    EXPECT_EQ(d.options.jpeg_ls_preset.has_value(), c.preset.has_value());
    EXPECT_EQ(d.options.comment, "kept");
    EXPECT_EQ(d.metadata.xmp_data, o.xmp_data);
    EXPECT_EQ(d.metadata.exif_data, o.exif_data);
    // The options hold an RGB and a CMYK profile but none for gray, so a gray file must come back
    // without one.
    EXPECT_EQ(d.metadata.icc_profile, components == 1 ? std::vector<std::uint8_t>{} : o.rgb_color_profile);
    EXPECT_DOUBLE_EQ(d.resolution.horizontal_resolution, 150);
    EXPECT_DOUBLE_EQ(d.resolution.vertical_resolution, 75);
}

// In rgb_sample_thresholds each threshold is one above the JPEG-LS default for lossless 8-bit
// samples (3, 7, 21), so it counts as a real preset, while the reset value stays at 64 because
// Sample interleaving refuses others such as 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegLs,
    ::testing::Values(JpegLsCase{"gray", M::Grayscale, JpegLsInterleaveMode::None, 0, std::nullopt},
                      JpegLsCase{"rgb_none", M::Rgb, JpegLsInterleaveMode::None, 0, std::nullopt},
                      JpegLsCase{"rgb_line", M::Rgb, JpegLsInterleaveMode::Line, 0, std::nullopt},
                      JpegLsCase{"ycbcr_sample_near", M::YCbCr, JpegLsInterleaveMode::Sample, 3, std::nullopt},
                      JpegLsCase{"cmyk_line_near", M::Cmyk, JpegLsInterleaveMode::Line, 2, std::nullopt},
                      JpegLsCase{"rgb_preset", M::Rgb, JpegLsInterleaveMode::Line, 1,
                                 JpegLsPresetCodingParameters{255, 5, 9, 23, 32}},
                      JpegLsCase{"rgb_sample_thresholds", M::Rgb, JpegLsInterleaveMode::Sample, 0,
                                 JpegLsPresetCodingParameters{255, 4, 8, 22, 64}}),
    [](const auto& info) { return std::string(info.param.name); });

// Cut or damaged JPEG-LS data is refused with the format's error.
TEST(JpegLsDecode, DamagedFilesAreRefused) {
    JpegOptions o;
    o.compression_type = JpegCompressionMode::JpegLs;
    MemoryStream out;
    encode(smooth_image(32, 16, kRgb), out, o);
    std::vector<std::uint8_t> bytes(out.bytes().begin(), out.bytes().end());
    // Every cut, the ones inside the scan included (CharLS alone would not
    // return from those).
    for (std::size_t keep = 4; keep + 2 < bytes.size(); keep += 7) {
        // The loop condition removes at least three bytes, more than the two-byte end marker, so
        // even the longest prefix lacks part of what comes before that marker.
        MemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)),
                        false);
        EXPECT_THROW(decode_jpeg(in), JpegLoadException) << keep;
    }
}

// Changed bytes and cuts anywhere end in a decoded image or the format's
// error, never in a decoder that does not return; the same bytes end the
// same way again, to the last pixel (nothing is read that the file does not
// hold), and the changes reach both ends.
TEST(JpegLsDecode, ChangedBytesEndInAnImageOrAnError) {
    std::vector<std::vector<std::uint8_t>> files;
    // One file for each interleaving, because each orders the samples in the scan differently.
    for (auto mode : {JpegLsInterleaveMode::None, JpegLsInterleaveMode::Line, JpegLsInterleaveMode::Sample}) {
        JpegOptions o;
        o.compression_type = JpegCompressionMode::JpegLs;
        o.jpeg_ls_interleave_mode = mode;
        MemoryStream out;
        encode(smooth_image(37, 21, kRgb), out, o);
        files.emplace_back(out.bytes().begin(), out.bytes().end());
    }
    // How a file ends: its image (size and samples) or the error's message.
    auto outcome = [](const std::vector<std::uint8_t>& bytes) -> std::string {
        MemoryStream in(bytes, false);
        try {
            const auto d = decode_jpeg(in);
            const auto pixels = d.raster.bytes();
            // The samples themselves go into the string, so two outcomes are equal only if size
            // and every pixel agree. The leading word is what the loop below uses to tell an image
            // from an error.
            return "image " + std::to_string(d.raster.width()) + "x" + std::to_string(d.raster.height()) + " " +
                   std::string(pixels.begin(), pixels.end());
        } catch (const JpegLoadException& e) {
            return std::string("refused: ") + e.what();
        }
    };
    int decoded = 0, refused = 0;
    // A fixed seed makes each run produce the same 600 changes, so a reported number can be
    // reproduced.
    std::uint32_t state = 12345;
    // A linear congruential generator. Its lowest bits repeat after very short periods, so they
    // are shifted out before the callers take small remainders such as % 3 and % 4.
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (int i = 0; i < 600; ++i) {
        std::vector<std::uint8_t> b = files[next() % files.size()];
        // One to four changes a file, applied one on top of the other.
        for (int k = 1 + static_cast<int>(next() % 4); k > 0; --k) {
            const std::size_t at = next() % b.size();
            // About one change in three cuts the file after position at. At least one byte
            // remains, so the remainder by b.size() in the next round does not divide by zero.
            if (next() % 3 == 0)
                b.resize(at + 1);
            else
                b[at] = static_cast<std::uint8_t>(next());
        }
        const std::string first = outcome(b), again = outcome(b);
        EXPECT_EQ(first, again) << "change " << i;
        // The conditional yields one of the two counters itself, and that one is incremented;
        // rfind from position 0 tests whether the outcome starts with "image".
        ++(first.rfind("image", 0) == 0 ? decoded : refused);
    }
    // Guards the test itself: if all changes gave images, or all gave errors, one of the two paths
    // would have gone untested.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}
