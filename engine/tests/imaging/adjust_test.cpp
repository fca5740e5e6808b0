/*
 * Checks in-place tone curves, thresholding, colour replacement and one dithering call against
 * tiny rasters whose results can be worked out by hand. Most tests build a one-row raster from a
 * list of ints, run one operation on it and flatten it back to ints for comparison. Since an
 * operation may widen the raster to another pixel format, tests where that can happen compare the
 * format too. Larger generated images appear where a threshold depends on the whole histogram or
 * on a neighbourhood.
 */
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/quantize.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::imaging;

namespace {

// The middle flag adds an alpha sample to each pixel, so CMYK with true takes five samples.
constexpr PixelFormat kGray8{ColorModel::Gray, false, SampleType::UInt8};
constexpr PixelFormat kRgb8{ColorModel::RGB, false, SampleType::UInt8};

// One row of pixels given sample by sample.
Raster row8(PixelFormat f, std::initializer_list<int> samples) {
    // The list must hold whole pixels: the division drops a remainder, but the loop below still
    // writes every sample. Four samples in a four-channel format make one pixel.
    const int n = static_cast<int>(samples.size()) / f.channels();
    Raster r(n, 1, f);
    int i = 0;
    for (int v : samples) r.row(0)[i++] = static_cast<std::uint8_t>(v);
    return r;
}

// Reads width times pixel size bytes per row, so any row padding stays out. A byte equals a sample
// only in 8-bit formats; the 16-bit test copies its values out itself.
std::vector<int> samples8(const Raster& r) {
    std::vector<int> out;
    for (int y = 0; y < r.height(); ++y)
        for (std::size_t i = 0; i < static_cast<std::size_t>(r.width()) * r.format().pixel_size(); ++i)
            out.push_back(r.row(y)[i]);
    return out;
}

struct ToneCase {
    const char* name;
    std::function<void(Raster&)> apply;
    PixelFormat format;
    // A view that does not own its values. The backing array lives as long as the case table it
    // was written in, so a ToneCase must not outlive that table.
    std::initializer_list<int> in;
    std::vector<int> out;
};

// Known answers of the documented curves on 8-bit levels:
// brightness v + b; contrast (v - 127.5) * ((100 + c) / 100)^2 + 127.5;
// gamma 255 * (v / 255)^(1 / g); inks inverted, Lab on L alone.
TEST(ToneCurves, KnownLevels) {
    // Results are rounded, then clamped. Contrast +50 scales by 1.5 squared, 2.25: 100 gives
    // 65.625, so 66, and 200 gives 290.6, so 255. Contrast -100 scales by 0, leaving 127.5, which
    // rounds up to 128. Ink is inverted around the curve: 191 becomes 64, gamma 2 makes it 128,
    // and inverting back gives 127. Red has luma 76 and green 150, so threshold 100 parts them; a
    // value equal to the threshold turns black.
    const ToneCase cases[] = {
        {"brightness +20", [](Raster& r) { adjust_brightness(r, 20); }, kGray8, {0, 100, 250}, {20, 120, 255}},
        {"brightness -30", [](Raster& r) { adjust_brightness(r, -30); }, kGray8, {0, 100, 250}, {0, 70, 220}},
        {"brightness beyond range", [](Raster& r) { adjust_brightness(r, 1000); }, kGray8, {0, 9}, {255, 255}},
        {"brightness keeps alpha",
         [](Raster& r) { adjust_brightness(r, 10); },
         PixelFormat::rgba8(),
         {1, 2, 3, 77},
         {11, 12, 13, 77}},
        {"brightness on ink",
         [](Raster& r) { adjust_brightness(r, 51); },
         {ColorModel::CMYK, false, SampleType::UInt8},
         {128, 0, 255, 51},
         {77, 0, 204, 0}},
        {"brightness on Lab lightness only",
         [](Raster& r) { adjust_brightness(r, 10); },
         {ColorModel::Lab, false, SampleType::UInt8},
         {100, 140, 90},
         {110, 140, 90}},
        {"contrast +50", [](Raster& r) { adjust_contrast(r, 50); }, kGray8, {100, 200, 128}, {66, 255, 129}},
        {"contrast -50", [](Raster& r) { adjust_contrast(r, -50); }, kGray8, {0, 255}, {96, 159}},
        {"contrast -100", [](Raster& r) { adjust_contrast(r, -100); }, kGray8, {0, 77, 255}, {128, 128, 128}},
        {"contrast 0", [](Raster& r) { adjust_contrast(r, 0); }, kGray8, {0, 77, 255}, {0, 77, 255}},
        {"gamma 2", [](Raster& r) { adjust_gamma(r, 2.0f); }, kGray8, {0, 64, 255}, {0, 128, 255}},
        {"gamma 0.5", [](Raster& r) { adjust_gamma(r, 0.5f); }, kGray8, {64, 128}, {16, 64}},
        {"gamma per channel", [](Raster& r) { adjust_gamma(r, 2.0f, 1.0f, 0.5f); }, kRgb8, {64, 64, 64}, {128, 64, 16}},
        {"equal gammas on ink",
         [](Raster& r) { adjust_gamma(r, 2.0f, 2.0f, 2.0f); },
         {ColorModel::CMYK, false, SampleType::UInt8},
         {191, 0, 0, 0},
         {127, 0, 0, 0}},
        {"grayscale primaries",
         [](Raster& r) { grayscale(r); },
         kRgb8,
         {255, 0, 0, 0, 255, 0, 0, 0, 255},
         {76, 76, 76, 150, 150, 150, 29, 29, 29}},
        {"grayscale keeps alpha",
         [](Raster& r) { grayscale(r); },
         PixelFormat::rgba8(),
         {200, 100, 50, 9},
         {124, 124, 124, 9}},
        {"binarize above threshold",
         [](Raster& r) { binarize_fixed(r, 128); },
         kGray8,
         {10, 128, 129, 250},
         {0, 0, 255, 255}},
        {"binarize by luma",
         [](Raster& r) { binarize_fixed(r, 100); },
         PixelFormat::rgba8(),
         {255, 0, 0, 255, 0, 255, 0, 40},
         {0, 0, 0, 255, 255, 255, 255, 40}},
    };
    for (const ToneCase& c : cases) {
        // A fresh raster for each case, because apply changes it in place.
        Raster r = row8(c.format, c.in);
        c.apply(r);
        EXPECT_EQ(samples8(r), c.out) << c.name;
    }
}

TEST(ToneCurves, SixteenBitLevels) {
    Raster r(2, 1, {ColorModel::Gray, false, SampleType::UInt16});
    const std::uint16_t in[2] = {1000, 65000};
    // Rows are addressed as bytes, so the two 16-bit samples are copied in and out as 4 bytes.
    std::memcpy(r.row(0), in, 4);
    adjust_brightness(r, 10);  // 10 / 255 of full scale is 2570
    std::uint16_t out[2];
    std::memcpy(out, r.row(0), 4);
    EXPECT_EQ(out[0], 3570);
    // 65000 + 2570 is 67570, which must clamp; wrapping in 16 bits would give 2034.
    EXPECT_EQ(out[1], 65535);
}

TEST(ToneCurves, RefusedArguments) {
    Raster r = row8(kGray8, {1, 2});
    EXPECT_THROW(adjust_contrast(r, 100.5f), ArgumentOutOfRangeException);
    EXPECT_THROW(adjust_contrast(r, -101.0f), ArgumentOutOfRangeException);
    EXPECT_THROW(adjust_gamma(r, 0.0f), ArgumentOutOfRangeException);
    EXPECT_THROW(adjust_gamma(r, 1.0f, -1.0f, 1.0f), ArgumentOutOfRangeException);
    Raster ink = row8({ColorModel::CMYK, false, SampleType::UInt8}, {1, 2, 3, 4});
    // Ink accepts gammas only when all three are equal, as in the table above.
    EXPECT_THROW(adjust_gamma(ink, 1.0f, 2.0f, 1.0f), NotSupportedException);
    // The refused calls must leave the pixels as they were.
    EXPECT_EQ(samples8(r), (std::vector<int>{1, 2}));
}

TEST(ToneCurves, UnequalGammasWidenGrayToRgb) {
    Raster r = row8(kGray8, {64});
    // One gray sample cannot hold three different results: 64 becomes 128 by square root, stays
    // 64, and becomes 16 by squaring.
    adjust_gamma(r, 2.0f, 1.0f, 0.5f);
    EXPECT_EQ(r.format(), kRgb8);
    EXPECT_EQ(samples8(r), (std::vector<int>{128, 64, 16}));
}

TEST(Grayscale, InkBecomesBlackOnly) {
    Raster r = row8({ColorModel::CMYK, true, SampleType::UInt8}, {255, 0, 0, 0, 200});
    grayscale(r);
    const std::vector<int> s = samples8(r);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 0);
    // The exact black depends on the colour conversion, so only its presence is checked.
    EXPECT_GT(s[3], 0);
    EXPECT_EQ(s[4], 200);
}

