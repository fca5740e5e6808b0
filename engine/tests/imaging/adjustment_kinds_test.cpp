// Each adjustment kind against known values, in every colour mode and
// depth that has it.
//
// The values are given for RGB: Photoshop's own where the corpus shows
// them (brightness/contrast, exposure), else what the kind's definition
// gives. The other modes are checked against the same values through the
// way each carries them: gray, CMYK and Lab take tonal adjustments on
// their own channels (CMYK as stored, 1 = no ink; Lab's composite records
// on lightness alone), and colour adjustments through RGB (gray as R = G =
// B, its luminosity kept; CMYK's stored C, M and Y, its black kept; Lab
// through sRGB).
#include "vemora/engine/composite/adjustments_apply.hpp"

#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include "adjustment_settings.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::composite;
using psd::ColorMode;
using vemora::engine::testing::curve;
using vemora::engine::testing::mixer;

namespace {

using Levels = std::array<double, 4>;  // levels of 255 per channel, as the planes hold them

int channels_of(ColorMode m) {
    return m == ColorMode::CMYK ? 4 : m == ColorMode::Grayscale ? 1 : 3;
}

Levels run(const AdjustmentSettings& s, ColorMode mode, int depth, Levels in, const AdjustmentContext& context = {},
           bool lattice = true) {
    const int n = channels_of(mode);
    std::array<float, 4> v{};
    PixelRows rows;
    rows.channels = n;
    rows.count = 1;
    for (int c = 0; c < n; ++c) {
        v[static_cast<std::size_t>(c)] = static_cast<float>(in[static_cast<std::size_t>(c)] / 255);
        rows.planes[static_cast<std::size_t>(c)] = &v[static_cast<std::size_t>(c)];
    }
    const PreparedAdjustment prepared(s, mode, depth, context, lattice);
    EXPECT_TRUE(prepared.unsupported().empty()) << prepared.unsupported();
    prepared.apply(rows);
    Levels out{};
    for (int c = 0; c < n; ++c) out[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)] * 255.0;
    return out;
}

// An RGB colour and what the adjustment makes of it.
struct Known {
    Levels in, out;
};

struct Kind {
    std::string name;
    AdjustmentSettings settings;
    std::vector<Known> rgb;
    double tolerance = 0.6;  // levels
    bool tonal = true;       // per channel (else through RGB)
    bool lab_lightness_only = false;
    std::vector<ColorMode> modes = {ColorMode::RGB, ColorMode::Grayscale, ColorMode::CMYK, ColorMode::Lab};
    bool deep = true;  // also at 32 bits (RGB and gray)
};

double luma(const Levels& c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Lab as the planes encode it (8 bits: L 0..255, a and b about 128) to
// sRGB and back, through LittleCMS.
struct LabRgb {
    cmsHTRANSFORM to_rgb, to_lab;
    LabRgb() {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr), srgb = cmsCreate_sRGBProfile();
        to_rgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsCloseProfile(lab);
        cmsCloseProfile(srgb);
    }
    ~LabRgb() {
        cmsDeleteTransform(to_rgb);
        cmsDeleteTransform(to_lab);
    }
    Levels rgb(const Levels& encoded) const {
        const double lab[3] = {encoded[0] / 2.55, encoded[1] - 128, encoded[2] - 128};
        double out[3];
        cmsDoTransform(to_rgb, lab, out, 1);
        return {out[0] * 255, out[1] * 255, out[2] * 255, 0};
    }
    Levels lab(const Levels& rgb) const {
        const double in[3] = {rgb[0] / 255, rgb[1] / 255, rgb[2] / 255};
        double out[3];
        cmsDoTransform(to_lab, in, out, 1);
        return {out[0] * 2.55, out[1] + 128, out[2] + 128, 0};
    }
};

