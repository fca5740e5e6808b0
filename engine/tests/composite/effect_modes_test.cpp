// Layer effects in every colour mode and depth the compositor draws: the
// same small layer under each effect, in gray, RGB, CMYK and Lab at 8, 16
// and 32 bits, against the 8-bit RGB drawing. What an effect covers does
// not depend on the document's mode or depth; what it mixes is the
// document's own values (CMYK as the file stores it, 32 bits linear).
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/effect_schema.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"

#include "support/descriptors.hpp"
#include "support/samples.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
namespace dsc = vemora::engine::psd::descriptor;
namespace fx = vemora::engine::psd::effects;
using vemora::engine::testing::contour_curve;
using vemora::engine::testing::percent;
using vemora::engine::testing::pixels;
using vemora::engine::testing::sample;

namespace {

constexpr int side = 28;
constexpr Rect square{8, 8, 20, 20};

struct Mode {
    ColorMode mode;
    int depth;
    const char* name;
};
const Mode modes[] = {
    {ColorMode::RGB, 8, "RGB 8"},        {ColorMode::RGB, 16, "RGB 16"},   {ColorMode::RGB, 32, "RGB 32"},
    {ColorMode::Grayscale, 8, "gray 8"}, {ColorMode::Grayscale, 16, "gray 16"}, {ColorMode::Grayscale, 32, "gray 32"},
    {ColorMode::CMYK, 8, "CMYK 8"},      {ColorMode::CMYK, 16, "CMYK 16"}, {ColorMode::Lab, 8, "Lab 8"},
    {ColorMode::Lab, 16, "Lab 16"},
};

int channels_of(ColorMode m) {
    return m == ColorMode::Grayscale ? 1 : m == ColorMode::CMYK ? 4 : 3;
}

// The neutral of a gray `v` (0 black, 1 white) in the mode's channels as
// the file stores them: CMYK as what is left of the ink (black ink only),
// Lab with a and b at their middle.
std::vector<double> neutral(const Mode& m, double v) {
    const int n = channels_of(m.mode);
    std::vector<double> c(static_cast<std::size_t>(n), v);
    if (m.mode == ColorMode::CMYK) c = {1, 1, 1, v};
    if (m.mode == ColorMode::Lab)
        for (std::size_t i = 1; i < 3; ++i) c[i] = m.depth == 8 ? 128 / 255.0 : 32768 / 65535.0;
    return c;
}

// A plane of `count` samples of `v` at `depth`, in this machine's order
// (as a layer keeps its decoded channels) or as a file stores them.
std::vector<std::uint8_t> plane(double v, std::size_t count, int depth, bool as_stored = false) {
    std::vector<std::uint8_t> b(count * static_cast<std::size_t>(depth / 8));
    for (std::size_t i = 0; i < count; ++i) {
        if (depth == 8) {
            b[i] = static_cast<std::uint8_t>(std::lround(v * 255));
        } else if (depth == 16) {
            const auto w = static_cast<std::uint16_t>(std::lround(v * 65535));
            std::memcpy(b.data() + 2 * i, &w, 2);
        } else {
            const auto f = static_cast<float>(v);
            std::memcpy(b.data() + 4 * i, &f, 4);
        }
        if (as_stored && std::endian::native == std::endian::little)
            std::reverse(b.begin() + static_cast<std::ptrdiff_t>(i * (depth / 8)),
                         b.begin() + static_cast<std::ptrdiff_t>((i + 1) * (depth / 8)));
    }
    return b;
}

// An opaque layer over `r` of the values `c` as the file stores them.
Layer& layer_of(Document& d, const Mode& m, const char* name, const Rect& r, const std::vector<double>& c) {
    Layer& l = d.add_layer(name, r);
    const PlaneFormat f{r.width(), r.height(), m.depth};
    const std::size_t count = static_cast<std::size_t>(r.width()) * r.height();
    for (std::size_t ch = 0; ch < c.size(); ++ch)
        l.set_channel(static_cast<std::int16_t>(ch), f, plane(c[ch], count, m.depth));
    l.set_channel(channel_id::transparency, f, plane(1, count, m.depth));
    return l;
}

Layer& neutral_layer(Document& d, const Mode& m, const char* name, const Rect& r, double v) {
    return layer_of(d, m, name, r, neutral(m, v));
}

// A neutral colour descriptor of gray `v` in the mode's own model, as
// Photoshop keeps the colours picked in a document of that mode.
dsc::Value neutral_color(const Mode& m, double v) {
    DescriptorColor c{psd::ColorModel::RGB, {255 * v, 255 * v, 255 * v, 0}};
    if (m.mode == ColorMode::Grayscale) c = {psd::ColorModel::Gray, {100 * (1 - v), 0, 0, 0}};
    if (m.mode == ColorMode::CMYK) c = {psd::ColorModel::CMYK, {0, 0, 0, 100 * (1 - v)}};
    if (m.mode == ColorMode::Lab) c = {psd::ColorModel::Lab, {100 * v, 0, 0, 0}};
    return dsc::Value::of_object(color_descriptor(c));
}

// A gradient of one colour, opaque at its start and clear at its end.
dsc::Value fading_gradient(const Mode& m, double v) {
    namespace ts = vemora::engine::testing;
    const dsc::Descriptor color = *neutral_color(m, v).object;
    return dsc::Value::of_object(ts::stops_gradient({ts::color_stop(0, color), ts::color_stop(4096, color)},
                                                    {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 0)}));
}

