#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/png.hpp"
#include "vemora/engine/formats/tiff.hpp"
#include "vemora/engine/composite/adjustments_apply.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/layer_groups.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include "support/descriptors.hpp"
#include "support/layers.hpp"
#include "color/profiles.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::Compositor;
using vemora::engine::testing::at;
using vemora::engine::testing::left_half;
using vemora::engine::testing::Pixel;
using vemora::engine::testing::rgb_document;
using vemora::engine::testing::solid;

namespace {

void expect_near(Pixel got, Pixel want, int tolerance, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], tolerance)
            << what << " component " << i;
}

void set_fill(Layer& l, std::uint8_t v) {
    l.blocks().set(ByteValueBlock{fourcc("iOpa"), v});
}

// Turns the group starting at `start` into an isolated group of `mode`.
void isolate(Document& d, std::size_t start, BlendMode mode) {
    d.layers()[start].blocks().set(SectionDividerBlock{fourcc("lsct"), SectionType::OpenFolder, mode, std::nullopt});
    d.layers()[start].set_blend_mode(mode);
}

}  // namespace

TEST(Compositor, OpacityFillAndHiddenLayers) {
    Document d = rgb_document(4, 1);
    solid(d, "white", {0, 0, 1, 4}, {255, 255, 255, 255});
    Layer& red = solid(d, "red", {0, 0, 1, 2}, {255, 0, 0, 255});
    red.set_opacity(128);
    Layer& blue = solid(d, "blue", {0, 2, 1, 4}, {0, 0, 255, 255});
    set_fill(blue, 128);
    solid(d, "hidden", {0, 0, 1, 4}, {0, 255, 0, 255}).set_visible(false);
    const Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {255, 127, 127, 255}, 0, "red at opacity 128 over white");
    expect_near(at(r, 3, 0), {127, 127, 255, 255}, 0, "blue at fill 128 over white");
}

TEST(Compositor, GroupsIsolatedAndPassThrough) {
    // A multiply layer in a group over gray: pass through multiplies the
    // gray beneath, an isolated group only sees the group's own content.
    for (bool isolated : {false, true}) {
        Document d = rgb_document(2, 1);
        solid(d, "gray", {0, 0, 1, 2}, {128, 128, 128, 255});
        const std::size_t g = d.add_group("group");
        solid(d, "multiply", {0, 0, 1, 2}, {128, 255, 255, 255}, g).set_blend_mode(BlendMode::Multiply);
        if (isolated) isolate(d, g + 1, BlendMode::Normal);
        const Raster r = Compositor(d).render();
        expect_near(at(r, 0, 0), isolated ? Pixel{128, 255, 255, 255} : Pixel{64, 128, 128, 255}, 0,
                    isolated ? "isolated" : "pass through");
    }
    // A pass-through group at opacity 0 leaves the backdrop alone.
    Document d = rgb_document(1, 1);
    solid(d, "gray", {0, 0, 1, 1}, {128, 128, 128, 255});
    const std::size_t g = d.add_group("faded");
    solid(d, "black", {0, 0, 1, 1}, {0, 0, 0, 255}, g);
    d.layers()[g + 1].set_opacity(0);
    expect_near(at(Compositor(d).render(), 0, 0), {128, 128, 128, 255}, 0, "faded group");
}

TEST(Compositor, APassThroughGroupsFillLiesBetweenItsEffectAndTheGroupAlone) {
    // Lighter colour cyan in a pass-through group at fill 120, over red of
    // the same coverage on white: where the backdrop is the lighter, the
    // group's effect leaves it, the group alone would lay cyan over it, and
    // Photoshop shows some of the cyan (its merged image, per coverage).
    struct Case {
        int alpha;
        Pixel want;
    };
    for (const Case c : {Case{20, {251, 235, 235, 255}}, Case{60, {243, 198, 198, 255}},
                         Case{100, {237, 162, 162, 255}}, Case{160, {180, 142, 142, 255}}}) {
        SCOPED_TRACE("coverage " + std::to_string(c.alpha));
        Document d = rgb_document(1, 1);
        solid(d, "white", {0, 0, 1, 1}, {255, 255, 255, 255});
        solid(d, "red", {0, 0, 1, 1}, {255, 0, 0, c.alpha});
        const std::size_t g = d.add_group("group");
        solid(d, "cyan", {0, 0, 1, 1}, {0, 254, 255, c.alpha}, g).set_blend_mode(BlendMode::LighterColor);
        set_fill(d.layers()[g + 1], 120);
        expect_near(at(Compositor(d).render(), 0, 0), c.want, 1, "as Photoshop draws it");
    }
    // Layers in the normal mode see no difference: the fill fades them as
    // opacity would, and at full fill the group passes through.
    for (const int fill : {128, 255}) {
        Document d = rgb_document(1, 1);
        solid(d, "gray", {0, 0, 1, 1}, {200, 200, 200, 255});
        const std::size_t g = d.add_group("group");
        solid(d, "black", {0, 0, 1, 1}, {0, 0, 0, 255}, g);
        solid(d, "multiply", {0, 0, 1, 1}, {128, 255, 255, 255}, g).set_blend_mode(BlendMode::Multiply);
        set_fill(d.layers()[g + 2], static_cast<std::uint8_t>(fill));  // the group, above its two layers
        expect_near(at(Compositor(d).render(), 0, 0), fill == 255 ? Pixel{0, 0, 0, 255} : Pixel{100, 100, 100, 255},
                    1, "fill " + std::to_string(fill));
    }
}

TEST(Compositor, ArtboardsDrawTheirBackgroundAndHoldTheirLayers) {
    // Two artboards side by side on a 10 x 4 canvas, a red layer in each
    // reaching past it: each board shows its background under its layer,
    // nothing of its layers outside it, and the canvas between the boards
    // stays clear. A transparent board keeps no background.
    using Background = Artboard::Background;
    struct Case {
        Background background;
        std::array<double, 3> color;
        Pixel under;  // the board where its layer is not
    };
    for (const Case c :
         {Case{Background::White, {0, 0, 0}, {255, 255, 255, 255}}, Case{Background::Black, {0, 0, 0}, {0, 0, 0, 255}},
          Case{Background::Other, {18, 108, 200}, {18, 108, 200, 255}},
          Case{Background::Transparent, {0, 0, 0}, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.background));
        Document d = rgb_document(10, 4);
        for (const int left : {0, 6}) {
            const std::size_t g = d.add_group("board");
            solid(d, "red", {1, left - 2, 3, left + 2}, {255, 0, 0, 255}, g);
            Artboard board;
            board.left = left, board.right = left + 4, board.top = 0, board.bottom = 4;
            board.background = c.background;
            board.color = c.color;
            write_artboard(d.layers()[g + 1], board);
        }
        const Compositor comp(d);
        for (const std::string& line : comp.report()) EXPECT_EQ(line.find("artboard"), std::string::npos) << line;
        const Raster r = comp.render();
        const Pixel red{255, 0, 0, 255}, clear{0, 0, 0, 0};
        EXPECT_EQ(at(r, 0, 1), red);
        EXPECT_EQ(at(r, 1, 2), red);
        EXPECT_EQ(at(r, 3, 1), c.under);
        EXPECT_EQ(at(r, 0, 0), c.under);
        EXPECT_EQ(at(r, 4, 1), clear);  // the second board's layer, outside it
        EXPECT_EQ(at(r, 5, 1), clear);
        EXPECT_EQ(at(r, 6, 1), red);
        EXPECT_EQ(at(r, 9, 3), c.under);
    }
}

TEST(Compositor, TextBlendsThroughPhotoshopsTextGamma) {
    // Black text over white at these coverages, as Photoshop's merged
    // images hold it: blended in a space of gamma 1.45 over linear light.
    const std::array<std::pair<std::uint8_t, int>, 7> photoshop = {
        {{16, 245}, {64, 212}, {112, 176}, {160, 134}, {208, 83}, {250, 11}, {253, 3}}};
    struct Case {
        const char* what;
        ColorMode mode;
        bool text;
        const char* written_by;  // the version resource's name; null: none
        const char* anti_alias;  // the text's antialiasing
        bool through_gamma;
    };
    const Case cases[] = {
        {"text", ColorMode::RGB, true, nullptr, "AnSm", true},
        {"text written from CS6 on", ColorMode::RGB, true, "Adobe Photoshop CS6", "AnSm", true},
        {"text written in 2021", ColorMode::RGB, true, "Adobe Photoshop 2021", "AnSm", true},
        {"text written by CS5", ColorMode::RGB, true, "Adobe Photoshop CS5", "AnSm", false},
        {"text written by 7.0", ColorMode::RGB, true, "Adobe Photoshop 7.0", "AnSm", false},
        {"text antialiased by the platform in gray", ColorMode::RGB, true, nullptr, "antiAliasPlatformGray", false},
        {"text antialiased by the platform for LCDs", ColorMode::RGB, true, nullptr, "antiAliasPlatformLCD", true},
        {"a pixel layer", ColorMode::RGB, false, nullptr, nullptr, false},
        {"text in a gray document", ColorMode::Grayscale, true, nullptr, "AnSm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = static_cast<int>(photoshop.size());
        Document d = Document::create(w, 1, c.mode, 8, c.mode == ColorMode::RGB ? 3 : 1);
        if (c.written_by) {
            VersionInfo v;
            for (const char* p = c.written_by; *p; ++p) v.reader_name += static_cast<char16_t>(*p);
            v.writer_name = u"Adobe Photoshop";
            d.resources().set(v);
        }
        solid(d, "white", {0, 0, 1, w}, {255, 255, 255, 255});
        Layer& glyphs = solid(d, "glyphs", {0, 0, 1, w}, {0, 0, 0, 255});
        std::vector<std::uint8_t> cover;
        for (const auto& [a, m] : photoshop) cover.push_back(a);
        glyphs.set_channel(channel_id::transparency, PlaneFormat{w, 1, 8}, cover);
        if (c.text) {
            TypeToolBlock type;
            type.text.items.push_back(
                {descriptor::Identifier("AntA"), descriptor::Value::of_enum("Annt", c.anti_alias)});
            glyphs.blocks().set_data(fourcc("TySh"), encode(type));
        }
        const Raster r = Compositor(d).render();
        for (int x = 0; x < w; ++x) {
            const auto [a, m] = photoshop[static_cast<std::size_t>(x)];
            EXPECT_NEAR(at(r, x, 0)[0], c.through_gamma ? m : 255 - a, c.through_gamma ? 1 : 0)
                << "coverage " << int(a);
        }
    }
}

TEST(Compositor, ClippingKeepsTheBaseShape) {
    Document d = rgb_document(4, 1);
    solid(d, "base", {0, 0, 1, 2}, {255, 0, 0, 255});
    solid(d, "clipped", {0, 0, 1, 4}, {0, 0, 255, 255}).set_clipping(1);
    Layer& base = d.layers()[0];
    Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {0, 0, 255, 255}, 0, "clipped inside the base");
    expect_near(at(r, 3, 0), {0, 0, 0, 0}, 0, "nothing outside the base");
    // With the base's fill at 0 its own pixels vanish, the clipped layer stays.
    set_fill(base, 0);
    r = Compositor(d).render();
    expect_near(at(r, 0, 0), {0, 0, 255, 255}, 0, "base fill 0");
    // A hidden base hides what is clipped to it; alone it renders.
    base.set_visible(false);
    expect_near(at(Compositor(d).render(), 0, 0), {0, 0, 0, 0}, 0, "hidden base");
    expect_near(at(Compositor(d).render_layer(0), 0, 0), {0, 0, 255, 255}, 0, "hidden base alone");
}

