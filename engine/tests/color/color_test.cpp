/*
 * Checks colour conversion in two directions: planar document rows to RGBA through Converter, and
 * interleaved pixels between models through ModelConverter. Expected values are mostly worked out
 * by hand, with a tolerance where Lab or a profile brings in rounding. Little CMS builds some of
 * the profiles in memory, while the press CMYK test needs one installed on the machine. The two
 * converters count ink in opposite senses and treat an unusable CMYK profile differently, so a
 * change to one should not be copied blindly to the other. The last tests read tone curves and
 * descriptions straight from profile bytes.
 */
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/color/icc.hpp"
#include "vemora/engine/error.hpp"
#include "color/profiles.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::color;

namespace {

// The defaults describe 8-bit, three-channel data; a palette or profile is added by the caller
// afterwards.
SourceFormat fmt(SourceModel m, int depth = 8, int channels = 3) {
    SourceFormat f;
    f.model = m;
    f.depth = depth;
    f.color_channels = channels;
    return f;
}

// Converts one row with default options. Each inner vector is one channel's plane and must hold
// enough bytes for the width; a null alpha gives opaque pixels, apart from a transparent palette
// index.
std::vector<std::uint8_t> rgba8(const SourceFormat& f, const std::vector<std::vector<std::uint8_t>>& planes,
                                const std::uint8_t* alpha = nullptr, std::size_t width = 1) {
    Converter c(f);
    std::vector<const std::uint8_t*> rows;
    for (const auto& p : planes) rows.push_back(p.data());
    std::vector<std::uint8_t> out(width * 4);
    c.convert_row(rows.data(), alpha, width, out.data(), SampleType::UInt8);
    return out;
}

}  // namespace

