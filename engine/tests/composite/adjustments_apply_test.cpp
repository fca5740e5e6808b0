#include "vemora/engine/composite/adjustments_apply.hpp"

#include "vemora/engine/color/single.hpp"
#include "vemora/engine/error.hpp"

#include "imaging/adjustment_settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::composite;
using psd::ColorMode;
using vemora::engine::testing::curve;
using vemora::engine::testing::mixer;

namespace {

using Color = std::array<float, 4>;

// Applies `s` to one pixel of `n` channels, given and returned in levels of 255.
Color apply1(const AdjustmentSettings& s, Color in, ColorMode mode = ColorMode::RGB, int depth = 8) {
    const int n = mode == ColorMode::CMYK ? 4 : mode == ColorMode::Grayscale ? 1 : 3;
    std::array<float, 4> v{};
    PixelRows rows;
    rows.channels = n;
    rows.count = 1;
    for (int c = 0; c < n; ++c) {
        v[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)] / 255.0f;
        rows.planes[static_cast<std::size_t>(c)] = &v[static_cast<std::size_t>(c)];
    }
    apply_adjustment(s, rows, mode, depth);
    Color out{};
    for (int c = 0; c < n; ++c) out[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)] * 255.0f;
    return out;
}

void expect_color(Color got, Color want, float tolerance, const std::string& what, int n = 3) {
    for (int c = 0; c < n; ++c)
        EXPECT_NEAR(got[static_cast<std::size_t>(c)], want[static_cast<std::size_t>(c)], tolerance)
            << what << ", channel " << c;
}

// Settings that change nothing, one of each kind.
std::vector<std::pair<std::string, AdjustmentSettings>> identities() {
    psd::ChannelMixerBlock mix = mixer({{100, 0, 0, 0, 0}, {0, 100, 0, 0, 0}, {0, 0, 100, 0, 0}, {0, 0, 0, 100, 0}});
    psd::HueSaturationBlock hue;
    hue.ranges = psd::default_hue_ranges();
    psd::PhotoFilterBlock filter;
    filter.density = 0;
    psd::ColorBalanceBlock balance;
    balance.preserve_luminosity = 0;
    return {
        {"levels", psd::LevelsBlock{}},
        {"curves", psd::new_curves(4, false)},
        {"brightness/contrast", psd::BrightnessContrastSettings{}},
        {"legacy brightness/contrast", psd::BrightnessContrastSettings{1, 0, 0, 127, false, true, false}},
        {"exposure", psd::ExposureBlock{}},
        {"hue/saturation", hue},
        {"vibrance", psd::VibranceSettings{}},
        {"color balance", balance},
        {"channel mixer", mix},
        {"photo filter", filter},
        {"selective color", psd::SelectiveColorBlock{}},
    };
}

}  // namespace

TEST(Adjustments, IdentitySettingsLeavePixelsUnchanged) {
    const std::vector<Color> pixels = {{0, 0, 0, 0}, {255, 255, 255, 0}, {12, 200, 99, 0}, {128, 64, 250, 0}};
    for (const auto& [name, s] : identities())
        for (int depth : {8, 16, 32})
            for (const Color& p : pixels) {
                SCOPED_TRACE(name + " at " + std::to_string(depth) + " bits");
                // 16-bit tables sit on the 1/32768 grid: the pixel is first put on it.
                expect_color(apply1(s, p, ColorMode::RGB, depth), p, depth == 16 ? 0.01f : 1e-3f, "identity");
            }
}

TEST(Adjustments, InvertTwiceIsIdentityInEveryMode) {
    for (ColorMode mode : {ColorMode::RGB, ColorMode::CMYK, ColorMode::Grayscale, ColorMode::Lab}) {
        const Color p{10, 127, 200, 33};
        const Color once = apply1(InvertSettings{}, p, mode);
        EXPECT_NEAR(once[0], 245, 1e-3) << "mode " << int(mode);
        expect_color(apply1(InvertSettings{}, once, mode), p, 1e-3f, "invert twice", mode == ColorMode::CMYK ? 4 : 1);
    }
}

TEST(Adjustments, ThresholdSplitsAtItsLevelByLuminosity) {
    const psd::ThresholdBlock t{128, {0, 0}};
    struct Case {
        Color in;
        float out;
    } cases[] = {
        {{127, 127, 127, 0}, 0}, {{128, 128, 128, 0}, 255}, {{255, 0, 0, 0}, 0},  // red: 0.3 of full
        {{0, 255, 0, 0}, 255},                                                    // green: 0.59
        {{0, 0, 255, 0}, 0},
    };
    for (const Case& c : cases) expect_color(apply1(t, c.in), {c.out, c.out, c.out, 0}, 0, "threshold 128");
    EXPECT_EQ(apply1(t, {127, 0, 0, 0}, ColorMode::Grayscale)[0], 0);
    EXPECT_EQ(apply1(t, {128, 0, 0, 0}, ColorMode::Grayscale)[0], 255);
}

TEST(Adjustments, ThresholdInCmykIsBlackInkOrNone) {
    // CMYK as stored (1 = no ink): the light of C, M and Y under the black,
    // as a level of its own; below the threshold black ink alone, else no
    // ink at all.
    const psd::ThresholdBlock t{60, {0, 0}};
    struct Case {
        Color in, out;
    } cases[] = {
        {{255, 255, 255, 255}, {255, 255, 255, 255}},
        {{0, 0, 0, 0}, {255, 255, 255, 0}},
        // Light 0.3 * 156 * 158 / 255 + ... = 59.56 levels: rounds to 60.
        {{156, 70, 73, 158}, {255, 255, 255, 255}},
        {{149, 75, 78, 155}, {255, 255, 255, 0}},  // 59.28: stays below
        {{255, 255, 255, 59}, {255, 255, 255, 0}},
    };
    for (const Case& c : cases)
        for (int depth : {8, 16}) {
            const Color got = apply1(t, c.in, ColorMode::CMYK, depth);
            if (depth == 16 && c.in[0] == 156) continue;  // 16 bits compare unrounded
            expect_color(got, c.out, 1e-3f, "CMYK threshold at " + std::to_string(depth) + " bits", 4);
        }
}