// The classic six-level example: levels 0..2 against 3..5 separate best.
TEST(Otsu, KnownThresholds) {
    std::array<std::uint64_t, 256> h{};
    const int counts[] = {8, 7, 2, 6, 9, 4};
    for (int i = 0; i < 6; ++i) h[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(counts[i]);
    // The returned level belongs to the dark class: 17 pixels lie at 0..2 and 19 at 3..5.
    EXPECT_EQ(otsu_threshold(h), 2);
    // Two spikes tie over every level between them: the middle is taken.
    std::array<std::uint64_t, 256> two{};
    two[50] = 30, two[200] = 70;
    // Thresholds 50 to 199 all split the spikes alike; their middle, 124.5, is cut to 124.
    EXPECT_EQ(otsu_threshold(two), 124);
    std::array<std::uint64_t, 256> one{};
    one[90] = 5;
    // A single level offers no split, so the result is 0.
    EXPECT_EQ(otsu_threshold(one), 0);
}

TEST(Otsu, BinarizesABimodalImage) {
    Raster r(16, 4, kGray8);
    // Dark levels run 40 to 45 and light ones 186 to 195, leaving a wide gap for the threshold.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) r.row(y)[x] = static_cast<std::uint8_t>(x < 6 ? 40 + x : 180 + x);
    binarize_otsu(r);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(r.row(2)[x], x < 6 ? 0 : 255) << x;
}

TEST(Bradley, HandComputedWindow) {
    // Window 3 around each pixel, clipped: sums 200/2, 210/3, 110/2.
    Raster r = row8(kGray8, {100, 100, 10});
    // Each pixel is held against its window mean less 15 percent: 100 against 85, 100 against
    // 59.5, and 10 against 46.75, so only the last turns black.
    binarize_bradley(r, 0.15, 3);
    EXPECT_EQ(samples8(r), (std::vector<int>{255, 255, 0}));
    EXPECT_THROW(binarize_bradley(r, 1.5, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(binarize_bradley(r, 0.1, 0), ArgumentOutOfRangeException);
    EXPECT_EQ(default_bradley_window(640, 480), 80);
    // 80 is an eighth of 640, but an eighth of 3 would be 0, a window refused above, so the
    // default stays at least 1.
    EXPECT_EQ(default_bradley_window(3, 2), 1);
}

// Dark strokes on a background that darkens across the page: one global
// threshold loses strokes or paper; the local one keeps both.
TEST(Bradley, FollowsUnevenLighting) {
    const int w = 200, h = 40;
    Raster r(w, h, kGray8);
    auto stroke = [](int x, int y) { return x % 20 < 3 && y > 10 && y < 30; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Strokes at the left edge are 120, while paper beyond x = 120 is darker than that, so
            // no single threshold can separate them.
            const int paper = 240 - x;  // 240 down to 41
            r.row(y)[x] = static_cast<std::uint8_t>(stroke(x, y) ? paper / 2 : paper);
        }
    // Copied before either method runs, since both overwrite their input.
    Raster global = r;
    binarize_otsu(global);
    // The window of 15 is much wider than the 3-pixel strokes, so the mean around a stroke is
    // still mostly paper.
    binarize_bradley(r, 0.15, 15);
    int wrong_local = 0, wrong_global = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int want = stroke(x, y) ? 0 : 255;
            wrong_local += r.row(y)[x] != want;
            wrong_global += global.row(y)[x] != want;
        }
    EXPECT_EQ(wrong_local, 0);
    EXPECT_GT(wrong_global, 1000);
}

TEST(ReplaceColor, ToleranceOnEveryChannel) {
    Raster r = row8(PixelFormat::rgba8(), {10, 20, 30, 255, 12, 22, 28, 254, 13, 20, 30, 255, 10, 20, 30, 200});
    // The limit is inclusive and covers alpha: the second pixel is off by at most 2 and matches,
    // the third is off by 3 in red, the fourth by 55 in alpha. A match takes the new alpha as
    // well.
    replace_color(r, Rgba{10, 20, 30, 255}, 2, Rgba{1, 2, 3, 100});
    EXPECT_EQ(samples8(r), (std::vector<int>{1, 2, 3, 100, 1, 2, 3, 100, 13, 20, 30, 255, 10, 20, 30, 200}));
}

TEST(ReplaceColor, WidensWhereTheFormatCannotHoldTheColour) {
    Raster gray = row8(kGray8, {50, 60});
    // Gray 50 matches as 50, 50, 50 opaque. Red needs RGB, so the unmatched 60 is spread over
    // three channels.
    replace_color(gray, Rgba{50, 50, 50, 255}, 0, Rgba{255, 0, 0, 255});
    EXPECT_EQ(gray.format(), kRgb8);
    EXPECT_EQ(samples8(gray), (std::vector<int>{255, 0, 0, 60, 60, 60}));
    Raster opaque = row8(kRgb8, {1, 1, 1, 9, 9, 9});
    // A transparent replacement needs an alpha channel; the unmatched pixel gets 255 there.
    replace_color(opaque, Rgba{9, 9, 9, 255}, 0, Rgba{0, 0, 0, 0});
    EXPECT_EQ(opaque.format(), PixelFormat::rgba8());
    EXPECT_EQ(samples8(opaque), (std::vector<int>{1, 1, 1, 255, 0, 0, 0, 0}));
    Raster untouched = row8(kGray8, {7});
    replace_color(untouched, Rgba{200, 0, 0, 255}, 3, Rgba{0, 255, 0, 255});
    EXPECT_EQ(untouched.format(), kGray8);  // nothing matched, nothing widened
}

TEST(ReplaceNonTransparentColors, KeepsAlpha) {
    Raster r = row8(PixelFormat::rgba8(), {10, 20, 30, 0, 10, 20, 30, 128, 10, 20, 30, 255});
    // The replacement's own alpha of 7 is ignored, and fully transparent pixels keep even their
    // hidden colour.
    replace_non_transparent_colors(r, Rgba{200, 100, 50, 7});
    EXPECT_EQ(samples8(r), (std::vector<int>{10, 20, 30, 0, 200, 100, 50, 128, 200, 100, 50, 255}));
    Raster gray = row8(kGray8, {3});
    // Without an alpha channel every pixel counts as opaque, and blue forces the widening to RGB.
    replace_non_transparent_colors(gray, Rgba{0, 0, 255, 255});
    EXPECT_EQ(samples8(gray), (std::vector<int>{0, 0, 255}));
}

}  // namespace

namespace {

// Colour reduction of ink images goes through the colour module both ways.
TEST(Dither, InkImagesKeepTheirModel) {
    Raster r(6, 1, {ColorModel::CMYK, false, SampleType::UInt8});
    // Only black is set, rising from 0 to 250; the other inks rely on starting at zero.
    for (int x = 0; x < 6; ++x) r.row(0)[x * 4 + 3] = static_cast<std::uint8_t>(x * 50);
    Raster two = dither(r, DitheringMethod::ThresholdDithering, 1);
    EXPECT_EQ(two.format(), r.format());
    std::set<int> blacks;
    for (int x = 0; x < 6; ++x) blacks.insert(two.row(0)[x * 4 + 3]);
    EXPECT_LE(blacks.size(), 2u);
    // A flat result would pass the count check above, so the lightest and darkest pixels must also
    // still differ in order.
    EXPECT_LT(two.row(0)[3], two.row(0)[5 * 4 + 3]);
}

}  // namespace