void check(const Kind& k) {
    static const LabRgb lab;
    for (ColorMode mode : k.modes) {
        std::vector<int> depths = {8, 16};
        if (k.deep && (mode == ColorMode::RGB || mode == ColorMode::Grayscale)) depths.push_back(32);
        for (int depth : depths)
            for (const Known& c : k.rgb) {
                SCOPED_TRACE(k.name + ", mode " + std::to_string(int(mode)) + ", " + std::to_string(depth) + " bits");
                Levels in = c.in, want = c.out;
                const double tolerance = k.tolerance + (mode == ColorMode::Lab && !k.tonal ? 1.5 : 0);
                int n = channels_of(mode);
                switch (mode) {
                    case ColorMode::RGB:
                        break;
                    case ColorMode::Grayscale:
                        if (k.tonal) {
                            want[0] = c.out[0];
                        } else {
                            // Gray takes its value as R = G = B: only the
                            // known colours that are gray say what it does.
                            if (!(c.in[0] == c.in[1] && c.in[1] == c.in[2])) continue;
                            want[0] = luma(c.out);
                        }
                        break;
                    case ColorMode::CMYK:
                        // The stored C, M and Y carry the colour; the black
                        // (here the first channel's value) is kept by colour
                        // adjustments and changed by tonal ones as any
                        // channel.
                        in[3] = c.in[0];
                        want[3] = k.tonal ? c.out[0] : c.in[0];
                        break;
                    case ColorMode::Lab:
                        if (k.tonal && k.lab_lightness_only) {
                            // Lightness as the channel, a and b untouched.
                            in = {c.in[0], 150, 100, 0};
                            want = {c.out[0], 150, 100, 0};
                        } else if (k.tonal) {
                            break;
                        } else {
                            // Colours at the edge of sRGB land a little
                            // outside it on the way back from Lab.
                            if (*std::max_element(c.in.begin(), c.in.begin() + 3) >= 255 ||
                                *std::min_element(c.in.begin(), c.in.begin() + 3) <= 0)
                                continue;
                            in = lab.lab(c.in);
                            want = lab.lab(c.out);
                        }
                        break;
                    default:
                        break;
                }
                const Levels got = run(k.settings, mode, depth, in);
                for (int i = 0; i < n; ++i)
                    EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], tolerance)
                        << "channel " << i << " of (" << in[0] << ", " << in[1] << ", " << in[2] << ")";
            }
    }
}

std::vector<ColorMode> all_modes() {
    return {ColorMode::RGB, ColorMode::Grayscale, ColorMode::CMYK, ColorMode::Lab};
}

psd::BrightnessContrastSettings current(int brightness, int contrast) {
    return {1, brightness, contrast, 127, false, false, false};
}

}  // namespace

TEST(AdjustmentKinds, TonalKindsInEveryMode) {
    psd::LevelsBlock levels;
    levels.records[0] = {100, 200, 0, 255, 100};
    psd::LevelsBlock gamma;
    gamma.records[0] = {0, 255, 0, 255, 200};  // 64 brightens to 255 * (64 / 255) ^ (1 / 2)
    const std::vector<Kind> kinds = {
        {"invert", InvertSettings{}, {{{10, 127, 200}, {245, 128, 55}}, {{0, 255, 200}, {255, 0, 55}}}},
        {"posterize", psd::PosterizeBlock{4, {0, 0}}, {{{63, 64, 191}, {0, 85, 170}}, {{192, 255, 127}, {255, 255, 85}}}},
        {"levels", levels, {{{150, 50, 250}, {127.5, 0, 255}}, {{200, 100, 100}, {255, 0, 0}}}, 0.6, true, true},
        {"levels' gamma", gamma, {{{64, 0, 255}, {127.75, 0, 255}}, {{200, 200, 200}, {225.8, 225.8, 225.8}}}, 0.6,
         true, true},
        {"curves", curve({{0, 0}, {128, 200}, {255, 255}}), {{{128, 0, 255}, {200, 0, 255}}}, 0.6, true, true},
        // The legacy kind clips, as 8 and 16 bits do.
        {"legacy brightness", psd::BrightnessContrastSettings{1, 10, 0, 127, false, true, false},
         {{{100, 0, 250}, {110, 10, 255}}, {{200, 200, 200}, {210, 210, 210}}}, 0.6, true, true, all_modes(), false},
        {"legacy contrast", psd::BrightnessContrastSettings{1, 0, 50, 127, false, true, false},
         {{{137, 117, 127}, {147, 107, 127}}, {{200, 200, 200}, {255, 255, 255}}}, 0.6, true, true, all_modes(), false},
        // Photoshop's own results (the corpus's brightness/contrast
        // documents), which the measured curves give within four levels,
        // but for the steep top of the darkening one (240 to 165, not 170).
        {"brightness 150, contrast -21", current(150, -21), {{{64, 128, 0}, {158, 236, 0}}, {{200, 200, 200}, {253, 253, 253}}},
         4, true, true},
        {"brightness -95, contrast -50", current(-95, -50), {{{128, 240, 255}, {82, 170, 255}}, {{200, 200, 200}, {124, 124, 124}}},
         5, true, true},
        {"brightness 23, contrast 70", current(23, 70), {{{64, 128, 192}, {57, 157, 229}}, {{200, 200, 200}, {235, 235, 235}}},
         4, true, true},
        {"brightness -31, contrast 47", current(-31, 47), {{{64, 128, 255}, {42, 99, 255}}, {{200, 200, 200}, {181, 181, 181}}},
         4, true, true},
    };
    for (const Kind& k : kinds) check(k);
}

