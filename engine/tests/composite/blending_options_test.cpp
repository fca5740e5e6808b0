// The advanced blending options of layers, each on a small stack whose
// pixels follow from what the option does: fill opacity, knockout,
// clipped layers blended apart from their base, interior effects blended
// as a group, masks that hide effects, transparency that shapes the layer
// and channel restrictions.
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

#include "support/descriptors.hpp"
#include "support/layers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::Compositor;
using vemora::engine::testing::at;
using vemora::engine::testing::left_half;
using vemora::engine::testing::percent;
using vemora::engine::testing::Pixel;
using vemora::engine::testing::pixels;
using vemora::engine::testing::rgb_color;
using vemora::engine::testing::rgb_document;
using vemora::engine::testing::solid;
namespace dsc = vemora::engine::psd::descriptor;

namespace {

using Color = std::array<double, 3>;  // 0..1

void set_byte(Layer& l, const char* key, std::uint8_t v) {
    l.blocks().set(ByteValueBlock{fourcc(key), v});
}

// An enabled effect of class `id`, normal and opaque, in `color`.
dsc::Descriptor effect(const char* id, int r, int g, int b) {
    dsc::Descriptor e;
    e.class_id = id;
    e.set("enab", dsc::Value::of_bool(true));
    e.set("present", dsc::Value::of_bool(true));
    e.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
    e.set("Clr ", dsc::Value::of_object(rgb_color(r, g, b)));
    e.set("Opct", percent(100));
    return e;
}

void set_effects(Layer& l, std::vector<std::pair<const char*, dsc::Descriptor>> effects) {
    EffectsBlock b;
    b.body.class_id = "null";
    b.body.set("Scl ", percent(100));
    b.body.set("masterFXSwitch", dsc::Value::of_bool(true));
    for (auto& [key, e] : effects) b.body.set(key, dsc::Value::of_object(std::move(e)));
    l.blocks().set_data(fourcc("lfx2"), encode(b));
}

Pixel pixel_of(const Color& c) {
    auto level = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return {level(c[0]), level(c[1]), level(c[2]), 255};
}

Color mix(const Color& from, const Color& to, double t) {
    return {from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1]), from[2] + t * (to[2] - from[2])};
}

void expect_near(Pixel got, Pixel want, int tolerance, const std::string& what) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << ", component " << i;
}

constexpr Color white{1, 1, 1}, red{1, 0, 0}, blue{0, 0, 1};

}  // namespace

TEST(BlendingOptions, LayersClippedApartFromTheirBasePaintItsShape) {
    // A red base over white, clipped to by a blue layer, with the base's
    // clipped layers blended apart from it: within the base's shape the
    // blue blends, by its own mode, over what the base made of the white;
    // the base's coverage `a` then fades that in. At a half-covered edge
    // nothing of the base shows from under an opaque clipped layer.
    struct Case {
        const char* what;
        int alpha, fill, clipped_alpha;
        BlendMode mode;
    };
    const Case cases[] = {
        {"half-covered edge, opaque clipped layer", 128, 255, 255, BlendMode::Normal},
        {"half-covered edge, half-covered clipped layer", 128, 255, 128, BlendMode::Normal},
        {"half-covered edge, base at fill 28%", 128, 71, 128, BlendMode::Normal},
        {"covered wholly, base at fill 0", 255, 0, 128, BlendMode::Normal},
        {"half-covered edge, multiplied clipped layer", 128, 255, 255, BlendMode::Multiply},
    };
    for (const Case& c : cases) {
        Document d = rgb_document(1, 1);
        solid(d, "white", {0, 0, 1, 1}, {255, 255, 255, 255});
        Layer& base = solid(d, "base", {0, 0, 1, 1}, {255, 0, 0, c.alpha});
        set_byte(base, "iOpa", static_cast<std::uint8_t>(c.fill));
        set_byte(base, "clbl", 0);
        Layer& clipped = solid(d, "clipped", {0, 0, 1, 1}, {0, 0, 255, c.clipped_alpha});
        clipped.set_clipping(1);
        clipped.set_blend_mode(c.mode);
        const double a = c.alpha / 255.0, f = c.fill / 255.0, k = c.clipped_alpha / 255.0;
        const Color region = mix(white, red, f);
        const Color painted = c.mode == BlendMode::Multiply
                                  ? Color{region[0] * blue[0], region[1] * blue[1], region[2] * blue[2]}
                                  : blue;
        const Color want = mix(white, mix(region, painted, k), a);
        expect_near(at(Compositor(d).render(), 0, 0), pixel_of(want), 1, c.what);
    }
}