TEST(Compositor, SpecialModesTakeFillInsideTheBlend) {
    // Eight modes fade the layer's colour toward their neutral colour by
    // fill (black for the dodges and difference, white for the burns, mid
    // gray for the lights), where opacity fades their result; hard mix
    // softens to (b - f(1 - s)) / (1 - f). The layer covers pixel 0 fully
    // and pixel 1 at alpha 128: with "transparency shapes layer" (the
    // default) that alpha fades the result, without it the alpha joins fill.
    // Expected values: those formulas over backdrop (64, 128, 192) and
    // source (192, 230, 40) at fill 128, worked out by hand.
    struct Case {
        BlendMode mode;
        std::array<int, 3> covered, shaped, unshaped, at_opacity;
    };
    const Case cases[] = {
        {BlendMode::ColorBurn, {37, 121, 146}, {50, 125, 169}, {51, 125, 175}, {33, 121, 96}},
        {BlendMode::LinearBurn, {32, 115, 84}, {48, 122, 138}, {48, 122, 138}, {32, 115, 96}},
        {BlendMode::ColorDodge, {103, 234, 208}, {84, 181, 200}, {79, 166, 200}, {160, 192, 210}},
        {BlendMode::LinearDodge, {160, 243, 212}, {112, 186, 202}, {112, 186, 202}, {160, 192, 212}},
        {BlendMode::VividLight, {86, 215, 159}, {75, 171, 175}, {73, 161, 179}, {97, 192, 123}},
        {BlendMode::LinearLight, {128, 230, 104}, {96, 179, 148}, {96, 179, 148}, {128, 192, 104}},
        {BlendMode::HardMix, {65, 232, 169}, {65, 180, 180}, {64, 163, 184}, {160, 192, 96}},
        {BlendMode::Difference, {32, 13, 172}, {48, 70, 182}, {16, 70, 182}, {96, 115, 172}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(blend_mode_name(c.mode));
        Document d = rgb_document(2, 1);
        solid(d, "backdrop", {0, 0, 1, 2}, {64, 128, 192, 255});
        Layer& l = solid(d, "layer", {0, 0, 1, 2}, {192, 230, 40, 255});
        l.set_channel(channel_id::transparency, {2, 1, 8}, {255, 128});
        l.set_blend_mode(c.mode);
        set_fill(l, 128);
        auto rgb = [](const std::array<int, 3>& v) { return Pixel{v[0], v[1], v[2], 255}; };
        Raster r = Compositor(d).render();
        expect_near(at(r, 0, 0), rgb(c.covered), 1, name + " at fill 128");
        expect_near(at(r, 1, 0), rgb(c.shaped), 1, name + " at fill 128, alpha 128");
        l.blocks().set(ByteValueBlock{fourcc("tsly"), 0});
        r = Compositor(d).render();
        expect_near(at(r, 0, 0), rgb(c.covered), 1, name + " at fill 128 without transparency shapes");
        expect_near(at(r, 1, 0), rgb(c.unshaped), 1, name + " at fill 128, alpha 128, without transparency shapes");
        // Opacity keeps fading the result.
        set_fill(l, 255);
        l.set_opacity(128);
        expect_near(at(Compositor(d).render(), 0, 0), rgb(c.at_opacity), 1, name + " at opacity 128");
    }
    // Other modes: fill and opacity are the same, with or without the flag.
    Document d = rgb_document(2, 1);
    solid(d, "backdrop", {0, 0, 1, 2}, {64, 128, 192, 255});
    Layer& l = solid(d, "layer", {0, 0, 1, 2}, {192, 230, 40, 255});
    l.set_channel(channel_id::transparency, {2, 1, 8}, {255, 128});
    l.set_blend_mode(BlendMode::Screen);
    l.blocks().set(ByteValueBlock{fourcc("tsly"), 0});
    set_fill(l, 128);
    const Raster by_fill = Compositor(d).render();
    set_fill(l, 255);
    l.set_opacity(128);
    const Raster by_opacity = Compositor(d).render();
    for (int x = 0; x < 2; ++x) expect_near(at(by_fill, x, 0), at(by_opacity, x, 0), 0, "screen: fill as opacity");
}

TEST(Compositor, ClippingOfAndOntoGroups) {
    // A group clipped to the layer below is held to that layer's shape, in
    // pass-through and in normal mode.
    for (bool isolated : {false, true}) {
        Document d = rgb_document(4, 1);
        solid(d, "base", {0, 0, 1, 2}, {255, 0, 0, 255});
        const std::size_t g = d.add_group("clipped group");
        solid(d, "blue", {0, 0, 1, 4}, {0, 0, 255, 255}, g);
        d.layers()[g + 1].set_clipping(1);
        if (isolated) isolate(d, g + 1, BlendMode::Normal);
        solid(d, "above", {0, 3, 1, 4}, {0, 255, 0, 255});  // unclipped: ends the run
        const Raster r = Compositor(d).render();
        const std::string what = isolated ? "clipped normal group" : "clipped pass-through group";
        expect_near(at(r, 0, 0), {0, 0, 255, 255}, 0, what + ", inside the base");
        expect_near(at(r, 2, 0), {0, 0, 0, 0}, 0, what + ", outside the base");
        expect_near(at(r, 3, 0), {0, 255, 0, 255}, 0, what + ", the next layer");
    }
    // A layer clipped onto a group takes the group's shape.
    for (bool isolated : {false, true}) {
        Document d = rgb_document(4, 1);
        const std::size_t g = d.add_group("group");
        solid(d, "red", {0, 0, 1, 2}, {255, 0, 0, 255}, g);
        if (isolated) isolate(d, g + 1, BlendMode::Normal);
        solid(d, "blue", {0, 0, 1, 4}, {0, 0, 255, 128}).set_clipping(1);
        const Raster r = Compositor(d).render();
        const std::string what = isolated ? "onto a normal group" : "onto a pass-through group";
        expect_near(at(r, 0, 0), {127, 0, 128, 255}, 1, what + ", inside");
        expect_near(at(r, 3, 0), {0, 0, 0, 0}, 0, what + ", outside");
    }
}

TEST(Compositor, ClippedLayersInsidePassThroughGroups) {
    // Inside a pass-through group a clipping base in exclusion blends its
    // clipped stack (green over magenta) into what lies beneath the group.
    // Exclusion: b + s - 2bs over the backdrop (40, 100, 200).
    struct Case {
        int clipped_alpha, group_opacity;
        Pixel inside;
    };
    const Case cases[] = {
        {255, 255, {40, 155, 200, 255}},   // exclusion with green
        {128, 255, {127, 128, 164, 255}},  // with green half over magenta (127, 128, 64)
        {255, 128, {40, 128, 200, 255}},   // the group fades half of it
    };
    for (const Case& c : cases) {
        Document d = rgb_document(4, 1);
        solid(d, "backdrop", {0, 0, 1, 4}, {40, 100, 200, 255});
        const std::size_t g = d.add_group("pass through");
        solid(d, "exclusion", {0, 0, 1, 2}, {255, 0, 128, 255}, g).set_blend_mode(BlendMode::Exclusion);
        solid(d, "green", {0, 0, 1, 4}, {0, 255, 0, c.clipped_alpha}, g + 1).set_clipping(1);
        d.layers()[g + 2].set_opacity(static_cast<std::uint8_t>(c.group_opacity));
        const Raster r = Compositor(d).render();
        const std::string what =
            "clipped alpha " + std::to_string(c.clipped_alpha) + ", group opacity " + std::to_string(c.group_opacity);
        expect_near(at(r, 0, 0), c.inside, 1, what);
        expect_near(at(r, 3, 0), {40, 100, 200, 255}, 0, what + ", outside the base");
    }
}

TEST(Compositor, LayerMasks) {
    auto make = [](std::uint8_t default_color, std::uint8_t flags, std::uint8_t density) {
        Document d = rgb_document(4, 1);
        Layer& l = solid(d, "layer", {0, 0, 1, 4}, {255, 0, 0, 255});
        LayerMask m;
        m.bounds = {0, 1, 1, 2};  // one pixel, smaller than the layer
        m.default_color = default_color;
        m.flags = flags;
        m.user_density = density;
        l.mask() = m;
        l.set_channel(channel_id::user_mask, {1, 1, 8}, {128});
        return d;
    };
    Raster r = Compositor(make(0, 0, 255)).render();
    expect_near(at(r, 0, 0), {0, 0, 0, 0}, 0, "outside the mask: default black");
    expect_near(at(r, 1, 0), {255, 0, 0, 128}, 0, "inside: the mask value");
    r = Compositor(make(255, 0, 255)).render();
    expect_near(at(r, 0, 0), {255, 0, 0, 255}, 0, "default white");
    r = Compositor(make(0, mask_flags::disabled, 255)).render();
    expect_near(at(r, 0, 0), {255, 0, 0, 255}, 0, "disabled mask");
    r = Compositor(make(0, mask_flags::has_parameters, 128)).render();
    expect_near(at(r, 0, 0), {255, 0, 0, 127}, 1, "density 50%: black lets half through");
    // Feather blurs the mask: a white pixel between black spreads evenly.
    Document f = make(0, mask_flags::has_parameters, 255);
    f.layers()[0].set_channel(channel_id::user_mask, {1, 1, 8}, {255});
    f.layers()[0].mask()->parameters = 2;
    f.layers()[0].mask()->user_feather = 1;
    r = Compositor(f).render();
    EXPECT_EQ(at(r, 0, 0)[3], at(r, 2, 0)[3]);
    EXPECT_EQ(at(r, 1, 0)[3], 62);  // 252/512 of three boxes of 1/8, 3/4, 1/8, twice (rows and columns)
    EXPECT_GT(at(r, 0, 0)[3], 20);
    EXPECT_LT(at(r, 1, 0)[3], 255);
    EXPECT_GT(at(r, 1, 0)[3], at(r, 0, 0)[3]);
}

TEST(Compositor, VectorMasksAreRasterisedWithAntialiasing) {
    Document d = rgb_document(4, 1);
    Layer& l = solid(d, "layer", {0, 0, 1, 4}, {0, 255, 0, 255});
    auto knot = [](double x, double y) { return PathRecord::knot(true, true, {{{x, y}, {x, y}, {x, y}}}); };
    VectorMaskBlock v;
    v.records = {PathRecord::path_fill_rule(),
                 PathRecord::length(true, 4),
                 knot(0.0, 0.0),
                 knot(0.625, 0.0),
                 knot(0.625, 1.0),
                 knot(0.0, 1.0)};  // x up to 2.5 pixels
    l.blocks().set(v);
    Raster r = Compositor(d).render();
    EXPECT_EQ(at(r, 1, 0)[3], 255);
    EXPECT_EQ(at(r, 2, 0)[3], 128);
    EXPECT_EQ(at(r, 3, 0)[3], 0);
    v.flags = 1;  // inverted
    l.blocks().set(v);
    EXPECT_EQ(at(Compositor(d).render(), 3, 0)[3], 255);
    v.flags = 4;  // disabled
    l.blocks().set(v);
    EXPECT_EQ(at(Compositor(d).render(), 3, 0)[3], 255);
}


TEST(Compositor, UserMaskRenderedFromTheVectorMask) {
    // A user mask rendered from other data holds the vector mask times the
    // pixel mask at full densities; the pixel mask is the real mask, and
    // each mask takes its own density: (d R + 1 - d) (d V + 1 - d).
    struct Case {
        const char* what;
        bool real;
        std::uint8_t density;
        Pixel alpha;  // of the four pixels
    };
    const Case cases[] = {
        {"real mask, densities 128", true, 128, {255, 127, 127, 64}},
        {"real mask, full densities", true, 255, {255, 0, 0, 0}},
        {"no real mask: the vector mask alone", false, 128, {255, 255, 127, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = rgb_document(4, 1);
        Layer& l = solid(d, "layer", {0, 0, 1, 4}, {255, 0, 0, 255});
        l.blocks().set(left_half());
        LayerMask m;
        m.bounds = {0, 0, 1, 4};
        m.flags = mask_flags::from_rendering_other_data | mask_flags::has_parameters;
        m.parameters = 1 | 4;
        m.user_density = m.vector_density = c.density;
        m.has_real = c.real;
        m.real_default_color = 255;
        m.real_bounds = {0, 0, 1, 4};
        l.mask() = m;
        if (c.real) {
            l.set_channel(channel_id::real_mask, {4, 1, 8}, {255, 0, 255, 0});
            l.set_channel(channel_id::user_mask, {4, 1, 8}, {255, 0, 0, 0});
        } else {
            l.set_channel(channel_id::user_mask, {4, 1, 8}, {255, 255, 0, 0});
        }
        const Raster r = Compositor(d).render();
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(at(r, x, 0)[3], c.alpha[static_cast<std::size_t>(x)], 1) << "x " << x;
    }
    // A group's: the real mask fades it where its vector mask fills all.
    Document d = rgb_document(2, 1);
    const std::size_t g = d.add_group("group");
    solid(d, "in the group", {0, 0, 1, 2}, {255, 0, 0, 255}, g);
    Layer& folder = d.layers()[g + 1];
    VectorMaskBlock all;
    all.records = {PathRecord::path_fill_rule(), PathRecord::initial_fill_rule(true)};
    folder.blocks().set(all);
    LayerMask m;
    m.bounds = m.real_bounds = {0, 0, 1, 1};
    m.flags = mask_flags::from_rendering_other_data;
    m.default_color = m.real_default_color = 255;
    m.has_real = true;
    folder.mask() = m;
    folder.set_channel(channel_id::user_mask, {1, 1, 8}, {71});
    folder.set_channel(channel_id::real_mask, {1, 1, 8}, {71});
    const Raster r = Compositor(d).render();
    EXPECT_EQ(at(r, 0, 0)[3], 71);
    EXPECT_EQ(at(r, 1, 0)[3], 255);
}

TEST(Compositor, ShapeLayersShowTheirVectorMasksDensityBeyondTheirPixels) {
    // A shape layer keeps its outline at full density in its pixels; the
    // vector mask's density lets the fill through everywhere else, and its
    // feather spreads the stored edge.
    for (double feather : {0.0, 1.0}) {
        SCOPED_TRACE("feather " + std::to_string(feather));
        Document d = rgb_document(6, 9);
        solid(d, "white", {0, 0, 9, 6}, {255, 255, 255, 255});
        Layer& l = solid(d, "shape", {0, 0, 9, 3}, {255, 0, 0, 255});
        std::vector<std::uint8_t> edge;
        for (int y = 0; y < 9; ++y) edge.insert(edge.end(), {255, 255, 128});
        l.set_channel(channel_id::transparency, {3, 9, 8}, edge);
        descriptor::Descriptor soco;
        soco.set("Clr ", descriptor::Value::of_object(vemora::engine::testing::rgb_color(255, 0, 0)));
        l.blocks().set_data(fourcc("SoCo"), descriptor::write_versioned(soco));
        l.blocks().set(left_half());
        LayerMask m;  // parameters alone: no pixel mask
        m.default_color = 255;
        m.flags = mask_flags::has_parameters;
        m.parameters = 4 | (feather > 0 ? 8 : 0);
        m.vector_density = 204;  // 80%
        m.vector_feather = feather;
        l.mask() = m;
        const Compositor c(d);
        const Raster r = c.render();
        if (feather == 0) {
            expect_near(at(r, 0, 4), {255, 0, 0, 255}, 0, "inside the outline");
            expect_near(at(r, 2, 4), {255, 102, 102, 255}, 1, "its stored edge, at 0.8 of half plus 0.2");
            expect_near(at(r, 5, 4), {255, 204, 204, 255}, 1, "beyond the pixels: 20% of the fill");
        } else {
            // 0.8 of the stored edge blurred by the feather of one pixel
            // (three boxes of weights 1/8, 3/4, 1/8), plus 0.2.
            EXPECT_NEAR(at(r, 1, 4)[1], 37, 1);
            EXPECT_NEAR(at(r, 2, 4)[1], 102, 2);
            EXPECT_NEAR(at(r, 3, 4)[1], 174, 2);
            EXPECT_NEAR(at(r, 5, 4)[1], 204, 1);
            const std::vector<std::string> report = c.report();
            EXPECT_TRUE(std::any_of(report.begin(), report.end(), [](const std::string& line) {
                return line.find("mask feather drawn from its settings") != std::string::npos;
            }));
        }
    }
}

TEST(Compositor, KnockoutPunchesToTheGroupBackdrop) {
    Document d = rgb_document(1, 1);
    solid(d, "white", {0, 0, 1, 1}, {255, 255, 255, 255});
    const std::size_t g = d.add_group("group");
    solid(d, "red", {0, 0, 1, 1}, {255, 0, 0, 255}, g);
    Layer& hole = solid(d, "hole", {0, 0, 1, 1}, {0, 0, 255, 255}, g + 1);
    set_fill(hole, 0);
    hole.blocks().set(ByteValueBlock{fourcc("knko"), 1});
    // Pass through: knocks out to what lies beneath the group.
    expect_near(at(Compositor(d).render(), 0, 0), {255, 255, 255, 255}, 0, "shallow knockout in pass through");
    // Isolated: to the group's own transparent start.
    isolate(d, g + 2, BlendMode::Normal);
    expect_near(at(Compositor(d).render(), 0, 0), {255, 255, 255, 255}, 0, "knockout in an isolated group");
    hole.blocks().set(ByteValueBlock{fourcc("knko"), 0});
    expect_near(at(Compositor(d).render(), 0, 0), {255, 0, 0, 255}, 0, "no knockout: fill 0 shows nothing");
}

TEST(Compositor, BlendIfRanges) {
    Document d = rgb_document(2, 1);
    Layer& under = d.add_layer("under", {0, 0, 1, 2});
    const PlaneFormat f{2, 1, 8};
    for (int c = 0; c < 3; ++c) under.set_channel(static_cast<std::int16_t>(c), f, {0, 255});
    under.set_channel(channel_id::transparency, f, {255, 255});
    Layer& top = solid(d, "top", {0, 0, 1, 2}, {255, 0, 0, 255});
    // "Underlying layer": only where the composite beneath is at least 128.
    top.blending_ranges().composite.destination = {128, 128, 255, 255};
    const Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {0, 0, 0, 255}, 0, "dark underlying pixel excluded");
    expect_near(at(r, 1, 0), {255, 0, 0, 255}, 0, "light underlying pixel blended");
}

TEST(Compositor, BlendIfSplitSlidersAndChannels) {
    struct Case {
        const char* what;
        Pixel under, top;
        int channel;  // -1: the composite gray
        bool underlying;
        BlendRange range;
        Pixel want;
    };
    // Weights: 1 between the inner sliders, falling linearly to 0 at the
    // outer ones, 0 beyond.
    const Case cases[] = {
        {"this layer, gray, split white slider",
         {0, 0, 0, 255},
         {150, 150, 150, 255},
         -1,
         false,
         {0, 0, 100, 200},
         {75, 75, 75, 255}},
        {"this layer, gray, split black slider",
         {0, 0, 0, 255},
         {150, 150, 150, 255},
         -1,
         false,
         {100, 200, 255, 255},
         {75, 75, 75, 255}},
        {"this layer, gray, outside the range",
         {0, 0, 0, 255},
         {150, 150, 150, 255},
         -1,
         false,
         {160, 160, 255, 255},
         {0, 0, 0, 255}},
        {"this layer, red channel, split black slider",
         {255, 255, 255, 255},
         {75, 0, 0, 255},
         0,
         false,
         {50, 100, 255, 255},
         {165, 128, 128, 255}},
        {"this layer, blue channel ignores red",
         {255, 255, 255, 255},
         {75, 0, 0, 255},
         2,
         false,
         {0, 0, 10, 10},
         {75, 0, 0, 255}},
        {"underlying, green channel, split white slider",
         {0, 100, 0, 255},
         {255, 0, 0, 255},
         1,
         true,
         {0, 0, 50, 150},
         {128, 50, 0, 255}},
        {"underlying, gray, excluded",
         {200, 200, 200, 255},
         {0, 0, 255, 255},
         -1,
         true,
         {0, 0, 100, 100},
         {200, 200, 200, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = rgb_document(1, 1);
        solid(d, "under", {0, 0, 1, 1}, c.under);
        Layer& top = solid(d, "top", {0, 0, 1, 1}, c.top);
        BlendingRanges& r = top.blending_ranges();
        r.present = true;
        r.channels.assign(3, BlendRangePair{});
        BlendRangePair& p = c.channel < 0 ? r.composite : r.channels[static_cast<std::size_t>(c.channel)];
        (c.underlying ? p.destination : p.source) = c.range;
        expect_near(at(Compositor(d).render(), 0, 0), c.want, 1, c.what);
    }
}

TEST(Compositor, BlendIfOnASixteenBitDocument) {
    // The sliders are 0..255 whatever the depth: gray 150 of 255 at 16 bits.
    Document d = rgb_document(1, 1, 16);
    Layer& top = d.add_layer("top", {0, 0, 1, 1});
    const PlaneFormat f{1, 1, 16};
    auto sample = [](std::uint16_t v) {
        std::vector<std::uint8_t> b(2);
        std::memcpy(b.data(), &v, 2);
        return b;
    };
    for (int c = 0; c < 3; ++c) top.set_channel(static_cast<std::int16_t>(c), f, sample(150 * 257));
    top.set_channel(channel_id::transparency, f, sample(65535));
    top.blending_ranges().present = true;
    top.blending_ranges().composite.source = {0, 0, 100, 200};
    expect_near(at(Compositor(d).render(), 0, 0), {150, 150, 150, 128}, 1, "half the layer's coverage");
}

TEST(Compositor, BlendIfTakesColoursBeyondWhiteAsWhite) {
    // A 32-bit layer brighter than white, with only the black sliders split:
    // it blends wholly, as white would, rather than falling out of range.
    Document d = rgb_document(1, 1, 32);
    Layer& top = d.add_layer("top", {0, 0, 1, 1});
    const PlaneFormat f{1, 1, 32};
    auto sample = [](float v) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    for (int c = 0; c < 3; ++c) top.set_channel(static_cast<std::int16_t>(c), f, sample(1.5f));
    top.set_channel(channel_id::transparency, f, sample(1.0f));
    top.blending_ranges().present = true;
    top.blending_ranges().composite.source = {0, 50, 255, 255};
    EXPECT_EQ(at(Compositor(d).render(), 0, 0)[3], 255);
}

TEST(Compositor, TilesAndRegionsGiveTheSamePixels) {
    Document d = rgb_document(37, 29);
    Layer& a = d.add_layer("gradient", {-3, -5, 31, 33});
    const PlaneFormat f{38, 34, 8};
    std::vector<std::uint8_t> p(f.plane_bytes());
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    for (int c = -1; c < 3; ++c) a.set_channel(static_cast<std::int16_t>(c), f, p);
    Layer& b = solid(d, "screen", {4, 6, 20, 30}, {40, 90, 200, 200});
    b.set_blend_mode(BlendMode::Screen);
    LayerMask m;
    m.bounds = {0, 0, 10, 10};
    m.default_color = 255;
    m.flags = mask_flags::has_parameters;
    m.parameters = 2;
    m.user_feather = 4;  // blurred by boxes
    b.mask() = m;
    b.set_channel(channel_id::user_mask, {10, 10, 8}, std::vector<std::uint8_t>(100, 0));
    const Raster whole = Compositor(d).render();
    composite::CompositeOptions one_row;
    one_row.band_rows = 1;
    const Raster rows = Compositor(d, one_row).render();
    ASSERT_EQ(whole.bytes().size(), rows.bytes().size());
    EXPECT_TRUE(std::equal(whole.bytes().begin(), whole.bytes().end(), rows.bytes().begin()));
    const Rect roi{3, 5, 20, 31};
    const Raster part = Compositor(d).render(SampleType::UInt8, roi);
    ASSERT_EQ(part.width(), 26);
    for (int y = 0; y < part.height(); ++y)
        EXPECT_EQ(std::memcmp(part.row(y), whole.row(y + 3) + 4 * 5, 4 * 26), 0) << "row " << y;
    // A layer alone, over its own extent.
    const Compositor c(d);
    const Raster layer = c.render_layer(1);
    EXPECT_EQ(c.layer_extent(1), (Rect{4, 6, 20, 30}));
    expect_near(at(layer, 22, 14), {40, 90, 200, 200}, 0, "the layer alone, away from its mask");
}

TEST(Compositor, RowsReadInAnyPiecesGiveTheSamePixels) {
    // Many bands per window and windows that end inside a request, read in
    // uneven pieces, backwards and forwards.
    Document d = rgb_document(37, 301);
    Layer& a = d.add_layer("gradient", {-3, -5, 299, 33});
    const PlaneFormat f{38, 302, 8};
    std::vector<std::uint8_t> p(f.plane_bytes());
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 13 + i / 38);
    for (int c = -1; c < 3; ++c) a.set_channel(static_cast<std::int16_t>(c), f, p);
    solid(d, "screen", {40, 6, 250, 30}, {40, 90, 200, 200}).set_blend_mode(BlendMode::Screen);
    const Raster whole = Compositor(d).render();
    composite::CompositeOptions small;
    small.band_rows = 3;
    auto rows = Compositor(d, small).rows();
    const std::size_t rb = 4 * 37;
    std::vector<std::uint8_t> got(rb * 301);
    const int pieces[][2] = {{290, 11}, {0, 1}, {1, 7}, {8, 150}, {158, 1}, {100, 5}, {159, 131}};
    for (const auto& piece : pieces)
        rows->read_rows(piece[0], piece[1], got.data() + static_cast<std::size_t>(piece[0]) * rb, rb);
    for (int y = 0; y < 301; ++y)
        EXPECT_EQ(std::memcmp(got.data() + static_cast<std::size_t>(y) * rb, whole.row(y), rb), 0) << "row " << y;
}

TEST(Compositor, OddStructuresDoNotBreakIt) {
    Document d = rgb_document(8, 8);
    d.add_layer("empty", {0, 0, 0, 0});
    solid(d, "outside", {100, 100, 110, 110}, {1, 2, 3, 255});
    solid(d, "transparent", {0, 0, 8, 8}, {9, 9, 9, 255}).set_opacity(0);
    solid(d, "clip without base", {0, 0, 4, 4}, {255, 0, 0, 255}).set_clipping(1);
    // A group start without its end, and an end without a start.
    Layer& start = d.add_layer("open group", {0, 0, 0, 0});
    start.blocks().set(SectionDividerBlock{fourcc("lsct"), SectionType::OpenFolder, BlendMode::Multiply, std::nullopt});
    Layer& end = d.add_layer("stray end", {0, 0, 0, 0}, 0);
    end.blocks().set(SectionDividerBlock{fourcc("lsct"), SectionType::SectionDivider, std::nullopt, std::nullopt});
    Layer& odd = solid(d, "unknown mode", {2, 2, 6, 6}, {0, 0, 255, 255});
    odd.set_blend_mode(static_cast<BlendMode>(fourcc("zzzz")));
    const Compositor c(d);
    const Raster r = c.render();
    EXPECT_EQ(r.width(), 8);
    expect_near(at(r, 3, 3), {0, 0, 255, 255}, 0, "unknown mode blends as normal");
    bool reported = false;
    for (const std::string& line : c.report())
        reported = reported || line.find("unknown blend mode 'zzzz'") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_THROW(c.layer_rows(99), ArgumentOutOfRangeException);
    EXPECT_THROW(c.render(SampleType::UInt8, Rect{5, 5, 0, 0}), ArgumentException);
    EXPECT_EQ(c.render(SampleType::UInt8, Rect{2, 2, 2, 2}).width(), 0);
}

// Groups nested `levels` deep, named g1 (outermost) to g<levels>, around
// one opaque pixel.
Document nested_groups(int levels) {
    Document d = rgb_document(1, 1);
    for (int i = 0; i < levels; ++i)
        d.add_layer("</g>", {0, 0, 0, 0})
            .blocks()
            .set(SectionDividerBlock{fourcc("lsct"), SectionType::SectionDivider, std::nullopt, std::nullopt});
    solid(d, "inside", {0, 0, 1, 1}, {10, 20, 30, 255});
    for (int i = levels; i > 0; --i)
        d.add_layer("g" + std::to_string(i), {0, 0, 0, 0})
            .blocks()
            .set(SectionDividerBlock{fourcc("lsct"), SectionType::OpenFolder, BlendMode::PassThrough, std::nullopt});
    return d;
}

// A hundred nested groups composite, on the caller's thread and on
// workers; one more, or thousands, are refused naming the first group too
// deep, and never run the stack out.
TEST(Compositor, DeeplyNestedGroupsCompositeOrAreRefusedByName) {
    const Document deep = nested_groups(100);
    for (const unsigned threads : {1u, 4u}) {
        set_worker_count(threads);
        expect_near(at(Compositor(deep).render(), 0, 0), {10, 20, 30, 255}, 0,
                    "100 levels on " + std::to_string(threads) + " threads");
    }
    set_worker_count(0);
    for (const int levels : {101, 3000}) {
        const Document d = nested_groups(levels);
        try {
            (void)Compositor(d).render();
            ADD_FAILURE() << levels << " levels composited";
        } catch (const NotSupportedException& e) {
            EXPECT_NE(std::string(e.what()).find("group 'g101'"), std::string::npos) << e.what();
        }
    }
}

// A group too deep that the document never draws, hidden or under a
// hidden group, leaves the document to composite without it; drawing it
// alone, a layer in it, or a group whose drawing would reach it is refused
// by the name of the group too deep.
TEST(Compositor, HiddenGroupsTooDeepAreLeftOut) {
    struct Case {
        int levels;
        std::vector<int> hidden;  // groups hidden, by level (1: outermost)
        std::vector<int> drawn;   // groups their own pixels come from
        std::vector<int> refused; // groups whose own pixels are refused
    };
    const Case cases[] = {
        {101, {1}, {}, {1, 2, 50, 100, 101}},
        {101, {50}, {1, 49}, {50, 51, 101}},
        {101, {101}, {1, 100}, {101}},
        {101, {1, 101}, {1, 2, 100}, {101}},
        {3000, {1}, {}, {1, 101, 3000}},
    };
    Document plain = rgb_document(1, 1);
    solid(plain, "hidden", {0, 0, 1, 1}, {10, 20, 30, 255}).set_visible(false);
    const Pixel nothing = at(Compositor(plain).render(), 0, 0);
    for (const Case& c : cases) {
        Document d = nested_groups(c.levels);
        const auto group = [&](int level) { return static_cast<std::size_t>(2 * c.levels + 1 - level); };
        for (int level : c.hidden) d.layers()[group(level)].set_visible(false);
        const std::string what = std::to_string(c.levels) + " levels, first hidden at " +
                                 std::to_string(c.hidden.front());
        const Compositor comp(d);
        expect_near(at(comp.render(), 0, 0), nothing, 0, what + ": the document");
        for (int level : c.drawn)
            EXPECT_NO_THROW((void)comp.render_layer(group(level))) << what << ": group " << level << " alone";
        std::vector<std::size_t> refused;
        for (int level : c.refused) refused.push_back(group(level));
        refused.push_back(static_cast<std::size_t>(c.levels));  // the layer inside
        for (std::size_t index : refused) {
            try {
                (void)comp.render_layer(index);
                ADD_FAILURE() << what << ": record " << index << " composited";
            } catch (const NotSupportedException& e) {
                EXPECT_NE(std::string(e.what()).find("group 'g101'"), std::string::npos) << what << ": " << e.what();
            }
        }
    }
    // One visible group too deep still refuses the document, hidden
    // groups elsewhere or not.
    Document d = nested_groups(101);
    solid(d, "hidden", {0, 0, 1, 1}, {0, 0, 0, 255}).set_visible(false);
    EXPECT_THROW((void)Compositor(d).render(), NotSupportedException);
}

TEST(Compositor, ReportsWhatItCannotRender) {
    Document d = rgb_document(2, 2);
    Layer& curves = d.add_layer("Curves 1", {0, 0, 0, 0});
    curves.blocks().set_data(fourcc("curv"), std::vector<std::uint8_t>(20, 0));
    // Photoshop 4's hue/saturation record is an adjustment the compositor
    // does not apply.
    d.add_layer("Hue", {0, 0, 0, 0}).blocks().set_data(fourcc("hue "), std::vector<std::uint8_t>(100, 0));
    Layer& text = solid(d, "Text", {0, 0, 2, 2}, {0, 0, 0, 255});
    text.blocks().set_data(fourcc("TySh"), {});
    solid(d, "Hidden text", {0, 0, 2, 2}, {0, 0, 0, 255}).set_visible(false);
    d.layers().back().blocks().set_data(fourcc("TySh"), {});
    const std::vector<std::string> expected = {"layer 'Curves 1': adjustment settings unreadable, not rendered",
                                               "layer 'Hue': adjustment layer not rendered",
                                               "layer 'Text': text layer rendered from its stored pixels"};
    EXPECT_EQ(Compositor(d).report(), expected);
}

namespace {

// Later code contributes pixels and adjustments through the renderer.
class Renderer final : public composite::LayerRenderer {
public:
    class Flat final : public composite::LayerContent {
    public:
        Kind kind() const override { return Kind::Pixels; }
        Rect bounds() const override { return {0, 0, 1, 2}; }
        void render(composite::Tile& t) const override {
            for (int c = 0; c < 3; ++c) std::fill_n(t.plane(c), t.plane_size(), c == 1 ? 1.0f : 0.0f);
            std::fill_n(t.alpha(), t.plane_size(), 1.0f);
        }
        std::vector<std::string> unrendered() const override { return {"layer 'Fill': drawn by the renderer"}; }
    };
    class Invert final : public composite::LayerContent {
    public:
        Kind kind() const override { return Kind::Adjustment; }
        Rect bounds() const override { return {}; }
        void render(composite::Tile&) const override {}
        void adjust(composite::Tile& t) const override {
            for (int c = 0; c < 3; ++c)
                for (std::size_t i = 0; i < t.plane_size(); ++i) t.plane(c)[i] = 1 - t.plane(c)[i];
        }
    };
    std::unique_ptr<composite::LayerContent> content(const Document& d, std::size_t i) const override {
        if (d.layers()[i].name() == "Fill") return std::make_unique<Flat>();
        if (d.layers()[i].name() == "Invert") return std::make_unique<Invert>();
        return nullptr;
    }
};

}  // namespace

TEST(Compositor, RendererContributesContent) {
    Document d = rgb_document(2, 1);
    d.add_layer("Fill", {0, 0, 0, 0});
    d.add_layer("Invert", {0, 0, 0, 0}).blocks().set_data(fourcc("nvrt"), {});
    composite::CompositeOptions o;
    o.renderer = std::make_shared<Renderer>();
    const Compositor c(d, o);
    expect_near(at(c.render(), 1, 0), {255, 0, 255, 255}, 0, "green fill, inverted");
    EXPECT_EQ(c.report(), std::vector<std::string>{"layer 'Fill': drawn by the renderer"});
}

TEST(Compositor, DeepDocuments) {
    // 16 bits: results stay on the 0..32768 grid and come out at 16 bits.
    Document d = rgb_document(1, 1, 16);
    Layer& l = d.add_layer("half", {0, 0, 1, 1});
    auto plane = [](std::uint16_t v) {
        std::vector<std::uint8_t> b(2);
        std::memcpy(b.data(), &v, 2);
        return b;
    };
    for (int c = 0; c < 3; ++c) l.set_channel(static_cast<std::int16_t>(c), {1, 1, 16}, plane(65535));
    l.set_channel(channel_id::transparency, {1, 1, 16}, plane(65535));
    l.set_opacity(128);
    const Raster r = Compositor(d).render(SampleType::UInt16);
    std::uint16_t a;
    std::memcpy(&a, r.row(0) + 6, 2);
    EXPECT_EQ(a, 32895);  // 128/255 is 16448 of 32768
    const Raster n = read_all(*Compositor(d).native_rows());
    std::memcpy(&a, n.row(0) + 6, 2);
    EXPECT_EQ(a, 32895);
    // 32 bits: float, values above 1 survive compositing.
    Document f = rgb_document(1, 1, 32);
    Layer& hdr = f.add_layer("bright", {0, 0, 1, 1});
    auto fplane = [](float v) {
        std::vector<std::uint8_t> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    for (int c = 0; c < 3; ++c) hdr.set_channel(static_cast<std::int16_t>(c), {1, 1, 32}, fplane(2.5f));
    hdr.set_channel(channel_id::transparency, {1, 1, 32}, fplane(1.0f));
    const Raster fr = Compositor(f).render(SampleType::Float32);
    EXPECT_FLOAT_EQ(fr.row_as<float>(0)[0], 2.5f);
}

// A PSB composites band by band straight into the encoders: a PNG written
// row by row and a tiled TIFF decode to the composite.
TEST(Compositor, StreamsIntoRowEncoders) {
    Document d = Document::create(300, 200, ColorMode::RGB, 8, 3, PsdVersion::Psb);
    solid(d, "back", {0, 0, 200, 300}, {20, 40, 60, 255});
    solid(d, "screen", {50, 40, 180, 260}, {200, 100, 50, 180}).set_blend_mode(BlendMode::Screen);
    auto bytes = std::make_shared<MemoryStream>();
    d.save(*bytes);
    const Document psb = Document::open(std::make_shared<MemoryStream>(bytes->take_bytes(), false));
    const Compositor c(psb);
    const Raster expected = c.render();
    MemoryStream png;
    formats::encode(*c.rows(), png, formats::PngOptions{});
    png.seek(0, SeekOrigin::Begin);
    const Raster from_png = formats::decode_png(png).raster;
    ASSERT_EQ(from_png.bytes().size(), expected.bytes().size());
    EXPECT_TRUE(std::equal(expected.bytes().begin(), expected.bytes().end(), from_png.bytes().begin()));
    formats::TiffOptions tiled;
    tiled.tile_width = tiled.tile_length = 64;
    MemoryStream tiff;
    formats::encode(*c.rows(), tiff, tiled);
    tiff.seek(0, SeekOrigin::Begin);
    const Raster from_tiff = formats::decode_tiff(tiff).at(0).raster;
    ASSERT_EQ(from_tiff.bytes().size(), expected.bytes().size());
    EXPECT_TRUE(std::equal(expected.bytes().begin(), expected.bytes().end(), from_tiff.bytes().begin()));
}

TEST(Compositor, NativeRowsInTheDocumentsModel) {
    // CMYK composites as stored (what is left of the ink) and comes out as
    // ink amounts, the raster convention.
    Document d = Document::create(1, 1, ColorMode::CMYK, 8, 4);
    Layer& l = d.add_layer("cyan", {0, 0, 1, 1});
    const std::uint8_t stored[4] = {0, 255, 255, 255};
    for (int c = 0; c < 4; ++c) l.set_channel(static_cast<std::int16_t>(c), {1, 1, 8}, {stored[c]});
    l.set_channel(channel_id::transparency, {1, 1, 8}, {255});
    const Compositor c(d);
    EXPECT_EQ(c.native_format(), (PixelFormat{ColorModel::CMYK, true, SampleType::UInt8}));
    const Raster r = read_all(*c.native_rows());
    EXPECT_EQ(std::vector<std::uint8_t>(r.row(0), r.row(0) + 5), (std::vector<std::uint8_t>{255, 0, 0, 0, 255}));
    // Indexed documents have no raster model of their own.
    Document indexed = Document::create(1, 1, ColorMode::Indexed, 8, 1);
    EXPECT_THROW(Compositor(indexed).native_rows(), NotSupportedException);
    EXPECT_EQ(Compositor(indexed).render().width(), 1);
}

// Bitmap colour is packed 8 pixels a byte but its alpha is a byte a pixel:
// a document several bytes wide shows whether each plane has its own room
// (AddressSanitizer reports the overflow otherwise).
TEST(Compositor, BitmapDocumentsWiderThanAByte) {
    constexpr int w = 261, h = 3;
    Document d = Document::create(w, h, ColorMode::Bitmap, 1, 1);
    const PlaneFormat f{w, h, 1};
    std::vector<std::uint8_t> bits(f.plane_bytes());
    const std::size_t row_bytes = (w + 7) / 8;
    auto black = [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; };  // 1 is black in a bitmap
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (black(x, y))
                bits[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x >> 3)] |=
                    static_cast<std::uint8_t>(0x80 >> (x & 7));
    d.merged_mutable()[0].set_pixels(f, bits);
    for (SampleType type : {SampleType::UInt8, SampleType::UInt16}) {
        const Raster r = Compositor(d).render(type);
        ASSERT_EQ(r.width(), w);
        const std::size_t ss = sample_size(type);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = r.row(y) + static_cast<std::size_t>(x) * 4 * ss;
                // The high byte of each sample (little-endian at 16 bits).
                const int v = p[ss - 1], a = p[3 * ss + ss - 1];
                ASSERT_EQ(v, black(x, y) ? 0 : 255) << "pixel " << x << "," << y;
                ASSERT_EQ(a, 255) << "alpha " << x << "," << y;
            }
    }
}

// Adjustment layers: what lies beneath them changes, within their masks,
// opacity, blend mode and clipping.
namespace {

Layer& adjustment(Document& d, const char* key, std::vector<std::uint8_t> record) {
    Layer& l = d.add_layer(key, {});
    l.blocks().set_data(fourcc(key), std::move(record));
    return l;
}

}  // namespace

TEST(CompositorAdjustments, InvertWithOpacityAndMask) {
    Document d = Document::create(3, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 3}, {200, 100, 0, 255});
    Layer& inv = adjustment(d, "nvrt", {});
    LayerMask m;
    m.bounds = {0, 1, 1, 2};  // only the middle pixel, at half
    inv.mask() = m;
    inv.set_channel(channel_id::user_mask, {1, 1, 8}, {255});
    Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {200, 100, 0, 255}, 0, "outside the mask");
    expect_near(at(r, 1, 0), {55, 155, 255, 255}, 0, "inverted inside the mask");
    EXPECT_TRUE(Compositor(d).report().empty());
    inv.set_opacity(128);
    r = Compositor(d).render();
    expect_near(at(r, 1, 0), {128, 128, 128, 255}, 1, "half inverted");
}