// The document's pattern "p": 2 x 2 of the neutral `v`, one pixel half
// covered, in the document's mode and depth.
void set_pattern(Document& d, const Mode& m, double v) {
    Pattern p;
    p.id = {'p'};
    p.image_mode = static_cast<std::uint32_t>(m.mode);
    p.width = p.height = 2;
    p.rect = {0, 0, 2, 2};
    auto array = [&](std::vector<std::uint8_t> data) {
        PatternArray a;
        a.is_written = 1;
        a.has_body = true;
        a.depth = a.pixel_depth = static_cast<std::uint16_t>(m.depth);
        a.rect = p.rect;
        a.data = std::move(data);
        return a;
    };
    const std::vector<double> c = neutral(m, v);
    for (std::size_t i = 0; i < c.size(); ++i) p.arrays[i] = array(plane(c[i], 4, m.depth, true));
    std::vector<std::uint8_t> alpha = plane(1, 4, m.depth, true);
    const std::vector<std::uint8_t> half = plane(0.5, 1, m.depth, true);
    std::copy(half.begin(), half.end(), alpha.begin());
    p.arrays[c.size()] = array(std::move(alpha));
    PatternsBlock block;
    block.patterns.push_back(std::move(p));
    d.global_blocks().set_data(fourcc(m.depth == 32 ? "Pat3" : m.depth == 16 ? "Pat2" : "Patt"), encode(block));
}

// One effect, made from Photoshop's new one of its kind with the
// settings the case changes, its colour the mode's neutral `v`.
struct Effect {
    const char* name;
    fx::Kind kind;
    std::function<void(dsc::Descriptor&, const Mode&)> set;
};

dsc::Descriptor made(const Effect& e, const Mode& m, double v, const char* blend) {
    dsc::Descriptor d;
    if (e.kind == fx::Kind::Satin) {
        d.class_id = "ChFX";
        d.set("enab", dsc::Value::of_bool(true));
        d.set("Clr ", neutral_color(m, v));
    } else {
        d = fx::new_effect(e.kind);
    }
    d.set("Md  ", dsc::Value::of_enum("BlnM", blend));
    if (d.find("Clr ")) d.set("Clr ", neutral_color(m, v));
    if (e.set) e.set(d, m);
    return d;
}