namespace {

// A red 4 x 4 square at rows and columns 4..7 of a white 12 x 12
// document, its right column half covered, at fill 28%, with a blue layer
// over the whole canvas clipped to it.
Document clipped_square(bool group, Layer** base_out = nullptr) {
    Document d = rgb_document(12, 12);
    solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
    Layer& base = solid(d, "base", {4, 4, 8, 8}, {255, 0, 0, 255});
    const PlaneFormat f{4, 4, 8};
    std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
    for (int y = 0; y < 4; ++y) alpha[static_cast<std::size_t>(y) * 4 + 3] = 128;
    base.set_channel(channel_id::transparency, f, std::move(alpha));
    set_byte(base, "iOpa", 71);
    set_byte(base, "clbl", group ? 1 : 0);
    solid(d, "clipped", {0, 0, 12, 12}, {0, 0, 255, 255}).set_clipping(1);
    if (base_out) *base_out = &d.layers()[1];
    return d;
}

dsc::Descriptor outside_stroke() {
    dsc::Descriptor s = effect("FrFX", 0, 0, 0);
    s.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
    s.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
    s.set("Sz  ", pixels(1));
    return s;
}

}  // namespace

TEST(BlendingOptions, NormalClippedLayersLookTheSameBlendedAsAGroupOrApart) {
    // With every mode normal and no effect covering the clipped layers,
    // blending them as a group or apart changes nothing, also where the
    // base's stroke lies beside a half-covered edge: the stroke keeps its
    // share of each pixel and the clipped layer the base's.
    for (const bool with_stroke : {false, true}) {
        Pixel got[2];
        for (const bool group : {true, false}) {
            Layer* base = nullptr;
            Document d = clipped_square(group, &base);
            if (with_stroke) set_effects(*base, {{"FrFX", outside_stroke()}});
            got[group ? 0 : 1] = at(Compositor(d).render(), 7, 5);
            // Alone, the base keeps its clipped layers within its shape.
            const Raster alone = Compositor(d).render_layer(1, SampleType::UInt8, psd::Rect{5, 5, 6, 6});
            expect_near(at(alone, 0, 0), {0, 0, 255, 255}, 0, group ? "alone, as a group" : "alone, apart");
        }
        expect_near(got[1], got[0], 1, with_stroke ? "stroked" : "unstroked");
        if (!with_stroke) expect_near(got[1], pixel_of(mix(white, blue, 128 / 255.0)), 1, "unstroked, blue at the edge");
    }
}