TEST(ColorConvert, EveryModeHasSensibleDefaults) {
    struct Case {
        const char* name;
        SourceFormat format;
        std::vector<std::vector<std::uint8_t>> planes;
        std::vector<std::uint8_t> expected;
        // Largest difference allowed per component: 0 for the direct formulas, 1 to 3 for Lab,
        // whose 8-bit steps do not land exactly on sRGB levels.
        int tolerance;
    };
    // The palette is planar, 256 reds, then 256 greens, then 256 blues, so entry 1 sits at offsets
    // 1, 257 and 513. Entry 2 is black like the other unset ones, and its zero alpha is what tells
    // transparency apart.
    SourceFormat indexed = fmt(SourceModel::Indexed, 8, 1);
    indexed.palette.assign(768, 0);
    indexed.transparent_index = 2;
    indexed.palette[1] = 10, indexed.palette[256 + 1] = 20, indexed.palette[512 + 1] = 30;
    // Expected values are in the order R, G, B, A. A bitmap byte holds eight pixels with the first
    // in the top bit, so 0x80 starts with a 1 and 0x7F with a 0. Stored CMYK is inverted: a 0 in
    // the first plane is full cyan, which leaves red at 0.
    const std::vector<Case> cases = {
        {"rgb passes through", fmt(SourceModel::RGB), {{1}, {2}, {3}}, {1, 2, 3, 255}, 0},
        {"gray", fmt(SourceModel::Gray, 8, 1), {{77}}, {77, 77, 77, 255}, 0},
        {"duotone as gray", fmt(SourceModel::Duotone, 8, 1), {{200}}, {200, 200, 200, 255}, 0},
        {"bitmap 1 is black", fmt(SourceModel::Bitmap, 1, 1), {{0x80}}, {0, 0, 0, 255}, 0},
        {"bitmap 0 is white", fmt(SourceModel::Bitmap, 1, 1), {{0x7F}}, {255, 255, 255, 255}, 0},
        {"indexed palette", indexed, {{1}}, {10, 20, 30, 255}, 0},
        {"indexed transparent index", indexed, {{2}}, {0, 0, 0, 0}, 0},
        {"cmyk stored inverted: no ink is white",
         fmt(SourceModel::CMYK, 8, 4),
         {{255}, {255}, {255}, {255}},
         {255, 255, 255, 255},
         0},
        {"cmyk full black ink", fmt(SourceModel::CMYK, 8, 4), {{255}, {255}, {255}, {0}}, {0, 0, 0, 255}, 0},
        {"cmyk cyan ink", fmt(SourceModel::CMYK, 8, 4), {{0}, {255}, {255}, {255}}, {0, 255, 255, 255}, 0},
        {"multichannel three inks as cmy",
         fmt(SourceModel::Multichannel, 8, 3),
         {{255}, {0}, {255}},
         {255, 0, 255, 255},
         0},
        {"lab white", fmt(SourceModel::Lab, 8, 3), {{255}, {128}, {128}}, {255, 255, 255, 255}, 1},
        {"lab black", fmt(SourceModel::Lab, 8, 3), {{0}, {128}, {128}}, {0, 0, 0, 255}, 1},
        {"lab mid gray", fmt(SourceModel::Lab, 8, 3), {{136}, {128}, {128}}, {128, 128, 128, 255}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> got = rgba8(c.format, c.planes);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << c.name << " component " << i;
    }
}

TEST(ColorConvert, DeepSamplesAndAlpha) {
    // 16 bits: full range; alpha from its plane.
    std::uint16_t v = 0x8080, a = 0xFFFF;
    // Planes are passed as byte pointers whatever the depth; the samples behind them are in the
    // machine's own byte order.
    const std::uint8_t* planes16[] = {reinterpret_cast<std::uint8_t*>(&v)};
    Converter gray16(fmt(SourceModel::Gray, 16, 1));
    std::uint16_t out16[4];
    gray16.convert_row(planes16, reinterpret_cast<std::uint8_t*>(&a), 1, reinterpret_cast<std::uint8_t*>(out16),
                       SampleType::UInt16);
    // 0x8080 is 128 x 257, the 16-bit form of level 128, and must come through without a detour
    // over 8 bits or a change of curve.
    EXPECT_EQ(out16[0], 0x8080);
    EXPECT_EQ(out16[3], 0xFFFF);
    // 32 bits are linear: float output keeps them, 8-bit output encodes sRGB.
    float f[3] = {0.5f, 0.0f, 1.0f}, alpha = 0.25f;
    const std::uint8_t* planes32[] = {reinterpret_cast<std::uint8_t*>(&f[0]), reinterpret_cast<std::uint8_t*>(&f[1]),
                                      reinterpret_cast<std::uint8_t*>(&f[2])};
    Converter rgb32(fmt(SourceModel::RGB, 32, 3));
    float outf[4];
    rgb32.convert_row(planes32, reinterpret_cast<std::uint8_t*>(&alpha), 1, reinterpret_cast<std::uint8_t*>(outf),
                      SampleType::Float32);
    EXPECT_FLOAT_EQ(outf[0], 0.5f);
    EXPECT_FLOAT_EQ(outf[3], 0.25f);
    std::uint8_t out8[4];
    rgb32.convert_row(planes32, reinterpret_cast<std::uint8_t*>(&alpha), 1, out8, SampleType::UInt8);
    // 1.055 x 0.5^(1/2.4) - 0.055 is about 0.735, and times 255 that rounds to 188.
    EXPECT_EQ(out8[0], 188);  // sRGB of 0.5
    EXPECT_EQ(out8[2], 255);
    // Alpha is scaled without the sRGB curve: 0.25 x 255 = 63.75, rounded to 64.
    EXPECT_EQ(out8[3], 64);
}

TEST(ColorConvert, IndexedSamplesOfOtherDepthsStayInThePalette) {
    SourceFormat f = fmt(SourceModel::Indexed, 32, 1);
    // With the same value in all 768 places, any index inside the palette yields 7, so the test
    // does not depend on which entry a wild sample is brought to.
    f.palette.assign(768, 7);
    // Converting such floats straight to an integer is undefined in C++, and NaN also fails
    // ordinary range comparisons, so it needs its own case.
    const float samples[3] = {-1e25f, 1e25f, std::numeric_limits<float>::quiet_NaN()};
    const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(samples)};
    std::uint8_t out[12];
    Converter(f).convert_row(planes, nullptr, 3, out, SampleType::UInt8);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[4 * i], 7);
}