const Effect effects[] = {
    {"drop shadow", fx::Kind::DropShadow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("uglg", dsc::Value::of_bool(false));
         d.set("lagl", dsc::Value::of_unit_float(fourcc("#Ang"), 135));
         d.set("Dstn", pixels(3));
         d.set("Ckmt", percent(20));
         d.set("blur", pixels(4));
     }},
    {"drop shadow with noise and a contour", fx::Kind::DropShadow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("Nose", percent(40));
         d.set("TrnS", contour_curve({{0, 0}, {128, 200}, {255, 255}}));
         d.set("blur", pixels(3));
     }},
    {"inner shadow", fx::Kind::InnerShadow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("Dstn", pixels(2));
         d.set("Ckmt", percent(10));
         d.set("blur", pixels(3));
         d.set("Nose", percent(25));
     }},
    {"outer glow, softer", fx::Kind::OuterGlow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("Ckmt", percent(15));
         d.set("blur", pixels(4));
     }},
    {"outer glow, precise, range and contour", fx::Kind::OuterGlow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("GlwT", dsc::Value::of_enum("BETE", "PrBL"));
         d.set("blur", pixels(5));
         d.set("Inpr", percent(70));
         d.set("TrnS", contour_curve({{0, 0}, {100, 180}, {255, 255}}));
     }},
    {"outer glow with noise", fx::Kind::OuterGlow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("blur", pixels(4));
         d.set("Nose", percent(50));
     }},
    {"outer glow of a fading gradient, jittered", fx::Kind::OuterGlow,
     [](dsc::Descriptor& d, const Mode& m) {
         d.remove("Clr ");
         d.set("Grad", fading_gradient(m, 0));
         d.set("blur", pixels(4));
         d.set("ShdN", percent(40));
     }},
    {"inner glow from the edge", fx::Kind::InnerGlow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("Ckmt", percent(10));
         d.set("blur", pixels(3));
     }},
    {"inner glow from the centre, precise", fx::Kind::InnerGlow,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("glwS", dsc::Value::of_enum("IGSr", "SrcC"));
         d.set("GlwT", dsc::Value::of_enum("BETE", "PrBL"));
         d.set("blur", pixels(4));
         d.set("Nose", percent(20));
     }},
    {"satin", fx::Kind::Satin,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("Opct", percent(80));
         d.set("lagl", dsc::Value::of_unit_float(fourcc("#Ang"), 30));
         d.set("Dstn", pixels(3));
         d.set("blur", pixels(4));
     }},
    {"inverted satin", fx::Kind::Satin,
     [](dsc::Descriptor& d, const Mode&) {
         d.set("Opct", percent(60));
         d.set("Invr", dsc::Value::of_bool(true));
         d.set("Dstn", pixels(4));
         d.set("blur", pixels(3));
     }},
    {"colour overlay", fx::Kind::ColorOverlay, [](dsc::Descriptor& d, const Mode&) { d.set("Opct", percent(60)); }},
    {"gradient overlay", fx::Kind::GradientOverlay,
     [](dsc::Descriptor& d, const Mode& m) {
         d.set("Grad", fading_gradient(m, 0));
         d.set("Angl", dsc::Value::of_unit_float(fourcc("#Ang"), 30));
     }},
    {"pattern overlay", fx::Kind::PatternOverlay,
     [](dsc::Descriptor& d, const Mode&) {
         dsc::Descriptor p;
         p.class_id = "Ptrn";
         p.set("Idnt", dsc::Value::of_text(u"p"));
         d.set("Ptrn", dsc::Value::of_object(std::move(p)));
         d.set("Opct", percent(75));
     }},
};

// A colour in the mode's own model, as its descriptor holds it and as
// the file stores it.
struct Colour {
    DescriptorColor descriptor;
    std::vector<double> stored;
};

// One of three colours (0, 1, 2) in the mode's model: a backdrop, a
// layer, an effect's colour.
Colour colour(const Mode& m, int which) {
    const double k[3][4] = {{30, 70, 50, 20}, {80, 30, 50, 40}, {20, 60, 80, 10}};
    const double* v = k[which];
    switch (m.mode) {
        case ColorMode::Grayscale:
            return {{psd::ColorModel::Gray, {v[0], 0, 0, 0}}, {1 - v[0] / 100}};
        case ColorMode::CMYK:
            return {{psd::ColorModel::CMYK, {v[0], v[1], v[2], v[3]}},
                    {1 - v[0] / 100, 1 - v[1] / 100, 1 - v[2] / 100, 1 - v[3] / 100}};
        case ColorMode::Lab: {
            // a and b from -50 to +50, encoded as the file keeps them.
            const double a = v[1] - 50, b = v[2] - 50;
            auto encoded = [&](double x) { return m.depth == 8 ? (x + 128) / 255 : (x * 256 + 32768) / 65535; };
            return {{psd::ColorModel::Lab, {v[0], a, b, 0}}, {v[0] / 100, encoded(a), encoded(b)}};
        }
        default:
            return {{psd::ColorModel::RGB, {v[0] * 2.55, v[1] * 2.55, v[2] * 2.55, 0}},
                    {v[0] / 100, v[1] / 100, v[2] / 100}};
    }
}