TEST(BlendingOptions, ADissolvingBaseKeepsItsGrainWithItsClippedLayersApart) {
    // A red base at 50% in dissolve mode over white, a blue layer clipped
    // to it and blended apart: the base dissolves, each pixel red or white,
    // about half of them each, and the blue lies over either at the base's
    // opacity.
    Document d = rgb_document(32, 32);
    solid(d, "white", {0, 0, 32, 32}, {255, 255, 255, 255});
    Layer& base = solid(d, "base", {0, 0, 32, 32}, {255, 0, 0, 255});
    base.set_blend_mode(BlendMode::Dissolve);
    base.set_opacity(128);
    set_byte(base, "clbl", 0);
    solid(d, "clipped", {0, 0, 32, 32}, {0, 0, 255, 255}).set_clipping(1);
    const Raster r = Compositor(d).render();
    const double k = 128 / 255.0;
    const Pixel over_red = pixel_of(mix(red, blue, k)), over_white = pixel_of(mix(white, blue, k));
    auto near = [](const Pixel& a, const Pixel& b) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(a[i] - b[i]) > 1) return false;
        return true;
    };
    int on_red = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Pixel p = at(r, x, y);
            const bool dissolved = near(p, over_red);
            EXPECT_TRUE(dissolved || near(p, over_white)) << x << "," << y << ": " << p[0] << " " << p[1] << " " << p[2];
            on_red += dissolved;
        }
    EXPECT_NEAR(on_red, 512, 100);
}

TEST(BlendingOptions, LayersClippedApartCoverTheBasesInteriorEffectsBesideItsStroke) {
    // The base with a colour overlay blended with it as a group and an
    // outside stroke; apart from the base, the opaque blue clipped layer
    // covers the overlay in the base's share `a` of the half-covered edge,
    // and the stroke keeps its own share `s` there (measured on the stroke
    // alone): the edge is s black, a blue and the rest white.
    Layer* base = nullptr;
    Document alone = clipped_square(false, &base);
    set_effects(*base, {{"FrFX", outside_stroke()}});
    set_byte(*base, "iOpa", 0);
    alone.layers()[2].set_visible(false);
    const double s = 1 - at(Compositor(alone).render(), 7, 5)[0] / 255.0;
    ASSERT_GT(s, 0.1);
    Document d = clipped_square(false, &base);
    set_byte(*base, "infx", 1);
    set_effects(*base, {{"SoFi", effect("SoFi", 0, 255, 0)}, {"FrFX", outside_stroke()}});
    const double a = 128 / 255.0;
    const Color want{1 - s - a, 1 - s - a, 1 - s};
    expect_near(at(Compositor(d).render(), 7, 5), pixel_of(want), 2, "the edge");
    expect_near(at(Compositor(d).render(), 5, 5), {0, 0, 255, 255}, 0, "inside the base");
}

TEST(BlendingOptions, MasksShapeTheEffectsOrHideThem) {
    // A red square at columns 4..7 with a black 1-pixel outside stroke, or
    // a black drop shadow 2 pixels to the right, and a mask over columns 6
    // and up (the user mask: only 6 and 7). A mask that shapes the layer
    // gives the effects the masked square's shape (the stroke at columns 3
    // and 6, the shadow at 6 and 7); one that hides the effects ('lmgm',
    // 'vmgm') hides the square with the effects drawn from all of it.
    struct Case {
        const char* what;
        bool vector, hides, shadow;
        Pixel at3, at6, at8;
    };
    const Pixel black{0, 0, 0, 255}, paper{255, 255, 255, 255};
    const Case cases[] = {
        {"user mask shapes", false, false, false, black, black, paper},
        {"user mask hides", false, true, false, black, paper, black},
        {"vector mask shapes", true, false, false, black, black, paper},
        {"vector mask hides", true, true, false, black, paper, paper},
        {"user mask shapes the shadow", false, false, true, paper, black, paper},
        {"user mask hides the shadow", false, true, true, paper, paper, black},
        {"vector mask shapes the shadow", true, false, true, paper, black, paper},
        {"vector mask hides the shadow", true, true, true, paper, paper, paper},
    };
    for (const Case& c : cases) {
        Document d = rgb_document(12, 12);
        solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
        Layer& l = solid(d, "red", {4, 4, 8, 8}, {255, 0, 0, 255});
        if (c.shadow) {
            dsc::Descriptor s = effect("DrSh", 0, 0, 0);
            s.set("uglg", dsc::Value::of_bool(false));
            s.set("lagl", dsc::Value::of_unit_float(fourcc("#Ang"), 180));  // lit from the left
            s.set("Dstn", pixels(2));
            s.set("Ckmt", pixels(0));
            s.set("blur", pixels(0));
            set_effects(l, {{"DrSh", std::move(s)}});
        } else {
            set_effects(l, {{"FrFX", outside_stroke()}});
        }
        if (c.vector) {
            l.blocks().set(left_half());
        } else {
            LayerMask m;
            m.bounds = {4, 4, 8, 8};
            m.default_color = 255;
            l.mask() = m;
            std::vector<std::uint8_t> plane(16, 255);
            for (int y = 0; y < 4; ++y) plane[static_cast<std::size_t>(y) * 4 + 2] = plane[static_cast<std::size_t>(y) * 4 + 3] = 0;
            l.set_channel(channel_id::user_mask, {4, 4, 8}, std::move(plane));
        }
        set_byte(l, c.vector ? "vmgm" : "lmgm", c.hides ? 1 : 0);
        const Raster r = Compositor(d).render();
        expect_near(at(r, 5, 5), {255, 0, 0, 255}, 0, std::string(c.what) + ", inside");
        expect_near(at(r, 3, 5), c.at3, 0, std::string(c.what) + ", column 3");
        expect_near(at(r, 6, 5), c.at6, 0, std::string(c.what) + ", column 6");
        expect_near(at(r, 8, 5), c.at8, 0, std::string(c.what) + ", column 8");
    }
}