TEST(AdjustmentKinds, ThresholdInEveryMode) {
    const psd::ThresholdBlock t{128, {0, 0}};
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE(std::to_string(depth) + " bits");
        // RGB: the luminosity 0.3 R + 0.59 G + 0.11 B against the level.
        EXPECT_EQ(run(t, ColorMode::RGB, depth, {127, 127, 127})[0], 0);
        EXPECT_EQ(run(t, ColorMode::RGB, depth, {128, 128, 128})[1], 255);
        EXPECT_EQ(run(t, ColorMode::RGB, depth, {255, 0, 0})[2], 0);
        EXPECT_EQ(run(t, ColorMode::RGB, depth, {0, 255, 0})[0], 255);
        EXPECT_EQ(run(t, ColorMode::Grayscale, depth, {127})[0], 0);
        EXPECT_EQ(run(t, ColorMode::Grayscale, depth, {128})[0], 255);
        if (depth == 32) continue;
        // CMYK: the light of C, M and Y under the black; black ink alone
        // or no ink.
        const Levels white{255, 255, 255, 255}, black{255, 255, 255, 0};
        for (const auto& [in, out] : {std::pair{Levels{200, 200, 200, 200}, white}, std::pair{Levels{100, 100, 100, 255}, black},
                                      std::pair{Levels{255, 255, 255, 120}, black}})
            for (int i = 0; i < 4; ++i) EXPECT_EQ(run(t, ColorMode::CMYK, depth, in)[static_cast<std::size_t>(i)], out[static_cast<std::size_t>(i)]);
        // Lab: by lightness, to white or black without colour.
        const double neutral = depth == 8 ? 128 : 32768.0 / 65535 * 255;
        const Levels light = run(t, ColorMode::Lab, depth, {140, 200, 60});
        EXPECT_EQ(light[0], 255);
        EXPECT_NEAR(light[1], neutral, 0.01);
        EXPECT_NEAR(run(t, ColorMode::Lab, depth, {100, 90, 200})[2], neutral, 0.01);
        EXPECT_EQ(run(t, ColorMode::Lab, depth, {100, 90, 200})[0], 0);
    }
}

TEST(AdjustmentKinds, ExposureOnLinearLight) {
    psd::ExposureBlock stop;
    stop.exposure = 1;
    psd::ExposureBlock offset;
    offset.offset = 0.1f;
    psd::ExposureBlock gamma;
    gamma.gamma = 2;
    struct Case {
        AdjustmentSettings s;
        double in, out8, out32;  // 8 and 16 bits go to light at gamma 2.2; 32 bits are light
    } cases[] = {
        {stop, 128, 128 * std::pow(2.0, 1 / 2.2), 256},
        {stop, 64, 64 * std::pow(2.0, 1 / 2.2), 128},
        {offset, 0, 255 * std::pow(0.1, 1 / 2.2), 25.5},
        {gamma, 64, 255 * std::sqrt(64 / 255.0), 255 * std::sqrt(64 / 255.0)},
    };
    for (const Case& c : cases)
        for (ColorMode mode : {ColorMode::RGB, ColorMode::Grayscale})
            for (int depth : {8, 16, 32}) {
                SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", " + std::to_string(depth) + " bits, " +
                             std::to_string(c.in));
                EXPECT_NEAR(run(c.s, mode, depth, {c.in, c.in, c.in})[0], depth == 32 ? c.out32 : c.out8, 0.6);
            }
    // A gray profile gives gray its own curve to light.
    AdjustmentContext gamma18;
    auto table = std::make_shared<std::vector<float>>(4096);
    for (std::size_t i = 0; i < table->size(); ++i) (*table)[i] = std::pow(float(i) / 4095.0f, 1.8f);
    gamma18.gray_light = table;
    for (int depth : {8, 16})
        EXPECT_NEAR(run(stop, ColorMode::Grayscale, depth, {128}, gamma18)[0], 128 * std::pow(2.0, 1 / 1.8), 0.6);
}