// A document of the mode: an opaque backdrop of the neutral `backdrop`,
// and over it a square of the neutral `layer` under one effect whose
// colour is the neutral `color`, blended in `blend`.
Document document(const Mode& m, const Effect& e, double backdrop, double layer, double color, const char* blend) {
    Document d = Document::create(side, side, m.mode, m.depth, channels_of(m.mode));
    neutral_layer(d, m, "backdrop", {0, 0, side, side}, backdrop);
    Layer& l = neutral_layer(d, m, "square", square, layer);
    if (e.kind == fx::Kind::PatternOverlay) set_pattern(d, m, color);
    EffectsBlock b;
    b.body.class_id = "null";
    b.body.set("Scl ", percent(100));
    b.body.set("masterFXSwitch", dsc::Value::of_bool(true));
    b.body.set(fx::keys_of(e.kind).single, dsc::Value::of_object(made(e, m, color, blend)));
    l.blocks().set_data(fourcc("lfx2"), encode(b));
    return d;
}

// The drawing in the document's channels as the file stores them (CMYK
// inverted), row-major, channels interleaved; alpha left out. The
// compositor is to say nothing of it unless `noted`.
std::vector<double> drawn(const Document& d, bool noted = false) {
    const composite::Compositor c(d);
    if (!noted)
        for (const std::string& line : c.report()) ADD_FAILURE() << line;
    const PixelFormat f = c.native_format();
    const int n = f.channels() - 1, depth = d.depth();
    const Raster r = read_all(*c.native_rows());
    const std::size_t ss = static_cast<std::size_t>(depth / 8);
    std::vector<double> out;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int ch = 0; ch < n; ++ch) {
                const double v = sample(r.row(y) + (static_cast<std::size_t>(x) * (n + 1) + ch) * ss, depth);
                out.push_back(f.model == vemora::engine::ColorModel::CMYK ? 1 - v : v);
            }
    return out;
}

// Compares a drawing in `m` with `want` (the 8-bit RGB one, a value per
// pixel) mapped to each of the mode's channels; within `levels` of 255.
void expect_like(const std::vector<double>& got, const Mode& m, const std::vector<double>& want,
                 const std::function<std::vector<double>(double)>& channels, double levels) {
    const std::size_t n = static_cast<std::size_t>(channels_of(m.mode));
    ASSERT_EQ(got.size(), want.size() * n);
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::vector<double> c = channels(want[i]);
        for (std::size_t ch = 0; ch < n; ++ch) {
            const double e = std::fabs(got[i * n + ch] - c[ch]) * 255;
            if (e > worst) worst = e, at = i * n + ch;
        }
    }
    EXPECT_LE(worst, levels) << "at x " << at / n % side << " y " << at / n / side << " channel " << at % n
                             << ": " << got[at] * 255;
}

// The red channel of a drawing in 8-bit RGB.
std::vector<double> reds(const std::vector<double>& rgb) {
    std::vector<double> v;
    for (std::size_t i = 0; i < rgb.size(); i += 3) v.push_back(rgb[i]);
    return v;
}

TEST(EffectModes, EachEffectCoversTheSameInEveryModeAndDepth) {
    // A black effect over white: the 8-bit RGB drawing shows how far the
    // effect covers each pixel; in every other mode and depth the effect
    // takes the document from its white to its black by as much.
    for (const Effect& e : effects) {
        const std::vector<double> rgb = drawn(document(modes[0], e, 1, 1, 0, "Nrml"));
        const std::vector<double> shade = reds(rgb);
        const bool drew = std::any_of(shade.begin(), shade.end(), [](double v) { return v < 0.9; });
        EXPECT_TRUE(drew) << e.name << " draws nothing";
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(e.name) + " in " + m.name);
            const std::vector<double> white = neutral(m, 1), black = neutral(m, 0);
            expect_like(drawn(document(m, e, 1, 1, 0, "Nrml")), m, shade,
                        [&](double v) {
                            std::vector<double> c(white.size());
                            for (std::size_t i = 0; i < c.size(); ++i) c[i] = black[i] + v * (white[i] - black[i]);
                            return c;
                        },
                        1.5);
        }
    }
}