TEST(BlendingOptions, KnockoutsReachTheirStop) {
    // A layer at fill 0 that knocks out shows what it knocks out to: in a
    // group, shallow knockouts reach the group's start (what lies beneath a
    // pass-through group, transparency in an isolated one), deep ones the
    // background layer; outside groups both reach the background layer.
    // Without a background layer they reach transparency.
    enum class Where { Root, PassThrough, Isolated };
    struct Case {
        const char* what;
        Where where;
        std::uint8_t knockout;  // 1 shallow, 2 deep
        bool background;
        Pixel want;
    };
    const Pixel paper{255, 255, 255, 255}, green{0, 255, 0, 255}, none{0, 0, 0, 0};
    const Case cases[] = {
        {"shallow, outside groups", Where::Root, 1, true, paper},
        {"deep, outside groups", Where::Root, 2, true, paper},
        {"shallow, in a pass-through group", Where::PassThrough, 1, true, green},
        {"deep, in a pass-through group", Where::PassThrough, 2, true, paper},
        {"shallow, in an isolated group", Where::Isolated, 1, true, green},
        {"deep, in an isolated group", Where::Isolated, 2, true, paper},
        {"shallow, outside groups, no background", Where::Root, 1, false, none},
        {"deep, in an isolated group, no background", Where::Isolated, 2, false, green},
    };
    for (const Case& c : cases) {
        Document d = rgb_document(1, 1);
        if (c.background) {
            // Opaque over the whole canvas, without a transparency channel.
            Layer& ground = d.add_layer("Background", {0, 0, 1, 1});
            ground.remove_channel(channel_id::transparency);
            for (std::int16_t ch = 0; ch < 3; ++ch) ground.set_channel(ch, {1, 1, 8}, {255});
        } else {
            solid(d, "white", {0, 0, 1, 1}, {255, 255, 255, 128});
        }
        solid(d, "green", {0, 0, 1, 1}, {0, 255, 0, 255});
        Layer* hole = nullptr;
        if (c.where == Where::Root) {
            hole = &solid(d, "hole", {0, 0, 1, 1}, {0, 0, 255, 255});
        } else {
            const std::size_t g = d.add_group("group");
            solid(d, "red", {0, 0, 1, 1}, {255, 0, 0, 255}, g);
            hole = &solid(d, "hole", {0, 0, 1, 1}, {0, 0, 255, 255}, g + 1);
            if (c.where == Where::Isolated) {
                d.layers()[g + 2].blocks().set(
                    SectionDividerBlock{fourcc("lsct"), SectionType::OpenFolder, BlendMode::Normal, std::nullopt});
                d.layers()[g + 2].set_blend_mode(BlendMode::Normal);
            }
        }
        set_byte(*hole, "iOpa", 0);
        set_byte(*hole, "knko", c.knockout);
        Pixel got = at(Compositor(d).render(), 0, 0);
        if (!c.background && c.want == green) got[3] = 255;  // green over the half-transparent white
        if (c.want == none) got = {0, 0, 0, got[3]};          // no colour under full transparency
        expect_near(got, c.want, 0, c.what);
    }
}