TEST(AdjustmentKinds, ColourKindsInEveryMode) {
    psd::HueSaturationBlock desaturate;
    desaturate.ranges = psd::default_hue_ranges();
    desaturate.master = {0, -100, 0};
    psd::HueSaturationBlock turn = desaturate;
    turn.master = {120, 0, 0};
    psd::HueSaturationBlock darker = desaturate;
    darker.master = {0, 0, -50};
    psd::HueSaturationBlock lighter = desaturate;
    lighter.master = {0, 0, 50};
    psd::HueSaturationBlock darker_gray = desaturate;
    darker_gray.master = {0, -100, -50};  // darkened first, then the gray of its lightness
    psd::HueSaturationBlock colorize = desaturate;
    colorize.colorize = 1;
    colorize.colorization = {240, 100, 0};
    psd::HueSaturationBlock reds = desaturate;
    reds.master = {0, 0, 0};
    reds.ranges[0].saturation = -100;  // the reds range, 315..45 degrees
    psd::ChannelMixerBlock mix = mixer({{60, 40, 0, 0, 0}, {0, 100, 0, 0, 0}, {20, 0, 80, 0, 0}});
    psd::ChannelMixerBlock constant = mixer({{100, 0, 0, 0, 20}, {0, 100, 0, 0, 0}, {0, 0, 100, 0, 0}});
    psd::SelectiveColorBlock cyan_off_reds;
    cyan_off_reds.corrections[1] = {-100, 0, 0, 0};  // reds: all their cyan, relative
    psd::GradientMapBlock ramp;
    ramp.color_stops.resize(2);
    ramp.color_stops[1].location = 4096;
    ramp.color_stops[1].color = {65535, 65535, 65535, 0};
    ramp.transparency_stops.resize(2);
    ramp.transparency_stops[0].opacity = ramp.transparency_stops[1].opacity = 255;
    ramp.transparency_stops[1].location = 4096;
    ramp.interpolation = 0;  // smoothness 0: straight between the stops
    const std::vector<Kind> kinds = {
        {"desaturate", desaturate, {{{200, 40, 60}, {120, 120, 120}}, {{90, 90, 90}, {90, 90, 90}}}, 0.6, false},
        {"hue +120", turn, {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 0, 0}}, {{90, 90, 90}, {90, 90, 90}}}, 0.6, false},
        {"lightness -50", darker, {{{200, 40, 60}, {100, 20, 30}}, {{90, 90, 90}, {45, 45, 45}}}, 0.6, false},
        {"lightness +50", lighter, {{{200, 40, 60}, {227.5, 147.5, 157.5}}, {{90, 90, 90}, {172.5, 172.5, 172.5}}}, 0.6, false},
        {"lightness then saturation", darker_gray, {{{200, 40, 60}, {60, 60, 60}}}, 0.6, false},
        {"colorize", colorize, {{{200, 40, 60}, {0, 0, 240}}}, 0.6, false},
        {"reds range", reds, {{{255, 0, 0}, {127.5, 127.5, 127.5}}, {{0, 255, 0}, {0, 255, 0}}}, 0.6, false},
        // Black and white of the default weights: the smallest channel, then
        // the middle one's excess at the secondary's weight, the largest
        // one's at the primary's.
        {"black and white", psd::BlackWhiteSettings{},
         {{{255, 0, 0}, {102, 102, 102}}, {{255, 255, 0}, {153, 153, 153}}, {{100, 100, 100}, {100, 100, 100}}}, 0.6, false},
        {"channel mixer", mix, {{{200, 100, 50}, {160, 100, 80}}}, 0.6, false, false, {ColorMode::RGB, ColorMode::Lab}},
        {"channel mixer constant", constant, {{{100, 100, 100}, {151, 100, 100}}}, 0.6, false, false,
         {ColorMode::RGB, ColorMode::Lab}},
        // Relative: the reds' weight (largest minus middle channel) of the
        // cyan there (1 - red) taken out.
        {"selective colour", cyan_off_reds, {{{200, 40, 60}, {200 + 55.0 * (140.0 / 255), 40, 60}}, {{90, 90, 90}, {90, 90, 90}}},
         0.6, false},
        {"gradient map", ramp, {{{200, 100, 50}, {124.5, 124.5, 124.5}}, {{90, 90, 90}, {90, 90, 90}}}, 0.6, false},
    };
    for (const Kind& k : kinds) check(k);
    // The channel mixer of gray mixes gray alone (its first row); of CMYK,
    // the four inks.
    for (int depth : {8, 16, 32}) EXPECT_NEAR(run(mix, ColorMode::Grayscale, depth, {90})[0], 54, 0.6);
    psd::ChannelMixerBlock inks = mixer({{50, 50, 0, 0, 0}, {0, 100, 0, 0, 0}, {0, 0, 100, 0, 0}, {0, 0, 0, 100, 0}});
    for (int depth : {8, 16}) {
        // Stored 255 - ink: cyan 100 and magenta 200 of ink make 150 of cyan.
        const Levels got = run(inks, ColorMode::CMYK, depth, {155, 55, 255, 255});
        EXPECT_NEAR(got[0], 105, 0.6);
        EXPECT_NEAR(got[1], 55, 0.6);
        EXPECT_NEAR(got[3], 255, 0.6);
    }
}