TEST(CompositorAdjustments, ExposureInGrayTakesTheDocumentsToneCurve) {
    // A gray profile of gamma 1.8 embedded: one stop up takes half gray
    // to 0.5 * 2^(1/1.8) of full; without the profile, to 0.5 * 2^(1/2.2).
    auto document = [](bool profile) {
        Document d = Document::create(1, 1, ColorMode::Grayscale, 8, 1);
        solid(d, "base", {0, 0, 1, 1}, {128, 128, 128, 255});
        ExposureBlock e;
        e.exposure = 1;
        adjustment(d, "expA", encode(e));
        if (profile) d.resources().set_data(resource_id::icc_profile, vemora::engine::testing::gray_gamma_profile(1.8));
        return d;
    };
    const Document tagged = document(true), plain = document(false);
    EXPECT_NEAR(at(Compositor(tagged).render(), 0, 0)[0], 128 * std::pow(2.0, 1 / 1.8), 1);
    EXPECT_NEAR(at(Compositor(plain).render(), 0, 0)[0], 128 * std::pow(2.0, 1 / 2.2), 1);
}

TEST(CompositorAdjustments, ColourLookupAppliesTheTableItHolds) {
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 2}, {200, 100, 0, 255});
    // A two-step .cube that inverts, red changing fastest.
    std::string cube = "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                cube += std::to_string(1 - r) + " " + std::to_string(1 - g) + " " + std::to_string(1 - b) + "\n";
    descriptor::Descriptor lookup;
    lookup.set("lookupType", descriptor::Value::of_enum("colorLookupType", "3DLUT"));
    lookup.set("LUTFormat", descriptor::Value::of_enum("LUTFormatType", "LUTFormatCUBE"));
    descriptor::Value data;
    data.type = descriptor::type::raw_data;
    data.raw.assign(cube.begin(), cube.end());
    lookup.set("LUT3DFileData", data);
    std::vector<std::uint8_t> record = {0, 1};
    const std::vector<std::uint8_t> body = descriptor::write_versioned(lookup);
    record.insert(record.end(), body.begin(), body.end());
    Layer& l = adjustment(d, "clrL", record);
    LayerMask m;
    m.bounds = {0, 1, 1, 2};  // the right pixel only
    l.mask() = m;
    l.set_channel(channel_id::user_mask, {1, 1, 8}, {255});
    const Compositor c(d);
    EXPECT_TRUE(c.report().empty());
    const Raster r = c.render();
    expect_near(at(r, 0, 0), {200, 100, 0, 255}, 0, "outside the mask");
    expect_near(at(r, 1, 0), {55, 155, 255, 255}, 1, "looked up");
}