TEST(BlendingOptions, AFadedOutlineKeepsItsVectorStrokesColour) {
    // A red shape whose stored pixels (columns 0..2) hold its blue vector
    // stroke in column 2, opaque in one row and half covered in the other,
    // with its vector mask at 80%: beyond the pixels the fill shows at 20%;
    // within them the stroke keeps its colour, over that 20% of fill.
    Document d = rgb_document(6, 2);
    solid(d, "white", {0, 0, 2, 6}, {255, 255, 255, 255});
    Layer& l = solid(d, "shape", {0, 0, 2, 3}, {255, 0, 0, 255});
    const PlaneFormat f{3, 2, 8};
    l.set_channel(0, f, {255, 255, 0, 255, 255, 0});
    l.set_channel(2, f, {0, 0, 255, 0, 0, 255});
    l.set_channel(channel_id::transparency, f, {255, 255, 255, 255, 255, 128});
    dsc::Descriptor soco;
    soco.set("Clr ", dsc::Value::of_object(rgb_color(255, 0, 0)));
    l.blocks().set_data(fourcc("SoCo"), dsc::write_versioned(soco));
    dsc::Descriptor stroke;
    stroke.class_id = "strokeStyle";
    stroke.set("strokeEnabled", dsc::Value::of_bool(true));
    l.blocks().set_data(fourcc("vstk"), dsc::write_versioned(stroke));
    l.blocks().set(left_half());
    LayerMask m;  // parameters alone: no pixel mask
    m.default_color = 255;
    m.flags = mask_flags::has_parameters;
    m.parameters = 4;
    m.vector_density = 204;  // 80%
    l.mask() = m;
    const Raster r = Compositor(d).render();
    const double beyond = 1 - 204 / 255.0;
    expect_near(at(r, 0, 0), {255, 0, 0, 255}, 0, "the fill within the pixels");
    expect_near(at(r, 2, 0), {0, 0, 255, 255}, 0, "the opaque stroke");
    expect_near(at(r, 5, 0), pixel_of(mix(white, red, beyond)), 1, "the fill beyond the pixels");
    // Half the stroke over a fifth of the fill, over white.
    const Color half{beyond / 2, 0, 0.5};
    const Color want{half[0] + (1 - 0.5 - beyond / 2), half[1] + (1 - 0.5 - beyond / 2), half[2] + (1 - 0.5 - beyond / 2)};
    expect_near(at(r, 2, 1), pixel_of(want), 1, "the half-covered stroke");
}