TEST(Adjustments, ExposureOfGrayReachesLightThroughTheDocumentsToneCurve) {
    psd::ExposureBlock plus_one;
    plus_one.exposure = 1;
    // A gray profile of gamma 1.8: half gray is 0.5^1.8 of light, doubled,
    // then back through the same curve.
    AdjustmentContext gamma18;
    auto table = std::make_shared<std::vector<float>>(4096);
    for (std::size_t i = 0; i < table->size(); ++i) (*table)[i] = std::pow(float(i) / 4095.0f, 1.8f);
    gamma18.gray_light = table;
    for (int depth : {8, 16}) {
        float v = 0.5f;
        PixelRows rows;
        rows.channels = 1, rows.count = 1, rows.planes[0] = &v;
        apply_adjustment(plus_one, rows, ColorMode::Grayscale, depth, gamma18);
        EXPECT_NEAR(v, 0.5 * std::pow(2.0, 1 / 1.8), 3e-3) << depth << " bits";
        // Without a profile gray is taken as RGB is, at gamma 2.2.
        v = 0.5f;
        apply_adjustment(plus_one, rows, ColorMode::Grayscale, depth);
        EXPECT_NEAR(v, 0.5 * std::pow(2.0, 1 / 2.2), 3e-3) << depth << " bits";
    }
    // RGB keeps its gamma 2.2 whatever the context says of gray.
    EXPECT_NEAR(apply1(plus_one, {128, 0, 0, 0})[0], 128 * std::pow(2.0, 1 / 2.2), 0.6);
}

TEST(Adjustments, PosterizeTakesEqualSteps) {
    struct Case {
        int levels;
        float in, out;
    } cases[] = {{2, 127, 0}, {2, 128, 255}, {4, 63, 0}, {4, 64, 85}, {4, 191, 170}, {4, 192, 255}, {4, 255, 255}};
    for (const Case& c : cases)
        EXPECT_NEAR(apply1(psd::PosterizeBlock{static_cast<std::int16_t>(c.levels), {0, 0}}, {c.in, c.in, c.in, 0})[0],
                    c.out, 1e-3)
            << c.levels << " levels at " << c.in;
}

TEST(Adjustments, LevelsMapInputToOutputRanges) {
    psd::LevelsBlock b;
    b.records[0] = {100, 200, 0, 255, 100};  // every channel
    EXPECT_NEAR(apply1(b, {150, 50, 250, 0})[0], 127.5, 0.6);
    EXPECT_NEAR(apply1(b, {150, 50, 250, 0})[1], 0, 1e-3);
    EXPECT_NEAR(apply1(b, {150, 50, 250, 0})[2], 255, 1e-3);
    psd::LevelsBlock out;
    out.records[2] = {0, 255, 55, 155, 100};  // green only
    expect_color(apply1(out, {0, 0, 0, 0}), {0, 55, 0, 0}, 1e-3f, "output floor");
    expect_color(apply1(out, {255, 255, 255, 0}), {255, 155, 255, 0}, 1e-3f, "output ceiling");
    psd::LevelsBlock gamma;
    gamma.records[0].gamma = 200;  // brightens: 0.25 ^ (1/2) = 0.5
    EXPECT_NEAR(apply1(gamma, {63.75f, 0, 0, 0}, ColorMode::RGB, 32)[0], 127.5, 1e-2);
    // Lab: the composite record changes L alone.
    expect_color(apply1(b, {150, 150, 150, 0}, ColorMode::Lab), {127.5, 150, 150, 0}, 0.6f, "Lab levels");
}

TEST(Adjustments, CurvesFollowTheirPoints) {
    const psd::CurvesBlock inverse = curve({{0, 255}, {255, 0}});
    expect_color(apply1(inverse, {0, 100, 255, 0}), {255, 155, 0, 0}, 1e-3f, "falling straight curve");
    const psd::CurvesBlock red_only = curve({{0, 0}, {128, 200}, {255, 255}}, 1);
    const Color r = apply1(red_only, {128, 128, 128, 0});
    EXPECT_NEAR(r[0], 200, 1e-3);
    EXPECT_NEAR(r[1], 128, 1e-3);
}