TEST(CompositorAdjustments, InAPassThroughGroupAdjustmentsChangeAllBeneathThem) {
    // A pass-through group's invert changes all beneath it, whether or not
    // a layer is clipped to the group; the clipped layer shows within the
    // shape of the group's own layers (which the invert does not extend).
    struct Case {
        const char* what;
        bool clipped;
        std::uint8_t clipped_opacity;
        Pixel layer;
    };
    const Case cases[] = {
        {"nothing clipped", false, 0, {55, 155, 255, 255}},
        {"a layer clipped to the group, at opacity 0", true, 0, {55, 155, 255, 255}},
        {"a black layer clipped to the group", true, 255, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = Document::create(2, 1, ColorMode::RGB, 8, 3);
        solid(d, "background", {0, 0, 1, 2}, {10, 20, 30, 255});
        const std::size_t g = d.add_group("group");
        solid(d, "in the group", {0, 1, 1, 2}, {200, 100, 0, 255}, g);
        d.add_layer("invert", {}, g + 1).blocks().set_data(fourcc("nvrt"), {});
        if (c.clipped) {
            Layer& l = solid(d, "clipped", {0, 0, 1, 2}, {0, 0, 0, 255});
            l.set_clipping(1);
            l.set_opacity(c.clipped_opacity);
        }
        const Raster r = Compositor(d).render();
        expect_near(at(r, 0, 0), {245, 235, 225, 255}, 0, "the backdrop");
        expect_near(at(r, 1, 0), c.layer, 0, "the group's layer");
    }
}

TEST(CompositorAdjustments, PassThroughGroupsDrawAsTheirLayersWouldOutsideThem) {
    // A pass-through group's layers blend straight onto what lies beneath
    // the group, clipping stacks and adjustments included: at full opacity
    // the group draws as its layers would without it, and at half opacity
    // it fades that in over the backdrop.
    enum Layering { Exclusion, ClippedBelowExposure, ExposureClipped, ClippedToExposure };
    struct Case {
        const char* what;
        Layering layering;
    };
    const Case cases[] = {
        {"an exclusion base with an exclusion layer clipped to it", Exclusion},
        {"exposure over a base and the layer clipped to it", ClippedBelowExposure},
        {"exposure clipped to a base", ExposureClipped},
        {"a layer clipped to an exposure", ClippedToExposure},
    };
    constexpr int w = 6;
    auto backdrop = [] {
        Document d = rgb_document(w, 1);
        solid(d, "backdrop", {0, 0, 1, w}, {90, 120, 150, 255});
        solid(d, "left", {0, 0, 1, 2}, {250, 30, 10, 255});
        return d;
    };
    auto build = [&](Layering layering, bool grouped, std::uint8_t opacity) {
        Document d = backdrop();
        std::optional<std::size_t> at_index;
        if (grouped) at_index = d.add_group("pass through");
        auto place = [&]() {
            const std::optional<std::size_t> i = at_index;
            if (at_index) ++*at_index;
            return i;
        };
        auto layer = [&](Rect r, Pixel p) -> Layer& { return solid(d, "layer", r, p, place()); };
        auto exposure = [&]() -> Layer& {
            ExposureBlock e;
            e.exposure = 1.2;
            e.offset = 0.02;
            e.gamma = 0.8;
            Layer& l = d.add_layer("exposure", {}, place());
            l.blocks().set_data(fourcc("expA"), encode(e));
            return l;
        };
        Layer& base = layer({0, 1, 1, 5}, {200, 100, 50, 180});
        switch (layering) {
            case Exclusion: {
                base.set_blend_mode(BlendMode::Exclusion);
                Layer& l = layer({0, 2, 1, 6}, {0, 80, 255, 200});
                l.set_clipping(1);
                l.set_blend_mode(BlendMode::Exclusion);
                break;
            }
            case ClippedBelowExposure:
                layer({0, 2, 1, 6}, {0, 80, 255, 200}).set_clipping(1);
                exposure();
                break;
            case ExposureClipped:
                exposure().set_clipping(1);
                break;
            case ClippedToExposure:
                exposure();
                layer({0, 3, 1, 6}, {0, 80, 255, 128}).set_clipping(1);
                break;
        }
        for (Layer& l : d.layers())
            if (l.is_group()) l.set_opacity(opacity);
        return Compositor(d).render();
    };
    const Raster beneath = Compositor(backdrop()).render();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Raster flat = build(c.layering, false, 255), whole = build(c.layering, true, 255),
                     half = build(c.layering, true, 128);
        for (int x = 0; x < w; ++x) {
            expect_near(at(whole, x, 0), at(flat, x, 0), 0, "at full opacity, x " + std::to_string(x));
            const Pixel b = at(beneath, x, 0), f = at(flat, x, 0);
            Pixel faded;
            for (std::size_t i = 0; i < 4; ++i) faded[i] = static_cast<int>(std::lround(b[i] + (f[i] - b[i]) * 128 / 255.0));
            expect_near(at(half, x, 0), faded, 1, "at half opacity, x " + std::to_string(x));
        }
    }
}