TEST(BlendingOptions, WithoutTransparencyShapingTheLayerItsEffectsAndKnockoutFillIt) {
    // A blue layer over pixel 0 of two, transparent over pixel 1, above
    // red in a pass-through group over white. Its transparency shapes it
    // by default; without that ('tsly' off) it acts as fill, and the
    // layer's effects and knockout act throughout the layer.
    struct Case {
        const char* what;
        bool shapes, knockout, overlay;
        Pixel at0, at1;
    };
    const Pixel blue{0, 0, 255, 255}, green{0, 255, 0, 255}, red_{255, 0, 0, 255}, paper{255, 255, 255, 255};
    const Case cases[] = {
        {"plain, shaped", true, false, false, blue, red_},
        {"plain, unshaped", false, false, false, blue, red_},
        {"knockout, shaped", true, true, false, blue, red_},
        {"knockout, unshaped", false, true, false, blue, paper},
        {"colour overlay, shaped", true, false, true, green, red_},
        {"colour overlay, unshaped", false, false, true, green, green},
    };
    for (const Case& c : cases) {
        Document d = rgb_document(2, 1);
        solid(d, "white", {0, 0, 1, 2}, {255, 255, 255, 255});
        const std::size_t g = d.add_group("group");
        solid(d, "red", {0, 0, 1, 2}, {255, 0, 0, 255}, g);
        Layer& l = solid(d, "blue", {0, 0, 1, 2}, {0, 0, 255, 255}, g + 1);
        l.set_channel(channel_id::transparency, {2, 1, 8}, {255, 0});
        set_byte(l, "tsly", c.shapes ? 1 : 0);
        if (c.knockout) set_byte(l, "knko", 1);
        if (c.overlay) set_effects(l, {{"SoFi", effect("SoFi", 0, 255, 0)}});
        const Raster r = Compositor(d).render();
        expect_near(at(r, 0, 0), c.at0, 0, std::string(c.what) + ", pixel 0");
        expect_near(at(r, 1, 0), c.at1, 0, std::string(c.what) + ", pixel 1");
    }
}

TEST(BlendingOptions, APassThroughGroupClippedToALayerAdjustsWhatLiesBeneathInItsShape) {
    // An invert in a pass-through group clipped to a red layer over pixel
    // 0 of two: the group's layers act on what lies beneath them within
    // the base's shape, whether the clipped layers blend as a group or
    // apart from the base, or the base is an adjustment of its own.
    for (const char* base_kind : {"grouped", "apart", "adjustment"}) {
        const std::string kind = base_kind;
        Document d = rgb_document(2, 1);
        solid(d, "white", {0, 0, 1, 2}, {255, 255, 255, 255});
        Layer& red = solid(d, "red", {0, 0, 1, 2}, {255, 0, 0, 255});
        red.set_channel(channel_id::transparency, {2, 1, 8}, {255, 0});
        if (kind == "apart") set_byte(red, "clbl", 0);
        if (kind == "adjustment") {
            // A posterize of two levels leaves red and white as they are.
            Layer& p = d.add_layer("posterize", {});
            p.blocks().set_data(fourcc("post"), {0, 2, 0, 0});
        }
        const std::size_t g = d.add_group("group");
        Layer& invert = d.add_layer("invert", {}, g);
        invert.blocks().set_data(fourcc("nvrt"), {});
        d.layers()[g + 1].set_clipping(1);
        const Raster r = Compositor(d).render();
        if (kind == "adjustment") {
            // Clipped to an adjustment, the group acts wherever the
            // adjustment does: over both pixels.
            expect_near(at(r, 0, 0), {0, 255, 255, 255}, 0, kind + ", pixel 0");
            expect_near(at(r, 1, 0), {0, 0, 0, 255}, 0, kind + ", pixel 1");
        } else {
            expect_near(at(r, 0, 0), {0, 255, 255, 255}, 0, kind + ", pixel 0");
            expect_near(at(r, 1, 0), {255, 255, 255, 255}, 0, kind + ", pixel 1");
        }
    }
}

namespace {

// A layer of one stored colour per pixel (what is left of each ink in
// CMYK), opaque.
Layer& stored_layer(Document& d, const char* name, const std::vector<std::vector<std::uint8_t>>& planes) {
    const int w = static_cast<int>(planes[0].size());
    Layer& l = d.add_layer(name, {0, 0, 1, w});
    for (std::size_t c = 0; c < planes.size(); ++c)
        l.set_channel(static_cast<std::int16_t>(c), {w, 1, 8}, planes[c]);
    l.set_channel(channel_id::transparency, {w, 1, 8}, std::vector<std::uint8_t>(static_cast<std::size_t>(w), 255));
    return l;
}

std::vector<std::uint8_t> native_row(const Document& d) {
    const Raster r = read_all(*Compositor(d).native_rows());
    return std::vector<std::uint8_t>(r.row(0), r.row(0) + r.width() * r.format().pixel_size());
}

}  // namespace