TEST(EffectModes, EachModeBlendsTheDocumentsOwnValues) {
    // A mid gray effect over lighter grays in the separable modes: a gray
    // document, the black ink of a CMYK one (blended as the file stores
    // it, lightness rather than ink) and each channel of RGB at any depth
    // take the values of 8-bit RGB.
    const char* blends[] = {"Mltp", "Scrn", "Ovrl", "Drkn", "Lghn", "linearBurn", "linearDodge", "Dfrn", "SftL"};
    const Effect* picked[] = {&effects[0], &effects[3], &effects[9], &effects[11], &effects[13]};
    for (const Effect* e : picked)
        for (const char* blend : blends) {
            const std::vector<double> shade = reds(drawn(document(modes[0], *e, 0.8, 0.7, 0.4, blend)));
            for (const Mode& m : modes) {
                if (m.mode == ColorMode::Lab) continue;  // its channels are no lightness to blend
                SCOPED_TRACE(std::string(e->name) + " in " + blend + " in " + m.name);
                const std::vector<double> got = drawn(document(m, *e, 0.8, 0.7, 0.4, blend));
                if (m.mode != ColorMode::CMYK) {
                    expect_like(got, m, shade, [&](double v) { return std::vector<double>(3, v); }, 1.5);
                    continue;
                }
                std::vector<double> black;
                for (std::size_t i = 3; i < got.size(); i += 4) black.push_back(got[i]);
                expect_like(black, {ColorMode::Grayscale, m.depth, m.name}, shade,
                            [&](double v) { return std::vector<double>{v}; }, 1.5);
            }
        }
}

TEST(EffectModes, AnOverlayBlendsAsALayerOfItsColourDoes) {
    // A colour overlay at 70% in any blend mode changes an opaque layer as
    // a layer of its colour at 70% fill in that mode above it does, in
    // every colour mode and depth: effects blend by the compositor's own
    // rules for the mode (CMYK as stored, the modes a colour mode has no
    // meaning for as it draws them).
    constexpr std::uint8_t fill = 179;
    std::vector<BlendMode> blends;
    for (const BlendMode b :
         {BlendMode::Normal, BlendMode::Darken, BlendMode::Multiply, BlendMode::ColorBurn, BlendMode::LinearBurn,
          BlendMode::DarkerColor, BlendMode::Lighten, BlendMode::Screen, BlendMode::ColorDodge, BlendMode::LinearDodge,
          BlendMode::LighterColor, BlendMode::Overlay, BlendMode::SoftLight, BlendMode::HardLight,
          BlendMode::VividLight, BlendMode::LinearLight, BlendMode::PinLight, BlendMode::HardMix,
          BlendMode::Difference, BlendMode::Exclusion, BlendMode::Subtract, BlendMode::Divide, BlendMode::Hue,
          BlendMode::Saturation, BlendMode::Color, BlendMode::Luminosity})
        blends.push_back(b);
    for (const Mode& m : modes)
        for (const BlendMode b : blends) {
            SCOPED_TRACE(std::string(blend_mode_name(b)) + " in " + m.name);
            std::size_t notes[2] = {};
            auto draw = [&](bool as_layer) {
                Document d = Document::create(side, side, m.mode, m.depth, channels_of(m.mode));
                layer_of(d, m, "backdrop", {0, 0, side, side}, colour(m, 0).stored);
                Layer& l = layer_of(d, m, "square", square, colour(m, 1).stored);
                if (as_layer) {
                    Layer& over = layer_of(d, m, "over", square, colour(m, 2).stored);
                    over.set_blend_mode(b);
                    over.blocks().set(ByteValueBlock{fourcc("iOpa"), fill});
                } else {
                    dsc::Descriptor e = fx::new_effect(fx::Kind::ColorOverlay);
                    e.set("Md  ", dsc::Value::of_enum("BlnM", *dsc::blend_mode_name_of(b)));
                    e.set("Clr ", dsc::Value::of_object(color_descriptor(colour(m, 2).descriptor)));
                    e.set("Opct", percent(fill * 100.0 / 255));
                    EffectsBlock block;
                    block.body.class_id = "null";
                    block.body.set("masterFXSwitch", dsc::Value::of_bool(true));
                    block.body.set("SoFi", dsc::Value::of_object(std::move(e)));
                    l.blocks().set_data(fourcc("lfx2"), encode(block));
                }
                const composite::Compositor c(d);
                // What the layer's mode makes of the colour mode is said
                // of the effect too.
                notes[as_layer] = c.report().size();
                return read_all(*c.native_rows());
            };
            const Raster want = draw(true), got = draw(false);
            EXPECT_EQ(notes[0], notes[1]);
            const std::size_t n = static_cast<std::size_t>(channels_of(m.mode)) + 1;
            const std::size_t ss = static_cast<std::size_t>(m.depth / 8);
            double worst = 0;
            int wx = 0, wc = 0;
            for (int x = 0; x < side; ++x)
                for (std::size_t c = 0; c < n; ++c) {
                    const std::size_t at = (static_cast<std::size_t>(x) * n + c) * ss;
                    const double e = std::fabs(sample(got.row(12) + at, m.depth) - sample(want.row(12) + at, m.depth));
                    if (e > worst) worst = e, wx = x, wc = static_cast<int>(c);
                }
            EXPECT_LE(worst * 255, 1.5) << "at x " << wx << " channel " << wc;
        }
}