TEST(CompositorAdjustments, ClippedAdjustmentChangesOnlyItsBase) {
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 3);
    solid(d, "background", {0, 0, 1, 2}, {10, 20, 30, 255});
    solid(d, "base", {0, 1, 1, 2}, {10, 20, 30, 255});
    adjustment(d, "nvrt", {}).set_clipping(1);
    const Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {10, 20, 30, 255}, 0, "beside the base");
    expect_near(at(r, 1, 0), {245, 235, 225, 255}, 0, "the base inverted");
}

TEST(CompositorAdjustments, LayerClippedToAnAdjustment) {
    // A threshold with a colour layer clipped to it: the colour shows
    // where the threshold's mask lets it.
    Document d = Document::create(2, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 2}, {200, 200, 200, 255});
    Layer& t = adjustment(d, "thrs", encode(ThresholdBlock{250, {0, 0}}));
    LayerMask m;
    m.bounds = {0, 0, 1, 1};
    t.mask() = m;
    t.set_channel(channel_id::user_mask, {1, 1, 8}, {255});
    solid(d, "clipped", {0, 0, 1, 2}, {0, 0, 255, 255}).set_clipping(1);
    const Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {0, 0, 255, 255}, 0, "clipped layer inside the adjustment's mask");
    expect_near(at(r, 1, 0), {200, 200, 200, 255}, 0, "outside: the base untouched");
}