TEST(BlendingOptions, BlendIfAndChannelRestrictionsInCmykAndGray) {
    // CMYK: cyan over black ink (pixel 0) and white (pixel 1), with
    // "underlying" gray at least 128: the gray of a CMYK pixel takes its
    // black, so only the white takes the cyan. Native rows count ink.
    Document cmyk = Document::create(2, 1, ColorMode::CMYK, 8, 4);
    stored_layer(cmyk, "under", {{255, 255}, {255, 255}, {255, 255}, {0, 255}});
    Layer& cyan = stored_layer(cmyk, "cyan", {{0, 0}, {255, 255}, {255, 255}, {255, 255}});
    cyan.blending_ranges().composite.destination = {128, 128, 255, 255};
    EXPECT_EQ(native_row(cmyk), (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 0, 0, 0, 255}));
    // Restricted from the black, the cyan lays its ink and leaves the black
    // as it was.
    cyan.blending_ranges() = BlendingRanges{};
    cyan.blocks().set(ChannelListBlock{fourcc("brst"), {3}});
    EXPECT_EQ(native_row(cmyk), (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 255, 0, 0, 0, 255}));
    // Gray: a layer restricted from its only channel changes nothing.
    Document gray = Document::create(1, 1, ColorMode::Grayscale, 8, 1);
    stored_layer(gray, "under", {{200}});
    stored_layer(gray, "over", {{50}}).blocks().set(ChannelListBlock{fourcc("brst"), {0}});
    EXPECT_EQ(native_row(gray), (std::vector<std::uint8_t>{200, 255}));
}

TEST(BlendingOptions, AClippedLayerKnocksOutToItsBase) {
    // Blue and then a knockout at fill 0 clipped to red: the knockout
    // stops at the clipping group's start and shows the red base, whether
    // the clipped layers blend as a group or apart from it.
    for (const bool group : {true, false}) {
        Document d = rgb_document(1, 1);
        solid(d, "white", {0, 0, 1, 1}, {255, 255, 255, 255});
        Layer& base = solid(d, "red", {0, 0, 1, 1}, {255, 0, 0, 255});
        set_byte(base, "clbl", group ? 1 : 0);
        solid(d, "blue", {0, 0, 1, 1}, {0, 0, 255, 255}).set_clipping(1);
        Layer& hole = solid(d, "hole", {0, 0, 1, 1}, {0, 255, 0, 255});
        hole.set_clipping(1);
        set_byte(hole, "iOpa", 0);
        set_byte(hole, "knko", 1);
        expect_near(at(Compositor(d).render(), 0, 0), {255, 0, 0, 255}, 0, group ? "as a group" : "apart");
    }
}

TEST(BlendingOptions, ChannelRestrictionsHoldTheLayersEffectsToo) {
    // A red square over white, restricted from its red channel, with a
    // green colour overlay and a black outside stroke: inside, the green
    // lays its green and blue and leaves the red; the stroke beside it too.
    Document d = rgb_document(12, 12);
    solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
    Layer& l = solid(d, "red", {4, 4, 8, 8}, {255, 0, 0, 255});
    set_effects(l, {{"SoFi", effect("SoFi", 0, 255, 0)}, {"FrFX", outside_stroke()}});
    l.blocks().set(ChannelListBlock{fourcc("brst"), {0}});
    const Raster r = Compositor(d).render();
    expect_near(at(r, 5, 5), {255, 255, 0, 255}, 0, "the overlay inside");
    expect_near(at(r, 3, 5), {255, 0, 0, 255}, 0, "the stroke beside");
    expect_near(at(r, 1, 5), {255, 255, 255, 255}, 0, "away from the layer");
}