TEST(AdjustmentKinds, ColourBalanceAndPhotoFilterInEveryMode) {
    // Colour balance: each range moves each channel by its setting in
    // levels times its weight at that channel's value (shadows 1 - 2v,
    // midtones 1 - |2v - 1|, highlights 2v - 1, none below zero), so +100
    // in the midtones lifts red at 128 by 99.6 levels and at 200 by 43.1;
    // with luminosity kept, the channels then move alike back to the
    // pixel's luminosity. Photo filter: each
    // channel's light times 1 - density + density x the filter's light;
    // with luminosity kept, divided by what it passes of white's luminance
    // (here 0.6828), so that gray keeps its luminance and takes the
    // filter's hue.
    psd::ColorBalanceBlock mid_red;
    mid_red.ranges[1] = {100, 0, 0};
    mid_red.preserve_luminosity = 0;
    psd::ColorBalanceBlock mixed;  // shadows, midtones, highlights
    mixed.ranges = {{{-4, 2, -5}, {10, 4, -9}, {1, -9, -3}}};
    mixed.preserve_luminosity = 0;
    psd::ColorBalanceBlock mixed_kept = mixed;
    mixed_kept.preserve_luminosity = 1;
    psd::PhotoFilterBlock orange;
    orange.version = 2;
    orange.color_space = 0;
    orange.components = {-1, -32768, 0, 0};  // 65535, 32768, 0 as stored
    orange.density = 50;
    orange.preserve_luminosity = 0;
    psd::PhotoFilterBlock orange_kept = orange;
    orange_kept.preserve_luminosity = 1;
    const std::vector<Kind> kinds = {
        {"colour balance, midtones to red", mid_red,
         {{{128, 128, 128}, {227.61, 128, 128}}, {{200, 40, 60}, {243.14, 40, 60}}}, 0.6, false},
        {"colour balance, every range", mixed,
         {{{209, 209, 209}, {213.25, 204.69, 203.84}},
          {{42, 42, 42}, {42.61, 44.66, 35.68}},
          {{30, 160, 220}, {29.29, 160.69, 215.35}}},
         0.6, false},
        {"colour balance, luminosity kept", mixed_kept,
         {{{209, 209, 209}, {215.08, 206.53, 205.67}},
          {{42, 42, 42}, {41.55, 43.6, 34.63}},
          {{30, 160, 220}, {29.61, 161, 215.67}}},
         0.6, false},
        {"photo filter", orange, {{{200, 100, 50}, {200, 78.59, 33.94}}, {{128, 128, 128}, {128, 101.33, 92.37}}}, 0.6, false},
        {"photo filter, luminosity kept", orange_kept,
         {{{200, 100, 50}, {236.87, 94.54, 42.2}},
          {{128, 128, 128}, {152.47, 121.2, 110.7}},
          {{30, 160, 220}, {37.58, 151.67, 191.5}}},
         0.6, false},
    };
    for (const Kind& k : kinds) check(k);
}