TEST(CompositorAdjustments, BlendModesOfAdjustments) {
    // Curves to white under multiply leave the backdrop; under luminosity a
    // desaturating black and white keeps the hue.
    Document d = Document::create(1, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 1}, {200, 50, 50, 255});
    CurvesBlock white = new_curves(1, false);
    CurveChannel ch;
    ch.points = {{0, 255}, {255, 255}};
    white.set_channel(0, ch);
    Layer& c = adjustment(d, "curv", encode(white));
    c.set_blend_mode(BlendMode::Multiply);
    expect_near(at(Compositor(d).render(), 0, 0), {200, 50, 50, 255}, 0, "multiply by white");
    c.set_blend_mode(BlendMode::Normal);
    expect_near(at(Compositor(d).render(), 0, 0), {255, 255, 255, 255}, 0, "normal");
}

TEST(CompositorAdjustments, ColourModesOfAdjustmentsInGrayAndLabDocumentsActAsNormal) {
    // Gray and Lab documents have no hue or saturation to take: an
    // adjustment in a mode built of them composites as normal, as a pixel
    // layer does, and says so. (In a Lab document, darkening a light
    // orange to no lightness in colour mode would keep the lightness.)
    HueSaturationBlock dark;
    dark.ranges = default_hue_ranges();
    dark.master = {0, 0, -100};
    for (BlendMode mode : {BlendMode::Hue, BlendMode::Saturation, BlendMode::Color, BlendMode::Luminosity}) {
        SCOPED_TRACE(std::string(blend_mode_name(mode)));
        Document gray = Document::create(1, 1, ColorMode::Grayscale, 8, 1);
        solid(gray, "base", {0, 0, 1, 1}, {200, 200, 200, 255});
        adjustment(gray, "nvrt", {}).set_blend_mode(mode);
        Document lab = Document::create(1, 1, ColorMode::Lab, 8, 3);
        Layer& b = lab.add_layer("light", {0, 0, 1, 1});
        const std::uint8_t stored[4] = {200, 160, 100, 255};
        for (int c = 0; c < 3; ++c) b.set_channel(static_cast<std::int16_t>(c), {1, 1, 8}, {stored[c]});
        b.set_channel(channel_id::transparency, {1, 1, 8}, {stored[3]});
        adjustment(lab, "hue2", encode(dark)).set_blend_mode(mode);
        const Compositor g(gray), k(lab);
        EXPECT_NEAR(at(g.render(), 0, 0)[0], 55, 1);
        expect_near(at(k.render(), 0, 0), {0, 0, 0, 255}, 1, "Lab");
        for (const Compositor* c : {&g, &k}) {
            ASSERT_EQ(c->report().size(), 1u);
            EXPECT_NE(c->report()[0].find("composited as normal"), std::string::npos) << c->report()[0];
        }
    }
}

