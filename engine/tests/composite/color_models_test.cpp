// Colours that fills, strokes and effects give in another colour model
// than the document's, taken into the document's model.
#include "composite/fill_layer.hpp"
#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include "color/profiles.hpp"
#include "psd/support/corpus.hpp"
#include "support/descriptors.hpp"
#include "support/samples.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::Compositor;
using namespace vemora::engine::testing;

namespace {

// A document of `mode` whose one layer is a colour fill of `color` over
// the whole canvas, embedding `icc` when given.
Document filled(ColorMode mode, int depth, const std::vector<std::uint8_t>& icc, desc::Descriptor color) {
    const int channels = mode == ColorMode::CMYK ? 4 : mode == ColorMode::Grayscale ? 1 : 3;
    Document d = Document::create(2, 1, mode, depth, channels);
    if (!icc.empty()) d.resources().set_data(resource_id::icc_profile, icc);
    desc::Descriptor soco;
    soco.set("Clr ", desc::Value::of_object(std::move(color)));
    d.add_layer("fill", {}).blocks().set_data(fourcc("SoCo"), desc::write_versioned(soco));
    return d;
}

// The same colour painted by a colour overlay over a black fill.
Document overlaid(ColorMode mode, int depth, const std::vector<std::uint8_t>& icc, desc::Descriptor color) {
    Document d = filled(mode, depth, icc, rgb_color(0, 0, 0));
    desc::Descriptor overlay;
    overlay.class_id = "SoFi";
    overlay.set("enab", desc::Value::of_bool(true));
    overlay.set("Md  ", desc::Value::of_enum("BlnM", "Nrml"));
    overlay.set("Clr ", desc::Value::of_object(std::move(color)));
    overlay.set("Opct", percent(100));
    EffectsBlock b;
    b.body.class_id = "null";
    b.body.set("Scl ", percent(100));
    b.body.set("masterFXSwitch", desc::Value::of_bool(true));
    b.body.set("SoFi", desc::Value::of_object(std::move(overlay)));
    d.layers()[0].blocks().set_data(fourcc("lfx2"), encode(b));
    return d;
}

// The first pixel's colour channels as the document keeps them (0..1).
std::vector<double> native_pixel(const Document& d) {
    const Compositor comp(d);
    EXPECT_TRUE(comp.report().empty()) << comp.report().front();
    const Raster r = read_all(*comp.native_rows());
    const int n = color_channels(comp.native_format().model);
    const std::size_t size = sample_size(comp.native_format().type);
    std::vector<double> out;
    for (int c = 0; c < n; ++c) out.push_back(sample(r.row(0) + c * size, d.depth()));
    return out;
}

// The luminance of an sRGB colour (0..255) on the D50 white profiles
// connect through: the middle row of sRGB's matrix adapted to D50.
double luminance_d50(std::array<double, 3> rgb) {
    auto linear = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2225 * linear(rgb[0]) + 0.7169 * linear(rgb[1]) + 0.0606 * linear(rgb[2]);
}

double srgb_curve(double y) {
    return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
}

}  // namespace