TEST(AdjustmentKinds, ColourBalanceThenPhotoFilterAsPhotoshopDrewThem) {
    // Measured in a Photoshop document: white and black, taken to grays
    // 209 and 42 by the layers beneath, then a colour balance of every
    // range with luminosity kept, then the warming filter (Lab 67.06, 32,
    // 120) at 25% with luminosity kept, came out 230, 207, 200 and 45, 42,
    // 30. The gray's own value weighs the ranges: the light gray takes
    // highlights and midtones, red up and blue down; the dark one shadows
    // and midtones, blue down most. Blue is what a filter mixed by
    // encoded value gets wrong (179); red what one restoring each pixel's
    // luminosity after the filter gets wrong (225).
    psd::ColorBalanceBlock balance;
    balance.ranges = {{{-4, 2, -5}, {10, 4, -9}, {1, -9, -3}}};
    psd::PhotoFilterBlock warming;
    warming.version = 2;
    warming.color_space = 7;
    warming.components = {6706, 3200, 12000, 0};
    warming.density = 25;
    struct Seen {
        double in;
        Levels out;
    };
    for (const Seen& s : {Seen{209, {230, 207, 200}}, Seen{42, {45, 42, 30}}})
        for (int depth : {8, 16, 32}) {
            const Levels got = run(warming, ColorMode::RGB, depth, run(balance, ColorMode::RGB, depth, {s.in, s.in, s.in}));
            EXPECT_NEAR(got[0], s.out[0], 4) << s.in << ", " << depth;
            EXPECT_NEAR(got[1], s.out[1], 4) << s.in << ", " << depth;
            EXPECT_NEAR(got[2], s.out[2], s.in > 128 ? 7 : 4) << s.in << ", " << depth;
        }
}

// A hue/saturation record of its master values and six ranges (borders,
// then hue, saturation, lightness).
psd::HueSaturationBlock hue_saturation(std::array<std::int16_t, 3> master,
                                       const std::array<std::array<std::int16_t, 7>, 6>& ranges) {
    psd::HueSaturationBlock b;
    b.master = master;
    for (const auto& r : ranges) b.ranges.push_back({{r[0], r[1], r[2], r[3]}, r[4], r[5], r[6]});
    return b;
}

// The same with the master values alone, over the six ranges of a new record.
psd::HueSaturationBlock hue_saturation(std::array<std::int16_t, 3> master) {
    psd::HueSaturationBlock b;
    b.master = master;
    b.ranges = psd::default_hue_ranges();
    return b;
}