TEST(CompositorAdjustments, ACurveWithPointsNoCurveRunsThroughLeavesTheRestDrawn) {
    // Inputs that do not rise: the curves layer is reported and left out,
    // the layers around it drawn.
    Document d = Document::create(1, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 1}, {200, 50, 50, 255});
    CurvesBlock bad = new_curves(1, false);
    CurveChannel ch;
    ch.points = {{0, 0}, {200, 90}, {120, 255}};
    bad.set_channel(0, ch);
    adjustment(d, "curv", encode(bad));
    adjustment(d, "nvrt", {});
    Compositor c(d);
    Raster r;
    ASSERT_NO_THROW(r = c.render());
    expect_near(at(r, 0, 0), {55, 205, 205, 255}, 0, "inverted, the curve left out");
    const std::vector<std::string> report = c.report();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NE(report[0].find("layer 'curv': curves not rendered"), std::string::npos) << report[0];
}

TEST(CompositorAdjustments, DissolveTakesTheAdjustedColourWholeOrNotAtAll) {
    // At half opacity about half the pixels are inverted, the others kept;
    // none is mixed. Under a half mask a pixel the noise takes is half
    // inverted.
    Document d = Document::create(64, 64, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 64, 64}, {200, 100, 0, 255});
    Layer& inv = adjustment(d, "nvrt", {});
    inv.set_blend_mode(BlendMode::Dissolve);
    inv.set_opacity(128);
    Compositor c(d);
    const Raster r = c.render();
    int inverted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Pixel p = at(r, x, y);
            const bool kept = p == Pixel{200, 100, 0, 255}, turned = p == Pixel{55, 155, 255, 255};
            ASSERT_TRUE(kept || turned) << x << ", " << y;
            inverted += turned;
        }
    EXPECT_GT(inverted, 64 * 64 * 4 / 10);
    EXPECT_LT(inverted, 64 * 64 * 6 / 10);
    const std::vector<std::string> report = c.report();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_NE(report[0].find("dissolve"), std::string::npos) << report[0];
    LayerMask m;
    m.bounds = {0, 0, 64, 64};
    inv.mask() = m;
    inv.set_channel(channel_id::user_mask, {64, 64, 8}, std::vector<std::uint8_t>(64 * 64, 128));
    const Raster half = Compositor(d).render();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            expect_near(at(half, x, y), at(r, x, y)[0] == 55 ? Pixel{128, 128, 128, 255} : Pixel{200, 100, 0, 255}, 1,
                        "half inverted where the noise takes it");
}

TEST(CompositorAdjustments, ColourAdjustmentsInCmykAndLabDocuments) {
    // Desaturating a CMYK document evens its C, M and Y and keeps its black;
    // darkening a Lab document to -100 lightness leaves black.
    HueSaturationBlock gray;
    gray.ranges = default_hue_ranges();
    gray.master = {0, -100, 0};
    Document cmyk = Document::create(1, 1, ColorMode::CMYK, 8, 4);
    Layer& l = cmyk.add_layer("magenta", {0, 0, 1, 1});
    const std::uint8_t stored[4] = {255, 0, 255, 200};
    for (int c = 0; c < 4; ++c) l.set_channel(static_cast<std::int16_t>(c), {1, 1, 8}, {stored[c]});
    l.set_channel(channel_id::transparency, {1, 1, 8}, {255});
    adjustment(cmyk, "hue2", encode(gray));
    const Compositor c(cmyk);
    EXPECT_TRUE(c.report().empty());
    const Raster r = read_all(*c.native_rows());
    const std::uint8_t* p = r.row(0);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[3], 55) << "black kept";

    HueSaturationBlock dark;
    dark.ranges = default_hue_ranges();
    dark.master = {0, 0, -100};
    for (int depth : {8, 16}) {
        Document lab = Document::create(1, 1, ColorMode::Lab, depth, 3);
        Layer& b = lab.add_layer("light", {0, 0, 1, 1});
        const PlaneFormat f{1, 1, depth};
        const std::vector<std::vector<std::uint8_t>> planes =
            depth == 8 ? std::vector<std::vector<std::uint8_t>>{{200}, {160}, {100}, {255}}
                       : std::vector<std::vector<std::uint8_t>>{{0, 0xc8}, {0, 0xa0}, {0, 0x64}, {0xff, 0xff}};  // native order
        for (int ch = 0; ch < 3; ++ch) b.set_channel(static_cast<std::int16_t>(ch), f, planes[ch]);
        b.set_channel(channel_id::transparency, f, planes[3]);
        adjustment(lab, "hue2", encode(dark));
        const Compositor k(lab);
        EXPECT_TRUE(k.report().empty());
        expect_near(at(k.render(), 0, 0), {0, 0, 0, 255}, 1, "Lab at " + std::to_string(depth) + " bits");
    }
}

TEST(CompositorAdjustments, RunsOfPlainAdjustmentsAsEachInTurn) {
    // Adjustments straight over each other are applied as one; the result
    // is each applied in turn, rounded to 8 bits after each. A masked one
    // in the middle breaks the run.
    Document d = Document::create(16, 16, ColorMode::RGB, 8, 3);
    Layer& base = d.add_layer("base", {0, 0, 16, 16});
    const PlaneFormat f{16, 16, 8};
    for (int c = 0; c < 3; ++c) {
        std::vector<std::uint8_t> p(f.plane_bytes());
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>((i * (c + 3) * 7) % 256);
        base.set_channel(static_cast<std::int16_t>(c), f, std::move(p));
    }
    base.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 255));
    LevelsBlock levels;
    levels.records[0] = {10, 240, 5, 250, 120};
    HueSaturationBlock hue;
    hue.ranges = default_hue_ranges();
    hue.master = {30, 20, -10};
    const std::vector<composite::AdjustmentSettings> settings = {PosterizeBlock{6, {0, 0}}, levels, hue, hue,
                                                               composite::InvertSettings{}};
    std::vector<std::unique_ptr<composite::PreparedAdjustment>> chain;
    for (const auto& s : settings) chain.push_back(std::make_unique<composite::PreparedAdjustment>(s, ColorMode::RGB, 8));
    adjustment(d, "post", encode(PosterizeBlock{6, {0, 0}}));
    adjustment(d, "levl", encode(levels));
    adjustment(d, "hue2", encode(hue));
    adjustment(d, "hue2", encode(hue));
    adjustment(d, "nvrt", {});
    for (bool broken : {false, true}) {
        if (broken) {
            LayerMask m;
            m.bounds = {0, 0, 16, 16};
            d.layers()[2].mask() = m;
            d.layers()[2].set_channel(channel_id::user_mask, f, std::vector<std::uint8_t>(f.plane_bytes(), 255));
        }
        const Raster r = Compositor(d).render();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::array<float, 3> v;
                for (int c = 0; c < 3; ++c)
                    v[static_cast<std::size_t>(c)] =
                        base.channel(static_cast<std::int16_t>(c))->pixels()[static_cast<std::size_t>(y * 16 + x)] /
                        255.0f;
                for (const auto& a : chain) {
                    composite::PixelRows rows;
                    rows.channels = 3, rows.count = 1;
                    for (std::size_t c = 0; c < 3; ++c) rows.planes[c] = &v[c];
                    a->apply(rows);
                    for (float& s : v) s = std::round(std::clamp(s, 0.0f, 1.0f) * 255.0f) / 255.0f;
                }
                const Pixel want{static_cast<int>(std::lround(v[0] * 255)), static_cast<int>(std::lround(v[1] * 255)),
                                 static_cast<int>(std::lround(v[2] * 255)), 255};
                expect_near(at(r, x, y), want, 1, (broken ? "broken run " : "run ") + std::to_string(x) + "," +
                                                      std::to_string(y));
            }
    }
}

namespace {

// A dark and a light pixel (gray 72 and 184) to blend over.
Document dark_and_light() {
    Document d = rgb_document(2, 1);
    Layer& base = d.add_layer("base", {0, 0, 1, 2});
    const PlaneFormat f{2, 1, 8};
    const std::uint8_t planes[3][2] = {{40, 200}, {80, 180}, {120, 160}};
    for (int c = 0; c < 3; ++c) base.set_channel(static_cast<std::int16_t>(c), f, {planes[c][0], planes[c][1]});
    base.set_channel(channel_id::transparency, f, {255, 255});
    return d;
}

// A layer's blending options: one Blend If range, or channels left out.
struct BlendingOptions {
    int channel = -1;  // -1: the composite gray
    bool underlying = false;
    BlendRange range{0, 0, 255, 255};
    std::vector<std::int32_t> excluded;

    void apply(Layer& l) const {
        BlendingRanges& r = l.blending_ranges();
        r.present = true;
        r.channels.assign(3, BlendRangePair{});
        BlendRangePair& p = channel < 0 ? r.composite : r.channels[static_cast<std::size_t>(channel)];
        (underlying ? p.destination : p.source) = range;
        if (!excluded.empty()) l.blocks().set(ChannelListBlock{fourcc("brst"), excluded});
    }
};

}  // namespace