TEST(ColorConvert, BadFormatsAreRefused) {
    // 12 is not among the accepted sample depths, and the constructor already refuses it, before
    // any row is converted.
    EXPECT_THROW(Converter(fmt(SourceModel::RGB, 12, 3)), ArgumentException);
    EXPECT_THROW(Converter(fmt(SourceModel::Indexed, 8, 1)), ArgumentException);  // no palette
    // A profile that is not CMYK falls back to the ink formula.
    SourceFormat f = fmt(SourceModel::CMYK, 8, 4);
    // Three bytes are too few for an ICC header, which takes 128. The constructor must still
    // succeed, and white paper must stay exactly white.
    f.icc_profile = {1, 2, 3};
    EXPECT_EQ(rgba8(f, {{255}, {255}, {255}, {255}}), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

namespace {

// The pixel count comes from the source length, so the source must hold whole pixels. Both sides
// are interleaved, with alpha last where the format has it.
std::vector<std::uint8_t> convert(PixelFormat from, PixelFormat to, const std::vector<std::uint8_t>& src,
                                  const ModelProfiles& p = {}) {
    ModelConverter c(from, to, p);
    const std::size_t n = src.size() / from.pixel_size();
    std::vector<std::uint8_t> out(n * to.pixel_size());
    c.convert(src.data(), out.data(), n);
    return out;
}

// The middle field says whether an alpha sample follows the colour samples; here none does.
constexpr PixelFormat rgb8{ColorModel::RGB, false, SampleType::UInt8};
constexpr PixelFormat cmyk8{ColorModel::CMYK, false, SampleType::UInt8};

void expect_near(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want, int tolerance,
                 const char* what) {
    // A fatal assertion leaves just this helper: it keeps the loop inside both vectors, while the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " sample " << i;
}

}  // namespace

// In the naive formula black takes up whatever the three colours share: red 255, 0, 0 becomes 0,
// 255, 255, 0, and mid gray 128 becomes black ink alone, 255 - 128 = 127.
TEST(ColorModels, RgbToCmykGrayAndLabForSaving) {
    // Without a profile CMYK is the naive ink formula (raster CMYK counts ink).
    expect_near(convert(rgb8, cmyk8, {255, 255, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128}),
                {0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0, 127}, 0, "naive CMYK");
    // Gray keeps the sRGB curve, so neutral RGB maps to the same level.
    expect_near(convert(rgb8, {ColorModel::Gray, false, SampleType::UInt8}, {255, 255, 255, 0, 0, 0, 128, 128, 128}),
                {255, 0, 128}, 1, "gray");
    // Lab is encoded as the formats store it: white is L 100, a and b neutral.
    expect_near(convert(rgb8, {ColorModel::Lab, false, SampleType::UInt8}, {255, 255, 255}), {255, 128, 128}, 1, "Lab");
    const std::vector<std::uint8_t> colours = {200, 30, 90, 10, 180, 240, 128, 128, 128};
    // The trip goes through 16 bits because 8-bit Lab steps are too coarse to bring saturated
    // colours back within one level.
    const PixelFormat lab16{ColorModel::Lab, false, SampleType::UInt16};
    ModelConverter to_lab(rgb8, lab16), back(lab16, rgb8);
    // Three pixels of three 16-bit samples take 3 x 6 = 18 bytes, and the RGB result takes 9.
    std::vector<std::uint8_t> lab(3 * 6), rgb(9);
    to_lab.convert(colours.data(), lab.data(), 3);
    back.convert(lab.data(), rgb.data(), 3);
    expect_near(rgb, colours, 1, "RGB through 16-bit Lab");
    // Alpha is kept, dropped or added opaque.
    expect_near(
        convert({ColorModel::RGB, true, SampleType::UInt8}, {ColorModel::CMYK, true, SampleType::UInt8}, {0, 0, 0, 77}),
        {0, 0, 0, 255, 77}, 0, "alpha kept");
    expect_near(convert(rgb8, {ColorModel::Gray, true, SampleType::UInt8}, {0, 0, 0}), {0, 255}, 0, "alpha added");
    // A profile of the wrong model is refused.
    ModelProfiles wrong;
    // Here unusable profile bytes throw, unlike in Converter, which falls back to its formula for
    // them.
    wrong.target = {1, 2, 3};
    EXPECT_THROW(ModelConverter(rgb8, cmyk8, wrong), ArgumentException);
}

TEST(ColorModels, CmykThroughAProfile) {
    ModelProfiles p;
    p.target = installed_cmyk_profile();
    // The outcome depends on the machine, so a missing profile skips the test and does not fail
    // it.
    if (p.target.empty()) GTEST_SKIP() << "no CMYK profile installed";
    // Colours outside the gamut would be clipped on the way to ink and could not come back within
    // the tolerance.
    const std::vector<std::uint8_t> colours = {200, 60, 90, 90, 140, 110};  // inside the press gamut
    const std::vector<std::uint8_t> ink = convert(rgb8, cmyk8, colours, p);
    ModelProfiles q;
    // A profile belongs to the side whose model it describes: it is the target on the way to CMYK
    // and the source on the way back.
    q.source = p.target;
    expect_near(convert(cmyk8, rgb8, ink, q), colours, 12, "RGB through press CMYK");
    // The same profile serves documents without an embedded one.
    SourceFormat f = fmt(SourceModel::CMYK, 8, 4);
    ConvertOptions o;
    // This profile applies because the format carries no profile of its own.
    o.default_cmyk_profile = p.target;
    Converter c(f, o);
    // ModelConverter counts ink, 255 being full, while document planes hold the inverse; without
    // the subtraction the colour would come out as its ink negative. The first four samples are
    // the first pixel alone.
    const std::uint8_t stored[4] = {static_cast<std::uint8_t>(255 - ink[0]), static_cast<std::uint8_t>(255 - ink[1]),
                                    static_cast<std::uint8_t>(255 - ink[2]), static_cast<std::uint8_t>(255 - ink[3])};
    const std::uint8_t* planes[] = {&stored[0], &stored[1], &stored[2], &stored[3]};
    std::uint8_t out[4];
    c.convert_row(planes, nullptr, 1, out, SampleType::UInt8);
    expect_near({out[0], out[1], out[2]}, {200, 60, 90}, 12, "document CMYK with the default profile");
}

TEST(ColorConvert, LinearEncodingExposureAndManagedRgb) {
    const float half = 0.5f, quarter = 0.25f;
    // All three channels point at one float, which makes a neutral gray without three copies.
    const std::uint8_t* planes[] = {reinterpret_cast<const std::uint8_t*>(&half),
                                    reinterpret_cast<const std::uint8_t*>(&half),
                                    reinterpret_cast<const std::uint8_t*>(&half)};
    std::uint8_t out[4];
    ConvertOptions gamma;
    gamma.linear = LinearEncoding::Gamma22;
    Converter(fmt(SourceModel::RGB, 32, 3), gamma).convert_row(planes, nullptr, 1, out, SampleType::UInt8);
    // 0.5^(1/2.2) is about 0.730, and times 255 that rounds to 186, two levels below the sRGB
    // curve's 188.
    EXPECT_EQ(out[0], 186);  // 0.5 ^ (1 / 2.2)
    ConvertOptions brighter;
    // Exposure counts in stops, so 1 doubles the linear value before it is encoded: 0.25 becomes
    // 0.5.
    brighter.exposure = 1;
    const std::uint8_t* q[] = {reinterpret_cast<const std::uint8_t*>(&quarter),
                               reinterpret_cast<const std::uint8_t*>(&quarter),
                               reinterpret_cast<const std::uint8_t*>(&quarter)};
    Converter(fmt(SourceModel::RGB, 32, 3), brighter).convert_row(q, nullptr, 1, out, SampleType::UInt8);
    EXPECT_EQ(out[0], 188);  // one stop up from 0.25 is sRGB 0.5
    // An embedded wide-gamut profile: its values mean other colours than
    // the same sRGB values, so managed conversion changes them.
    const cmsCIExyYTRIPLE wide = {{0.7347, 0.2653, 1}, {0.1152, 0.8264, 1}, {0.1566, 0.0177, 1}};
    // Despite the variable's name, the curve is a power of 2.2.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE p = cmsCreateRGBProfile(cmsD50_xyY(), &wide, curves);
    cmsUInt32Number size = 0;
    // With no buffer the call just reports the size needed; the second call, after the resize,
    // writes the bytes.
    cmsSaveProfileToMem(p, nullptr, &size);
    SourceFormat f = fmt(SourceModel::RGB, 8, 3);
    f.icc_profile.resize(size);
    cmsSaveProfileToMem(p, f.icc_profile.data(), &size);
    cmsCloseProfile(p);
    // The three channel entries share this one curve, so it is freed once. The profile holds its
    // own copy, and its bytes are saved by now.
    cmsFreeToneCurve(linear);
    const std::uint8_t r = 128, g = 200, b = 50;
    const std::uint8_t* colour[] = {&r, &g, &b};
    Converter(f).convert_row(colour, nullptr, 1, out, SampleType::UInt8);
    // By default an embedded RGB profile is left unapplied and the numbers pass through.
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 200);
    ConvertOptions managed;
    managed.manage_rgb = true;
    Converter(f, managed).convert_row(colour, nullptr, 1, out, SampleType::UInt8);
    // The differences are summed over the channels because the test cares that the colour moves
    // clearly, not where it lands. The bytes are promoted to int before the subtraction, so
    // negative differences do not wrap.
    EXPECT_GT(std::abs(out[0] - 128) + std::abs(out[1] - 200) + std::abs(out[2] - 50), 20);
}

TEST(ColorModels, GrayToneCurveOfAProfile) {
    const std::vector<std::uint8_t> icc = vemora::engine::testing::gray_gamma_profile(1.8);
    const std::vector<float> t = gray_tone_curve(icc, 256);
    // Must stop the test on failure, since the loop below reads up to index 255.
    ASSERT_EQ(t.size(), 256u);
    // Entry i stands for the input i / 255, so both ends are included: entry 0 is 0, entry 255 is
    // 1, and entry 128 is about 0.289.
    for (std::size_t i : {0u, 64u, 128u, 255u}) EXPECT_NEAR(t[i], std::pow(i / 255.0, 1.8), 1e-4) << i;
    // Not a gray profile, or none: no curve.
    const std::vector<std::uint8_t> rgb = vemora::engine::testing::profile_bytes(cmsCreate_sRGBProfile());
    EXPECT_TRUE(gray_tone_curve(rgb, 256).empty());
    EXPECT_TRUE(gray_tone_curve({}, 256).empty());
    // Bytes that are no profile at all must give an empty curve too, without an exception.
    const std::uint8_t junk[] = {1, 2, 3};
    EXPECT_TRUE(gray_tone_curve(junk, 256).empty());
}

// A profile's description comes whole, whatever script it is in, with no
// control characters nor the two that XML has no place for (U+FFFE,
// U+FFFF): metadata and text carry it as it is.
TEST(ColorProfiles, DescriptionsInAnyScript) {
    // The stored text is wide, as Little CMS takes it, and the result is UTF-16. The characters
    // used fit in one unit of either, so the pairs compare directly. Removed characters leave no
    // gap: the tab vanishes and "tab" joins "here".
    struct Case {
        const wchar_t* stored;
        const char16_t* given;
    } cases[] = {
        {L"sRGB built-in", u"sRGB built-in"},
        {L"\u00dcberdruck \u00c4 \u2013 \u65e5\u672c", u"\u00dcberdruck \u00c4 \u2013 \u65e5\u672c"},
        {L"tab\there\u0013, \u00e9", u"tabhere, \u00e9"},
        {L"no\uFFFEchar\uFFFF", u"nochar"},
    };
    for (const Case& c : cases) {
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetWide(text, "en", "US", c.stored);
        // Writing the tag copies the text into the profile, which is why the original can be freed
        // before the profile is turned into bytes.
        cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
        EXPECT_EQ(profile_description(vemora::engine::testing::profile_bytes(p)), c.given);
    }
    // No profile bytes means an empty description, not an error.
    EXPECT_EQ(profile_description({}), u"");
}