TEST(AdjustmentKinds, HueSaturationAsPhotoshopComputesIt) {
    // Photoshop's own results (8-bit RGB documents, each edit masked to
    // its own part of the canvas), for what each shows:
    // - the master lightness comes first, on the document's integer
    //   values, and the hue is then that of the rounded colour: near gray
    //   it steps, and a colour may turn gray;
    // - saturation +100 multiplies by 128, no further than full
    //   saturation: one level from gray gives half the range;
    // - ranges raise saturation by what they add to the factor, after the
    //   master's lowering, and overlapping lowerings take at most all the
    //   colour, then raises add again;
    // - ranges' lightness adds up range after range, held within -100..100.
    const psd::HueSaturationBlock turn_darken_saturate = hue_saturation({122, 100, -37});
    const psd::HueSaturationBlock raise_over_lowered = hue_saturation(
        {0, -97, 0}, {{{207, 239, 351, 37, 32, 93, 0},
                       {15, 45, 75, 105, 0, 0, 0},
                       {267, 315, 343, 27, -38, -83, 0},
                       {279, 46, 107, 147, 0, -61, 0},
                       {195, 225, 319, 8, 0, 0, 0},
                       {82, 133, 151, 171, 0, 100, 0}}});
    const psd::HueSaturationBlock lowerings_then_raise = hue_saturation(
        {0, 0, 0}, {{{121, 129, 175, 183, 0, -100, 0},
                     {218, 226, 293, 352, 0, 43, 0},
                     {199, 359, 29, 170, 0, -100, 0},
                     {188, 195, 286, 294, 0, 0, 0},
                     {188, 195, 286, 294, 0, -36, 0},
                     {318, 76, 106, 262, 0, 49, 0}}});
    const psd::HueSaturationBlock lowerings = hue_saturation(
        {0, 0, 0}, {{{103, 111, 157, 165, 0, 65, 0},
                     {331, 338, 25, 32, 0, -87, 0},
                     {330, 359, 29, 57, 0, -100, 0},
                     {188, 195, 286, 294, 0, 89, 0},
                     {188, 195, 286, 294, 0, -92, 0},
                     {73, 81, 166, 178, 0, -53, 0}}});
    const psd::HueSaturationBlock lighten_darken_ranges = hue_saturation(
        {0, 0, 76}, {{{111, 191, 279, 8, 0, 0, -100},
                      {15, 45, 75, 105, 0, 0, -84},
                      {75, 105, 135, 165, 0, 0, 0},
                      {135, 165, 195, 225, 0, 0, -39},
                      {246, 277, 324, 336, 0, 0, 0},
                      {214, 245, 275, 305, 0, 0, -34}}});
    const psd::HueSaturationBlock darken_lighten_ranges = hue_saturation(
        {0, 0, -72}, {{{207, 56, 99, 179, 0, 0, 100},
                       {15, 45, 75, 105, 0, 0, 0},
                       {267, 315, 343, 27, 0, 0, 93},
                       {279, 46, 107, 147, 0, 0, 65},
                       {195, 225, 319, 8, 0, 0, 100},
                       {82, 133, 151, 171, 0, 0, -13}}});
    struct Case {
        const char* what;
        const psd::HueSaturationBlock& settings;
        Levels in, out;
    } cases[] = {
        {"darkened to gray, stays gray", turn_darken_saturate, {64, 63, 64}, {40, 40, 40}},
        {"darkened to one level of blue, turned to red", turn_darken_saturate, {166, 167, 169}, {212, 7, 0}},
        {"one level from gray, saturated 128 times", turn_darken_saturate, {195, 195, 194}, {58, 181, 186}},
        {"a full raise over a lowered master", raise_over_lowered, {87, 255, 8}, {87, 255, 8}},
        {"the raise fading out", raise_over_lowered, {0, 228, 173}, {0, 228, 172}},
        {"lowerings past all the colour, then a raise", lowerings_then_raise, {8, 255, 46}, {32, 231, 62}},
        {"lowerings past all the colour", lowerings, {255, 8, 88}, {131, 131, 131}},
        {"lightened, a range darkening", lighten_darken_ranges, {63, 32, 4}, {202, 198, 194}},
        {"lightened, a range darkening fully", lighten_darken_ranges, {255, 215, 98}, {224, 222, 217}},
        {"ranges lightening past 100, one darkening", darken_lighten_ranges, {24, 255, 32}, {65, 72, 65}},
    };
    // The function itself, and as the lattice reads it away from gray.
    for (const Case& c : cases)
        for (ColorMode mode : {ColorMode::RGB, ColorMode::CMYK})
            for (bool lattice : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(int(mode)) + (lattice ? ", lattice" : ""));
                Levels in = c.in;
                in[3] = 255;  // no black
                const Levels got = run(c.settings, mode, 8, in, {}, lattice);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(got[static_cast<std::size_t>(i)], c.out[static_cast<std::size_t>(i)], lattice ? 3 : 1.5) << i;
            }
}