TEST(CompositorAdjustments, BlendIfAndExcludedChannels) {
    // An invert over (40, 80, 120) and (200, 180, 160): "this layer" is the
    // inverted colour, "underlying" the colour beneath; excluded channels
    // keep the colour beneath. Beneath a plain invert the restricted one
    // is applied on its own, not folded into a run.
    struct Case {
        const char* what;
        BlendingOptions options;
        bool after_plain_invert;
        Pixel dark, light;
    };
    const Case cases[] = {
        {"underlying gray from 128", {-1, true, {128, 128, 255, 255}, {}}, false, {40, 80, 120, 255}, {55, 75, 95, 255}},
        {"this layer gray from 128", {-1, false, {128, 128, 255, 255}, {}}, false, {215, 175, 135, 255},
         {200, 180, 160, 255}},
        {"underlying red, split white slider", {0, true, {0, 0, 150, 250}, {}}, false, {215, 175, 135, 255},
         {128, 128, 128, 255}},
        {"this layer blue up to 100", {2, false, {0, 0, 100, 100}, {}}, false, {40, 80, 120, 255}, {55, 75, 95, 255}},
        {"green excluded", {-1, false, {0, 0, 255, 255}, {1}}, false, {215, 80, 135, 255}, {55, 180, 95, 255}},
        {"red and blue excluded", {-1, false, {0, 0, 255, 255}, {0, 2}}, false, {40, 175, 120, 255},
         {200, 75, 160, 255}},
        {"red excluded, over an invert", {-1, false, {0, 0, 255, 255}, {0}}, true, {215, 80, 120, 255},
         {55, 180, 160, 255}},
        {"underlying gray, over an invert", {-1, true, {128, 128, 255, 255}, {}}, true, {40, 80, 120, 255},
         {55, 75, 95, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = dark_and_light();
        if (c.after_plain_invert) adjustment(d, "nvrt", {});
        c.options.apply(adjustment(d, "nvrt", {}));
        const Compositor comp(d);
        EXPECT_TRUE(comp.report().empty());
        const Raster r = comp.render();
        expect_near(at(r, 0, 0), c.dark, 1, "dark pixel");
        expect_near(at(r, 1, 0), c.light, 1, "light pixel");
    }
}

TEST(CompositorAdjustments, BlendIfOfAClippedAdjustment) {
    // Clipped to a layer over the light pixel only, within its shape.
    Document d = dark_and_light();
    solid(d, "light base", {0, 1, 1, 2}, {200, 180, 160, 255});
    Layer& inv = adjustment(d, "nvrt", {});
    inv.set_clipping(1);
    BlendingOptions{1, true, {0, 0, 150, 210}, {2}}.apply(inv);
    const Raster r = Compositor(d).render();
    expect_near(at(r, 0, 0), {40, 80, 120, 255}, 0, "outside the base");
    expect_near(at(r, 1, 0), {128, 128, 160, 255}, 1, "half inverted, blue kept");
}

TEST(Compositor, BlendIfAndExcludedChannelsOfFillsAndGroups) {
    // A colour (10, 250, 30) laid over the dark and the light pixel by a
    // solid colour fill, a layer in an isolated group, a layer in a
    // pass-through group and an invert in a pass-through group; the
    // group's or fill's own options decide. For a pass-through group "this
    // layer" is what its layers make of the pixels beneath.
    enum class Kind { Fill, Isolated, PassThrough, PassThroughInvert };
    struct Case {
        const char* what;
        Kind kind;
        BlendingOptions options;
        Pixel dark, light;
    };
    const BlendingOptions green_excluded{-1, false, {0, 0, 255, 255}, {1}};
    const BlendingOptions light_underlying{-1, true, {128, 128, 255, 255}, {}};
    const BlendingOptions dark_this{-1, false, {0, 0, 128, 128}, {}};
    const Case cases[] = {
        {"fill, green excluded", Kind::Fill, green_excluded, {10, 80, 30, 255}, {10, 180, 30, 255}},
        {"fill, underlying gray", Kind::Fill, light_underlying, {40, 80, 120, 255}, {10, 250, 30, 255}},
        {"isolated, green excluded", Kind::Isolated, green_excluded, {10, 80, 30, 255}, {10, 180, 30, 255}},
        {"isolated, underlying gray", Kind::Isolated, light_underlying, {40, 80, 120, 255}, {10, 250, 30, 255}},
        {"pass through, green excluded", Kind::PassThrough, green_excluded, {10, 80, 30, 255}, {10, 180, 30, 255}},
        {"pass through, underlying gray", Kind::PassThrough, light_underlying, {40, 80, 120, 255},
         {10, 250, 30, 255}},
        {"pass through invert, green excluded", Kind::PassThroughInvert, green_excluded, {215, 80, 135, 255},
         {55, 180, 95, 255}},
        {"pass through invert, this layer dark", Kind::PassThroughInvert, dark_this, {40, 80, 120, 255},
         {55, 75, 95, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = dark_and_light();
        Layer* options = nullptr;
        if (c.kind == Kind::Fill) {
            Layer& l = d.add_layer("fill", {});
            descriptor::Descriptor soco;
            soco.set("Clr ", descriptor::Value::of_object(vemora::engine::testing::rgb_color(10, 250, 30)));
            l.blocks().set_data(fourcc("SoCo"), descriptor::write_versioned(soco));
            options = &l;
        } else {
            const std::size_t g = d.add_group("group");
            if (c.kind == Kind::PassThroughInvert) {
                Layer& l = d.add_layer("nvrt", {}, g);
                l.blocks().set_data(fourcc("nvrt"), {});
            } else {
                solid(d, "colour", {0, 0, 1, 2}, {10, 250, 30, 255}, g);
            }
            if (c.kind == Kind::Isolated) isolate(d, g + 1, BlendMode::Normal);
            options = &d.layers()[g + 1];
        }
        c.options.apply(*options);
        const Raster r = Compositor(d).render();
        expect_near(at(r, 0, 0), c.dark, 1, "dark pixel");
        expect_near(at(r, 1, 0), c.light, 1, "light pixel");
    }
}

TEST(CompositorAdjustments, UnrenderedAdjustmentsAreReported) {
    Document d = Document::create(1, 1, ColorMode::RGB, 8, 3);
    solid(d, "base", {0, 0, 1, 1}, {128, 128, 128, 255});
    // A colour lookup of a table file in a format it does not know.
    descriptor::Descriptor lookup;
    lookup.set("lookupType", descriptor::Value::of_enum("colorLookupType", "3DLUT"));
    lookup.set("LUTFormat", descriptor::Value::of_enum("LUTFormatType", "LUTFormatPNG"));
    std::vector<std::uint8_t> record = {0, 1};
    const std::vector<std::uint8_t> body = descriptor::write_versioned(lookup);
    record.insert(record.end(), body.begin(), body.end());
    adjustment(d, "clrL", record);
    const Compositor c(d);
    ASSERT_EQ(c.report().size(), 1u);
    EXPECT_NE(c.report()[0].find("colour lookup not rendered"), std::string::npos);
    Document g = Document::create(1, 1, ColorMode::RGB, 8, 3);
    adjustment(g, "selc", {0, 1, 0});  // cut short
    EXPECT_NE(Compositor(g).report().at(0).find("unreadable"), std::string::npos);
}

// The road most users take: a layered RLE document read back, composited
// band by band and written as PNG while it composites. The PNG is the same
// bytes on any number of threads, and it decodes to the composite.
TEST(Compositor, PngOfTheCompositeIsTheSameOnAnyNumberOfThreads) {
    const int w = 1100, h = 1700;
    Document d = rgb_document(w, h);
    std::uint32_t state = 17;
    const PlaneFormat f{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 8};
    // Noise under a ramp with a falling alpha, under a disc: content for
    // both compressors, and alpha everywhere.
    for (int layer = 0; layer < 3; ++layer) {
        Layer& l = d.add_layer("layer " + std::to_string(layer), {0, 0, h, w});
        std::vector<std::vector<std::uint8_t>> planes(4, std::vector<std::uint8_t>(f.plane_bytes()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                state = state * 1664525u + 1013904223u;
                const int dx = x - w / 2, dy = y - h / 2;
                for (int c = 0; c < 3; ++c)
                    planes[c][i] = layer == 0 ? static_cast<std::uint8_t>(((state >> (8 * c)) & 0x3F) | ((y / 7) << 6))
                                   : layer == 1 ? static_cast<std::uint8_t>(x * (c + 1) / 5 + y / 9)
                                                : static_cast<std::uint8_t>(200 - 60 * c);
                planes[3][i] = layer == 0   ? 255
                               : layer == 1 ? static_cast<std::uint8_t>(255 - y * 200 / h)
                                            : static_cast<std::uint8_t>(dx * dx + dy * dy < 400 * 400 ? 180 : 0);
            }
        for (int c = 0; c < 3; ++c) l.set_channel(static_cast<std::int16_t>(c), f, std::move(planes[c]));
        l.set_channel(channel_id::transparency, f, std::move(planes[3]));
    }
    MemoryStream file;
    SaveOptions save;
    save.compression = Compression::RLE;
    d.save(file, save);
    const std::vector<std::uint8_t> psd_bytes = file.take_bytes();
    const Document opened = Document::open(std::make_shared<MemoryStream>(psd_bytes));
    const Raster expected = Compositor(opened).render();

    std::vector<std::uint8_t> first;
    for (unsigned threads : {1u, 2u, 8u, 15u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        set_worker_count(threads);
        MemoryStream out;
        try {
            const Document again = Document::open(std::make_shared<MemoryStream>(psd_bytes));
            auto rows = Compositor(again).rows();
            formats::encode(*rows, out, formats::PngOptions{});
        } catch (...) {
            set_worker_count(0);
            throw;
        }
        set_worker_count(0);
        std::vector<std::uint8_t> png = out.take_bytes();
        if (first.empty()) {
            MemoryStream in(png);
            const Raster decoded = formats::decode_png(in).raster;
            ASSERT_EQ(decoded.width(), w);
            ASSERT_EQ(decoded.height(), h);
            ASSERT_EQ(decoded.format().pixel_size(), expected.format().pixel_size());
            int rows_differing = 0;
            for (int y = 0; y < h; ++y)
                rows_differing += std::memcmp(decoded.row(y), expected.row(y),
                                              static_cast<std::size_t>(w) * expected.format().pixel_size()) != 0;
            EXPECT_EQ(rows_differing, 0);
            first = std::move(png);
        } else {
            EXPECT_TRUE(png == first) << png.size() << " bytes against " << first.size();
        }
    }
}

// The rows after the ones read are composited ahead on the workers: an
// interrupted read stops them too, and reaches the reader as the
// interruption.
TEST(Compositor, AnInterruptedReadStopsTheRowsCompositedAhead) {
    Document d = rgb_document(40, 400);
    solid(d, "colour", {0, 0, 400, 40}, {10, 200, 30, 255});
    composite::CompositeOptions small;
    small.band_rows = 2;
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        set_worker_count(threads);
        auto token = std::make_shared<CancellationToken>();
        CancellationScope scope(token);
        auto rows = Compositor(d, small).rows();
        std::vector<std::uint8_t> got(4 * 40 * 10);
        rows->read_rows(0, 10, got.data(), 4 * 40);
        EXPECT_EQ(got[1], 200);
        token->cancel();
        EXPECT_THROW(rows->read_rows(390, 10, got.data(), 4 * 40), OperationInterruptedException);
        rows.reset();
        set_worker_count(0);
    }
}