TEST(ColorsInDocumentModels, RgbColorsTakeTheGrayDocumentsToneCurve) {
    // An RGB colour in a gray document is the gray of its luminance on the
    // document's own tone curve; a document without a gray profile keeps
    // the sRGB curve.
    struct Case {
        double gamma;  // of the document's profile; 0: none
        int depth;
        std::array<double, 3> rgb;
    };
    const Case cases[] = {
        {1.0, 8, {255, 0, 0}},   {1.0, 8, {0, 255, 0}},     {1.0, 16, {0, 0, 255}},  {1.0, 32, {255, 0, 0}},
        {1.0, 32, {10, 0, 178}}, {1.8, 8, {255, 0, 0}},     {1.8, 16, {40, 200, 90}}, {2.2, 8, {128, 128, 128}},
        {0, 8, {255, 0, 0}},     {0, 16, {40, 200, 90}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> icc = c.gamma > 0 ? gray_gamma_profile(c.gamma) : std::vector<std::uint8_t>{};
        const Document d = filled(ColorMode::Grayscale, c.depth, icc, rgb_color(c.rgb[0], c.rgb[1], c.rgb[2]));
        const double y = luminance_d50(c.rgb);
        const double expected = c.gamma > 0 ? std::pow(y, 1 / c.gamma) : srgb_curve(y);
        EXPECT_NEAR(native_pixel(d)[0], expected, 0.6 / 255)
            << "gamma " << c.gamma << ", " << c.depth << " bits, " << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
    }
}

TEST(ColorsInDocumentModels, AProfileOfAnotherModelLeavesThePlainConversion) {
    // A gray document that embeds an RGB profile says nothing of its grays.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const Document d = filled(ColorMode::Grayscale, 8, profile_bytes(srgb), rgb_color(255, 0, 0));
    EXPECT_NEAR(native_pixel(d)[0], srgb_curve(luminance_d50({255, 0, 0})), 0.6 / 255);
}

TEST(ColorsInDocumentModels, AProfileLittleCmsRefusesLeavesThePlainConversion) {
    // A profile that names the document's model but cannot be read says
    // nothing of its colours: fills and overlays take them as a document
    // without a profile does, however many colours are taken.
    struct Case {
        ColorMode mode;
        const char* space;
        int depth;
        bool overlay;
    };
    for (const Case c : {Case{ColorMode::Grayscale, "GRAY", 8, false}, Case{ColorMode::Grayscale, "GRAY", 16, true},
                         Case{ColorMode::CMYK, "CMYK", 8, true}, Case{ColorMode::CMYK, "CMYK", 16, false}}) {
        SCOPED_TRACE(std::string(c.space) + ", " + std::to_string(c.depth) + " bits" + (c.overlay ? ", overlay" : ""));
        const auto made = c.overlay ? overlaid : filled;
        for (int repeat = 0; repeat < 2; ++repeat)
            EXPECT_EQ(native_pixel(made(c.mode, c.depth, refused_profile(c.space), rgb_color(40, 200, 90))),
                      native_pixel(made(c.mode, c.depth, {}, rgb_color(40, 200, 90))));
    }
}

TEST(ColorsInDocumentModels, LabColorsReachTheDocumentWithoutSrgbsGamut) {
    // Far outside sRGB: its lightness alone decides its gray, where taken
    // through sRGB it would be clipped to another.
    const Document d = filled(ColorMode::Grayscale, 16, gray_gamma_profile(1.0), lab_color(50, 100, -100));
    EXPECT_NEAR(native_pixel(d)[0], std::pow(66.0 / 116, 3), 0.6 / 255);
}

TEST(ColorsInDocumentModels, RgbColorsInACmykDocumentShowThroughItsProfileAsGiven) {
    // Taken into the document's press and shown back through it, an RGB
    // colour inside the press's gamut comes back as it was given, painted
    // by a fill or by an effect; the ink formula misses by 15 to 30
    // levels on a real press.
    const std::vector<std::uint8_t> press = color::installed_cmyk_profile();
    if (press.empty()) GTEST_SKIP() << "no CMYK profile is installed";
    for (const std::array<double, 3> rgb : {std::array<double, 3>{120, 160, 90}, {128, 128, 128}, {230, 200, 120}})
        for (int depth : {8, 16})
            for (const bool effect : {false, true}) {
                const desc::Descriptor color = rgb_color(rgb[0], rgb[1], rgb[2]);
                const Document d = effect ? overlaid(ColorMode::CMYK, depth, press, color)
                                          : filled(ColorMode::CMYK, depth, press, color);
                const Raster shown = Compositor(d).render();
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(shown.row(0)[c], rgb[static_cast<std::size_t>(c)], 4)
                        << (effect ? "overlay, " : "fill, ") << depth << " bits, " << rgb[0] << " " << rgb[1] << " "
                        << rgb[2] << " channel " << c;
            }
}

TEST(ColorsInDocumentModels, PhotoshopsConversionsOfOneGradientIntoEveryModel) {
    // The same gradient's stops as Photoshop converted them into gray (a
    // dot gain curve, a linear profile at 32 bits), CMYK (a coated press
    // profile) and Lab documents: the RGB document's stops taken into
    // each document come out as that document stores them.
    const std::filesystem::path dir = corpus_root() / "psdtools" / "colormodes";
    if (!std::filesystem::exists(dir / "4x4_8bit_rgba.psd")) GTEST_SKIP() << "no corpus at " << dir;
    auto stops = [](const Document& d) {
        std::vector<desc::Descriptor> out;
        for (const Layer& l : d.layers())
            if (const TaggedBlock* b = l.blocks().find(fourcc("GdFl"))) {
                const desc::Descriptor fill = desc::parse_versioned(b->data);
                for (const desc::Value& s : fill.object("Grad")->find("Clrs")->list)
                    out.push_back(*s.object->object("Clr "));
            }
        return out;
    };
    const std::vector<desc::Descriptor> rgb = stops(Document::open((dir / "4x4_8bit_rgba.psd").string()));
    ASSERT_EQ(rgb.size(), 3u);
    // CMYK within one percent of ink: the press profile's tables are
    // interpolated a little apart from Photoshop's.
    const std::pair<const char*, double> documents[] = {
        {"4x4_8bit_grayscale.psd", 0.2 / 255}, {"4x4_32bit_grayscale.psd", 0.2 / 255}, {"4x4_8bit_cmyk.psd", 0.01},
        {"4x4_16bit_cmyk.psd", 0.01},          {"4x4_8bit_lab.psd", 0.2 / 255},        {"4x4_16bit_lab.psd", 0.2 / 255},
    };
    for (const auto& [name, tolerance] : documents) {
        const Document d = Document::open((dir / name).string());
        const int channels = d.color_mode() == ColorMode::CMYK ? 4 : d.color_mode() == ColorMode::Lab ? 3 : 1;
        const std::vector<desc::Descriptor> own = stops(d);
        ASSERT_EQ(own.size(), rgb.size()) << name;
        for (std::size_t i = 0; i < own.size(); ++i) {
            const auto expected = composite::detail::color_in_document(own[i], d, channels);
            const auto converted = composite::detail::color_in_document(rgb[i], d, channels);
            ASSERT_TRUE(expected && converted) << name;
            for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c)
                EXPECT_NEAR((*converted)[c], (*expected)[c], tolerance) << name << " stop " << i << " channel " << c;
        }
    }
}

