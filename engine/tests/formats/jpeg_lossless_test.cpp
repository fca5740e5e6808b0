/*
 * Checks lossless JPEG by writing rasters with chosen predictors, point transforms and restart
 * intervals and comparing what comes back with a separately computed expectation. encoded() calls
 * the internal encoder directly, because those coding parameters are passed beside JpegOptions,
 * and decoded() goes through the ordinary JPEG reader. expected() models the samples after a round
 * trip, stored() the samples as they lie in the file, which is what GDCM's output is compared
 * with. Further tests patch bytes in finished files to imitate other writers or damage, relying on
 * the fixed layout of the marker segments.
 */
#include "tools.hpp"

#include "../../src/formats/jpeg_lossless.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/jpeg.hpp"
#include "vemora/engine/imaging/pixels.hpp"

#include <cstdlib>
#include <cstring>
#include <random>

using namespace vemora::engine;
using namespace vemora::engine::formats;
using namespace vemora::engine::test;

namespace {

using M = JpegCompressionColorMode;

// Precisions above 8 need 16-bit samples, so a 12-bit file pairs with a UInt16 raster. Any count
// other than 1 or 3 is taken as CMYK, so callers pass 1, 3 or 4.
PixelFormat format_of(int components, int precision) {
    const ColorModel m = components == 1 ? ColorModel::Gray : components == 3 ? ColorModel::RGB : ColorModel::CMYK;
    return {m, false, precision > 8 ? SampleType::UInt16 : SampleType::UInt8};
}

M color_of(int components) {
    return components == 1 ? M::Grayscale : components == 3 ? M::Rgb : M::Cmyk;
}

// The index counts samples along the row, not pixels: channel c of pixel x is at x * channels + c.
std::uint32_t sample(const Raster& r, int y, std::size_t i) {
    if (r.format().type == SampleType::UInt16) return r.row_as<std::uint16_t>(y)[i];
    return r.row(y)[i];
}

// What the file keeps of a source sample: scaled to the precision, the low
// `pt` bits dropped, and scaled back to the sample's range.
Raster expected(const Raster& source, int precision, int pt) {
    Raster out(source.width(), source.height(), source.format());
    // Kept in 64 bits so that the products below are too: 65535 * 65535 * 2 does not fit in 32.
    const std::uint64_t top = (1u << precision) - 1;
    const std::uint64_t range = source.format().type == SampleType::UInt16 ? 65535 : 255;
    const std::size_t n = static_cast<std::size_t>(source.width()) * source.format().channels();
    for (int y = 0; y < source.height(); ++y)
        for (std::size_t i = 0; i < n; ++i) {
            // Adding half the divisor rounds to nearest. An 8-bit sample of 190 at 5 bits gives
            // (190 * 31 * 2 + 255) / 510 = 23; a point transform of 1 makes it 22, and scaling
            // back gives (22 * 255 * 2 + 31) / 62 = 181.
            std::uint64_t v = (sample(source, y, i) * top * 2 + range) / (range * 2);
            // CMYK is stored inverted: the dropped bits are those of the inverse.
            if (source.format().model == ColorModel::CMYK) v = top - (((top - v) >> pt) << pt);
            else v = (v >> pt) << pt;
            const auto back = (v * range * 2 + top) / (top * 2);
            if (range == 65535)
                out.row_as<std::uint16_t>(y)[i] = static_cast<std::uint16_t>(back);
            else
                out.row(y)[i] = static_cast<std::uint8_t>(back);
        }
    return out;
}

// Fills bytes rather than samples, so both halves of a 16-bit sample are random. The fixed seed
// makes a failure repeatable.
Raster noise(int w, int h, PixelFormat f, unsigned seed) {
    Raster r(w, h, f);
    std::mt19937 rng(seed);
    for (auto& b : r.bytes()) b = static_cast<std::uint8_t>(rng());
    return r;
}

// The coding is given in the order predictor, point transform, restart interval. A predictor of 0
// leaves the choice to the encoder, and an interval of 0 means no restarts.
std::vector<std::uint8_t> encoded(const Raster& source, const JpegOptions& o, const detail::LosslessJpegCoding& coding) {
    RasterRowSource rows = borrow_rows(source);
    MemoryStream out;
    detail::encode_lossless_jpeg(rows, out, o, source.format().channels(), coding);
    return out.take_bytes();
}

DecodedImage<JpegOptions> decoded(std::vector<std::uint8_t> bytes, const DecodeLimits& limits = {}) {
    MemoryStream in(std::move(bytes));
    return decode_jpeg(in, limits);
}

// The ASSERTs return from this helper before samples of unlike shapes are compared; they do not
// end the calling test.
void expect_same(const Raster& a, const Raster& b) {
    ASSERT_EQ(a.format(), b.format());
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_EQ(differing_samples(a, b), 0u);
}

// A round-trip case. precision is the file's bits per sample and also decides the raster's sample
// type through format_of; pt must stay below it, and restart counts pixels between markers.
struct RoundTrip {
    const char* name;
    int width, height, components, precision, predictor, pt, restart;
};

class LosslessJpeg : public ::testing::TestWithParam<RoundTrip> {};

// Our reader gives back the samples exactly (less the point transform's
// bits), and what the file says of itself.
TEST_P(LosslessJpeg, RoundTripsExactly) {
    const RoundTrip& c = GetParam();
    const Raster source = sample_image(c.width, c.height, format_of(c.components, c.precision), 7);
    JpegOptions o;
    o.compression_type = JpegCompressionMode::Lossless;
    o.bits_per_channel = static_cast<std::uint8_t>(c.precision);
    o.comment = "kept";
    const auto bytes = encoded(source, o, {c.predictor, c.pt, c.restart});
    const auto back = decoded(bytes);
    // The expectation is computed from the source alone, so a mistake shared by the encoder and
    // the decoder still shows up.
    expect_same(back.raster, expected(source, c.precision, c.pt));
    EXPECT_EQ(back.options.compression_type, JpegCompressionMode::Lossless);
    EXPECT_EQ(back.options.bits_per_channel, c.precision);
    EXPECT_EQ(back.options.color_type, color_of(c.components));
    EXPECT_EQ(back.options.comment, "kept");
    EXPECT_TRUE(back.warnings.empty());
}

// Images one pixel wide or high leave predictors without some of their neighbours, so they get
// cases of their own. PointTransform16 keeps just the top bit: 40000 comes back as 32768 and 20000
// as 0. An interval of 23 ends with each 23-pixel row, while one of 5 ends inside rows, where
// prediction must start afresh.
INSTANTIATE_TEST_SUITE_P(
    Cases, LosslessJpeg,
    ::testing::Values(RoundTrip{"OnePixel", 1, 1, 1, 8, 1, 0, 0}, RoundTrip{"OnePixelRgb16", 1, 1, 3, 16, 7, 0, 0},
                      RoundTrip{"OneColumn", 1, 9, 3, 8, 4, 0, 0}, RoundTrip{"OneRow", 11, 1, 1, 12, 6, 0, 0},
                      RoundTrip{"Predictor1", 13, 9, 3, 8, 1, 0, 0}, RoundTrip{"Predictor2", 13, 9, 3, 8, 2, 0, 0},
                      RoundTrip{"Predictor3", 13, 9, 3, 8, 3, 0, 0}, RoundTrip{"Predictor4", 13, 9, 3, 8, 4, 0, 0},
                      RoundTrip{"Predictor5", 13, 9, 3, 16, 5, 0, 0}, RoundTrip{"Predictor6", 13, 9, 1, 16, 6, 0, 0},
                      RoundTrip{"Predictor7", 13, 9, 4, 8, 7, 0, 0}, RoundTrip{"Chosen", 37, 21, 3, 8, 0, 0, 0},
                      RoundTrip{"TwoBits", 17, 5, 1, 2, 4, 0, 0}, RoundTrip{"FiveBits", 17, 5, 3, 5, 7, 1, 0},
                      RoundTrip{"TwelveBitsCmyk", 19, 7, 4, 12, 5, 0, 0},
                      RoundTrip{"PointTransform", 31, 17, 3, 8, 1, 3, 0},
                      RoundTrip{"PointTransform16", 31, 17, 1, 16, 6, 15, 0},
                      RoundTrip{"RestartsAtRows", 23, 11, 3, 8, 4, 0, 23},
                      RoundTrip{"RestartsWithinRows", 23, 11, 3, 10, 7, 2, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Noise is the worst case: every difference category up to 16 occurs, and
// the file grows past the samples' size; it still decodes exactly.
TEST(LosslessJpegCodec, NoiseAtSixteenBits) {
    for (int components : {1, 3}) {
        const Raster source = noise(61, 47, format_of(components, 16), 3);
        JpegOptions o;
        o.compression_type = JpegCompressionMode::Lossless;
        o.bits_per_channel = 16;
        for (int predictor : {1, 4, 7}) {
            const auto bytes = encoded(source, o, {predictor, 0, 0});
            // At 16 bits with no point transform nothing is scaled or dropped, so the source
            // itself is the expectation.
            expect_same(decoded(bytes).raster, source);
        }
    }
}

// Through JpegOptions: the predictor is chosen, and 8-bit sources at more
// bits and YCbCr (stored as RGB) come back exactly.
TEST(LosslessJpegCodec, ThroughTheJpegOptions) {
    const Raster source = sample_image(40, 30, kRgb8, 2);
    for (int bits : {8, 12, 16}) {
        JpegOptions o;
        o.compression_type = JpegCompressionMode::Lossless;
        o.bits_per_channel = static_cast<std::uint8_t>(bits);
        MemoryStream out;
        encode(source, out, o);
        const auto back = decoded(out.take_bytes());
        // The options never set a colour type; the file must report RGB because that is how the
        // samples were stored.
        EXPECT_EQ(back.options.color_type, M::Rgb);
        // At 12 and 16 bits the decoder returns 16-bit samples, and expect_same requires equal
        // formats. Narrowing restores the source: by the arithmetic of expected(), 200 becomes
        // 3212 at 12 bits, then 51404 at 16, and 51404 / 257 rounds to 200.
        const Raster narrowed = imaging::convert(back.raster, kRgb8, imaging::kNoMatte);
        expect_same(narrowed, source);
    }
}

// The resolution goes into the JFIF header of grey files, the ICC profile
// into its segment.
TEST(LosslessJpegCodec, HeadersAndMetadata) {
    const Raster source = sample_image(9, 9, kGray8, 1);
    JpegOptions o;
    o.compression_type = JpegCompressionMode::Lossless;
    o.resolution_settings = {300, 150};
    o.xmp_data = {'<', 'x', '/', '>'};
    const auto back = decoded(encoded(source, o, {}));
    EXPECT_EQ(back.resolution.horizontal_resolution, 300);
    EXPECT_EQ(back.resolution.vertical_resolution, 150);
    EXPECT_EQ(back.metadata.xmp_data, o.xmp_data);
    JpegOptions rgb = o;
    // A segment's length field has 16 bits, so 70000 bytes cannot fit in one; the reader must join
    // the pieces in order.
    rgb.rgb_color_profile.assign(70000, 7);  // two segments
    const auto colour = decoded(encoded(sample_image(9, 9, kRgb8, 1), rgb, {}));
    EXPECT_EQ(colour.metadata.icc_profile, rgb.rgb_color_profile);
}

// Files of other writers may say their three components are YCbCr (an
// Adobe header with transform 1): they are taken back to RGB.
TEST(LosslessJpegDecode, YCbCrFilesComeBackAsRgb) {
    Raster source(5, 3, kRgb8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = source.row(y) + 3 * x;
            // Chroma of 128 is neutral, so the conversion to RGB must yield three channels equal
            // to Y. The largest Y is 40 * 4 + 2 = 162, within a byte.
            p[0] = static_cast<std::uint8_t>(40 * x + y), p[1] = 128, p[2] = 128;  // grey: Y only
        }
    JpegOptions o;
    o.compression_type = JpegCompressionMode::Lossless;
    auto bytes = encoded(source, o, {1, 0, 0});
    // Finds the Adobe segment and sets its last byte, the colour transform. It lies past the
    // marker and length (4 bytes), the name (5) and three 2-byte fields, hence 4 + 11. The loop
    // bound keeps that write inside the file.
    for (std::size_t i = 2; i + 16 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xEE) bytes[i + 4 + 11] = 1;
    const auto back = decoded(bytes);
    EXPECT_EQ(back.options.color_type, M::YCbCr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(back.raster.row(y)[3 * x + c], source.row(y)[3 * x]);
}

TEST(LosslessJpegCodec, RefusesWhatItCannotWrite) {
    const Raster source = sample_image(4, 4, kRgb8, 1);
    JpegOptions o;
    o.compression_type = JpegCompressionMode::Lossless;
    // Predictors end at 7, a shift of 8 would leave nothing of an 8-bit sample, and the restart
    // interval is stored in 16 bits, so at most 65535. Below, one bit per sample is refused, while
    // the TwoBits case shows that two are accepted.
    EXPECT_THROW(encoded(source, o, {8, 0, 0}), ArgumentOutOfRangeException);
    EXPECT_THROW(encoded(source, o, {1, 8, 0}), ArgumentOutOfRangeException);
    EXPECT_THROW(encoded(source, o, {1, 0, 70000}), ArgumentOutOfRangeException);
    o.bits_per_channel = 1;
    EXPECT_THROW(encoded(source, o, {}), NotSupportedException);
}

// An intact RGB file of 48 x 32 pixels, with the predictor chosen by the encoder. A restart of 48
// puts one row in each interval.
std::vector<std::uint8_t> good_file(int precision, int restart) {
    JpegOptions o;
    o.compression_type = JpegCompressionMode::Lossless;
    o.bits_per_channel = static_cast<std::uint8_t>(precision);
    return encoded(sample_image(48, 32, format_of(3, precision), 5), o, {0, 0, restart});
}

// Cut and damaged files: a clear error, or with tolerant decoding the rows
// that decoded and a warning.
TEST(LosslessJpegDecode, CutFilesKeepTheRowsThatDecoded) {
    const auto good = good_file(8, 0);
    const auto whole = decoded(good).raster;
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    EXPECT_THROW(decoded(cut), JpegLoadException);
    DecodeLimits tolerant;
    tolerant.recover = true;
    const auto part = decoded(cut, tolerant);
    // ASSERT, because the comparison below only means something if the decoder noticed the cut.
    ASSERT_EQ(part.warnings.size(), 2u);
    int same_rows = 0;
    // Counts the leading rows that match the whole decode, at 3 bytes a pixel. The height check
    // comes first, so no row past the end is touched.
    while (same_rows < whole.height() &&
           std::memcmp(part.raster.row(same_rows), whole.row(same_rows), whole.width() * std::size_t(3)) == 0)
        ++same_rows;
    EXPECT_GT(same_rows, 4);
    EXPECT_LT(same_rows, whole.height());
}

TEST(LosslessJpegDecode, BadInputRaisesJpegLoadException) {
    const auto good = good_file(12, 48);
    // Starts after the two SOI bytes and returns the index of the 0xFF. When the marker is absent
    // it records a failure and returns 0, so the caller still has an index to work with.
    auto find = [&](std::vector<std::uint8_t>& b, int marker) -> std::size_t {
        for (std::size_t i = 2; i + 1 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == marker) return i;
        ADD_FAILURE() << "no marker " << marker;
        return 0;
    };
    // Offsets count from the marker's 0xFF byte. Each call patches a fresh copy, so the damage
    // does not add up.
    auto changed = [&](int marker, std::size_t offset, std::uint8_t value) {
        auto b = good;
        b[find(b, marker) + offset] = value;
        return b;
    };
    auto fails = [](std::vector<std::uint8_t> b, const char* what) {
        EXPECT_THROW(decoded(std::move(b)), JpegLoadException) << what;
    };
    // In the frame header, offset 4 is the precision, 5 and 6 the height, 7 and 8 the width, 9 the
    // component count and 11 the first component's sampling factors, one per half byte. Height 32
    // is 0x0020, so clearing offset 6 alone makes it 0.
    fails(changed(0xC3, 4, 1), "one-bit samples");
    fails(changed(0xC3, 4, 17), "17-bit samples");
    fails(changed(0xC3, 9, 2), "two components");
    fails(changed(0xC3, 6, 0), "height from a DNL");
    fails(changed(0xC3, 11, 0x51), "sampling factor 5");
    // In the scan header, each component takes two bytes from offset 5, its identifier and its
    // table choice. After three of them comes the predictor at 11, and the point transform is in
    // the low half of offset 13.
    fails(changed(0xDA, 5 + 2 * 3, 0), "predictor 0");
    fails(changed(0xDA, 5 + 2 * 3, 8), "predictor 8");
    fails(changed(0xDA, 7 + 2 * 3, 12), "point transform 12 of 12 bits");
    fails(changed(0xDA, 6, 0x40), "undefined table");
    fails(changed(0xDA, 5, 9), "unknown component");
    // Turns the interval from 48 into 7, so the reader expects markers at places where the data
    // has none.
    fails(changed(0xDD, 5, 7), "restart markers missing");
    // A frame of 65535 x 65535 pixels over a few kilobytes.
    auto huge = changed(0xC3, 5, 0xFF);
    // Together with the byte set above, this makes all four bytes of height and width 0xFF.
    huge[find(huge, 0xC3) + 6] = 0xFF, huge[find(huge, 0xC3) + 7] = 0xFF, huge[find(huge, 0xC3) + 8] = 0xFF;
    fails(huge, "huge");
    DecodeLimits small;
    small.max_pixels = 100;
    EXPECT_THROW(decoded(good, small), JpegLoadException);
    // Every byte changed in turn ends in an image or a clear error.
    for (std::size_t i = 2; i < good.size(); i += 7) {
        auto b = good;
        // XOR with a nonzero value is sure to change the byte. Any exception other than
        // JpegLoadException escapes the catch below and fails the test, with recovery on or off.
        b[i] ^= 0x5A;
        for (bool recover : {false, true}) {
            DecodeLimits limits;
            limits.recover = recover;
            try {
                decoded(b, limits);
            } catch (const JpegLoadException&) {
            }
        }
    }
}

// GDCM (a separate implementation, under DICOM) decodes our files to the
// same samples, for every predictor and point transform.
bool have_gdcm() {
    // The exit status is 0 only if both lookups succeed.
    return std::system("command -v gdcmimg >/dev/null 2>&1 && command -v gdcmraw >/dev/null 2>&1") == 0;
}

std::vector<std::uint8_t> gdcm_decode(const TempDir& dir, const std::vector<std::uint8_t>& jpeg) {
    write_file(dir / "in.jpg", jpeg);
    const std::string d = dir.path().string();
    // Wraps the JPEG in a DICOM file, has GDCM decode it to raw pixels, then extracts them. The
    // steps are chained, so a failure in one gives a nonzero status and an empty result, and an
    // out.raw left by an earlier case is not returned.
    const std::string cmd = "cd '" + d + "' && gdcmimg in.jpg wrapped.dcm >/dev/null 2>&1 && gdcmconv --raw wrapped.dcm raw.dcm"
                            " >/dev/null 2>&1 && gdcmraw -i raw.dcm -o out.raw >/dev/null 2>&1";
    if (std::system(test::bounded(cmd).c_str()) != 0) return {};
    return read_file(dir / "out.raw");
}

// The samples as the file stores them (little-endian 16-bit above 8 bits).
std::vector<std::uint8_t> stored(const Raster& r, int precision, int pt) {
    std::vector<std::uint8_t> out;
    const std::uint32_t top = (1u << precision) - 1;
    const std::uint32_t range = r.format().type == SampleType::UInt16 ? 65535 : 255;
    const std::size_t n = static_cast<std::size_t>(r.width()) * r.format().channels();
    for (int y = 0; y < r.height(); ++y)
        for (std::size_t i = 0; i < n; ++i) {
            // The cast matters: top and range are 32-bit here, and the doubled product at 16 bits
            // needs more.
            std::uint64_t v = (std::uint64_t(sample(r, y, i)) * top * 2 + range) / (range * 2);
            // Unlike expected(), the value stays inverted and is not scaled back, since this
            // describes the file and not the decoded raster.
            if (r.format().model == ColorModel::CMYK) v = top - v;
            v = (v >> pt) << pt;
            out.push_back(static_cast<std::uint8_t>(v));
            // The low byte went first, so a 12-bit 0x0ABC is written as BC 0A.
            if (precision > 8) out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    return out;
}

TEST(LosslessJpegOutside, GdcmDecodesTheSameSamples) {
    if (!have_gdcm()) GTEST_SKIP() << "GDCM's tools are not installed";
    struct Case {
        int components, precision, predictor, pt, restart;
    };
    // The last case restarts every 33 pixels, the width of the images below.
    const Case cases[] = {{1, 8, 1, 0, 0},  {1, 8, 2, 0, 0},  {1, 8, 3, 0, 0}, {3, 8, 4, 0, 0},  {3, 8, 5, 0, 0},
                          {3, 8, 6, 0, 0},  {3, 8, 7, 0, 0},  {3, 8, 0, 2, 0}, {1, 12, 7, 0, 0}, {1, 16, 1, 0, 0},
                          {1, 16, 6, 3, 0}, {3, 16, 4, 0, 0}, {1, 8, 1, 0, 33}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.components << " components, " << c.precision << " bits, predictor "
                                        << c.predictor << ", point transform " << c.pt);
        const Raster source = c.precision == 16 && c.components == 1
                                  ? noise(33, 19, format_of(1, 16), 9)
                                  : sample_image(33, 19, format_of(c.components, c.precision), 4);
        JpegOptions o;
        o.compression_type = JpegCompressionMode::Lossless;
        o.bits_per_channel = static_cast<std::uint8_t>(c.precision);
        auto theirs = gdcm_decode(dir, encoded(source, o, {c.predictor, c.pt, c.restart}));
        // An empty result means a command failed, which is reported apart from samples that
        // differ.
        ASSERT_FALSE(theirs.empty()) << "GDCM did not decode the file";
        // An 8-bit grey image of 33 x 19 has 627 bytes, an odd count, so GDCM may return 628; one
        // extra byte is dropped only in that situation.
        const auto ours = stored(source, c.precision, c.pt);
        // DICOM pads its pixel data to an even length.
        if (theirs.size() == ours.size() + 1 && ours.size() % 2) theirs.pop_back();
        EXPECT_EQ(theirs, ours);
    }
}

}  // namespace