// A deeper document follows the curve at its own precision, not the 8-bit
// table (up to half a level off): a straight curve whose levels fall
// between the 8-bit ones, and a bent one at its spline's value at each
// whole level and bending on between them.
TEST(Adjustments, CurvesInDeepDocumentsFollowTheSpline) {
    // The curve on gray values given in levels of 255, all in one row.
    auto through = [](const psd::CurvesBlock& b, int depth, std::vector<float> levels) {
        for (float& v : levels) v /= 255;
        PixelRows rows;
        rows.channels = 1;
        rows.count = levels.size();
        rows.planes[0] = levels.data();
        PreparedAdjustment(b, ColorMode::Grayscale, depth).apply(rows);
        for (float& v : levels) v *= 255;
        return levels;
    };
    const std::vector<psd::CurvePoint> bent = {{0, 0}, {40, 120}, {90, 70}, {255, 255}};
    std::vector<std::pair<double, double>> bent_xy;
    for (const psd::CurvePoint& p : bent) bent_xy.emplace_back(p.x, p.y);
    const std::array<double, 256> at_levels = psd::spline_values(bent_xy);
    std::vector<float> whole, halves;
    for (int level = 0; level < 256; ++level) whole.push_back(static_cast<float>(level));
    for (int level = 0; level < 255; ++level) halves.push_back(static_cast<float>(level) + 0.5f);
    const std::vector<float> straight_in = {1.0f, 3.0f, 77.3f, 100.7f, 201.0f, 254.2f};
    struct Case {
        int depth;
        float tolerance;  // in levels of 255: the 16-bit grid's step, float's rounding
    } cases[] = {{16, 0.02f}, {32, 1e-3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        const std::vector<float> straight = through(curve({{0, 0}, {255, 128}}), c.depth, straight_in);
        for (std::size_t i = 0; i < straight_in.size(); ++i)
            EXPECT_NEAR(straight[i], straight_in[i] * 128 / 255, c.tolerance) << "straight at " << straight_in[i];
        const std::vector<float> at = through(curve(bent), c.depth, whole), mid = through(curve(bent), c.depth, halves);
        double off_chord = 0;
        for (std::size_t level = 0; level < 256; ++level) {
            EXPECT_NEAR(at[level], std::clamp(at_levels[level], 0.0, 255.0), c.tolerance) << "bent at " << level;
            if (level < 255)
                off_chord = std::max(off_chord, std::fabs(mid[level] - (at_levels[level] + at_levels[level + 1]) / 2));
        }
        // Halfway between two levels the curve lies off their chord by an
        // eighth of its second derivative, most where it bends most.
        EXPECT_GT(off_chord, 0.01) << off_chord;
        EXPECT_LT(off_chord, 0.05) << off_chord;
    }
    // Anywhere between the levels too, master and channel curves chained.
    std::vector<float> fine;
    for (int i = 0; i <= 20000; ++i) fine.push_back(static_cast<float>(i * 255.0 / 20000));
    const psd::CurveSpline spline = psd::curve_spline(bent);
    for (int depth : {16, 32}) {
        psd::CurvesBlock both = curve(bent);
        psd::CurveChannel gray;
        gray.id = 1;
        gray.points = {{0, 30}, {255, 230}};
        both.set_channel(1, gray);
        const std::vector<float> got = through(both, depth, fine);
        double worst = 0;
        for (std::size_t i = 0; i < fine.size(); ++i) {
            const double first = std::clamp(30 + fine[i] / 255.0 * 200, 0.0, 255.0);
            worst = std::max(worst, std::fabs(got[i] - std::clamp(spline(first), 0.0, 255.0)));
        }
        EXPECT_LT(worst, depth == 32 ? 1e-3 : 0.02) << "depth " << depth;
    }
    // A diagonal that does not reach from 0 to 255 is flat past its ends,
    // as the 8-bit table holds it, at every depth.
    const struct {
        std::vector<psd::CurvePoint> points;
        std::vector<float> in, want;
    } diagonals[] = {
        {{{30, 30}, {220, 220}}, {10, 128, 240}, {30, 128, 220}},
        {{{0, 0}, {200, 200}}, {10, 128, 240}, {10, 128, 200}},
        {{{50, 50}, {128, 128}, {255, 255}}, {10, 128, 240}, {50, 128, 240}},
        {{{0, 0}, {128, 128}, {255, 255}}, {10, 128, 240}, {10, 128, 240}},
    };
    for (const auto& d : diagonals)
        for (int depth : {8, 16, 32}) {
            const std::vector<float> got = through(curve(d.points), depth, d.in);
            for (std::size_t i = 0; i < d.in.size(); ++i)
                EXPECT_NEAR(got[i], d.want[i], 0.02) << "depth " << depth << ", from " << d.points.front().x << " to "
                                                     << d.points.back().x << ", at " << d.in[i];
        }
}

TEST(Adjustments, BrightnessAndExposure) {
    const psd::BrightnessContrastSettings legacy{1, 10, 0, 127, false, true, false};
    EXPECT_NEAR(apply1(legacy, {100, 0, 250, 0})[0], 110, 1e-3);
    EXPECT_NEAR(apply1(legacy, {100, 0, 250, 0})[2], 255, 1e-3);
    const psd::BrightnessContrastSettings contrast{1, 0, 50, 127, false, true, false};
    EXPECT_NEAR(apply1(contrast, {137, 127, 117, 0})[0], 147, 1e-3);  // slope 2 about 127
    EXPECT_NEAR(apply1(contrast, {137, 127, 117, 0})[1], 127, 1e-3);
    psd::ExposureBlock plus_one;
    plus_one.exposure = 1;
    // 32-bit values are linear: one stop doubles them.
    EXPECT_NEAR(apply1(plus_one, {63.75f, 0, 0, 0}, ColorMode::RGB, 32)[0], 127.5, 1e-2);
}

TEST(Adjustments, HueSaturationMasterAndColorize) {
    psd::HueSaturationBlock b;
    b.ranges = psd::default_hue_ranges();
    b.master = {120, 0, 0};
    expect_color(apply1(b, {255, 0, 0, 0}), {0, 255, 0, 0}, 0.5f, "red turned by 120 degrees");
    b.master = {0, -100, 0};
    expect_color(apply1(b, {255, 0, 0, 0}), {127.5, 127.5, 127.5, 0}, 0.5f, "fully desaturated");
    b.master = {0, 0, -100};
    expect_color(apply1(b, {200, 10, 90, 0}), {0, 0, 0, 0}, 0.5f, "lightness -100");
    b.master = {0, 0, 100};
    expect_color(apply1(b, {200, 10, 90, 0}), {255, 255, 255, 0}, 0.5f, "lightness +100");
    b.master = {0, 0, 0};
    b.colorize = 1;
    b.colorization = {240, 100, 0};
    expect_color(apply1(b, {128, 128, 128, 0}), {0, 0, 255, 0}, 1.5f, "colorized blue at mid lightness");
    // Gray documents take the lightness change.
    b.colorize = 0;
    b.master = {0, 0, 50};
    EXPECT_NEAR(apply1(b, {100, 0, 0, 0}, ColorMode::Grayscale)[0], 177.5, 0.5);
}

TEST(Adjustments, BlackAndWhiteWeighsPrimariesAndSecondaries) {
    const psd::BlackWhiteSettings b;  // reds 40, yellows 60, greens 40, cyans 60, blues 20, magentas 80
    struct Case {
        Color in;
        float gray;
    } cases[] = {{{255, 0, 0, 0}, 102},   {{255, 255, 0, 0}, 153},   {{0, 0, 255, 0}, 51},
                 {{255, 0, 255, 0}, 204}, {{255, 255, 255, 0}, 255}, {{0, 0, 0, 0}, 0}};
    for (const Case& c : cases) expect_color(apply1(b, c.in), {c.gray, c.gray, c.gray, 0}, 0.5f, "black and white");
}

TEST(Adjustments, ChannelMixerSumsSourcesAndConstant) {
    const auto swap = mixer({{0, 0, 100, 0, 0}, {0, 100, 0, 0, 0}, {100, 0, 0, 0, 0}});
    expect_color(apply1(swap, {10, 20, 30, 0}), {30, 20, 10, 0}, 1e-3f, "red and blue swapped");
    const auto mono = mixer({{50, 50, 0, 0, 10}}, true);
    expect_color(apply1(mono, {100, 200, 0, 0}), {175.5, 175.5, 175.5, 0}, 1e-2f, "monochrome with constant");
    // CMYK mixes ink: full cyan ink (stored 0) into magenta.
    const auto cmyk = mixer({{100, 0, 0, 0, 0}, {100, 0, 0, 0, 0}, {0, 0, 100, 0, 0}, {0, 0, 0, 100, 0}});
    expect_color(apply1(cmyk, {0, 255, 255, 255}, ColorMode::CMYK), {0, 0, 255, 255}, 1e-3f, "cyan into magenta", 4);
}

TEST(Adjustments, SelectiveColorRelativeAndAbsolute) {
    psd::SelectiveColorBlock b;
    b.corrections[1] = {100, 0, 0, 0};  // reds: +100% cyan
    b.method = 1;                       // absolute
    expect_color(apply1(b, {255, 0, 0, 0}), {0, 0, 0, 0}, 1e-3f, "absolute cyan takes the red away");
    b.method = 0;  // relative: pure red holds no cyan to scale
    expect_color(apply1(b, {255, 0, 0, 0}), {255, 0, 0, 0}, 1e-3f, "relative cyan on pure red");
    expect_color(apply1(b, {0, 255, 0, 0}), {0, 255, 0, 0}, 1e-3f, "greens are not reds");
    psd::SelectiveColorBlock black;
    black.corrections[9] = {0, 0, 0, 100};  // blacks: +100% black, absolute
    black.method = 1;
    expect_color(apply1(black, {0, 0, 0, 0}), {0, 0, 0, 0}, 1e-3f, "black stays black");
    EXPECT_LT(apply1(black, {64, 64, 64, 0})[0], 64);
}

TEST(Adjustments, HueRangeLightnessMovesTowardTheGrayOfAChannel) {
    // Reds at -100 lightness take a red to the gray of its smallest channel,
    // at +100 to that of its largest; half way, half the way; neutral
    // pixels, which have no hue, stay.
    psd::HueSaturationBlock b;
    b.ranges = psd::default_hue_ranges();
    struct Case {
        int lightness;
        Color in, out;
    } cases[] = {
        {-100, {200, 50, 80, 0}, {50, 50, 50, 0}},    {100, {200, 50, 80, 0}, {200, 200, 200, 0}},
        {-50, {200, 50, 80, 0}, {125, 50, 65, 0}},    {50, {200, 50, 80, 0}, {200, 125, 140, 0}},
        {-100, {128, 128, 128, 0}, {128, 128, 128, 0}}, {100, {0, 200, 0, 0}, {0, 200, 0, 0}},  // green: no red
    };
    for (const Case& c : cases) {
        b.ranges[0].lightness = static_cast<std::int16_t>(c.lightness);
        expect_color(apply1(b, c.in), c.out, 0.6f, "reds at " + std::to_string(c.lightness));
    }
}

namespace {

// Colour adjustments with a visible effect, one of each kind.
std::vector<std::pair<std::string, AdjustmentSettings>> colour_changes() {
    psd::HueSaturationBlock hue;
    hue.ranges = psd::default_hue_ranges();
    hue.master = {40, -30, 10};
    psd::VibranceSettings vibrance;
    vibrance.vibrance = 50, vibrance.saturation = -20;
    psd::ColorBalanceBlock balance;
    balance.ranges[1] = {30, -20, 10};
    psd::PhotoFilterBlock filter;
    // An orange (RGB as stored): a neutral filter that keeps luminosity
    // changes nothing.
    filter.version = 2, filter.color_space = 0;
    filter.density = 60, filter.components = {30000, 20000, 5000, 0};
    psd::SelectiveColorBlock selective;
    selective.corrections[1] = {-40, 20, 0, 10};
    psd::GradientMapBlock map;
    map.color_stops.resize(2);
    map.color_stops[1].location = 4096;
    map.color_stops[1].color = {65535, 40000, 0, 0};
    map.transparency_stops.resize(2);
    map.transparency_stops[0].opacity = map.transparency_stops[1].opacity = 255;
    map.transparency_stops[1].location = 4096;
    map.interpolation = 4096;
    psd::ExposureBlock exposure;
    exposure.exposure = 0.7f, exposure.gamma = 1.2f;
    return {
        {"hue/saturation", hue},
        {"vibrance", vibrance},
        {"color balance", balance},
        {"black and white", psd::BlackWhiteSettings{}},
        {"channel mixer", mixer({{60, 40, 0, 0, 0}, {0, 100, 0, 0, 0}, {20, 0, 80, 0, 0}})},
        {"photo filter", filter},
        {"selective color", selective},
        {"gradient map", map},
        {"exposure", exposure},
    };
}

}  // namespace

TEST(Adjustments, ColourAdjustmentsApplyInCmykAndLab) {
    // CMYK: the stored C, M and Y (1 = no ink) are taken as R, G and B and
    // the black is kept. Lab: through sRGB, so a colour given as Lab
    // (encoded by LittleCMS) comes back as the RGB answer.
    const std::vector<Color> pixels = {{200, 60, 90, 0}, {30, 160, 220, 0}, {128, 128, 128, 0}, {250, 240, 20, 0}};
    for (const auto& [name, s] : colour_changes())
        for (int depth : {8, 16, 32})
            for (const Color& p : pixels) {
                SCOPED_TRACE(name + " at " + std::to_string(depth) + " bits");
                EXPECT_TRUE(PreparedAdjustment(s, ColorMode::CMYK, depth).unsupported().empty());
                EXPECT_TRUE(PreparedAdjustment(s, ColorMode::Lab, depth).unsupported().empty());
                // The lattice of 8 and 16-bit documents is read back by
                // interpolation: a level apart at most.
                const float tolerance = depth == 32 ? 0.05f : 1.0f;
                const Color want = apply1(s, p, ColorMode::RGB, depth);
                const Color cmyk = apply1(s, {p[0], p[1], p[2], 77}, ColorMode::CMYK, depth);
                expect_color(cmyk, {want[0], want[1], want[2], 77}, tolerance, "CMYK", 4);
                if (depth == 32) continue;  // Lab documents have 8 or 16 bits
                const auto lab = color::srgb_to_lab(static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                                    static_cast<std::uint8_t>(p[2]));
                // a and b in levels of 255: 16-bit documents have 256 steps a unit.
                const double scale = depth == 8 ? 1.0 : 255.0 * 256.0 / 65535.0;
                const Color encoded{static_cast<float>(lab[0] * 2.55), static_cast<float>((lab[1] + 128) * scale),
                                    static_cast<float>((lab[2] + 128) * scale), 0};
                const Color out = apply1(s, encoded, ColorMode::Lab, depth);
                const auto rgb = color::lab_to_srgb(out[0] / 2.55, out[1] / scale - 128, out[2] / scale - 128);
                expect_color({float(rgb[0]), float(rgb[1]), float(rgb[2]), 0}, want, 1.6f, "Lab");
            }
}

TEST(Adjustments, GrayThroughTheLatticeIsTheFunctionsOwn) {
    // The lattice cells around a gray hold colours that are not gray; a
    // gray is what the function itself makes of it, at every level.
    for (const auto& [name, s] : colour_changes())
        for (int depth : {8, 16}) {
            SCOPED_TRACE(name + " at " + std::to_string(depth) + " bits");
            const PreparedAdjustment lattice(s, ColorMode::RGB, depth), exact(s, ColorMode::RGB, depth, {}, false);
            std::array<std::vector<float>, 3> a, b;
            for (int v = 0; v < 256; ++v)
                for (std::size_t c = 0; c < 3; ++c) a[c].push_back(v / 255.0f), b[c].push_back(v / 255.0f);
            PixelRows ra, rb;
            ra.channels = rb.channels = 3;
            ra.count = rb.count = 256;
            for (std::size_t c = 0; c < 3; ++c) ra.planes[c] = a[c].data(), rb.planes[c] = b[c].data();
            lattice.apply(ra);
            exact.apply(rb);
            float worst = 0;
            for (std::size_t c = 0; c < 3; ++c)
                for (std::size_t i = 0; i < 256; ++i) worst = std::max(worst, std::fabs(a[c][i] - b[c][i]) * 255.0f);
            EXPECT_LE(worst, depth == 8 ? 0.01f : 0.1f);  // 16 bits: the grid's nearest gray
        }
}

TEST(Adjustments, IdentitySettingsLeaveCmykAndLabUnchanged) {
    const std::vector<Color> pixels = {{0, 0, 0, 0}, {255, 255, 255, 255}, {12, 200, 99, 40}, {128, 64, 250, 200}};
    for (const auto& [name, s] : identities())
        for (ColorMode mode : {ColorMode::CMYK, ColorMode::Lab})
            for (int depth : {8, 16, 32})
                for (const Color& p : pixels) {
                    if (mode == ColorMode::Lab && depth == 32) continue;  // Lab has 8 or 16 bits
                    SCOPED_TRACE(name + " at " + std::to_string(depth) + " bits, mode " + std::to_string(int(mode)));
                    // Lab goes through sRGB: a colour outside it comes back
                    // as it was, up to the lattice of 8 and 16-bit documents.
                    const float tolerance = mode == ColorMode::Lab ? 0.6f : depth == 32 ? 1e-3f : 0.01f;
                    expect_color(apply1(s, p, mode, depth), p, tolerance, "identity", mode == ColorMode::CMYK ? 4 : 3);
                }
}

TEST(Adjustments, ThresholdAndExposureInLab) {
    // Lab: threshold by lightness, to black or white without colour.
    const psd::ThresholdBlock t{128, {0, 0}};
    expect_color(apply1(t, {140, 200, 60, 0}, ColorMode::Lab), {255, 128, 128, 0}, 1e-3f, "light to white");
    expect_color(apply1(t, {100, 200, 60, 0}, ColorMode::Lab), {0, 128, 128, 0}, 1e-3f, "dark to black");
    // Exposure of a neutral stays neutral and gets lighter.
    psd::ExposureBlock e;
    e.exposure = 1;
    const Color lighter = apply1(e, {128, 128, 128, 0}, ColorMode::Lab);
    EXPECT_GT(lighter[0], 150);
    expect_color(lighter, {lighter[0], 128, 128, 0}, 0.6f, "still neutral");
}

TEST(Adjustments, SettingsComeFromTheLayerBlocks) {
    psd::TaggedBlocks blocks;
    EXPECT_FALSE(adjustment_settings(blocks).has_value());
    blocks.set_data(psd::fourcc("thrs"), psd::encode(psd::ThresholdBlock{99, {0, 0}}));
    auto s = adjustment_settings(blocks);
    ASSERT_TRUE(s.has_value());
    ASSERT_TRUE(std::holds_alternative<psd::ThresholdBlock>(*s));
    EXPECT_EQ(std::get<psd::ThresholdBlock>(*s).level, 99);
    psd::TaggedBlocks bad;
    bad.set_data(psd::fourcc("selc"), {0, 1});
    EXPECT_THROW(adjustment_settings(bad), ImageLoadException);
}

TEST(Adjustments, GradientMapTakesTheColourAtTheLuminosity) {
    psd::GradientMapBlock b;
    b.color_stops.resize(2);
    b.color_stops[1].location = 4096;
    b.color_stops[1].color = {65535, 0, 0, 0};  // RGB: black to red
    b.transparency_stops.resize(2);
    b.transparency_stops[0].opacity = b.transparency_stops[1].opacity = 255;
    b.transparency_stops[1].location = 4096;
    b.interpolation = 4096;
    expect_color(apply1(b, {0, 0, 0, 0}), {0, 0, 0, 0}, 0.5f, "black end");
    expect_color(apply1(b, {255, 255, 255, 0}), {255, 0, 0, 0}, 0.5f, "white takes the last stop");
    b.reversed = 1;
    expect_color(apply1(b, {255, 255, 255, 0}), {0, 0, 0, 0}, 0.5f, "reversed");
}

TEST(Adjustments, SelectiveColorRecordRoundTrips) {
    psd::SelectiveColorBlock b;
    b.method = 1;
    b.corrections[3] = {-20, 40, 0, 100};
    const psd::Bytes bytes = psd::encode(b);
    EXPECT_EQ(bytes.size(), 4u + 80u);
    const psd::SelectiveColorBlock again = psd::parse_selective_color(bytes);
    EXPECT_EQ(again.method, 1);
    EXPECT_EQ(again.corrections[3], (std::array<std::int16_t, 4>{-20, 40, 0, 100}));
    EXPECT_EQ(psd::encode(again), bytes);
}

namespace {

// Each sample put on the 8-bit grid, as the compositor rounds after a layer.
void on_grid(std::vector<float>& plane) {
    for (float& v : plane) v = std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

struct Planes {
    std::array<std::vector<float>, 3> p;
    PixelRows rows() {
        PixelRows r;
        r.channels = 3;
        r.count = p[0].size();
        for (std::size_t c = 0; c < 3; ++c) r.planes[c] = p[c].data();
        return r;
    }
};

// Every 8-bit colour on a coarse cube, lattice points and colours between them.
Planes cube() {
    Planes out;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                out.p[0].push_back(r / 255.0f), out.p[1].push_back(g / 255.0f), out.p[2].push_back(b / 255.0f);
            }
    return out;
}

}  // namespace

TEST(Adjustments, FoldedAdjustmentsDoWhatTheyDoOneAfterTheOther) {
    psd::LevelsBlock levels;
    levels.records[0] = {10, 240, 5, 250, 120};
    psd::HueSaturationBlock hue;
    hue.ranges = psd::default_hue_ranges();
    hue.master = {30, 20, -10};
    psd::VibranceSettings vibrance;
    vibrance.vibrance = 40;
    psd::SelectiveColorBlock selective;
    selective.corrections[1] = {10, -20, 0, 5};
    psd::HueSaturationBlock duller = hue;
    duller.master = {30, -20, 0};  // a lightness would go in tables
    psd::VibranceSettings less_vibrant;
    less_vibrant.vibrance = -40;
    struct Case {
        std::string name;
        AdjustmentSettings first, then;
        float tolerance;  // tables fold exactly; lattices up to their interpolation
    } cases[] = {
        {"posterize, levels", psd::PosterizeBlock{6, {0, 0}}, levels, 0},
        {"invert, curves", InvertSettings{}, curve({{0, 0}, {100, 140}, {255, 255}}), 0},
        {"hue/saturation, selective colour", duller, selective, 2.0f},
        {"vibrance, selective colour", less_vibrant, selective, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedAdjustment a(c.first, ColorMode::RGB, 8), b(c.then, ColorMode::RGB, 8);
        const std::unique_ptr<PreparedAdjustment> both = PreparedAdjustment::fold(a, b);
        ASSERT_TRUE(both);
        Planes one = cube(), two = cube();
        a.apply(one.rows());
        for (auto& p : one.p) on_grid(p);
        b.apply(one.rows());
        both->apply(two.rows());
        for (std::size_t ch = 0; ch < 3; ++ch) {
            on_grid(one.p[ch]), on_grid(two.p[ch]);
            float worst = 0;
            for (std::size_t i = 0; i < one.p[ch].size(); ++i)
                worst = std::max(worst, std::fabs(one.p[ch][i] - two.p[ch][i]) * 255.0f);
            EXPECT_LE(worst, c.tolerance) << "channel " << ch;
        }
    }
    // Tables and a lattice, a threshold, or floats do not fold.
    const PreparedAdjustment tone(levels, ColorMode::RGB, 8), colour(hue, ColorMode::RGB, 8);
    const PreparedAdjustment threshold(psd::ThresholdBlock{128, {0, 0}}, ColorMode::RGB, 8);
    EXPECT_FALSE(PreparedAdjustment::fold(tone, colour));
    EXPECT_FALSE(PreparedAdjustment::fold(colour, tone));
    EXPECT_FALSE(PreparedAdjustment::fold(threshold, tone));
    // A master lightness is tables beside the lattice.
    psd::HueSaturationBlock lighter = duller;
    lighter.master[2] = 10;
    const PreparedAdjustment tables_and_lattice(lighter, ColorMode::RGB, 8), selective_then(selective, ColorMode::RGB, 8);
    EXPECT_FALSE(PreparedAdjustment::fold(tables_and_lattice, selective_then));
    // Nor a saturation raise, which near gray is computed colour by colour:
    // colours another lattice gives near gray it multiplies past what a
    // lattice holds.
    const PreparedAdjustment selective_colour(selective, ColorMode::RGB, 8), vibrant(vibrance, ColorMode::RGB, 8);
    EXPECT_FALSE(PreparedAdjustment::fold(selective_colour, colour));
    EXPECT_FALSE(PreparedAdjustment::fold(colour, selective_colour));
    EXPECT_FALSE(PreparedAdjustment::fold(selective_colour, vibrant));
    EXPECT_FALSE(PreparedAdjustment::fold(PreparedAdjustment(levels, ColorMode::RGB, 32),
                                          PreparedAdjustment(levels, ColorMode::RGB, 32)));
}

TEST(Adjustments, EveryKindAppliesInEveryModeAndDepth) {
    // Each of the seventeen changes a coloured pixel in each colour mode at
    // each depth Photoshop has for it (32 bits: RGB and gray). In gray a
    // neutral pixel has no colour for vibrance, black and white or the
    // reds of selective colour to act on, and a photo filter or a colour
    // balance that keeps luminosity keeps its gray.
    psd::LevelsBlock levels;
    levels.records[0] = {10, 240, 5, 250, 120};
    psd::ExposureBlock exposure;
    exposure.exposure = 0.5f;
    std::vector<std::pair<std::string, AdjustmentSettings>> kinds = {
        {"invert", InvertSettings{}},
        {"threshold", psd::ThresholdBlock{128, {0, 0}}},
        {"posterize", psd::PosterizeBlock{3, {0, 0}}},
        {"levels", levels},
        {"curves", curve({{0, 0}, {100, 160}, {255, 255}})},
        {"legacy brightness/contrast", psd::BrightnessContrastSettings{1, 30, 20, 127, false, true, false}},
        {"brightness/contrast", psd::BrightnessContrastSettings{1, 30, 20, 127, false, false, false}},
    };
    for (auto& k : colour_changes()) kinds.push_back(k);
    const std::vector<std::string> need_colour = {"vibrance", "black and white", "selective color", "photo filter",
                                                  "color balance"};
    struct Mode {
        ColorMode mode;
        int channels;
        std::vector<int> depths;
    } modes[] = {{ColorMode::RGB, 3, {8, 16, 32}},
                 {ColorMode::Grayscale, 1, {8, 16, 32}},
                 {ColorMode::CMYK, 4, {8, 16}},
                 {ColorMode::Lab, 3, {8, 16}}};
    for (const Mode& m : modes)
        for (int depth : m.depths)
            for (const auto& [name, s] : kinds) {
                SCOPED_TRACE(name + " at " + std::to_string(depth) + " bits, mode " + std::to_string(int(m.mode)));
                EXPECT_TRUE(PreparedAdjustment(s, m.mode, depth).unsupported().empty());
                if (m.mode == ColorMode::Grayscale &&
                    std::find(need_colour.begin(), need_colour.end(), name) != need_colour.end())
                    continue;
                // A red (in Lab: lightness 59, a +42, b +22).
                const Color in = m.mode == ColorMode::Lab ? Color{150, 170, 150, 0} : Color{180, 90, 60, 40};
                const Color out = apply1(s, in, m.mode, depth);
                float moved = 0;
                for (int c = 0; c < m.channels; ++c)
                    moved = std::max(moved, std::fabs(out[static_cast<std::size_t>(c)] - in[static_cast<std::size_t>(c)]));
                EXPECT_GT(moved, 1.0f);
            }
}

TEST(Adjustments, CurvesNoCurveRunsThroughAreReportedNotThrown) {
    // Points a writer may store that no curve runs through: the adjustment
    // says why it does not apply, and leaves the pixels.
    const std::vector<std::vector<psd::CurvePoint>> cases = {
        {{0, 0}}, {{0, 0}, {0, 255}}, {{0, 0}, {128, 40}, {90, 200}, {255, 255}}, {{0, 0}, {300, 255}}, {}};
    for (const auto& points : cases)
        for (int channel : {0, 2}) {
            SCOPED_TRACE(std::to_string(points.size()) + " points on channel " + std::to_string(channel));
            const psd::CurvesBlock b = curve(points, static_cast<std::uint16_t>(channel));
            for (int depth : {8, 16, 32}) {
                SCOPED_TRACE("depth " + std::to_string(depth));
                std::unique_ptr<PreparedAdjustment> p;
                ASSERT_NO_THROW(p = std::make_unique<PreparedAdjustment>(b, ColorMode::RGB, depth));
                EXPECT_NE(p->unsupported().find("curves not rendered"), std::string::npos) << p->unsupported();
                expect_color(apply1(b, {12, 200, 99, 0}, ColorMode::RGB, depth), {12, 200, 99, 0}, 0, "left as it was");
            }
        }
}

TEST(Adjustments, InLabWhatReplacesTheColourOwesNothingToItsGamut) {
    // Colours of a Lab document beyond sRGB: black and white gives gray,
    // a gradient map and colorize the colour they name, whatever part of
    // the colour lay outside; settings that change nothing still keep it.
    // Every result stays in the range the channels encode.
    psd::GradientMapBlock red;
    red.color_stops.resize(1);
    red.color_stops[0].color = {65535, 0, 0, 0};
    psd::HueSaturationBlock colorize;
    colorize.ranges = psd::default_hue_ranges();
    colorize.colorize = 1;
    colorize.colorization = {0, 100, 0};
    psd::HueSaturationBlock none;
    none.ranges = psd::default_hue_ranges();
    // Lightness 60 with a +100 and b -90; lightness 40 with a -90 and b +100.
    const std::vector<Color> outside = {{153, 228, 38, 0}, {102, 38, 228, 0}};
    for (int depth : {8, 16})
        for (const Color& in : outside) {
            SCOPED_TRACE(std::to_string(depth) + " bits, lightness " + std::to_string(in[0]));
            const Color gray = apply1(psd::BlackWhiteSettings{}, in, ColorMode::Lab, depth);
            EXPECT_NEAR(gray[1], 128, 1.0f);
            EXPECT_NEAR(gray[2], 128, 1.0f);
            // sRGB red: L 53.2, a 80.1, b 67.2 (D50).
            expect_color(apply1(red, in, ColorMode::Lab, depth), {135.7f, 208.1f, 195.2f, 0}, 3, "gradient map to red");
            const Color tinted = apply1(colorize, in, ColorMode::Lab, depth);
            EXPECT_GT(tinted[1], 150) << "colorized red";
            EXPECT_GT(tinted[2], 128) << "colorized red";
            expect_color(apply1(none, in, ColorMode::Lab, depth), in, 0.6f, "unchanged");
            for (const AdjustmentSettings& s :
                 {AdjustmentSettings{psd::BlackWhiteSettings{}}, AdjustmentSettings{red}, AdjustmentSettings{colorize},
                  AdjustmentSettings{psd::VibranceSettings{80, 0}}}) {
                const Color out = apply1(s, in, ColorMode::Lab, depth);
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(out[static_cast<std::size_t>(c)], 0.0f);
                    EXPECT_LE(out[static_cast<std::size_t>(c)], 255.0f);
                }
            }
        }
}

TEST(Adjustments, PhotoFilterTakesItsColourInEveryStoredSpace) {
    // White through a full-density filter (luminosity not kept) is the
    // filter's colour: the same red stored as RGB, HSB or CMYK; gray as
    // its amount of black.
    struct Case {
        const char* name;
        std::int16_t space;
        std::array<std::int16_t, 4> words;
        Color want;
    } cases[] = {
        {"RGB red", 0, {-1, 0, 0, 0}, {255, 0, 0, 0}},
        {"HSB red", 1, {0, -1, -1, 0}, {255, 0, 0, 0}},
        {"CMYK red (0 is full ink)", 2, {-1, 0, 0, -1}, {255, 0, 0, 0}},
        {"gray of 25% black", 8, {2500, 0, 0, 0}, {191.25f, 191.25f, 191.25f, 0}},
    };
    for (const Case& c : cases) {
        psd::PhotoFilterBlock b;
        b.version = 2, b.color_space = c.space, b.components = c.words;
        b.density = 100, b.preserve_luminosity = 0;
        expect_color(apply1(b, {255, 255, 255, 0}), c.want, 1.0f, c.name);
    }
}

TEST(Adjustments, SettingsPastTheirRangeActAsTheNearestEnd) {
    // Stored values no dialog gives act as the end of the range Photoshop
    // offers, so that a 32-bit document (whose values no table holds in
    // range) gets finite colours; a setting that is not a number is
    // reported, the pixels left.
    auto exposure = [](float e, float o, float g) {
        psd::ExposureBlock b;
        b.exposure = e, b.offset = o, b.gamma = g;
        return b;
    };
    auto levels = [](std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d, std::int16_t gamma = 100) {
        psd::LevelsBlock l;
        l.records[0] = {a, b, c, d, gamma};
        return l;
    };
    const struct {
        const char* name;
        AdjustmentSettings past, nearest;
    } cases[] = {
        {"exposure past +20 stops", exposure(1e30f, 0, 1), exposure(20, 0, 1)},
        {"exposure past -20 stops", exposure(-500, 0, 1), exposure(-20, 0, 1)},
        {"offset past -0.5", exposure(0, -1e30f, 1), exposure(0, -0.5f, 1)},
        {"offset past +0.5", exposure(0, 7, 1), exposure(0, 0.5f, 1)},
        {"gamma below 0.01", exposure(0, 0, 1e-30f), exposure(0, 0, 0.01f)},
        {"gamma past 9.99", exposure(0, 0, 1e9f), exposure(0, 0, 9.99f)},
        {"levels past 255 and below 0", levels(300, -5, 400, -20), levels(255, 0, 255, 0)},
        {"levels output past 255", levels(0, 255, 10, 900), levels(0, 255, 10, 255)},
        {"levels gamma below 0.10", levels(0, 255, 0, 255, 3), levels(0, 255, 0, 255, 10)},
        {"levels gamma past 9.99", levels(0, 255, 0, 255, 5000), levels(0, 255, 0, 255, 999)},
    };
    const std::vector<Color> pixels = {{180, 90, 60, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
    for (const auto& c : cases)
        for (int depth : {8, 16, 32})
            for (const Color& p : pixels) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(depth) + " bits");
                const Color got = apply1(c.past, p, ColorMode::RGB, depth);
                for (float v : got) EXPECT_TRUE(std::isfinite(v));
                expect_color(got, apply1(c.nearest, p, ColorMode::RGB, depth), 0.01f, c.name);
            }
    for (float bad : {std::nanf(""), INFINITY}) {
        const PreparedAdjustment p(exposure(bad, 0, 1), ColorMode::RGB, 32);
        EXPECT_NE(p.unsupported().find("exposure not rendered"), std::string::npos);
        expect_color(apply1(exposure(0.5f, bad, 1), {180, 90, 60, 0}, ColorMode::RGB, 32), {180, 90, 60, 0}, 0,
                     "left as it was");
    }
}

TEST(Adjustments, NotANumberInA32BitDocumentReadsAsBlack) {
    // A 32-bit document may store a value that is not a number: every
    // adjustment reads it as 0 (none indexes its table with it).
    psd::CurvesBlock discrete = curve({{0, 20}, {100, 160}, {255, 230}});
    discrete.discrete = 1;
    for (auto* list : {&discrete.first, &discrete.extra})
        for (psd::CurveChannel& ch : *list) ch.table = psd::curve_table(ch.points);
    psd::LevelsBlock levels;
    levels.records[0] = {10, 240, 5, 250, 120};
    const struct {
        std::string name;
        AdjustmentSettings settings;
        int touches;  // the channels it changes, from the first (others keep what they hold)
    } tonal[] = {
        {"discrete curves", discrete, 3},
        {"curves", curve({{0, 20}, {100, 160}, {255, 230}}), 3},
        {"curves on red", curve({{0, 40}, {255, 200}}, 1), 1},
        {"levels", levels, 3},
        {"posterize", psd::PosterizeBlock{3, {0, 0}}, 3},
        {"brightness/contrast", psd::BrightnessContrastSettings{1, 30, 20, 127, false, false, false}, 3},
    };
    const float nan = std::nanf("");
    for (ColorMode mode : {ColorMode::RGB, ColorMode::Grayscale}) {
        const int n = mode == ColorMode::RGB ? 3 : 1;
        for (const auto& c : tonal) {
            SCOPED_TRACE(c.name + ", mode " + std::to_string(int(mode)));
            const Color got = apply1(c.settings, {nan, nan, nan, 0}, mode, 32);
            expect_color(got, apply1(c.settings, {0, 0, 0, 0}, mode, 32), 1e-4f, c.name, std::min(n, c.touches));
        }
        for (const auto& [name, s] : colour_changes()) {
            SCOPED_TRACE(name + ", mode " + std::to_string(int(mode)));
            expect_color(apply1(s, {nan, 90, nan, 0}, mode, 32), apply1(s, {0, 90, 0, 0}, mode, 32), 1e-4f, name, n);
        }
    }
}