namespace {

// The colour painted into a new 8-bit document of `mode` by a fill and by
// an effect: the first pixel's channels, as the document keeps them, are
// `want` (0..255) within `tolerance`.
void expect_painted(ColorMode mode, const desc::Descriptor& color, const std::vector<double>& want, double tolerance) {
    for (const bool effect : {false, true}) {
        SCOPED_TRACE(effect ? "overlay" : "fill");
        const Document d = effect ? overlaid(mode, 8, {}, color) : filled(mode, 8, {}, color);
        const std::vector<double> got = native_pixel(d);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i] * 255, want[i], tolerance) << "channel " << i;
    }
}

}  // namespace

TEST(ColorsInDocumentModels, LabColorsOfAnEightBitLabDocumentAreItsSamples) {
    // A Lab colour painted into an 8-bit Lab document is stored as the
    // format keeps such samples: L 0..100 over 0..255, a and b moved up by
    // 128, whether a fill or an effect paints it.
    struct Case {
        std::array<double, 3> lab;
        std::vector<double> samples;
    };
    const Case cases[] = {
        {{0, -128, -128}, {0, 0, 0}},    {{100, 127, 127}, {255, 255, 255}}, {{80, 0, 0}, {204, 128, 128}},
        {{20, -100, 60}, {51, 28, 188}}, {{60, 37, -45}, {153, 165, 83}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lab[0]) + " " + std::to_string(c.lab[1]) + " " + std::to_string(c.lab[2]));
        expect_painted(ColorMode::Lab, lab_color(c.lab[0], c.lab[1], c.lab[2]), c.samples, 0.01);
    }
}

TEST(ColorsInDocumentModels, RgbColorsInACmykDocumentWithoutAProfileTakeTheInkFormula) {
    // Without a profile of its own, a CMYK document takes a picked colour
    // by the ink formula itself (K the darkest part, C, M and Y what the
    // rest lacks), not through the default press profile that pixel access
    // converts with: the inks (0..255) are these.
    struct Case {
        std::array<double, 3> rgb;
        std::vector<double> inks;
    };
    const Case cases[] = {
        {{120, 160, 90}, {63.75, 0, 111.5625, 95}},
        {{30, 60, 240}, {223.125, 191.25, 0, 15}},
        {{255, 0, 0}, {0, 255, 255, 0}},
        {{200, 200, 200}, {0, 0, 0, 55}},
        {{0, 0, 0}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rgb[0]) + " " + std::to_string(c.rgb[1]) + " " + std::to_string(c.rgb[2]));
        expect_painted(ColorMode::CMYK, rgb_color(c.rgb[0], c.rgb[1], c.rgb[2]), c.inks, 0.6);
    }
}