TEST(AdjustmentKinds, HueSaturationOnTheLatticeAsComputed) {
    // Documents' pixels go through a lattice of the function's colours.
    // The master lightness steps each channel onto the integer grid
    // (values a step apart can land two apart), which no lattice between
    // its points holds; and the function bends where two channels are
    // equal (the largest, middle and smallest channels swap there). Read
    // from the lattice, each colour must still be what the function
    // computes for it.
    struct Case {
        const char* what;
        psd::HueSaturationBlock settings;
        double tolerance;  // levels
    } cases[] = {
        {"turned, lightened", hue_saturation({-27, 0, 10}), 1},
        {"turned, darkened", hue_saturation({122, 0, -37}), 1},
        {"darkened", hue_saturation({0, 0, -37}), 1},
        // A raise bends where it reaches full saturation, which the
        // lattice follows only up to its spacing.
        {"turned, saturated, lightened", hue_saturation({-17, 19, 4}), 2.75},
        {"turned, saturated, darkened", hue_saturation({66, 30, -28}), 2.75},
    };
    for (const Case& c : cases)
        for (ColorMode mode : {ColorMode::RGB, ColorMode::CMYK})
            for (int depth : {8, 16}) {
                SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(int(mode)) + ", " +
                             std::to_string(depth) + " bits");
                const PreparedAdjustment exact(c.settings, mode, depth, {}, false),
                    lattice(c.settings, mode, depth, {}, true);
                std::array<std::vector<float>, 4> a, b;
                for (int r = 0; r < 256; r += 5)
                    for (int g = 0; g < 256; g += 7)
                        for (int bl = 0; bl < 256; bl += 3) {
                            const float v[4] = {r / 255.0f, g / 255.0f, bl / 255.0f, 1};
                            for (std::size_t k = 0; k < 4; ++k) a[k].push_back(v[k]), b[k].push_back(v[k]);
                        }
                PixelRows ra, rb;
                ra.channels = rb.channels = channels_of(mode);
                ra.count = rb.count = a[0].size();
                for (std::size_t k = 0; k < 4; ++k) ra.planes[k] = a[k].data(), rb.planes[k] = b[k].data();
                exact.apply(ra);
                lattice.apply(rb);
                double worst = 0;
                std::size_t at = 0;
                for (std::size_t k = 0; k < 3; ++k)
                    for (std::size_t i = 0; i < a[k].size(); ++i)
                        if (const double e = std::fabs(double(a[k][i]) - b[k][i]) * 255; e > worst) worst = e, at = i;
                EXPECT_LE(worst, c.tolerance)
                    << "read " << b[0][at] * 255 << ", " << b[1][at] * 255 << ", " << b[2][at] * 255;
            }
}

TEST(AdjustmentKinds, ColourKindsWithoutPublishedFormulas) {
    // Vibrance, colour balance and photo filter: what their definitions
    // promise, in every mode through the RGB of its colour.
    psd::VibranceSettings vibrance;
    vibrance.vibrance = 100;
    psd::ColorBalanceBlock balance;
    balance.ranges[1] = {100, 0, 0};  // midtones to red
    balance.preserve_luminosity = 1;
    psd::PhotoFilterBlock red_filter;
    red_filter.version = 2;
    red_filter.density = 100;
    red_filter.color_space = 0;
    red_filter.components = {-1, 0, 0, 0};  // 65535, 0, 0 as stored
    red_filter.preserve_luminosity = 0;
    for (ColorMode mode : {ColorMode::RGB, ColorMode::CMYK})
        for (int depth : {8, 16}) {
            SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", " + std::to_string(depth) + " bits");
            // Vibrance raises a dull colour more than a vivid one, and leaves gray.
            const Levels dull = run(vibrance, mode, depth, {140, 120, 120}), vivid = run(vibrance, mode, depth, {240, 20, 20});
            EXPECT_GT(dull[0] - dull[1], 20 * 1.3);
            EXPECT_LT(vivid[0] - vivid[1], 220 * 1.1);
            // Gray has no colour to raise, and near gray the colour is the
            // function's own, not the lattice's it is read from elsewhere.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(run(vibrance, mode, depth, {90, 90, 90, 90})[static_cast<std::size_t>(i)], 90, 0.01);
            const Levels near = run(vibrance, mode, depth, {91, 90, 90, 90});
            EXPECT_NEAR(near[0] - near[1], 53, 1);
            // Colour balance keeps luminosity and moves the midtones to red.
            const Levels mid = run(balance, mode, depth, {128, 128, 128});
            EXPECT_GT(mid[0], mid[1] + 10);
            EXPECT_NEAR(luma(mid), 128, 1.5);
            // A full red filter keeps red and takes green and blue.
            const Levels seen = run(red_filter, mode, depth, {200, 100, 50});
            EXPECT_NEAR(seen[0], 200, 0.6);
            EXPECT_NEAR(seen[1], 0, 0.6);
            EXPECT_NEAR(seen[2], 0, 0.6);
        }
}