TEST(EffectModes, AnEffectInDissolveModeTakesEachPixelWholeOrNot) {
    // A black shadow and an inner glow dissolving over white: each pixel
    // is the document's white or its black, never between, and as many
    // are black as the effect covers in the normal mode, in every mode
    // and depth.
    for (const Effect* e : {&effects[0], &effects[7]})
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(e->name) + " in " + m.name);
            const std::vector<double> smooth = drawn(document(m, *e, 1, 1, 0, "Nrml"));
            const Document d = document(m, *e, 1, 1, 0, "Dslv");
            const composite::Compositor c(d);
            ASSERT_EQ(c.report().size(), 1u);
            EXPECT_NE(c.report()[0].find("dissolve"), std::string::npos);
            const std::size_t n = static_cast<std::size_t>(channels_of(m.mode));
            const std::vector<double> white = neutral(m, 1);
            const Raster r = read_all(*c.native_rows());
            double covered = 0, black = 0;
            const std::size_t ss = static_cast<std::size_t>(m.depth / 8);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    // The lightness channel: gray, red, black ink, L.
                    const std::size_t ch = m.mode == ColorMode::CMYK ? 3 : 0;
                    const double s = sample(r.row(y) + (static_cast<std::size_t>(x) * (n + 1) + ch) * ss, m.depth);
                    const double v = m.mode == ColorMode::CMYK ? 1 - s : s;
                    EXPECT_TRUE(v < 1e-3 || v > 1 - 1e-3) << x << "," << y << ": " << v;
                    black += v < 0.5;
                    covered += 1 - smooth[(static_cast<std::size_t>(y) * side + x) * n + ch];
                }
            EXPECT_GT(covered, 20);
            EXPECT_NEAR(black, covered, 0.15 * covered);
        }
}

TEST(EffectModes, GradientsDitherInEightBitDocumentsOnly) {
    // A long black to white ramp, as a gradient overlay and as a gradient
    // fill layer: dithered, an 8-bit document's pixels scatter about the
    // smooth ramp; at 16 and 32 bits they keep to it, as Photoshop's do.
    for (const bool fill_layer : {false, true})
        for (const Mode& m : {modes[0], modes[1], modes[2], modes[4], modes[5], modes[7], modes[9]}) {
            SCOPED_TRACE(std::string(fill_layer ? "fill" : "overlay") + " in " + m.name);
            auto draw = [&](bool dither) {
                namespace ts = vemora::engine::testing;
                Document d = Document::create(side, side, m.mode, m.depth, channels_of(m.mode));
                Layer& l = neutral_layer(d, m, "square", {0, 0, side, side}, 1);
                dsc::Descriptor black = *neutral_color(m, 0).object, white = *neutral_color(m, 1).object;
                const dsc::Value ramp = dsc::Value::of_object(
                    ts::stops_gradient({ts::color_stop(0, black), ts::color_stop(4096, white)},
                                       {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 100)}));
                dsc::Descriptor e = fill_layer ? dsc::Descriptor{} : fx::new_effect(fx::Kind::GradientOverlay);
                e.set("Grad", ramp);
                e.set("Angl", dsc::Value::of_unit_float(fourcc("#Ang"), 0));
                e.set("Type", dsc::Value::of_enum("GrdT", "Lnr "));
                e.set("Dthr", dsc::Value::of_bool(dither));
                if (fill_layer) {
                    d.add_layer("ramp", {}).blocks().set_data(fourcc("GdFl"), dsc::write_versioned(e));
                } else {
                    EffectsBlock block;
                    block.body.class_id = "null";
                    block.body.set("masterFXSwitch", dsc::Value::of_bool(true));
                    block.body.set("GrFl", dsc::Value::of_object(std::move(e)));
                    l.blocks().set_data(fourcc("lfx2"), encode(block));
                }
                return drawn(d, fill_layer);
            };
            const std::vector<double> smooth = draw(false), dithered = draw(true);
            std::size_t apart = 0;
            for (std::size_t i = 0; i < smooth.size(); ++i) apart += std::fabs(smooth[i] - dithered[i]) > 1e-6;
            if (m.depth == 8)
                EXPECT_GT(apart, smooth.size() / 10);
            else
                EXPECT_EQ(apart, 0u);
        }
}

}  // namespace
