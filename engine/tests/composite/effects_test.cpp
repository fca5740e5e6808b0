// Layer effects drawn by the compositor, on small documents made here.
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/effect_bounds.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/adjust.hpp"
#include "vemora/engine/parallel.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/effect_schema.hpp"
#include "vemora/engine/psd/legacy_effects.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/image_resources.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"
#include "vemora/engine/psd/stroke_style.hpp"
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/image/transform.hpp"
#include "vemora/engine/stream.hpp"

#include "../psd/support/corpus.hpp"
#include "composite/distance.hpp"
#include "support/descriptors.hpp"
#include "support/layers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::add_pattern;
using composite::Compositor;
using composite::find_pattern;
using vemora::engine::testing::at;
using vemora::engine::testing::contour_curve;
using vemora::engine::testing::percent;
using vemora::engine::testing::Pixel;
using vemora::engine::testing::pixels;
using vemora::engine::testing::rgb_color;
using vemora::engine::testing::solid;
namespace dsc = vemora::engine::psd::descriptor;

namespace {

dsc::Value rgb(int r, int g, int b) {
    return dsc::Value::of_object(rgb_color(r, g, b));
}

// An effect of class `id`, enabled, normal, opaque, with `color`.
dsc::Descriptor effect(const char* id, dsc::Value color) {
    dsc::Descriptor e;
    e.class_id = id;
    e.set("enab", dsc::Value::of_bool(true));
    e.set("present", dsc::Value::of_bool(true));
    e.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
    e.set("Clr ", std::move(color));
    e.set("Opct", percent(100));
    return e;
}

// A stroke of one colour, `size` px wide, at `style` (InsF, CtrF, OutF).
dsc::Descriptor solid_stroke(const char* style, double size, dsc::Value color) {
    dsc::Descriptor s = effect("FrFX", std::move(color));
    s.set("Styl", dsc::Value::of_enum("FStl", style));
    s.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
    s.set("Sz  ", pixels(size));
    return s;
}

dsc::Descriptor shadow(const char* id, double angle, double distance, double size) {
    dsc::Descriptor e = effect(id, rgb(0, 0, 0));
    e.set("uglg", dsc::Value::of_bool(false));
    e.set("lagl", dsc::Value::of_unit_float(fourcc("#Ang"), angle));
    e.set("Dstn", pixels(distance));
    e.set("Ckmt", pixels(0));
    e.set("blur", pixels(size));
    return e;
}

// Sets the layer's effects block from (key, effect) pairs, at the block's
// scale `scale` (in percent).
void set_effects(Layer& l, std::vector<std::pair<const char*, dsc::Descriptor>> effects, bool master = true,
                 double scale = 100) {
    EffectsBlock b;
    b.body.class_id = "null";
    b.body.set("Scl ", percent(scale));
    b.body.set("masterFXSwitch", dsc::Value::of_bool(master));
    for (auto& [key, e] : effects) b.body.set(key, dsc::Value::of_object(std::move(e)));
    l.blocks().set_data(fourcc("lfx2"), encode(b));
}

// A smooth inner bevel of 4 px lit from above at 30 degrees: a white
// highlight in `highlight_mode`, a black multiplied shadow.
dsc::Descriptor inner_bevel(const char* highlight_mode, double highlight_opacity, double shadow_opacity) {
    dsc::Descriptor bevel;
    bevel.class_id = "ebbl";
    bevel.set("enab", dsc::Value::of_bool(true));
    bevel.set("hglM", dsc::Value::of_enum("BlnM", highlight_mode));
    bevel.set("hglC", rgb(255, 255, 255));
    bevel.set("hglO", percent(highlight_opacity));
    bevel.set("sdwM", dsc::Value::of_enum("BlnM", "Mltp"));
    bevel.set("sdwC", rgb(0, 0, 0));
    bevel.set("sdwO", percent(shadow_opacity));
    bevel.set("uglg", dsc::Value::of_bool(false));
    bevel.set("lagl", dsc::Value::of_unit_float(fourcc("#Ang"), 90));
    bevel.set("Lald", dsc::Value::of_unit_float(fourcc("#Ang"), 30));
    bevel.set("bvlT", dsc::Value::of_enum("bvlT", "SfBL"));
    bevel.set("blur", pixels(4));
    return bevel;
}

// A white 12 x 12 document with a red 4 x 4 square at rows and columns 4..7.
Document square(Layer** red) {
    Document d = Document::create(12, 12, ColorMode::RGB, 8, 3);
    solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
    *red = &solid(d, "red", {4, 4, 8, 8}, {255, 0, 0, 255});
    return d;
}

// The same square (of `side` pixels, 4 beyond its edges each way) over
// `backdrop`, its right column covered `edge` (half), at fill opacity
// `fill`.
Document edged_square(Pixel backdrop, int fill, Layer** red, std::uint8_t edge = 128, int side = 4) {
    Document d = Document::create(side + 8, side + 8, ColorMode::RGB, 8, 3);
    solid(d, "backdrop", {0, 0, side + 8, side + 8}, backdrop);
    *red = &solid(d, "red", {4, 4, 4 + side, 4 + side}, {255, 0, 0, 255});
    const PlaneFormat f{side, side, 8};
    std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
    for (int y = 0; y < side; ++y) alpha[static_cast<std::size_t>(y) * side + side - 1] = edge;
    (*red)->set_channel(channel_id::transparency, f, std::move(alpha));
    (*red)->blocks().set(ByteValueBlock{fourcc("iOpa"), static_cast<std::uint8_t>(fill)});
    return d;
}

// A 1 x 1 pattern of one colour under this identifier.
Pattern one_colour_pattern(const char* id, std::uint32_t argb) {
    Pattern p;
    p.id.assign(id, id + std::strlen(id));
    const std::array<std::uint32_t, 1> px{argb};
    set_pattern_argb(p, px, 1, 1);
    return p;
}

void set_patterns(Document& d, std::vector<Pattern> list) {
    PatternsBlock patterns;
    patterns.patterns = std::move(list);
    d.global_blocks().set_data(fourcc("Patt"), encode(patterns));
}

// The 'Ptrn' item of a fill or effect that paints with pattern `id`.
dsc::Value pattern_named(const char* id) {
    dsc::Descriptor ptrn;
    ptrn.class_id = "Ptrn";
    ptrn.set("Idnt", dsc::Value::of_text(std::u16string(id, id + std::strlen(id))));
    return dsc::Value::of_object(std::move(ptrn));
}

// A pattern fill block naming pattern `id`.
void set_pattern_fill(Layer& l, const char* id) {
    dsc::Descriptor fill;
    fill.set("Ptrn", pattern_named(id));
    l.blocks().set_data(fourcc("PtFl"), dsc::write_versioned(fill));
}

}  // namespace

TEST(LayerEffects, DropShadowLandsAlongTheLight) {
    // Light from above (90 degrees) casts the shadow below, from the left
    // (180 degrees) to the right; size 0 is a hard copy of the shape.
    struct Case {
        double angle;
        int dx, dy;
    };
    for (const Case c : {Case{90, 0, 3}, Case{180, 3, 0}, Case{0, -3, 0}, Case{-90, 0, -3}}) {
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        Layer* red = nullptr;
        Document d = square(&red);
        set_effects(*red, {{"DrSh", shadow("DrSh", c.angle, 3, 0)}});
        const Raster r = Compositor(d).render();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool in_square = x >= 4 && x < 8 && y >= 4 && y < 8;
                const bool in_shadow = x - c.dx >= 4 && x - c.dx < 8 && y - c.dy >= 4 && y - c.dy < 8;
                const Pixel want = in_square   ? Pixel{255, 0, 0, 255}
                                   : in_shadow ? Pixel{0, 0, 0, 255}
                                               : Pixel{255, 255, 255, 255};
                EXPECT_EQ(at(r, x, y), want) << x << "," << y;
            }
        // The layer's extent grows by what the effect reaches.
        const Rect e = Compositor(d).layer_extent(1);
        EXPECT_LE(e.top, 4 + std::min(c.dy, 0));
        EXPECT_GE(e.bottom, 8 + std::max(c.dy, 0));
        EXPECT_LE(e.left, 4 + std::min(c.dx, 0));
        EXPECT_GE(e.right, 8 + std::max(c.dx, 0));
    }
}

TEST(LayerEffects, SpreadWidensTheMatteBeforeTheBlur) {
    // A black shadow of size 6 with a spread of 50%: the matte grows by
    // three whole pixels, and the blur takes the three left (a tent of
    // weights 1, 2, 3, 2, 1), so the shadow is solid for a column beyond
    // the square and then fades over four. A softer outer glow spreads
    // the same way; an inner shadow's or a softer inner glow's choke
    // widens what lies outside the square as far, mirrored within it.
    struct Case {
        const char* key;
        bool inner;
    };
    for (const Case c : {Case{"DrSh", false}, Case{"OrGl", false}, Case{"IrSh", true}, Case{"IrGl", true}}) {
        SCOPED_TRACE(c.key);
        Document d = Document::create(32, 32, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 32, 32}, {255, 255, 255, 255});
        Layer& l = solid(d, "red", {8, 8, 24, 24}, {255, 0, 0, 255});
        const bool glow = c.key[2] == 'G';
        dsc::Descriptor s = glow ? effect(c.key, rgb(0, 0, 0)) : shadow(c.key, 0, 0, 6);
        s.set("blur", pixels(6));
        s.set("Ckmt", percent(50));
        set_effects(l, {{c.key, std::move(s)}});
        const Raster r = Compositor(d).render();
        const int want[] = {0, 28, 85, 170, 227, 255};
        for (int i = 0; i < 6; ++i) {
            const int x = c.inner ? 23 - i : 24 + i;
            EXPECT_NEAR(at(r, x, 16)[c.inner ? 0 : 1], want[i], 1) << x;
        }
    }
}

TEST(LayerEffects, ASpreadGrowsTheMatteFromWithinItsEdgePixels) {
    // The antialiased edge lies as far into a pixel as the pixel is
    // covered: a spread (or choke) of 100 % of 3 px moves it 3 px out (or,
    // for what lies outside the shape, in), keeping its place within the
    // pixel it lands in, however little the edge pixel was covered.
    struct Case {
        const char* key;
        double edge;  // coverage of the square's right column
    };
    for (const Case c :
         {Case{"DrSh", 0.2}, Case{"DrSh", 0.4}, Case{"DrSh", 0.75}, Case{"IrSh", 0.2}, Case{"IrSh", 0.8}}) {
        SCOPED_TRACE(std::string(c.key) + " beside an edge covered " + std::to_string(c.edge));
        const bool inner = std::string(c.key) == "IrSh";
        Layer* red = nullptr;
        const auto stored = static_cast<std::uint8_t>(std::lround(c.edge * 255));
        Document d = edged_square({255, 255, 255, 255}, 255, &red, stored, 12);
        dsc::Descriptor s = shadow(c.key, 0, 0, 3);
        s.set("Ckmt", percent(100));
        set_effects(*red, {{c.key, std::move(s)}});
        const Raster r = Compositor(d).render();
        const double edge = stored / 255.0;
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(k);
            if (inner) {
                // The shadow k columns inside the partly covered one.
                const double covered = std::clamp(1 - edge + 3 - k, 0.0, 1.0);
                EXPECT_NEAR(at(r, 15 - k, 10)[0], 255 * (1 - covered), 1);
            } else {
                const double covered = std::clamp(edge + 3 - k, 0.0, 1.0);
                EXPECT_NEAR(at(r, 15 + k, 10)[1], 255 * (1 - covered), 1);
            }
        }
    }
}

TEST(LayerEffects, ShadowsAndGlowsFallOffAsATentOfTheirSize) {
    // The blur of a shadow or glow of size w weighs the pixel i away by
    // w - |i| (over w^2): two boxes w wide. Beside a straight edge, a black
    // shadow beyond a square then covers the pixel d out by the weights of
    // the offsets d and beyond, and nothing from w on; an outer glow of
    // white over black, the same. The tent lies centred, of an even size
    // too: the same each side of the square. Large sizes blur on a coarser
    // grid, within a level or two of it.
    struct Case {
        const char* key;
        int size;
        double tolerance;
    };
    for (const Case c : {Case{"DrSh", 2, 1}, Case{"DrSh", 3, 1}, Case{"DrSh", 4, 1}, Case{"DrSh", 5, 1},
                         Case{"DrSh", 9, 1}, Case{"OrGl", 5, 1}, Case{"OrGl", 8, 1}, Case{"DrSh", 40, 2.5}}) {
        SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.size));
        const int n = 6 * c.size + 16, lo = 2 * c.size + 2, hi = n - lo;
        const bool glow = std::string(c.key) == "OrGl";
        Document d = Document::create(n, n, ColorMode::RGB, 8, 3);
        const std::uint8_t back = glow ? 0 : 255;
        solid(d, "backdrop", {0, 0, n, n}, {back, back, back, 255});
        Layer& l = solid(d, "red", {lo, lo, hi, hi}, {255, 0, 0, 255});
        dsc::Descriptor e = glow ? effect("OrGl", rgb(255, 255, 255)) : shadow("DrSh", 0, 0, c.size);
        if (glow) {
            e.set("blur", pixels(c.size));
            e.set("Ckmt", pixels(0));
        }
        set_effects(l, {{c.key, std::move(e)}});
        const Raster r = Compositor(d).render();
        const double w = c.size;
        for (int dist = 1; dist <= c.size + 1; ++dist) {
            double covered = 0;
            for (int i = dist; i < c.size; ++i) covered += (w - i) / (w * w);
            const double want = glow ? 255 * covered : 255 * (1 - covered);
            // Right and left of the square, along its middle row.
            EXPECT_NEAR(at(r, hi - 1 + dist, n / 2)[1], want, c.tolerance) << "at " << dist;
            EXPECT_NEAR(at(r, lo - dist, n / 2)[1], want, c.tolerance) << "at " << -dist;
        }
    }
}

TEST(LayerEffects, ASatinBlursLessThanAShadowOfItsSize) {
    // Each copy of a satin blurs by a tent narrower than its size: of the
    // spread of a Gaussian of a third of it. Along the light (angle 0,
    // the copies `distance` each way), black over a red square, the satin
    // inside its left edge is |T(x + d) - T(x - d)| of the blurred edge T,
    // and ends where both copies are covered whole. Large sizes blur on a
    // coarser grid, within a level or two of it.
    struct Case {
        int size, width, distance;
        double tolerance;
    };
    for (const Case c : {Case{6, 5, 2, 1}, Case{9, 7, 3, 1}, Case{14, 11, 4, 1}, Case{30, 25, 5, 2.5}}) {
        SCOPED_TRACE("satin of " + std::to_string(c.size));
        const int n = 8 * c.size + 16, lo = 3 * c.size + 4, hi = n - 4;
        Document d = Document::create(n, n, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, n, n}, {255, 255, 255, 255});
        Layer& l = solid(d, "red", {4, lo, hi, hi}, {255, 0, 0, 255});
        dsc::Descriptor e = effect("ChFX", rgb(0, 0, 0));
        e.set("lagl", dsc::Value::of_unit_float(fourcc("#Ang"), 0));
        e.set("Dstn", pixels(c.distance));
        e.set("blur", pixels(c.size));
        set_effects(l, {{"ChFX", std::move(e)}});
        const Raster r = Compositor(d).render();
        const double w = c.width;
        // How far the blurred square covers the pixel `k` in from its
        // left edge (0 the first inside), far from its other edges.
        const auto covered = [w](int k) {
            double beyond = 0;
            for (int j = std::max(1, k + 1); j < w; ++j) beyond += (w - j) / (w * w);
            if (k >= 0) return 1 - beyond;
            double in = 0;
            for (int j = -k; j < w; ++j) in += (w - j) / (w * w);
            return in;
        };
        for (int k = 0; k <= c.width + c.distance; ++k) {
            const double satin = std::fabs(covered(k + c.distance) - covered(k - c.distance));
            EXPECT_NEAR(at(r, lo + k, n / 2)[0], 255 * (1 - satin), c.tolerance) << "at " << k;
        }
    }
}

TEST(LayerEffects, ASoftShadowKeepsItsAmountOfInk) {
    // A blur spreads the shadow without adding or losing any: beside a
    // square that knocks nothing out, the darkness sums to its area.
    Layer* red = nullptr;
    Document d = square(&red);
    dsc::Descriptor s = shadow("DrSh", 90, 0, 3);
    s.set("layerConceals", dsc::Value::of_bool(false));
    set_effects(*red, {{"DrSh", std::move(s)}});
    red->set_opacity(255);
    // Without the layer's own pixels drawn (fill 0) only the shadow shows.
    red->blocks().set(ByteValueBlock{fourcc("iOpa"), 0});
    const Raster r = Compositor(d).render();
    double ink = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) ink += (255 - at(r, x, y)[1]) / 255.0;
    EXPECT_NEAR(ink, 16.0, 0.5);
    // It reaches beyond the shape but not past its size.
    EXPECT_LT(at(r, 3, 5)[1], 255);
    EXPECT_EQ(at(r, 0, 5)[1], 255);
}

TEST(LayerEffects, NothingChangesWhenEffectsDoNotApply) {
    Layer* plain_red = nullptr;
    Document plain = square(&plain_red);
    const Raster want = Compositor(plain).render();
    struct Case {
        const char* what;
        double opacity;
        bool enabled, master;
    };
    for (const Case c : {Case{"opacity 0", 0, true, true}, Case{"effect disabled", 100, false, true},
                         Case{"effects disabled", 100, true, false}}) {
        SCOPED_TRACE(c.what);
        Layer* red = nullptr;
        Document d = square(&red);
        dsc::Descriptor s = shadow("DrSh", 90, 3, 2);
        s.set("Opct", percent(c.opacity));
        s.set("enab", dsc::Value::of_bool(c.enabled));
        set_effects(*red, {{"DrSh", std::move(s)}}, c.master);
        const Raster r = Compositor(d).render();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) EXPECT_EQ(at(r, x, y), at(want, x, y)) << x << "," << y;
        EXPECT_TRUE(Compositor(d).report().empty());
    }
}

TEST(LayerEffects, OverlayAndInnerEffectsStayInsideTheShape) {
    {
        // A colour overlay replaces the colour, even at fill 0.
        Layer* red = nullptr;
        Document d = square(&red);
        set_effects(*red, {{"SoFi", effect("SoFi", rgb(0, 255, 0))}});
        red->blocks().set(ByteValueBlock{fourcc("iOpa"), 0});
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 5, 5), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(at(r, 3, 5), (Pixel{255, 255, 255, 255}));
    }
    {
        // An inner shadow lit from above darkens the top rows inside.
        Layer* red = nullptr;
        Document d = square(&red);
        set_effects(*red, {{"IrSh", shadow("IrSh", 90, 1, 0)}});
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 5, 4), (Pixel{0, 0, 0, 255}));
        EXPECT_EQ(at(r, 5, 5), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(at(r, 5, 3), (Pixel{255, 255, 255, 255}));
    }
    {
        // Layer opacity fades the layer and its effects together.
        Layer* red = nullptr;
        Document d = square(&red);
        set_effects(*red, {{"SoFi", effect("SoFi", rgb(0, 0, 0))}});
        red->set_opacity(0);
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 5, 5), (Pixel{255, 255, 255, 255}));
    }
}

TEST(LayerEffects, StrokePositions) {
    // A 1-pixel blue stroke: outside rings the square, inside takes its
    // edge, centre a 1-pixel band across the edge.
    struct Case {
        const char* style;
        int ring_at;    // column of the stroke on row 5
        int unchanged;  // column that keeps its colour
        Pixel unchanged_color;
    };
    for (const Case c : {Case{"OutF", 3, 4, {255, 0, 0, 255}}, Case{"InsF", 4, 3, {255, 255, 255, 255}}}) {
        SCOPED_TRACE(c.style);
        Layer* red = nullptr;
        Document d = square(&red);
        dsc::Descriptor s = effect("FrFX", rgb(0, 0, 255));
        s.set("Styl", dsc::Value::of_enum("FStl", c.style));
        s.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
        s.set("Sz  ", pixels(1));
        // The block's scale (a 150 ppi document's) leaves the size as drawn.
        for (const double scale : {100.0, 208.33}) {
            set_effects(*red, {{"FrFX", s}}, true, scale);
            const Raster r = Compositor(d).render();
            EXPECT_EQ(at(r, c.ring_at, 5), (Pixel{0, 0, 255, 255}));
            EXPECT_EQ(at(r, c.unchanged, 5), c.unchanged_color);
            EXPECT_EQ(at(r, 6, 6), (Pixel{255, 0, 0, 255}));
            EXPECT_EQ(at(r, 1, 5), (Pixel{255, 255, 255, 255}));
            EXPECT_EQ(at(r, 2, 5), (Pixel{255, 255, 255, 255}));
        }
    }
}

TEST(LayerEffects, AnOutsideStrokeRoundsCornersAsPhotoshopDoes) {
    // A 3 px blue stroke outside the square: full along its sides, and
    // round at its corners by chamfer lengths (steps of 1, sqrt 2 and
    // sqrt 5), as Photoshop's merged images show: one pixel across and
    // three out of a corner it covers 195 of 255, two across 90.
    Layer* red = nullptr;
    Document d = square(&red);
    dsc::Descriptor s = effect("FrFX", rgb(0, 0, 255));
    s.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
    s.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
    s.set("Sz  ", pixels(3));
    set_effects(*red, {{"FrFX", s}});
    const Raster r = Compositor(d).render();
    struct Case {
        int x, y, covered;
    };
    for (const Case c : {Case{1, 5, 255}, Case{3, 1, 195}, Case{1, 3, 195}, Case{2, 1, 90}, Case{1, 2, 90},
                         Case{1, 1, 0}, Case{9, 1, 90}, Case{8, 10, 195}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const Pixel p = at(r, c.x, c.y);
        EXPECT_NEAR(p[0], 255 - c.covered, 1);
        EXPECT_NEAR(p[1], 255 - c.covered, 1);
        EXPECT_EQ(p[2], 255);
    }
}

TEST(LayerEffects, AnInsideStrokeGrowsByChamferLengthsToo) {
    // A 3 px black stroke inside a red block about a clear pixel at
    // (10, 10): it rounds about the hole as an outside stroke rounds about
    // a corner, one pixel across and three in covering 195 of 255, two
    // across 90 (by straight distances it would cover 214 and 100).
    Document d = Document::create(20, 20, ColorMode::RGB, 8, 3);
    solid(d, "white", {0, 0, 20, 20}, {255, 255, 255, 255});
    Layer& red = solid(d, "red", {0, 0, 20, 20}, {255, 0, 0, 255});
    const PlaneFormat f{20, 20, 8};
    std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
    alpha[10 * 20 + 10] = 0;
    red.set_channel(channel_id::transparency, f, std::move(alpha));
    set_effects(red, {{"FrFX", solid_stroke("InsF", 3, rgb(0, 0, 0))}});
    const Raster r = Compositor(d).render();
    struct Case {
        int x, y, covered;
    };
    for (const Case c : {Case{10, 13, 255}, Case{11, 13, 195}, Case{13, 11, 195}, Case{12, 13, 90}, Case{7, 8, 90},
                         Case{10, 14, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_NEAR(at(r, c.x, c.y)[0], 255 - c.covered, 1);
    }
}

TEST(LayerEffects, AStrokeReachesByChamferLengthsAtEverySize) {
    // A black stroke outside one opaque pixel, over white: at every size,
    // whether drawn from the edge pixels' discs or by the transform that
    // large sizes take, a pixel (dx, dy) away is covered as far as the
    // stroke reaches past its nearer side, size + 1 less the chamfer
    // length, clamped (a one-pixel ramp).
    for (const int size : {3, 12, 23, 24, 31, 60}) {
        SCOPED_TRACE(size);
        const int n = 2 * size + 9, c = size + 4;
        Document d = Document::create(n, n, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, n, n}, {255, 255, 255, 255});
        Layer& dot = solid(d, "dot", {c, c, c + 1, c + 1}, {255, 0, 0, 255});
        set_effects(dot, {{"FrFX", solid_stroke("OutF", size, rgb(0, 0, 0))}});
        const Raster r = Compositor(d).render();
        const int s = size;
        const std::pair<int, int> offsets[] = {{s, 0},          {s + 1, 0},     {0, s},         {s / 2, s - 1},
                                               {3 * s / 4, 3 * s / 4},          {s * 9 / 10, s / 3},
                                               {s / 3, s * 9 / 10},             {s * 7 / 10, s * 7 / 10}};
        for (const auto& [dx, dy] : offsets) {
            const double length = composite::detail::chamfer_length(dx, dy);
            const double covered = std::clamp(size + 1 - length, 0.0, 1.0);
            EXPECT_NEAR(at(r, c + dx, c - dy)[1], 255 * (1 - covered), 1) << dx << "," << dy;
            EXPECT_NEAR(at(r, c - dy, c + dx)[1], 255 * (1 - covered), 1) << -dy << "," << dx;
        }
    }
}

TEST(LayerEffects, ChamferLengthsOfKnownSteps) {
    // Axis steps count 1, diagonal ones sqrt 2, knight's moves sqrt 5;
    // between the diagonal and the knight's move the way takes both.
    struct Case {
        int dx, dy;
        double length;
    };
    for (const Case c : {Case{0, 0, 0}, Case{7, 0, 7}, Case{0, -7, 7}, Case{1, 1, 1.41421}, Case{2, 1, 2.23607},
                         Case{-1, 2, 2.23607}, Case{3, 1, 3.23607}, Case{3, 3, 4.24264}, Case{5, 3, 5.88635},
                         Case{8, 7, 10.72135}, Case{10, 3, 10.70820}, Case{12, 5, 13.18034}}) {
        EXPECT_NEAR(composite::detail::chamfer_length(c.dx, c.dy), c.length, 1e-5) << c.dx << "," << c.dy;
        EXPECT_NEAR(composite::detail::chamfer_length(c.dy, c.dx), c.length, 1e-5) << c.dy << "," << c.dx;
    }
}

TEST(LayerEffects, StrokesAndSpreadsGrowByChamferLengths) {
    // One opaque pixel over white, grown by a black outer stroke, or by a
    // black shadow whose spread is all of its size (no blur): the pixel
    // (dx, dy) away is covered as far as the growth reaches past it. The
    // levels are those of chamfer lengths; straight distances would give
    // 161, 112, 75 (size 10) and 106, 0, 4 (size 30) where they differ.
    // Size 10 grows from the edge pixel's disc, size 30 by the transform.
    struct Case {
        int size, dx, dy, level;
    };
    const Case cases[] = {{10, 10, 0, 0},   {10, 11, 0, 255},  {10, 7, 7, 0},   {10, 8, 7, 184},
                          {10, 10, 3, 181}, {10, 9, 5, 91},    {30, 30, 0, 0},  {30, 31, 0, 255},
                          {30, 21, 21, 0},  {30, 22, 21, 133}, {30, 28, 9, 32}, {30, 26, 15, 65}};
    for (const bool stroke : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(stroke ? "stroke " : "spread ") + std::to_string(c.size) + " at " +
                         std::to_string(c.dx) + "," + std::to_string(c.dy));
            const int n = 2 * c.size + 9, m = c.size + 4;
            Document d = Document::create(n, n, ColorMode::RGB, 8, 3);
            solid(d, "white", {0, 0, n, n}, {255, 255, 255, 255});
            Layer& dot = solid(d, "dot", {m, m, m + 1, m + 1}, {255, 0, 0, 255});
            if (stroke) {
                set_effects(dot, {{"FrFX", solid_stroke("OutF", c.size, rgb(0, 0, 0))}});
            } else {
                dsc::Descriptor e = shadow("DrSh", 0, 0, c.size);
                e.set("Ckmt", percent(100));
                set_effects(dot, {{"DrSh", std::move(e)}});
            }
            const Raster r = Compositor(d).render();
            EXPECT_NEAR(at(r, m + c.dx, m - c.dy)[1], c.level, 1);
            EXPECT_NEAR(at(r, m - c.dy, m + c.dx)[1], c.level, 1);
        }
}

TEST(LayerEffects, StrokesAroundPartlyTransparentPixels) {
    // A red square covered half everywhere, over white, with a 2 px green
    // stroke. Every pixel the layer covers at all is the shape's edge,
    // lying half across it: the outer part lies beneath the layer's pixels
    // and shows through them, and ends half across its second pixel out;
    // the inner part takes over the layer's own colour within its
    // coverage; a centred stroke does both, a pixel each way.
    struct Case {
        const char* style;
        Pixel inside;   // (5, 5), within the square
        Pixel beside;   // (3, 5), just outside it
        Pixel two_out;  // (2, 5)
    };
    const Pixel green{0, 255, 0, 255}, white{255, 255, 255, 255}, half_green{127, 255, 127, 255};
    for (const Case c : {Case{"OutF", {128, 127, 0, 255}, green, half_green}, Case{"InsF", half_green, white, white},
                         Case{"CtrF", green, half_green, white}}) {
        SCOPED_TRACE(c.style);
        Layer* red = nullptr;
        Document d = square(&red);
        const PlaneFormat f{4, 4, 8};
        red->set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 128));
        dsc::Descriptor s = effect("FrFX", rgb(0, 255, 0));
        s.set("Styl", dsc::Value::of_enum("FStl", c.style));
        s.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
        s.set("Sz  ", pixels(2));
        set_effects(*red, {{"FrFX", s}});
        const Raster r = Compositor(d).render();
        for (const auto& [x, want] : {std::pair{5, c.inside}, std::pair{3, c.beside}, std::pair{2, c.two_out}}) {
            const Pixel got = at(r, x, 5);
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1) << x << " channel " << i;
        }
        EXPECT_EQ(at(r, 0, 5), white);
    }
}

TEST(LayerEffects, ACentredStrokeTakesTheLayersPlaceByItsShareOfThePixel) {
    // A red square over black, its right column covered three quarters
    // (191 of 255), with a 1 px stroke through which what lies beneath the
    // layer shows (black: a white stroke multiplied, a black one at any
    // opacity). In that column a centred stroke covers the half pixel
    // within the edge and the quarter beside it, c = 3/4 of the pixel, and
    // the layer keeps a (1 - c) of it, whatever the stroke's mode and
    // opacity (not a - 1/2, what its inner part leaves of the shape); an
    // inside stroke covers all the shape covers of that column.
    struct Case {
        const char* style;
        const char* mode;
        double opacity;
        int color;  // grey level of the stroke
        int red;    // what the column keeps
    };
    const double a = 191 / 255.0, c = 0.5 + (1 - a);
    const int centred = static_cast<int>(std::lround(255 * a * (1 - c)));
    for (const Case k : {Case{"CtrF", "Mltp", 100, 255, centred}, Case{"CtrF", "Nrml", 50, 0, centred},
                         Case{"CtrF", "Nrml", 100, 0, centred}, Case{"InsF", "Mltp", 100, 255, 0}}) {
        SCOPED_TRACE(std::string(k.style) + " " + k.mode + " " + std::to_string(k.opacity));
        Layer* red = nullptr;
        Document d = edged_square({0, 0, 0, 255}, 255, &red, 191);
        dsc::Descriptor s = solid_stroke(k.style, 1, rgb(k.color, k.color, k.color));
        s.set("Md  ", dsc::Value::of_enum("BlnM", k.mode));
        s.set("Opct", percent(k.opacity));
        set_effects(*red, {{"FrFX", std::move(s)}});
        const Raster r = Compositor(d).render();
        EXPECT_NEAR(at(r, 7, 5)[0], k.red, 1);
        EXPECT_EQ(at(r, 7, 5)[1], 0);
        EXPECT_EQ(at(r, 5, 5), (Pixel{255, 0, 0, 255}));
    }
}

TEST(LayerEffects, ACentredStrokeCoversItsShareOfAnEdgePixelAndLeavesTheRestOpen) {
    // A red square over white, its right column covered a, with a 1 px
    // black stroke centred on its edge: both parts together cover c of
    // that column's pixels (half a pixel each way from the edge, within
    // the pixel), the stroke covers c, the layer keeps a (1 - c), and
    // (1 - a) (1 - c) of the white shows: red at 255 (1 - c), green at
    // 255 (1 - a) (1 - c) (as the merged images of antialiased shapes with
    // centred strokes show; the pixel is not covered whole).
    struct Case {
        std::uint8_t edge;
        double c;
    };
    for (const Case k : {Case{191, 0.75}, Case{64, 0.25 + 0.5}, Case{128, 0.5 + 127 / 255.0}, Case{255, 0.5}}) {
        SCOPED_TRACE(int(k.edge));
        Layer* red = nullptr;
        Document d = edged_square({255, 255, 255, 255}, 255, &red, k.edge);
        set_effects(*red, {{"FrFX", solid_stroke("CtrF", 1, rgb(0, 0, 0))}});
        const Raster r = Compositor(d).render();
        const double a = k.edge / 255.0;
        EXPECT_NEAR(at(r, 7, 5)[0], 255 * (1 - k.c), 1);
        EXPECT_NEAR(at(r, 7, 5)[1], 255 * (1 - a) * (1 - k.c), 1);
        EXPECT_EQ(at(r, 5, 5), (Pixel{255, 0, 0, 255}));
    }
}

TEST(LayerEffects, TextBlendsThroughItsGammaWithItsEffects) {
    // Black glyphs' edges over white, as Photoshop's text gamma blends them
    // (coverage 64 comes out 212, not 191), whether the white lies beneath
    // as the outer part of the text's stroke (on black) or the black is an
    // overlay over white text (on white).
    const std::array<std::pair<std::uint8_t, int>, 4> photoshop = {{{16, 245}, {64, 212}, {112, 176}, {160, 134}}};
    struct Case {
        const char* what;
        int backdrop, text;  // grey levels
        const char* key;
        dsc::Descriptor effect;
    };
    const Case cases[] = {
        {"a stroke beneath", 0, 0, "FrFX", solid_stroke("OutF", 3, rgb(255, 255, 255))},
        {"an overlay within", 255, 255, "SoFi", effect("SoFi", rgb(0, 0, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = Document::create(12, 7, ColorMode::RGB, 8, 3);
        const auto grey = [](int v) { return Pixel{v, v, v, 255}; };
        solid(d, "backdrop", {0, 0, 7, 12}, grey(c.backdrop));
        Layer& glyphs = solid(d, "glyphs", {3, 4, 4, 8}, grey(c.text));
        std::vector<std::uint8_t> cover;
        for (const auto& [a, m] : photoshop) cover.push_back(a);
        glyphs.set_channel(channel_id::transparency, PlaneFormat{4, 1, 8}, cover);
        TypeToolBlock type;
        type.text.items.push_back({dsc::Identifier("AntA"), dsc::Value::of_enum("Annt", "AnSm")});
        glyphs.blocks().set_data(fourcc("TySh"), encode(type));
        set_effects(glyphs, {{c.key, c.effect}});
        const Raster r = Compositor(d).render();
        for (int i = 0; i < 4; ++i) {
            const auto [a, m] = photoshop[static_cast<std::size_t>(i)];
            EXPECT_NEAR(at(r, 4 + i, 3)[0], m, 1) << "coverage " << int(a);
        }
    }
}

TEST(LayerEffects, AFillLayersStrokeFollowsItsOutlineNotItsFillsTransparency) {
    // A shape layer whose gradient fades out to the right: its stored
    // pixels are clear in the outline's last column, yet the stroke rings
    // the outline and leaves that column clear.
    Document d = Document::create(12, 12, ColorMode::RGB, 8, 3);
    solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
    Layer& shape = solid(d, "shape", {4, 4, 8, 8}, {255, 0, 0, 255});
    const PlaneFormat f{4, 4, 8};
    std::vector<std::uint8_t> alpha(f.plane_bytes());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            alpha[static_cast<std::size_t>(y) * 4 + x] = static_cast<std::uint8_t>(255 - 85 * x);
    shape.set_channel(channel_id::transparency, f, std::move(alpha));
    namespace ts = vemora::engine::testing;
    dsc::Descriptor fill;
    fill.set("Type", dsc::Value::of_enum("GrdT", "Lnr "));
    fill.set("Grad", dsc::Value::of_object(ts::stops_gradient(
                         {ts::color_stop(0, rgb_color(255, 0, 0)), ts::color_stop(4096, rgb_color(255, 0, 0))},
                         {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 0)})));
    shape.blocks().set_data(fourcc("GdFl"), dsc::write_versioned(fill));
    auto knot = [](double x, double y) { return PathRecord::knot(true, true, {{{x, y}, {x, y}, {x, y}}}); };
    VectorMaskBlock outline;
    outline.records = {PathRecord::path_fill_rule(), PathRecord::length(true, 4), knot(4 / 12.0, 4 / 12.0),
                       knot(8 / 12.0, 4 / 12.0),     knot(8 / 12.0, 8 / 12.0),    knot(4 / 12.0, 8 / 12.0)};
    shape.blocks().set(outline);
    dsc::Descriptor s = effect("FrFX", rgb(0, 255, 0));
    s.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
    s.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
    s.set("Sz  ", pixels(1));
    set_effects(shape, {{"FrFX", s}});
    const Raster r = Compositor(d).render();
    EXPECT_EQ(at(r, 7, 5), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(r, 8, 5), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(r, 3, 5), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(r, 4, 5), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(r, 9, 5), (Pixel{255, 255, 255, 255}));
}

TEST(LayerEffects, ALayerClippedWithoutGroupingKeepsItsEffects) {
    // A blue layer over the whole canvas, clipped to the red square whose
    // clipped layers do not blend as a group, with a green colour
    // overlay: the overlay shows within the square, nothing outside.
    Layer* red = nullptr;
    Document d = square(&red);
    red->blocks().set(ByteValueBlock{fourcc("clbl"), 0});
    Layer& blue = solid(d, "blue", {0, 0, 12, 12}, {0, 0, 255, 255});
    blue.set_clipping(1);
    set_effects(blue, {{"SoFi", effect("SoFi", rgb(0, 255, 0))}});
    const Raster r = Compositor(d).render();
    EXPECT_EQ(at(r, 5, 5), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(r, 2, 5), (Pixel{255, 255, 255, 255}));
}

TEST(LayerEffects, GlobalLightAndReport) {
    // With the global light, the document's angle places the shadow.
    Layer* red = nullptr;
    Document d = square(&red);
    dsc::Descriptor s = shadow("DrSh", 0, 3, 0);
    s.set("uglg", dsc::Value::of_bool(true));
    dsc::Descriptor pattern = effect("patternFill", rgb(0, 0, 0));
    set_effects(*red, {{"DrSh", std::move(s)}, {"patternFill", std::move(pattern)}});
    d.resources().set(Int32Resource{resource_id::global_angle, 90});
    const Compositor c(d);
    const Raster r = c.render();
    EXPECT_EQ(at(r, 5, 10), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(r, 2, 5), (Pixel{255, 255, 255, 255}));
    // What is drawn is not reported; what is not, is.
    const std::vector<std::string> expected = {"layer 'red': pattern overlay effect not rendered"};
    EXPECT_EQ(c.report(), expected);
}

TEST(LayerEffects, OuterGlowSatinAndBevelDrawSomething) {
    // Each kind changes the pixels where it should and nowhere else.
    Layer* red = nullptr;
    Document d = square(&red);
    dsc::Descriptor glow = effect("OrGl", rgb(255, 255, 0));
    glow.set("blur", pixels(2));
    glow.set("Ckmt", pixels(0));
    set_effects(*red, {{"OrGl", std::move(glow)}});
    const Raster r = Compositor(d).render();
    EXPECT_LT(at(r, 3, 5)[2], 255);  // yellow over white lowers blue
    EXPECT_EQ(at(r, 0, 5), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(at(r, 5, 5), (Pixel{255, 0, 0, 255}));

    Layer* red2 = nullptr;
    Document d2 = Document::create(24, 24, ColorMode::RGB, 8, 3);
    solid(d2, "white", {0, 0, 24, 24}, {255, 255, 255, 255});
    red2 = &solid(d2, "red", {4, 4, 20, 20}, {128, 0, 0, 255});
    dsc::Descriptor bevel = inner_bevel("Scrn", 100, 100);
    set_effects(*red2, {{"ebbl", bevel}});
    const Raster b = Compositor(d2).render();
    // Lit from above: the top edge brightens, the bottom darkens, the
    // flat middle and the outside keep their colour.
    EXPECT_GT(at(b, 12, 5)[0], 140);
    EXPECT_LT(at(b, 12, 18)[0], 118);
    EXPECT_NEAR(at(b, 12, 12)[0], 128, 1);
    EXPECT_EQ(at(b, 12, 2), (Pixel{255, 255, 255, 255}));

    // Over transparency the inner bevel colours the layer's partly covered
    // edge and leaves its coverage as it was.
    Document d3 = Document::create(24, 24, ColorMode::RGB, 8, 3);
    Layer& red3 = solid(d3, "red", {4, 4, 20, 20}, {128, 0, 0, 255});
    const PlaneFormat f{16, 16, 8};
    std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
    for (int x = 0; x < 16; ++x) alpha[static_cast<std::size_t>(x)] = 128;
    red3.set_channel(channel_id::transparency, f, std::move(alpha));
    set_effects(red3, {{"ebbl", std::move(bevel)}});
    const Raster t = Compositor(d3).render();
    EXPECT_NEAR(at(t, 12, 4)[3], 128, 1);
    EXPECT_GT(at(t, 12, 4)[0], 140);
}

TEST(LayerEffects, AnInnerBevelShadesThePartlyCoveredEdgeBeforeItsCoverage) {
    // A grey square whose top and bottom rows are half covered, lit from
    // above: the bevel shades the layer's own colour there, and the edge's
    // coverage then mixes the shaded colour with the backdrop. Over white
    // and over black the edge pixel so differs by the half the layer leaves
    // open, whatever the shading. A bevel whose highlight is switched off
    // (at 0%) still draws its shadow. So too under an overlay of the
    // layer's colour blended with it as a group.
    struct Case {
        int row;  // the half-covered edge's row, lit or in shadow
        const char* highlight_mode;
        double highlight_opacity;
        const char* shadow_mode;
        double shadow_opacity;
        bool group = false;  // under a colour overlay, interior effects blended as a group
    } cases[] = {
        {4, "Scrn", 60, "Mltp", 0},
        {19, "Scrn", 0, "Mltp", 50},
        {19, "Scrn", 0, "linearBurn", 40},
        {4, "linearDodge", 30, "Mltp", 0},
        {19, "Scrn", 0, "linearBurn", 40, true},
        {4, "Scrn", 60, "Mltp", 0, true},
    };
    // In CMYK the lightness is the black ink's absence (the file stores
    // ink inverted; native rows give ink amounts).
    const struct {
        ColorMode mode;
        int channels;
    } modes[] = {{ColorMode::RGB, 3}, {ColorMode::Grayscale, 1}, {ColorMode::CMYK, 4}};
    for (const auto& m : modes)
        for (const Case& c : cases) {
            if (c.group && m.mode != ColorMode::RGB) continue;
            SCOPED_TRACE(c.shadow_mode + std::string(" ") + std::to_string(c.row) + " in mode " +
                         std::to_string(static_cast<int>(m.mode)) + (c.group ? " as a group" : ""));
            const bool cmyk = m.mode == ColorMode::CMYK;
            auto edge = [&](std::uint8_t backdrop) {
                Document d = Document::create(24, 24, m.mode, 8, m.channels);
                auto fill = [&](const char* name, const Rect& r, std::uint8_t lightness) -> Layer& {
                    Layer& l = d.add_layer(name, r);
                    const PlaneFormat f{r.width(), r.height(), 8};
                    for (int ch = 0; ch < m.channels; ++ch)
                        l.set_channel(static_cast<std::int16_t>(ch), f,
                                      std::vector<std::uint8_t>(f.plane_bytes(), cmyk && ch < 3 ? 255 : lightness));
                    l.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 255));
                    return l;
                };
                fill("backdrop", {0, 0, 24, 24}, backdrop);
                Layer& l = fill("grey", {4, 4, 20, 20}, 160);
                const PlaneFormat f{16, 16, 8};
                std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
                for (int x = 0; x < 16; ++x) alpha[static_cast<std::size_t>(c.row - 4) * 16 + x] = 128;
                l.set_channel(channel_id::transparency, f, std::move(alpha));
                dsc::Descriptor bevel = inner_bevel(c.highlight_mode, c.highlight_opacity, c.shadow_opacity);
                bevel.set("sdwM", dsc::Value::of_enum("BlnM", c.shadow_mode));
                if (c.group) {
                    set_effects(l, {{"SoFi", effect("SoFi", rgb(160, 160, 160))}, {"ebbl", std::move(bevel)}});
                    l.blocks().set(ByteValueBlock{fourcc("infx"), 1});
                } else {
                    set_effects(l, {{"ebbl", std::move(bevel)}});
                }
                const Raster r = read_all(*Compositor(d).native_rows());
                const std::uint8_t* px = r.row(c.row) + static_cast<std::size_t>(m.channels + 1) * 12;
                return cmyk ? 255 - px[3] : px[0];
            };
            const int over_white = edge(255), over_black = edge(0);
            EXPECT_NEAR(over_white - over_black, 127, 2);
            // The shading shows: the edge is not the unshaded grey.
            EXPECT_GT(std::abs(over_black - 80), 4);
        }
}

TEST(LayerEffects, ADissolvingLayerKeepsItsDitherUnderAnInnerBevel) {
    // A dissolving grey square at half fill over black, its left column
    // half covered, under an inner bevel lit from straight above (which
    // leaves that side and the middle unshaded): each pixel shows the
    // layer at its own coverage or shows nothing, never a smooth fade.
    // So too under an overlay of its colour blended with it as a group.
    for (const bool group : {false, true}) {
        SCOPED_TRACE(group);
        Document d = Document::create(24, 24, ColorMode::RGB, 8, 3);
        solid(d, "backdrop", {0, 0, 24, 24}, {0, 0, 0, 255});
        Layer& l = solid(d, "grey", {4, 4, 20, 20}, {160, 160, 160, 255});
        const PlaneFormat f{16, 16, 8};
        std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
        for (int y = 0; y < 16; ++y) alpha[static_cast<std::size_t>(y) * 16] = 128;
        l.set_channel(channel_id::transparency, f, std::move(alpha));
        l.set_blend_mode(BlendMode::Dissolve);
        l.blocks().set(ByteValueBlock{fourcc("iOpa"), 128});
        if (group) {
            set_effects(l, {{"SoFi", effect("SoFi", rgb(160, 160, 160))}, {"ebbl", inner_bevel("Scrn", 60, 0)}});
            l.blocks().set(ByteValueBlock{fourcc("infx"), 1});
        } else {
            set_effects(l, {{"ebbl", inner_bevel("Scrn", 60, 0)}});
        }
        const Raster r = Compositor(d).render();
        for (const auto& [x, shown] : {std::pair{4, 80}, std::pair{12, 160}}) {
            SCOPED_TRACE(x);
            int on = 0, off = 0;
            for (int y = 10; y < 14; ++y) {
                const int v = at(r, x, y)[0];
                EXPECT_TRUE(v <= 1 || std::abs(v - shown) <= 1) << v << " at row " << y;
                (v <= 1 ? off : on) += 1;
            }
            EXPECT_GT(on, 0);
            EXPECT_GT(off, 0);
        }
    }
}

TEST(LayerEffects, ALargeSmoothBevelShadesWithoutSteps) {
    // Smooth bevels and embosses across a wide straight edge, lit from
    // above: down the slope the shade changes by small steps that
    // themselves change slowly, with no plateaus and jumps a coarse height
    // field would leave; drawn band by band, each band's light meets its
    // neighbours'.
    struct Case {
        const char* style;
        bool outside;  // the slope lies beyond the edge, else within it
    } cases[] = {{"InrB", false}, {"Embs", false}, {"PlEb", false}, {"OtrB", true}};
    for (const Case& c : cases)
        for (const double size : {30.0, 60.0, 100.0}) {
            SCOPED_TRACE(std::string(c.style) + " " + std::to_string(size));
            constexpr int edge = 120;
            Document d = Document::create(460, 460, ColorMode::RGB, 8, 3);
            solid(d, "white", {0, 0, 460, 460}, {255, 255, 255, 255});
            Layer& l = solid(d, "grey", {edge, edge, 340, 340}, {128, 128, 128, 255});
            dsc::Descriptor bevel = inner_bevel("Nrml", 100, 100);
            bevel.set("bvlS", dsc::Value::of_enum("BESl", c.style));
            bevel.set("blur", pixels(size));
            set_effects(l, {{"ebbl", std::move(bevel)}});
            const Raster r = Compositor(d).render();
            std::vector<int> down;
            const int first = c.outside ? edge - static_cast<int>(size) + 2 : edge + 1;
            for (int y = first; y < first + static_cast<int>(size) - 3; ++y) down.push_back(at(r, 230, y)[0]);
            for (std::size_t i = 2; i < down.size(); ++i)
                EXPECT_LE(std::abs(down[i] - 2 * down[i - 1] + down[i - 2]), 2) << "at row " << first + i;
            composite::CompositeOptions o;
            o.band_rows = 7;
            const Raster banded = Compositor(d, o).render();
            for (int y = 0; y < 460; ++y)
                for (const int x : {125, 230, 335})
                    ASSERT_NEAR(at(banded, x, y)[0], at(r, x, y)[0], 1) << x << "," << y;
        }
}

TEST(LayerEffects, ASmoothInnerBevelsSlopeSpreadsWithItsSize) {
    // A smooth inner bevel's height is the layer's shape blurred as shadows
    // and glows are: a tent as wide as the bevel's size, its weights
    // t(j) = (w - |j|) / w^2. Across the top edge of a wide square lit from
    // straight above, the height at the row r in rises by the weights up to
    // r, so that its slope there (taken across the rows either side) is
    // (t(r) + t(r + 1)) / 2, times the size at 100% depth; the highlight is
    // the light it catches beyond a flat face's.
    struct Case {
        int size;
        std::vector<int> rows;  // distances into the shape from its edge
    } cases[] = {
        {10, {0, 2, 4, 8}},
        {40, {0, 8, 16, 30}},
        {100, {0, 15, 30, 45, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Document d = Document::create(300, 300, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 300, 300}, {255, 255, 255, 255});
        Layer& l = solid(d, "grey", {20, 20, 280, 280}, {128, 128, 128, 255});
        dsc::Descriptor bevel = inner_bevel("Nrml", 100, 0);
        bevel.set("blur", pixels(c.size));
        set_effects(l, {{"ebbl", std::move(bevel)}});
        const Raster r = Compositor(d).render();
        const double w = c.size, lz = 0.5, lateral = std::sqrt(3.0) / 2;
        const auto t = [w](int j) { return std::max(0.0, w - std::abs(j)) / (w * w); };
        for (const int row : c.rows) {
            SCOPED_TRACE(row);
            const double slope = w * (t(row) + t(row + 1)) / 2;
            const double light = (slope * lateral + lz) / std::sqrt(1 + slope * slope);
            const double expected = 128 + 127 * std::max(0.0, (light - lz) / (1 - lz));
            EXPECT_NEAR(at(r, 150, 20 + row)[0], expected, 1);
        }
    }
}

TEST(LayerEffects, ASmallSmoothBevelGrowsSteadilyWithItsSize) {
    // Down the first rows inside the lit edge of a smooth inner bevel, each
    // size a pixel larger lights each row as much or more: the height's
    // tent widens a pixel at a time, with no jump where its boxes change
    // from odd widths to even ones. A tent of one pixel leaves the shape as
    // it is (only the edge row slopes); from two pixels on, the light
    // reaches the second row in.
    std::array<int, 6> was{};
    for (int size = 1; size <= 8; ++size) {
        SCOPED_TRACE(size);
        Document d = Document::create(60, 60, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 60, 60}, {255, 255, 255, 255});
        Layer& l = solid(d, "grey", {10, 10, 50, 50}, {128, 128, 128, 255});
        dsc::Descriptor bevel = inner_bevel("Nrml", 100, 0);
        bevel.set("blur", pixels(size));
        set_effects(l, {{"ebbl", std::move(bevel)}});
        const Raster r = Compositor(d).render();
        std::array<int, 6> now{};
        for (int row = 0; row < 6; ++row) now[static_cast<std::size_t>(row)] = at(r, 30, 10 + row)[0];
        EXPECT_GT(now[0], 132);
        if (size >= 2) {
            EXPECT_GT(now[1], 132);
        }
        for (std::size_t row = 0; row < now.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_GE(now[row], was[row] - 1);
        }
        was = now;
    }
}

// The document composited whole, checked against the same drawn in bands
// of a few rows (which read around themselves as far as the effects do).
Raster render_in_bands_too(const Document& d) {
    const Raster whole = Compositor(d).render();
    composite::CompositeOptions o;
    o.band_rows = 3;
    const Raster banded = Compositor(d, o).render();
    for (std::uint32_t y = 0; y < d.height(); ++y)
        for (std::uint32_t x = 0; x < d.width(); ++x)
            for (std::size_t c = 0; c < 4; ++c) {
                const int xi = static_cast<int>(x), yi = static_cast<int>(y);
                if (std::abs(at(banded, xi, yi)[c] - at(whole, xi, yi)[c]) > 1) {
                    ADD_FAILURE() << "banded, " << x << "," << y << " differs: " << at(banded, xi, yi)[c] << " "
                                  << at(whole, xi, yi)[c];
                    return whole;
                }
            }
    return whole;
}

// A grey square (128) of 24 x 24 at 8, 8 in a white 40 x 40 document,
// with a smooth inner bevel of 4 px lit from straight above (white
// screened, black multiplied, both opaque) that `change` adjusts.
Raster bevelled_square(const std::function<void(dsc::Descriptor&)>& change) {
    Document d = Document::create(40, 40, ColorMode::RGB, 8, 3);
    solid(d, "white", {0, 0, 40, 40}, {255, 255, 255, 255});
    Layer& l = solid(d, "grey", {8, 8, 32, 32}, {128, 128, 128, 255});
    dsc::Descriptor bevel = inner_bevel("Scrn", 100, 100);
    change(bevel);
    set_effects(l, {{"ebbl", std::move(bevel)}});
    return render_in_bands_too(d);
}

TEST(LayerEffects, ABevelsGlossAndContourMapWhatTheyShade) {
    // Down the middle column: the lit top edge and the shaded bottom edge
    // against the flat face. The gloss contour maps the light caught
    // before it parts into highlight and shadow (inverted, the lit edge
    // darkens); the contour, switched on, maps the height's profile (a
    // constant one leaves no slope; inverted, the slope falls into the
    // face; a range of half lights the edge more steeply); switched off,
    // its curve changes nothing.
    enum Expect { Lit, Shaded, Flat };
    const Raster linear = bevelled_square([](dsc::Descriptor&) {});
    const int top = at(linear, 20, 8)[0];
    struct Case {
        const char* name;
        std::function<void(dsc::Descriptor&)> change;
        Expect top, bottom;
    } cases[] = {
        {"linear", [](dsc::Descriptor&) {}, Lit, Shaded},
        {"gloss inverted",
         [](dsc::Descriptor& b) {
             b.set("TrnS", contour_curve({{0, 255}, {255, 0}}));
         },
         Shaded, Lit},
        {"gloss inverted, anti-aliased",
         [](dsc::Descriptor& b) {
             b.set("TrnS", contour_curve({{0, 255}, {255, 0}}));
             b.set("antialiasGloss", dsc::Value::of_bool(true));
         },
         Shaded, Lit},
        {"contour constant",
         [](dsc::Descriptor& b) {
             b.set("useShape", dsc::Value::of_bool(true));
             b.set("MpgS", contour_curve({{0, 128}, {255, 128}}));
         },
         Flat, Flat},
        {"contour constant, switched off",
         [](dsc::Descriptor& b) {
             b.set("useShape", dsc::Value::of_bool(false));
             b.set("MpgS", contour_curve({{0, 128}, {255, 128}}));
         },
         Lit, Shaded},
        {"contour inverted, anti-aliased",
         [](dsc::Descriptor& b) {
             b.set("useShape", dsc::Value::of_bool(true));
             b.set("MpgS", contour_curve({{0, 255}, {255, 0}}));
             b.set("AntA", dsc::Value::of_bool(true));
         },
         Shaded, Lit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Raster r = bevelled_square(c.change);
        auto check = [&](int y, Expect e) {
            const int v = at(r, 20, y)[0];
            switch (e) {
                case Lit:
                    EXPECT_GT(v, 150) << y;
                    break;
                case Shaded:
                    EXPECT_LT(v, 100) << y;
                    break;
                case Flat:
                    EXPECT_NEAR(v, 128, 1) << y;
                    break;
            }
        };
        check(8, c.top);
        check(31, c.bottom);
        EXPECT_NEAR(at(r, 20, 20)[0], 128, 1);  // the flat face
        EXPECT_EQ(at(r, 20, 4), (Pixel{255, 255, 255, 255}));
    }
    // A linear contour over half its range climbs the same height over half
    // the profile: the edge's first row is lit more.
    const Raster half = bevelled_square([](dsc::Descriptor& b) {
        b.set("useShape", dsc::Value::of_bool(true));
        b.set("MpgS", contour_curve({{0, 0}, {255, 255}}));
        b.set("Inpr", percent(50));
    });
    EXPECT_GT(at(half, 20, 8)[0], top);
    EXPECT_GT(at(linear, 20, 11)[0], 140);
    EXPECT_NEAR(at(half, 20, 11)[0], 128, 1);
    // A gloss contour that steps from none to all: each pixel of the lit
    // edge takes all the highlight or none, unless anti-aliased, which
    // smooths the step across the rows between.
    auto between = [](const Raster& r) {
        int n = 0;
        for (int y = 8; y < 16; ++y) n += at(r, 20, y)[0] > 140 && at(r, 20, y)[0] < 240 ? 1 : 0;
        return n;
    };
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        const Raster r = bevelled_square([smooth](dsc::Descriptor& b) {
            b.set("TrnS", contour_curve({{0, 0}, {140, 0}, {141, 255}, {255, 255}}));
            b.set("antialiasGloss", dsc::Value::of_bool(smooth));
        });
        EXPECT_GT(at(r, 20, 8)[0], 250);
        if (smooth)
            EXPECT_GT(between(r), 0);
        else
            EXPECT_EQ(between(r), 0);
    }
}

// A pattern one pixel wide and eight high: four rows of white over four
// of black.
Pattern striped_pattern(const char* id, std::uint32_t dark = 0xFF000000u) {
    Pattern p;
    p.id.assign(id, id + std::strlen(id));
    std::array<std::uint32_t, 8> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = i < 4 ? 0xFFFFFFFFu : dark;
    set_pattern_argb(p, argb, 1, 8);
    return p;
}

TEST(LayerEffects, ABevelsTextureRaisesThePatternsLightness) {
    // A grey layer from row 10 with a small inner bevel and the striped
    // pattern as its texture, lit from straight above: where a white
    // stripe meets a black one below it, the step down shades; where black
    // meets white, the step up catches the light; between, the face stays
    // flat. Linked with the layer, the stripes start at its top; unlinked,
    // at the canvas's; scaled, they widen; inverted or of negative depth,
    // the relief turns over.
    struct Case {
        const char* name;
        bool linked, invert;
        double depth, scale;
        int down, up;  // the first row of a step down (shaded) and of a step up (lit), each two rows
        int flat;      // a row within a stripe, away from its steps
    } cases[] = {
        {"linked", true, false, 100, 100, 29, 33, 31},     // white from row 10, 14 black, 18 white ...
        {"inverted", true, true, 100, 100, 33, 29, 31},    // the same, turned over
        {"sunk", true, false, -100, 100, 33, 29, 31},      // so too
        {"unlinked", false, false, 100, 100, 27, 31, 29},  // white from row 0, 4 black, 8 white ...
        {"scaled", true, false, 100, 200, 33, 25, 30},     // white from row 10, 18 black, 26 white ...
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = Document::create(60, 60, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 60, 60}, {255, 255, 255, 255});
        Layer& l = solid(d, "grey", {10, 10, 54, 54}, {128, 128, 128, 255});
        set_patterns(d, {striped_pattern("stripes")});
        dsc::Descriptor bevel = inner_bevel("Scrn", 100, 100);
        bevel.set("blur", pixels(2));
        bevel.set("useTexture", dsc::Value::of_bool(true));
        bevel.set("InvT", dsc::Value::of_bool(c.invert));
        bevel.set("Algn", dsc::Value::of_bool(c.linked));
        bevel.set("Scl ", percent(c.scale));
        bevel.set("textureDepth", percent(c.depth));
        bevel.set("Ptrn", pattern_named("stripes"));
        set_effects(l, {{"ebbl", std::move(bevel)}});
        EXPECT_TRUE(Compositor(d).report().empty());
        const Raster r = render_in_bands_too(d);
        for (const int y : {c.down, c.down + 1}) EXPECT_LT(at(r, 30, y)[0], 100) << y;
        for (const int y : {c.up, c.up + 1}) EXPECT_GT(at(r, 30, y)[0], 150) << y;
        EXPECT_NEAR(at(r, 30, c.flat)[0], 128, 1);
    }
    // Clear stripes lie as low as black ones, also where an enlarged tile
    // is sampled between its rows.
    std::vector<int> columns[2];
    for (const std::uint32_t dark : {0xFF000000u, 0x00FFFFFFu}) {
        Document d = Document::create(60, 60, ColorMode::RGB, 8, 3);
        Layer& l = solid(d, "grey", {10, 10, 54, 54}, {128, 128, 128, 255});
        set_patterns(d, {striped_pattern("stripes", dark)});
        dsc::Descriptor bevel = inner_bevel("Scrn", 100, 100);
        bevel.set("useTexture", dsc::Value::of_bool(true));
        bevel.set("Scl ", percent(250));
        bevel.set("Ptrn", pattern_named("stripes"));
        set_effects(l, {{"ebbl", std::move(bevel)}});
        const Raster r = Compositor(d).render();
        for (int y = 12; y < 52; ++y) columns[dark >> 24 ? 0 : 1].push_back(at(r, 30, y)[0]);
    }
    EXPECT_EQ(columns[0], columns[1]);
    // A texture whose pattern the document lacks: the bevel is drawn
    // without it, and the texture reported.
    Document d = Document::create(40, 40, ColorMode::RGB, 8, 3);
    Layer& l = solid(d, "grey", {8, 8, 32, 32}, {128, 128, 128, 255});
    dsc::Descriptor bevel = inner_bevel("Scrn", 100, 100);
    bevel.set("useTexture", dsc::Value::of_bool(true));
    bevel.set("Ptrn", pattern_named("absent"));
    set_effects(l, {{"ebbl", std::move(bevel)}});
    const Compositor comp(d);
    EXPECT_EQ(comp.report(), std::vector<std::string>{"layer 'grey': bevel and emboss texture effect not rendered"});
    EXPECT_GT(at(comp.render(), 20, 8)[0], 150);
}

TEST(LayerEffects, AStrokeEmbossBevelsTheStrokesRing) {
    // A grey square from row 16 with a grey stroke 6 px wide, and a stroke
    // emboss lit from straight above: the top of the stroke's ring catches
    // the light, its bottom shades, and neither the layer's face within
    // the ring nor the canvas beyond it changes. Without a stroke there is
    // nothing to emboss: nothing is drawn, and nothing is missing.
    struct Case {
        const char* position;  // none: no stroke
        int lit, shaded;       // the ring's top and bottom rows
    } cases[] = {{"OutF", 10, 15}, {"InsF", 16, 21}, {"CtrF", 13, 18}, {nullptr, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position ? c.position : "no stroke");
        Document d = Document::create(64, 64, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 64, 64}, {255, 255, 255, 255});
        Layer& l = solid(d, "grey", {16, 16, 48, 48}, {128, 128, 128, 255});
        dsc::Descriptor bevel = inner_bevel("Scrn", 100, 100);
        bevel.set("bvlS", dsc::Value::of_enum("BESl", "strokeEmboss"));
        bevel.set("blur", pixels(3));
        std::vector<std::pair<const char*, dsc::Descriptor>> fx;
        if (c.position) fx.emplace_back("FrFX", solid_stroke(c.position, 6, rgb(128, 128, 128)));
        fx.emplace_back("ebbl", std::move(bevel));
        set_effects(l, std::move(fx));
        EXPECT_TRUE(Compositor(d).report().empty());
        const Raster r = render_in_bands_too(d);
        if (!c.position) {
            for (int y = 0; y < 64; ++y) EXPECT_EQ(at(r, 32, y)[0], y >= 16 && y < 48 ? 128 : 255) << y;
            continue;
        }
        EXPECT_GT(at(r, 32, c.lit)[0], 150);
        EXPECT_LT(at(r, 32, c.shaded)[0], 100);
        EXPECT_NEAR(at(r, 32, 32)[0], 128, 1);
        EXPECT_EQ(at(r, 32, c.lit - 3), (Pixel{255, 255, 255, 255}));
        // Down the middle of the ring's side, lit from above: flat.
        EXPECT_NEAR(at(r, (c.lit + c.shaded) / 2 + 0, 32)[0], 128, 2);
        // At fill 0 the layer's face goes, its stroke and emboss stay.
        l.blocks().set(ByteValueBlock{fourcc("iOpa"), 0});
        const Raster hollow = render_in_bands_too(d);
        EXPECT_EQ(at(hollow, 32, 32), (Pixel{255, 255, 255, 255}));
        EXPECT_EQ(at(hollow, 32, c.lit), at(r, 32, c.lit));
        EXPECT_EQ(at(hollow, 32, c.shaded), at(r, 32, c.shaded));
    }
}

TEST(LayerEffects, ASavedBevelKeepsEveryItem) {
    // A bevel holding every item Photoshop writes, its contour and texture
    // among them, saved and opened again: its block is the same, byte for
    // byte, and each item written anew as it reads leaves it so.
    Document d = Document::create(24, 24, ColorMode::RGB, 8, 3);
    Layer& l = solid(d, "grey", {4, 4, 20, 20}, {128, 128, 128, 255});
    set_patterns(d, {striped_pattern("stripes")});
    dsc::Descriptor bevel = inner_bevel("Scrn", 75, 60);
    bevel.set("present", dsc::Value::of_bool(true));
    bevel.set("showInDialog", dsc::Value::of_bool(true));
    bevel.set("bvlS", dsc::Value::of_enum("BESl", "Embs"));
    bevel.set("srgR", percent(250));
    bevel.set("bvlD", dsc::Value::of_enum("BESs", "Out "));
    bevel.set("TrnS", contour_curve({{0, 0}, {128, 255}, {255, 0}}));
    bevel.set("antialiasGloss", dsc::Value::of_bool(true));
    bevel.set("Sftn", pixels(1));
    bevel.set("useShape", dsc::Value::of_bool(true));
    bevel.set("MpgS", contour_curve({{0, 0}, {64, 200}, {255, 255}}));
    bevel.set("AntA", dsc::Value::of_bool(true));
    bevel.set("Inpr", percent(63));
    bevel.set("useTexture", dsc::Value::of_bool(true));
    bevel.set("InvT", dsc::Value::of_bool(true));
    bevel.set("Algn", dsc::Value::of_bool(false));
    bevel.set("Scl ", percent(150));
    bevel.set("textureDepth", percent(-320));
    bevel.set("Ptrn", pattern_named("stripes"));
    dsc::Descriptor phase;
    phase.class_id = "Pnt ";
    phase.set("Hrzn", dsc::Value::of_double(3));
    phase.set("Vrtc", dsc::Value::of_double(-5));
    bevel.set("phase", dsc::Value::of_object(std::move(phase)));
    set_effects(l, {{"ebbl", bevel}});
    const std::vector<std::uint8_t> block = l.blocks().find(fourcc("lfx2"))->data;
    MemoryStream out;
    d.save(out);
    const Document again = Document::open(std::make_shared<MemoryStream>(out.take_bytes()));
    const TaggedBlock* read = again.layers().back().blocks().find(fourcc("lfx2"));
    ASSERT_TRUE(read);
    // (The file pads the block to four bytes.)
    ASSERT_GE(read->data.size(), block.size());
    EXPECT_LT(read->data.size(), block.size() + 4);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), read->data.begin()));
    EXPECT_TRUE(std::all_of(read->data.begin() + static_cast<std::ptrdiff_t>(block.size()), read->data.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // Written back through the table, item by item.
    namespace fx = psd::effects;
    dsc::Descriptor rewritten = bevel;
    const fx::Settings view(bevel, fx::Kind::BevelEmboss);
    for (const fx::Spec& s : fx::table(fx::Kind::BevelEmboss)) {
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(bevel.find(s.key) || s.item == fx::Item::Enabled) << "the bevel holds every item";
        if (s.type == fx::Type::Number) fx::set_number(rewritten, fx::Kind::BevelEmboss, s.item, view.number(s.item));
        if (s.type == fx::Type::Boolean) fx::set_flag(rewritten, fx::Kind::BevelEmboss, s.item, view.flag(s.item));
        if (s.type == fx::Type::Enumeration)
            fx::set_enumeration(rewritten, fx::Kind::BevelEmboss, s.item, view.enumeration(s.item));
    }
    set_effects(l, {{"ebbl", std::move(rewritten)}});
    EXPECT_EQ(l.blocks().find(fourcc("lfx2"))->data, block);
    // Drawn, nothing of it is missing.
    EXPECT_TRUE(Compositor(d).report().empty());
}

TEST(LayerEffects, GrownMattesAreTheSameHoweverLongTheirEdge) {
    // A stroke and a spread shadow grow the layer's matte by a few pixels.
    // An antialiased disc draws them the same whether or not a checkered
    // patch far to its right gives the layer an edge too long to measure
    // out from pixel by pixel.
    auto draw = [](bool checkered) {
        Document d = Document::create(100, 60, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 60, 100}, {255, 255, 255, 255});
        Layer& l = solid(d, "shape", {0, 0, 60, 100}, {40, 160, 90, 255});
        const PlaneFormat f{100, 60, 8};
        std::vector<std::uint8_t> alpha(f.plane_bytes(), 0);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) {
                const double r = std::hypot(x + 0.5 - 25, y + 0.5 - 30);
                double v = std::clamp(12.5 - r, 0.0, 1.0) * 255;
                if (checkered && x >= 60 && y >= 5 && y < 55) v = (x + y) % 2 ? 255 : 0;
                alpha[static_cast<std::size_t>(y) * 100 + x] = static_cast<std::uint8_t>(std::lround(v));
            }
        l.set_channel(channel_id::transparency, f, std::move(alpha));
        dsc::Descriptor drop = shadow("DrSh", 0, 0, 6);
        drop.set("Ckmt", pixels(50));
        dsc::Descriptor stroke = effect("FrFX", rgb(0, 0, 255));
        stroke.set("Sz  ", pixels(3));
        stroke.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
        set_effects(l, {{"DrSh", std::move(drop)}, {"FrFX", std::move(stroke)}});
        return Compositor(d).render();
    };
    const Raster plain = draw(false), checkered = draw(true);
    int stroked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 48; ++x) {
            EXPECT_EQ(at(checkered, x, y), at(plain, x, y)) << x << "," << y;
            const Pixel p = at(plain, x, y);
            stroked += p[2] == 255 && p[0] == 0 ? 1 : 0;
        }
    // The ring the stroke draws around the disc.
    EXPECT_GT(stroked, 150);
}

TEST(LayerEffects, EffectsBelowShowWhereTheLayerLetsThemThrough) {
    // A blue outer glow beneath a red square: the square hides it where it
    // covers wholly and replaces what lies beneath (a normal blend at full
    // fill, faded or not), and lets it through otherwise.
    struct Case {
        const char* name;
        BlendMode mode;
        int fill, opacity, alpha;
        bool shows;
    };
    const Case cases[] = {
        {"normal", BlendMode::Normal, 255, 255, 255, false},      {"faded", BlendMode::Normal, 255, 128, 255, false},
        {"multiply", BlendMode::Multiply, 255, 255, 255, true},   {"half fill", BlendMode::Normal, 128, 255, 255, true},
        {"half covered", BlendMode::Normal, 255, 255, 128, true},
    };
    for (const Case& c : cases) {
        auto draw = [&](bool glow) {
            Layer* red = nullptr;
            Document d = square(&red);
            red->set_blend_mode(c.mode);
            red->set_opacity(static_cast<std::uint8_t>(c.opacity));
            red->blocks().set(ByteValueBlock{fourcc("iOpa"), static_cast<std::uint8_t>(c.fill)});
            if (c.alpha < 255) {
                const PlaneFormat f{4, 4, 8};
                red->set_channel(channel_id::transparency, f,
                                 std::vector<std::uint8_t>(f.plane_bytes(), static_cast<std::uint8_t>(c.alpha)));
            }
            dsc::Descriptor e = effect("OrGl", rgb(0, 0, 255));
            e.set("blur", pixels(3));
            e.set("Ckmt", pixels(0));
            if (glow) set_effects(*red, {{"OrGl", std::move(e)}});
            return Compositor(d).render();
        };
        const Raster with = draw(true), without = draw(false);
        EXPECT_EQ(at(with, 5, 5) != at(without, 5, 5), c.shows) << c.name;
        // Outside the square the glow shows in every case.
        EXPECT_NE(at(with, 3, 5), at(without, 3, 5)) << c.name;
    }
}

TEST(LayerEffects, AFloatLayerBeyondOpaqueStillMixesWithTheEffectsBeneath) {
    // A 32-bit layer's alpha is not clamped: at 1.5 the blend still takes
    // in what lies beneath it, the glow among it.
    auto draw = [](bool glow) {
        Document d = Document::create(12, 12, ColorMode::RGB, 32, 3);
        auto plane = [](float v, int n) {
            std::vector<std::uint8_t> b(4 * static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) std::memcpy(b.data() + 4 * i, &v, 4);
            return b;
        };
        Layer& white = d.add_layer("white", {0, 0, 12, 12});
        for (int c = -1; c < 3; ++c) white.set_channel(static_cast<std::int16_t>(c), {12, 12, 32}, plane(1, 144));
        Layer& red = d.add_layer("red", {4, 4, 8, 8});
        for (int c = 0; c < 3; ++c) red.set_channel(static_cast<std::int16_t>(c), {4, 4, 32}, plane(c == 0, 16));
        red.set_channel(channel_id::transparency, {4, 4, 32}, plane(1.5f, 16));
        dsc::Descriptor e = effect("OrGl", rgb(0, 0, 255));
        e.set("blur", pixels(3));
        e.set("Ckmt", pixels(0));
        if (glow) set_effects(red, {{"OrGl", std::move(e)}});
        return Compositor(d).render(SampleType::Float32);
    };
    const Raster with = draw(true), without = draw(false);
    const float* a = with.row_as<float>(5) + 4 * 5;
    const float* b = without.row_as<float>(5) + 4 * 5;
    EXPECT_NE(a[0], b[0]);
}

TEST(LayerEffects, BandsAndRegionsGiveTheSamePixels) {
    // Effects read around each band: any band height gives the same image.
    Layer* red = nullptr;
    Document d = square(&red);
    dsc::Descriptor glow = effect("OrGl", rgb(255, 255, 0));
    glow.set("blur", pixels(3));
    dsc::Descriptor stroke = effect("FrFX", rgb(0, 0, 255));
    stroke.set("Sz  ", pixels(1));
    set_effects(*red, {{"DrSh", shadow("DrSh", 45, 2, 2)}, {"OrGl", std::move(glow)}, {"FrFX", std::move(stroke)}});
    const Raster whole = Compositor(d).render();
    for (int rows : {1, 3, 5}) {
        composite::CompositeOptions o;
        o.band_rows = rows;
        const Raster banded = Compositor(d, o).render();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) EXPECT_EQ(at(banded, x, y), at(whole, x, y)) << rows << ": " << x << "," << y;
    }
    const Raster part = Compositor(d).render(SampleType::UInt8, Rect{2, 3, 9, 11});
    for (int y = 2; y < 9; ++y)
        for (int x = 3; x < 11; ++x) EXPECT_EQ(at(part, x - 3, y - 2), at(whole, x, y)) << x << "," << y;
}

TEST(LayerEffects, OneCompositorGivesTheSamePixelsEveryTime) {
    // A compositor keeps its workers from one render to the next: whatever
    // they drew before (other rows, another region, with other workers)
    // leaves the next render as a fresh compositor would make it.
    Document d = Document::create(260, 330, ColorMode::RGB, 8, 3);
    solid(d, "white", {0, 0, 330, 260}, {255, 255, 255, 255});
    Layer& a = solid(d, "a", {30, 20, 200, 150}, {255, 0, 0, 255});
    Layer& b = solid(d, "b", {150, 90, 300, 230}, {0, 160, 40, 200});
    dsc::Descriptor glow = effect("OrGl", rgb(255, 255, 0));
    glow.set("blur", pixels(12));
    dsc::Descriptor stroke = effect("FrFX", rgb(0, 0, 255));
    stroke.set("Sz  ", pixels(3));
    set_effects(a, {{"DrSh", shadow("DrSh", 30, 14, 20)}, {"OrGl", std::move(glow)}, {"FrFX", std::move(stroke)}});
    set_effects(b, {{"DrSh", shadow("DrSh", 120, 8, 30)}});
    const Rect part{40, 10, 250, 200};
    struct Step {
        unsigned threads;
        bool region;
    };
    const std::vector<Step> steps = {{1, false}, {8, false}, {1, true}, {15, false}, {8, true}, {1, false}};
    std::vector<Raster> fresh;
    for (bool region : {false, true}) {
        set_worker_count(1);
        fresh.push_back(region ? Compositor(d).render(SampleType::UInt8, part) : Compositor(d).render());
    }
    const Compositor kept(d);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.threads) + (s.region ? " threads, region" : " threads"));
        set_worker_count(s.threads);
        const Raster got = s.region ? kept.render(SampleType::UInt8, part) : kept.render();
        set_worker_count(0);
        const Raster& want = fresh[s.region ? 1 : 0];
        ASSERT_EQ(got.width(), want.width());
        ASSERT_EQ(got.height(), want.height());
        int rows_differing = 0;
        for (int y = 0; y < got.height(); ++y)
            rows_differing += std::memcmp(got.row(y), want.row(y), static_cast<std::size_t>(got.width()) * 4) != 0;
        EXPECT_EQ(rows_differing, 0);
    }
    set_worker_count(0);
}

TEST(LayerEffects, InnerBlursOfATallLayerAreTheSameHoweverItsRowsAreDrawn) {
    // An inner shadow and a softer inner glow blurred on the shrunk grid
    // read the shape as far as their blur reaches: drawn in one band or in
    // thin bands, every pixel comes out the same.
    for (const char* key : {"IrSh", "IrGl"}) {
        SCOPED_TRACE(key);
        Document d = Document::create(200, 600, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 600, 200}, {255, 255, 255, 255});
        Layer& l = solid(d, "red", {20, 20, 580, 180}, {255, 0, 0, 255});
        dsc::Descriptor e = shadow(key, 120, 0, 40);
        if (std::string(key) == "IrGl") e.set("Clr ", rgb(255, 255, 0));
        set_effects(l, {{key, std::move(e)}});
        composite::CompositeOptions whole, thin;
        whole.band_rows = 600;
        thin.band_rows = 7;
        set_worker_count(1);
        const Raster want = Compositor(d, whole).render(), got = Compositor(d, thin).render();
        set_worker_count(0);
        int rows_differing = 0;
        for (int y = 0; y < got.height(); ++y)
            rows_differing += std::memcmp(got.row(y), want.row(y), static_cast<std::size_t>(got.width()) * 4) != 0;
        EXPECT_EQ(rows_differing, 0);
    }
}

TEST(LayerEffects, LargeBlursOfATallLayerAreTheSameHoweverItsRowsAreDrawn) {
    // A soft-edged layer far taller than the rows drawn at once, reaching
    // above the canvas, with a widened offset shadow and glows blurred on
    // the shrunk grid: drawn in one band, in thin bands, a band per worker
    // or chunk by chunk by several workers, every pixel comes out the same.
    Document d = Document::create(320, 1500, ColorMode::RGB, 8, 3);
    solid(d, "white", {0, 0, 1500, 320}, {255, 255, 255, 255});
    const Rect box{-70, 60, 1420, 250};
    Layer& l = solid(d, "soft", box, {200, 40, 40, 255});
    const PlaneFormat f{box.width(), box.height(), 8};
    std::vector<std::uint8_t> alpha(f.plane_bytes());
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) {
            const double dx = (x - box.width() / 2.0) / (box.width() / 2.0),
                         dy = (y - box.height() / 2.0) / (box.height() / 2.0);
            alpha[static_cast<std::size_t>(y) * box.width() + x] =
                static_cast<std::uint8_t>(std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 900, 0.0, 255.0));
        }
    l.set_channel(channel_id::transparency, f, std::move(alpha));
    struct Case {
        const char* name;
        double spread, range;
    } cases[] = {{"no spread", 0, 100}, {"spread", 30, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsc::Descriptor drop = shadow("DrSh", 120, 45, 90);
        drop.set("Ckmt", pixels(c.spread));
        dsc::Descriptor glow = effect("OrGl", rgb(40, 40, 255));
        glow.set("Md  ", dsc::Value::of_enum("BlnM", "Mltp"));
        glow.set("blur", pixels(60));
        glow.set("Ckmt", pixels(c.spread));
        glow.set("Inpr", percent(c.range));
        set_effects(l, {{"DrSh", std::move(drop)}, {"OrGl", std::move(glow)}});
        composite::CompositeOptions whole;
        whole.band_rows = 1500;
        set_worker_count(1);
        const Raster want = Compositor(d, whole).render();
        struct Way {
            const char* name;
            unsigned threads;
            int band_rows;
        } ways[] = {{"thin bands", 1, 7}, {"a band per worker", 1, 0}, {"chunks", 8, 0}, {"chunks", 15, 0}};
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(w.threads) + " threads");
            set_worker_count(w.threads);
            composite::CompositeOptions o;
            o.band_rows = w.band_rows;
            const Raster got = Compositor(d, o).render();
            set_worker_count(0);
            int rows_differing = 0, first = -1;
            for (int y = 0; y < got.height(); ++y)
                if (std::memcmp(got.row(y), want.row(y), static_cast<std::size_t>(got.width()) * 4) != 0) {
                    if (first < 0) first = y;
                    ++rows_differing;
                }
            EXPECT_EQ(rows_differing, 0) << "first at row " << first;
        }
        set_worker_count(0);
    }
}

TEST(LayerEffects, PatternOverlayAndStrokeTileTheDocumentsPattern) {
    // A 2 x 2 pattern, blue and green on the diagonals, linked with the
    // layer: its tiles start at the layer's corner, inside and out; or at
    // the reference point the layer keeps (which Photoshop moves with the
    // layer), one column over here.
    for (const bool referenced : {false, true}) {
        SCOPED_TRACE(referenced);
        Layer* red = nullptr;
        Document d = square(&red);
        if (referenced) red->blocks().set(ReferencePointBlock{fourcc("fxrp"), -3, 2});
        Pattern pattern;
        pattern.id = {'c', 'h', 'k'};
        const std::uint32_t blue = 0xFF0000FF, green = 0xFF00FF00;
        const std::array<std::uint32_t, 4> argb{blue, green, green, blue};
        set_pattern_argb(pattern, argb, 2, 2);
        PatternsBlock patterns;
        patterns.patterns.push_back(pattern);
        d.global_blocks().set_data(fourcc("Patt"), encode(patterns));
        auto with_pattern = [](dsc::Descriptor e) {
            dsc::Descriptor ptrn;
            ptrn.class_id = "Ptrn";
            ptrn.set("Idnt", dsc::Value::of_text(u"chk"));
            e.set("Ptrn", dsc::Value::of_object(std::move(ptrn)));
            e.set("Algn", dsc::Value::of_bool(true));
            e.remove("Clr ");
            return e;
        };
        dsc::Descriptor overlay = with_pattern(effect("patternFill", rgb(0, 0, 0)));
        dsc::Descriptor stroke = with_pattern(effect("FrFX", rgb(0, 0, 0)));
        stroke.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
        stroke.set("PntT", dsc::Value::of_enum("FrFl", "Ptrn"));
        stroke.set("Sz  ", pixels(1));
        set_effects(*red, {{"patternFill", std::move(overlay)}, {"FrFX", std::move(stroke)}});
        const Compositor c(d);
        for (const std::string& line : c.report()) EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
        const Raster r = c.render();
        const Pixel b = referenced ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 255, 255},
                    g = referenced ? Pixel{0, 0, 255, 255} : Pixel{0, 255, 0, 255}, white{255, 255, 255, 255};
        const struct {
            int x, y;
            Pixel want;
        } cases[] = {
            {4, 4, b},     {5, 4, g},     {4, 5, g}, {7, 7, b},  // the overlay, over the whole square
            {3, 5, b},     {3, 4, g},     {8, 6, b},             // the stroke, one pixel outside
            {2, 5, white}, {9, 9, white},                        // beyond the stroke
        };
        for (const auto& k : cases) EXPECT_EQ(at(r, k.x, k.y), k.want) << k.x << "," << k.y;
    }
}

TEST(LayerEffects, AnAddedPatternIsFoundByItsNewIdentifier) {
    Layer* red = nullptr;
    Document d = square(&red);
    const std::array<std::uint32_t, 6> first{1, 2, 3, 4, 5, 6};
    const std::array<std::uint32_t, 2> second{0xFF102030, 0x80405060};
    const std::string a = add_pattern(d, u"first", first, 3, 2);
    const std::string b = add_pattern(d, u"second", second, 1, 2);
    EXPECT_NE(a, b);
    const std::optional<Pattern> found = find_pattern(d, b);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->width, 1);
    EXPECT_EQ(found->height, 2);
    EXPECT_EQ(pattern_argb(*found), std::vector<std::uint32_t>(second.begin(), second.end()));
    ASSERT_TRUE(find_pattern(d, a));  // the earlier pattern stays
    EXPECT_EQ(pattern_argb(*find_pattern(d, a)), std::vector<std::uint32_t>(first.begin(), first.end()));
}

TEST(LayerEffects, AnEditedPatternRedrawsTheLayersThatPaintWithIt) {
    // A pattern fill layer keeping the pixels its blue pattern painted,
    // under a red square with an overlay of the same pattern, and a layer
    // whose overlay tiles another pattern. The blue pattern turns yellow.
    Document d = Document::create(12, 12, ColorMode::RGB, 8, 3);
    const Pattern green_pattern = one_colour_pattern("p2", 0xFF00FF00);
    set_patterns(d, {one_colour_pattern("p1", 0xFF0000FF), green_pattern});
    auto overlay = [&](const char* id) {
        dsc::Descriptor e = effect("patternFill", rgb(0, 0, 0));
        e.remove("Clr ");
        e.set("Ptrn", pattern_named(id));
        return e;
    };
    set_pattern_fill(solid(d, "fill", {0, 0, 12, 12}, {0, 0, 255, 255}), "p1");
    set_effects(solid(d, "red", {4, 4, 8, 8}, {255, 0, 0, 255}), {{"patternFill", overlay("p1")}});
    Layer& other = solid(d, "other", {0, 0, 2, 2}, {255, 0, 0, 255});
    set_effects(other, {{"patternFill", overlay("p2")}});

    const Pixel blue{0, 0, 255, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255};
    auto expect = [&](Pixel fill_at, Pixel square_at) {
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 10, 10), fill_at);
        EXPECT_EQ(at(r, 5, 5), square_at);
        EXPECT_EQ(at(r, 0, 0), green);
    };
    expect(blue, blue);
    EXPECT_EQ(composite::pattern_users(d, {"p1"}), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(composite::pattern_users(d, {"p2"}), (std::vector<std::size_t>{2}));

    const Layer other_before = other;
    const std::vector<Pattern> before = composite::document_patterns(d);
    set_patterns(d, {one_colour_pattern("p1", 0xFFFFFF00), green_pattern});
    EXPECT_EQ(composite::redraw_pattern_users(d, before), (std::vector<std::size_t>{0, 1}));
    // The fill layer is drawn from its fill now, the overlay from the new
    // pattern; the other layer keeps its record as it was.
    EXPECT_TRUE(d.layers()[0].bounds().empty());
    expect(yellow, yellow);
    auto bytes = [](const Layer& l) {
        std::vector<std::vector<std::uint8_t>> out;
        for (std::int16_t c : {0, 1, 2, -1}) out.push_back(l.channel(c)->pixels());
        for (const TaggedBlock& b : l.blocks().items()) out.push_back(b.data);
        return out;
    };
    EXPECT_EQ(d.layers()[2].bounds(), other_before.bounds());
    EXPECT_EQ(bytes(d.layers()[2]), bytes(other_before));
    // Patterns as they were redraw nothing.
    EXPECT_TRUE(composite::redraw_pattern_users(d, composite::document_patterns(d)).empty());
}

TEST(LayerEffects, AShapeWhoseStrokeTheCompositorCannotDrawKeepsItsPixels) {
    // A pattern-filled shape with an enabled vector stroke: drawn from its
    // fill, the stroke would be lost, so its stored pixels stay.
    Document d = Document::create(4, 4, ColorMode::RGB, 8, 3);
    set_patterns(d, {one_colour_pattern("s", 0xFF0000FF)});
    Layer& shape = solid(d, "shape", {0, 0, 4, 4}, {0, 0, 255, 255});
    set_pattern_fill(shape, "s");
    VectorMaskBlock mask;
    mask.key = fourcc("vmsk");
    shape.blocks().set(mask);
    dsc::Descriptor style = stroke_style::default_style();
    stroke_style::writer(style).set_flag(stroke_style::Item::Enabled, true);
    shape.blocks().set_data(fourcc("vstk"), stroke_style::encode(style));
    const std::vector<Pattern> before = composite::document_patterns(d);
    set_patterns(d, {one_colour_pattern("s", 0xFFFF0000)});
    EXPECT_EQ(composite::redraw_pattern_users(d, before), (std::vector<std::size_t>{0}));
    EXPECT_EQ(d.layers()[0].bounds(), (Rect{0, 0, 4, 4}));
}

TEST(EffectBounds, TheLayerGrownByTheEffectsReach) {
    dsc::Descriptor shadow;
    shadow.items.push_back({"enab", dsc::Value::of_bool(false)});
    shadow.items.push_back({"blur", dsc::Value::of_unit_float(fourcc("#Pxl"), 9)});
    shadow.items.push_back({"Dstn", dsc::Value::of_unit_float(fourcc("#Pxl"), 7)});
    const Rect layer{6, 6, 14, 14};
    // Following the global light from the upper left (120 degrees), the
    // shadow lies 3 px right and 6 px down, grown by its size and the two
    // pixels of margin the compositor keeps; the layer keeps that margin.
    EXPECT_EQ(composite::effect_bounds(shadow, "DrSh", layer, 120), (Rect{1, -2, 31, 28}));
    // From the lower right, it goes up and left.
    EXPECT_EQ(composite::effect_bounds(shadow, "DrSh", layer, -45), (Rect{-10, -10, 20, 20}));
    // A shadow with its own angle ignores the global one.
    shadow.items.push_back({"uglg", dsc::Value::of_bool(false)});
    shadow.items.push_back({"lagl", dsc::Value::of_unit_float(fourcc("#Ang"), 120)});
    EXPECT_EQ(composite::effect_bounds(shadow, "DrSh", layer, -45), (Rect{1, -2, 31, 28}));
    // Effects inside the shape reach as far as they read: size and distance.
    EXPECT_EQ(composite::effect_bounds(shadow, "IrSh", layer, 120), (Rect{-12, -12, 32, 32}));
    dsc::Descriptor overlay;
    EXPECT_EQ(composite::effect_bounds(overlay, "SoFi", layer, 120), (Rect{4, 4, 16, 16}));
    EXPECT_THROW(composite::effect_bounds(overlay, "Nope", layer, 120), ArgumentException);
}

TEST(EffectItems, AKindsListStandsInForItsSingleItem) {
    namespace fx = psd::effects;
    dsc::Descriptor shadow;
    shadow.class_id = "DrSh";
    dsc::Descriptor d;
    d.set("DrSh", dsc::Value::of_object(shadow));
    EXPECT_EQ(fx::effect_list(d, fx::Kind::DropShadow), nullptr);
    d.set(dsc::Identifier::string("dropShadowMulti"),
          dsc::Value::of_list({dsc::Value::of_object(shadow), dsc::Value::of_object(shadow)}));
    const dsc::Value* list = fx::effect_list(d, fx::Kind::DropShadow);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->list.size(), 2u);
    // A list item of another type is no list; the glow has no list form.
    d.set(dsc::Identifier::string("frameFXMulti"), dsc::Value::of_bool(true));
    EXPECT_EQ(fx::effect_list(d, fx::Kind::Stroke), nullptr);
    EXPECT_EQ(fx::effect_list(d, fx::Kind::OuterGlow), nullptr);
    // Shadows lie under the glow, overlays and strokes, the bevel on top.
    EXPECT_STREQ(fx::kinds[0].single, "DrSh");
    EXPECT_STREQ(std::end(fx::kinds)[-1].single, "ebbl");
    EXPECT_EQ(fx::kind_of_item("frameFXMulti"), fx::Kind::Stroke);
    EXPECT_EQ(fx::kind_of_item("Nope"), std::nullopt);
}

TEST(LayerEffects, AGradientGlowTakesItsColoursByStrength) {
    // An outer glow from green (first stop, where the glow is strongest,
    // by the edge) to blue (where it fades), over black: near the edge
    // the glow is green, further out bluer and fainter, and the glow's
    // own colour item is absent.
    namespace ts = vemora::engine::testing;
    const dsc::Descriptor grad =
        ts::stops_gradient({ts::color_stop(0, rgb_color(0, 255, 0)), ts::color_stop(4096, rgb_color(0, 0, 255))},
                           {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 100)});
    auto draw = [&](bool with_gradient, double jitter) {
        Document d = Document::create(24, 24, ColorMode::RGB, 8, 3);
        solid(d, "black", {0, 0, 24, 24}, {0, 0, 0, 255});
        Layer& red = solid(d, "red", {8, 8, 16, 16}, {255, 0, 0, 255});
        dsc::Descriptor glow = effect("OrGl", rgb(255, 255, 0));
        glow.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
        glow.set("blur", pixels(6));
        glow.set("Ckmt", pixels(0));
        glow.set("ShdN", percent(jitter));
        // Half the range: full strength by the edge.
        glow.set("Inpr", percent(50));
        if (with_gradient) {
            glow.remove("Clr ");
            glow.set("Grad", dsc::Value::of_object(grad));
        }
        set_effects(red, {{"OrGl", std::move(glow)}});
        return Compositor(d).render();
    };
    const Raster plain = draw(false, 0), r = draw(true, 0);
    const Pixel near = at(r, 7, 12), far = at(r, 3, 12);
    EXPECT_GT(near[1], near[2]);    // green where strong
    EXPECT_GT(far[2] * 4, far[1]);  // bluer where faint
    EXPECT_LT(far[1] + far[2], near[1] + near[2]);
    EXPECT_EQ(at(r, 12, 12), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(r, 0, 0), (Pixel{0, 0, 0, 255}));
    // The glow's reach is the solid glow's: where one is clear so is the other.
    for (int x = 0; x < 24; ++x) {
        const bool lit = at(plain, x, 12)[1] > 0 || at(plain, x, 12)[0] > 0;
        const Pixel p = at(r, x, 12);
        EXPECT_EQ(lit, p[0] > 0 || p[1] > 0 || p[2] > 0) << x;
    }
    // Jitter moves the colours, not the coverage: some pixels change.
    const Raster j = draw(true, 80);
    int changed = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 24; ++y) changed += at(j, x, y) != at(r, x, y);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(at(j, 12, 12), (Pixel{255, 0, 0, 255}));
}

namespace {

// A `side` pixel document of `backdrop` with a red square `inset` pixels
// in from each edge, glowing by `glow` of `size` pixels and no spread.
Raster glowing_square(int side, int inset, Pixel backdrop, dsc::Descriptor glow, double size) {
    Document d = Document::create(side, side, ColorMode::RGB, 8, 3);
    solid(d, "backdrop", {0, 0, side, side}, backdrop);
    Layer& red = solid(d, "red", {inset, inset, side - inset, side - inset}, {255, 0, 0, 255});
    glow.set("blur", pixels(size));
    glow.set("Ckmt", pixels(0));
    set_effects(red, {{"OrGl", std::move(glow)}});
    return Compositor(d).render();
}

}  // namespace

TEST(LayerEffects, AGlowsRangeIsTheShareOfItsFalloff) {
    // A white outer glow over black: with a range of 50% the falloff
    // reaches full strength at half of it, so where the glow of full
    // range is faint, the glow of half range is twice as strong.
    auto draw = [](double range) {
        dsc::Descriptor glow = effect("OrGl", rgb(255, 255, 255));
        glow.set("Inpr", percent(range));
        return glowing_square(24, 8, {0, 0, 0, 255}, std::move(glow), 6);
    };
    const Raster full = draw(100), half = draw(50);
    int compared = 0;
    for (int x = 0; x < 8; ++x) {
        const int f = at(full, x, 12)[1], h = at(half, x, 12)[1];
        SCOPED_TRACE(x);
        if (f == 0) {
            EXPECT_EQ(h, 0);
        } else if (f < 120) {
            EXPECT_NEAR(h, 2 * f, 2);
            ++compared;
        } else {
            EXPECT_GE(h, f);
        }
    }
    EXPECT_GT(compared, 2);
}

TEST(LayerEffects, AContourRunsSmoothlyThroughItsPointsAndBendsAtCorners) {
    // A black outer glow over white, mapped through a hump that rises from
    // 0 to full at half strength and falls back. Through a smooth middle
    // point the curve is the natural spline 1.5 t - 0.5 t^3 (t twice the
    // strength, mirrored beyond half); with the middle point a corner, two
    // straight sides, 2 t; a point on the curve's own line changes nothing
    // whichever it is; two points at one input make a step, also at either
    // end. Points stored out of order are taken by input, a corner at
    // either end bends nothing, and a single point is no curve: the glow
    // is left as it is. Each is compared with the glow's strength where no
    // contour maps it.
    auto draw = [](std::optional<dsc::Value> contour) {
        dsc::Descriptor glow = effect("OrGl", rgb(0, 0, 0));
        if (contour) glow.set("TrnS", std::move(*contour));
        return glowing_square(32, 10, {255, 255, 255, 255}, std::move(glow), 8);
    };
    const auto hump = [](double v, bool corner) {
        const double t = 2 * std::min(v, 1 - v);
        return corner ? t : 1.5 * t - 0.5 * t * t * t;
    };
    struct Case {
        const char* name;
        dsc::Value contour;
        std::function<double(double)> map;
        double step = -1;  // the input of a step, beside which the table runs between its sides
    };
    const Case cases[] = {
        {"smooth hump", contour_curve({{0, 0}, {127.5, 255}, {255, 0}}), [&](double v) { return hump(v, false); }},
        {"cornered hump", contour_curve({{0, 0}, {127.5, 255}, {255, 0}}, {1}),
         [&](double v) { return hump(v, true); }},
        {"smooth line", contour_curve({{0, 0}, {100, 100}, {255, 255}}), [](double v) { return v; }},
        {"cornered line", contour_curve({{0, 0}, {100, 100}, {255, 255}}, {1}), [](double v) { return v; }},
        // Two points at one input: a step there, flat each side of it.
        {"step", contour_curve({{0, 0}, {60, 0}, {60, 255}, {255, 255}}),
         [](double v) { return v * 255 < 60 ? 0.0 : 1.0; }, 60},
        {"step at 0", contour_curve({{0, 0}, {0, 255}, {255, 255}}), [](double) { return 1.0; }, 0},
        {"step at 255", contour_curve({{0, 0}, {255, 0}, {255, 255}}),
         [](double v) { return v * 255 < 255 ? 0.0 : 1.0; }, 255},
        {"unsorted hump", contour_curve({{255, 0}, {0, 0}, {127.5, 255}}), [&](double v) { return hump(v, false); }},
        {"hump cornered at its ends", contour_curve({{0, 0}, {127.5, 255}, {255, 0}}, {0, 2}),
         [&](double v) { return hump(v, false); }},
        {"single point", contour_curve({{100, 200}}), [](double v) { return v; }},
    };
    const Raster plain = draw(std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Raster r = draw(c.contour);
        int compared = 0;
        for (int x = 0; x < 10; ++x) {
            const double v = 1 - at(plain, x, 16)[1] / 255.0;
            // (Just beside the step the table runs between its two sides.)
            if (v < 0.04 || (c.step >= 0 && std::abs(v * 255 - c.step) < 1.5)) continue;
            EXPECT_NEAR(at(r, x, 16)[1], 255 * (1 - c.map(v)), 2.5) << x << " at strength " << v;
            ++compared;
        }
        EXPECT_GT(compared, 3);
    }
}

TEST(LayerEffects, AnAntialiasedContourSmoothsWhatItMaps) {
    // A black effect over white (a red square's own red inside it) mapped
    // through a contour that jumps from none to full at a quarter strength,
    // which draws a hard-edged ring. Anti-aliased, each pixel is the plain
    // ring weighed with its neighbours 1, 2, 1 each way, also where the
    // plane is drawn over the area only (drop shadow, softer outer glow)
    // and in bands of any height; away from the square's edge, where the
    // layer itself changes nothing.
    struct Case {
        const char* key;
        bool inside;  // compared within the square (else outside it)
    };
    for (const Case c : {Case{"DrSh", false}, Case{"OrGl", false}, Case{"IrGl", true}, Case{"IrSh", true}}) {
        SCOPED_TRACE(c.key);
        auto draw = [&](bool smooth, int band_rows) {
            Document d = Document::create(40, 40, ColorMode::RGB, 8, 3);
            solid(d, "white", {0, 0, 40, 40}, {255, 255, 255, 255});
            Layer& red = solid(d, "red", {12, 12, 28, 28}, {255, 0, 0, 255});
            dsc::Descriptor e = std::string(c.key) == "DrSh" || std::string(c.key) == "IrSh"
                                    ? shadow(c.key, 0, 0, 8)
                                    : effect(c.key, rgb(0, 0, 0));
            e.set("blur", pixels(8));
            e.set("Ckmt", pixels(0));
            e.set("TrnS", contour_curve({{0, 0}, {60, 0}, {61, 255}, {255, 255}}, {1, 2}));
            e.set("AntA", dsc::Value::of_bool(smooth));
            set_effects(red, {{c.key, std::move(e)}});
            composite::CompositeOptions o;
            if (band_rows > 0) o.band_rows = band_rows;
            return Compositor(d, o).render();
        };
        const Raster plain = draw(false, 0), smooth = draw(true, 0);
        const std::size_t channel = c.inside ? 0 : 1;
        auto inside = [](int x, int y) { return x >= 12 && x < 28 && y >= 12 && y < 28; };
        int compared = 0, softened = 0;
        for (int y = 1; y < 39; ++y)
            for (int x = 1; x < 39; ++x) {
                bool kept = true;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) kept = kept && inside(x + i, y + j) == c.inside;
                if (!kept) continue;
                double want = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        want += (i == 0 ? 0.5 : 0.25) * (j == 0 ? 0.5 : 0.25) * at(plain, x + i, y + j)[channel];
                EXPECT_NEAR(at(smooth, x, y)[channel], want, 1.5) << x << "," << y;
                ++compared;
                softened += std::abs(at(smooth, x, y)[channel] - at(plain, x, y)[channel]) > 30;
            }
        EXPECT_GT(compared, 40);
        EXPECT_GT(softened, 8);
        for (const int rows : {1, 3}) {
            const Raster banded = draw(true, rows);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) ASSERT_EQ(at(banded, x, y), at(smooth, x, y)) << rows << ": " << x << "," << y;
        }
    }
}

TEST(LayerEffects, AStrokeFollowsAnAntialiasedEdge) {
    // A red block whose right column is partly covered: its edge lies that
    // far into the column. A 2 px stroke inside an edge 0.4 px in ends
    // 2 px further in, so the column before the last full one is 60%
    // stroke; outside an edge 0.6 px in, the stroke ends 2 px beyond it,
    // 60% into its second column. (The edge is found in the partly covered
    // pixel on the side of the stroke's nearest pixel: a column covered
    // less than half reads as outside the shape, more than half as inside.)
    for (const char* style : {"InsF", "OutF"}) {
        SCOPED_TRACE(style);
        const bool inside = std::string(style) == "InsF";
        Document d = Document::create(24, 12, ColorMode::RGB, 8, 3);
        solid(d, "black", {0, 0, 12, 24}, {0, 0, 0, 255});
        Layer& red = solid(d, "red", {2, 4, 10, 13}, {255, 0, 0, 255});
        const PlaneFormat f{9, 8, 8};
        std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
        for (int y = 0; y < 8; ++y) alpha[static_cast<std::size_t>(y) * 9 + 8] = inside ? 102 : 153;
        red.set_channel(channel_id::transparency, f, std::move(alpha));
        set_effects(red, {{"FrFX", solid_stroke(style, 2, rgb(255, 255, 255))}});
        const Raster r = Compositor(d).render();
        if (inside) {
            EXPECT_NEAR(at(r, 10, 6)[1], 0.6 * 255, 4);  // 60% white over red
            EXPECT_EQ(at(r, 11, 6)[1], 255);
            EXPECT_EQ(at(r, 9, 6), (Pixel{255, 0, 0, 255}));
        } else {
            EXPECT_EQ(at(r, 13, 6)[1], 255);
            EXPECT_NEAR(at(r, 14, 6)[1], 0.6 * 255, 4);
            EXPECT_EQ(at(r, 15, 6), (Pixel{0, 0, 0, 255}));
        }
    }
}

TEST(LayerEffects, AStrokeReachesFromTheEdgeThatReachesFurthest) {
    // 1 px black strokes about a red layer of a few partly covered pixels,
    // as in the hole of a thin antialiased frame, over white; the same
    // whether or not a checkered patch far to the right gives the layer an
    // edge too long to measure from pixel by pixel.
    // - Outside: a clear pixel with a pixel covered 90% on its left and one
    //   covered 10% above takes 90% from the left, whichever comes first;
    //   one with only faint pixels beside it and a pixel covered 71% a
    //   diagonal step away, which faint pixels surround, takes
    //   1 + 0.71 - sqrt 2 of it.
    // - Inside: a wholly covered pixel with a pixel covered 10% on its left
    //   and one covered 90% above takes the stroke 90% from the left.
    // - A wholly covered pixel (a clear one, inside) whose four neighbours
    //   are covered a quarter (three quarters) reaches a diagonal step
    //   past them: 1 + 1 - sqrt 2 of the pixel there.
    struct Spot {
        int x, y, v;
    };
    struct Case {
        const char* style;
        bool block;  // the spots lie within a wholly covered block
        std::vector<Spot> spots;
        std::vector<Spot> red;  // pixels and the red they keep
    };
    const int diagonal = static_cast<int>(std::lround(255 * (std::sqrt(2.0) - 1)));
    const Case cases[] = {
        {"OutF",
         false,
         {{4, 5, 230}, {5, 4, 26}, {11, 6, 182}, {11, 5, 6}, {10, 6, 6}, {12, 6, 6}, {11, 7, 6}},
         {{5, 5, 255 - 230},
          {6, 4, 255 - 26},
          {10, 5, static_cast<int>(std::lround(255 * (std::sqrt(2.0) - 182 / 255.0)))}}},
        {"InsF", true, {{4, 5, 26}, {5, 4, 230}}, {{5, 5, 255 - 230}, {7, 7, 255}}},
        {"OutF",
         false,
         {{5, 6, 255}, {4, 6, 64}, {6, 6, 64}, {5, 5, 64}, {5, 7, 64}},
         {{6, 5, diagonal}, {4, 7, diagonal}}},
        {"InsF",
         true,
         {{5, 6, 0}, {4, 6, 191}, {6, 6, 191}, {5, 5, 191}, {5, 7, 191}},
         {{6, 5, diagonal}, {4, 7, diagonal}}},
    };
    for (const Case& c : cases)
        for (const bool checkered : {false, true}) {
            SCOPED_TRACE(std::string(c.style) + (checkered ? ", checkered" : ", plain"));
            Document d = Document::create(40, 12, ColorMode::RGB, 8, 3);
            solid(d, "white", {0, 0, 12, 40}, {255, 255, 255, 255});
            Layer& red = solid(d, "red", {0, 0, 12, 40}, {255, 0, 0, 255});
            const PlaneFormat f{40, 12, 8};
            std::vector<std::uint8_t> alpha(f.plane_bytes(), 0);
            auto set = [&](int x, int y, int v) {
                alpha[static_cast<std::size_t>(y) * 40 + x] = static_cast<std::uint8_t>(v);
            };
            if (c.block)
                for (int y = 2; y < 10; ++y)
                    for (int x = 1; x < 10; ++x) set(x, y, 255);
            for (const Spot& s : c.spots) set(s.x, s.y, s.v);
            if (checkered)
                for (int y = 0; y < 12; ++y)
                    for (int x = 18; x < 40; ++x) set(x, y, (x + y) % 2 ? 255 : 0);
            red.set_channel(channel_id::transparency, f, std::move(alpha));
            set_effects(red, {{"FrFX", solid_stroke(c.style, 1, rgb(0, 0, 0))}});
            const Raster r = Compositor(d).render();
            for (const Spot& p : c.red) EXPECT_NEAR(at(r, p.x, p.y)[0], p.v, 2) << p.x << "," << p.y;
        }
}

TEST(LayerEffects, AStrokeTakesTheShapeAsAnEightBitMaskHoldsIt) {
    // 1 px black strokes about a red 16-bit layer over white. A pixel the
    // shape covers to within half a level of 8 bits of all or of none is
    // covered wholly or not at all: no sliver of the outside (inside) or of
    // the shape (outside) lies in it for the stroke to grow from. One a
    // whole level off keeps its edge, and the stroke grows from it.
    struct Case {
        const char* style;
        bool block;         // the spot lies within a wholly covered block
        std::uint16_t spot;  // its coverage, at (5, 5)
        Pixel want;          // there
    };
    const Case cases[] = {
        {"InsF", true, 65500, {255, 0, 0, 255}},          // 0.4 of a level short of all
        {"InsF", true, 65535 - 257, {1, 0, 0, 255}},      // a level short: stroked
        {"OutF", false, 30, {255, 255, 255, 255}},        // 0.1 of a level: clear
        {"OutF", false, 257, {1, 0, 0, 255}},             // a level: stroked around
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.spot));
        Document d = Document::create(12, 12, ColorMode::RGB, 16, 3);
        solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
        Layer& red = solid(d, "red", {0, 0, 12, 12}, {255, 0, 0, 255});
        const PlaneFormat f{12, 12, 16};
        std::vector<std::uint16_t> alpha(144, 0);
        if (c.block)
            for (int y = 2; y < 10; ++y)
                for (int x = 2; x < 10; ++x) alpha[static_cast<std::size_t>(y) * 12 + x] = 65535;
        alpha[5 * 12 + 5] = c.spot;
        std::vector<std::uint8_t> bytes(f.plane_bytes());
        std::memcpy(bytes.data(), alpha.data(), bytes.size());
        red.set_channel(channel_id::transparency, f, std::move(bytes));
        set_effects(red, {{"FrFX", solid_stroke(c.style, 1, rgb(0, 0, 0))}});
        const Raster r = Compositor(d).render();
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(at(r, 5, 5)[i], c.want[i], 2) << i;
    }
}

namespace {

// A grey layer at rows and columns 2..9 of a white 12 x 12 document, its
// first column faint (covered 20 of 255) where asked.
Layer& grey_square(Document& d, bool faint_column) {
    solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
    Layer& l = solid(d, "grey", {2, 2, 10, 10}, {128, 128, 128, 255});
    if (faint_column) {
        const PlaneFormat f{8, 8, 8};
        std::vector<std::uint8_t> alpha(f.plane_bytes(), 255);
        for (int y = 0; y < 8; ++y) alpha[static_cast<std::size_t>(y) * 8] = 20;
        l.set_channel(channel_id::transparency, f, std::move(alpha));
    }
    return l;
}

// Paints effect `e` with a black-to-white linear gradient along x, aligned
// with the layer.
void paint_black_to_white(dsc::Descriptor& e) {
    namespace ts = vemora::engine::testing;
    e.set("Grad", dsc::Value::of_object(ts::stops_gradient(
                      {ts::color_stop(0, rgb_color(0, 0, 0)), ts::color_stop(4096, rgb_color(255, 255, 255))},
                      {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 100)})));
    e.set("Angl", dsc::Value::of_unit_float(fourcc("#Ang"), 0));
    e.set("Type", dsc::Value::of_enum("GrdT", "Lnr "));
    e.set("Algn", dsc::Value::of_bool(true));
    e.set("Scl ", percent(100));
}

}  // namespace

TEST(LayerEffects, AGradientStrokePlacesItsPointsAsTheGradientToolWould) {
    // A 1 px black-to-white stroke outside a grey layer, aligned with it,
    // along x. Its box is the pixels the layer covers at least half, grown
    // by the stroke's width; the line runs between whole pixels, each
    // pixel taking its value at its top-left corner. Without a faint
    // column the box spans columns 1..10, from x = 1 to 11: column 10
    // takes 0.9 of the way, column 6 half. With the first column faint it
    // spans columns 2..10: 8/9 and 4/9 of the way.
    struct Case {
        bool faint;
        double right, middle;  // shares of the way at (10, 5) and (6, 1)
    };
    for (const Case& c : {Case{false, 0.9, 0.5}, Case{true, 8 / 9.0, 4 / 9.0}}) {
        SCOPED_TRACE(c.faint);
        Document d = Document::create(12, 12, ColorMode::RGB, 8, 3);
        Layer& l = grey_square(d, c.faint);
        dsc::Descriptor s = effect("FrFX", rgb(0, 0, 0));
        s.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
        s.set("PntT", dsc::Value::of_enum("FrFl", "GrFl"));
        s.set("Sz  ", pixels(1));
        paint_black_to_white(s);
        set_effects(l, {{"FrFX", std::move(s)}});
        const Raster r = Compositor(d).render();
        EXPECT_NEAR(at(r, 10, 5)[0], c.right * 255, 1.5);
        EXPECT_NEAR(at(r, 6, 1)[0], c.middle * 255, 1.5);
    }
}

TEST(LayerEffects, AGradientOverlayOnACurvedShapeSpansTheBoxItsVersionDrawsItIn) {
    // A shape 24 x 12 whose left and right sides bulge as curves: their
    // control points stand at x = 1 and 23, the curves reach x = 2.75 and
    // 21.25. A black-to-white overlay along x, aligned with the layer:
    // versions before CS6 run it across the curves' bounds rounded to the
    // nearest pixel, x = 3 to 21; later ones across the control points',
    // x = 1 to 23. Pixel x takes (x + 0.5 - start) / (end - start) of the
    // way; a file without a version is drawn as later versions draw it.
    struct Case {
        const char* written_by;
        double start, end;
    };
    const Case cases[] = {{"Adobe Photoshop CS5", 3, 21}, {"Adobe Photoshop CC 2017", 1, 23}, {nullptr, 1, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written_by ? c.written_by : "no version");
        Document d = Document::create(24, 12, ColorMode::RGB, 8, 3);
        if (c.written_by) {
            VersionInfo v;
            for (const char* p = c.written_by; *p; ++p) v.reader_name += static_cast<char16_t>(*p);
            v.writer_name = u"Adobe Photoshop";
            d.resources().set(v);
        }
        Layer& shape = solid(d, "shape", {0, 0, 12, 24}, {255, 0, 0, 255});
        auto pt = [](double x, double y) { return PathPoint{x / 24, y / 12}; };
        VectorMaskBlock outline;
        outline.key = fourcc("vmsk");
        // (8, 2) curving out left to (8, 10), a line to (16, 10), curving
        // out right to (16, 2), a line back.
        outline.records = {PathRecord::path_fill_rule(),
                           PathRecord::length(true, 4),
                           PathRecord::knot(true, false, {pt(8, 2), pt(8, 2), pt(1, 2)}),
                           PathRecord::knot(true, false, {pt(1, 10), pt(8, 10), pt(8, 10)}),
                           PathRecord::knot(true, false, {pt(16, 10), pt(16, 10), pt(23, 10)}),
                           PathRecord::knot(true, false, {pt(23, 2), pt(16, 2), pt(16, 2)})};
        shape.blocks().set(outline);
        dsc::Descriptor o = effect("GrFl", rgb(0, 0, 0));
        paint_black_to_white(o);
        set_effects(shape, {{"GrFl", std::move(o)}});
        const Raster r = Compositor(d).render();
        for (int x : {4, 8, 12, 16, 19}) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(at(r, x, 6)[0], (x + 0.5 - c.start) / (c.end - c.start) * 255, 1.5);
        }
    }
}

TEST(LayerEffects, AStrokeTakesTheLayersPlaceWhereItLies) {
    // A 1 px stroke inside a red square over white (2 px when centred):
    // within the square, the stroke replaces the layer, so that what shows
    // through a faded stroke, or what a stroke in another mode blends
    // with, is the white beneath, not the red; the square's middle stays
    // red. Overprinted, the stroke blends with the layer's red instead,
    // as an overlay does; beside the square it still lies over the white.
    struct Case {
        const char* style;
        double size, opacity;
        const char* mode;
        int grey;         // the stroke's colour: (0, 255, 0) when 0
        Pixel edge;       // (4, 5), the square's first column
        Pixel beside;     // (3, 5), just outside it
        bool overprint = false;
    };
    const Pixel white{255, 255, 255, 255};
    const Case cases[] = {
        {"InsF", 1, 50, "Nrml", 0, {128, 255, 128, 255}, white},
        {"CtrF", 2, 50, "Nrml", 0, {128, 255, 128, 255}, {128, 255, 128, 255}},
        {"InsF", 1, 100, "Mltp", 128, {128, 128, 128, 255}, white},
        {"InsF", 1, 100, "Nrml", 0, {0, 255, 0, 255}, white},
        {"InsF", 1, 50, "Nrml", 0, {128, 128, 0, 255}, white, true},
        {"CtrF", 2, 50, "Nrml", 0, {128, 128, 0, 255}, {128, 255, 128, 255}, true},
        {"InsF", 1, 100, "Mltp", 128, {128, 0, 0, 255}, white, true},
        {"InsF", 1, 100, "Nrml", 0, {0, 255, 0, 255}, white, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.mode + " " + std::to_string(c.opacity) +
                     (c.overprint ? " overprint" : ""));
        Layer* red = nullptr;
        Document d = square(&red);
        dsc::Descriptor s = solid_stroke(c.style, c.size, c.grey ? rgb(c.grey, c.grey, c.grey) : rgb(0, 255, 0));
        s.set("Md  ", dsc::Value::of_enum("BlnM", c.mode));
        s.set("Opct", percent(c.opacity));
        s.set("overprint", dsc::Value::of_bool(c.overprint));
        set_effects(*red, {{"FrFX", std::move(s)}});
        const Raster r = Compositor(d).render();
        for (const auto& [x, want] : {std::pair{4, c.edge}, std::pair{3, c.beside}, std::pair{5, Pixel{255, 0, 0, 255}}})
            for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(at(r, x, 5)[i], want[i], 1) << x << " channel " << i;
    }
}

TEST(LayerEffects, InteriorEffectsColourAPartlyCoveredEdgeWhole) {
    // A red square whose right column is half covered, over black, with a
    // green overlay: the half-covered column shows half green over black
    // and none of the layer's own red, at any fill opacity.
    for (const int fill : {255, 0}) {
        SCOPED_TRACE(fill);
        Layer* red = nullptr;
        Document d = edged_square({0, 0, 0, 255}, fill, &red);
        set_effects(*red, {{"SoFi", effect("SoFi", rgb(0, 255, 0))}});
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 5, 5), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(at(r, 7, 5)[0], 0);
        EXPECT_NEAR(at(r, 7, 5)[1], 128, 1);
    }
    {
        // Blending interior effects as a group ('infx'): the fill opacity
        // fades the overlay with the layer, and the stroke stays whole.
        Layer* red = nullptr;
        Document d = square(&red);
        dsc::Descriptor stroke = effect("FrFX", rgb(0, 0, 255));
        stroke.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
        stroke.set("PntT", dsc::Value::of_enum("FrFl", "SClr"));
        stroke.set("Sz  ", pixels(1));
        set_effects(*red, {{"SoFi", effect("SoFi", rgb(0, 0, 0))}, {"FrFX", std::move(stroke)}});
        red->blocks().set(ByteValueBlock{fourcc("iOpa"), 51});
        red->blocks().set(ByteValueBlock{fourcc("infx"), 1});
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 5, 5), (Pixel{204, 204, 204, 255}));  // 20% black over white
        EXPECT_EQ(at(r, 3, 5), (Pixel{0, 0, 255, 255}));
    }
}

TEST(LayerEffects, AnEffectsOpacityWeighsTheColourUnderTheModesThatTakeFillInside) {
    // Under linear dodge and linear burn an effect's opacity scales its
    // colour before the blend, as a layer's fill does, so that a faint
    // effect still reaches white or black; normal fades the result.
    struct Case {
        const char* mode;
        int layer, colour, opacity, expected;
    } cases[] = {
        {"linearDodge", 200, 100, 50, 250},  // 200 + 50, not halfway to 255
        {"linearBurn", 100, 50, 50, 0},      // 100 - 102, not halfway to 0
        {"Nrml", 200, 100, 50, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Document d = Document::create(12, 12, ColorMode::RGB, 8, 3);
        solid(d, "white", {0, 0, 12, 12}, {255, 255, 255, 255});
        const auto v = static_cast<std::uint8_t>(c.layer);
        Layer& l = solid(d, "grey", {4, 4, 8, 8}, {v, v, v, 255});
        dsc::Descriptor overlay = effect("SoFi", rgb(c.colour, c.colour, c.colour));
        overlay.set("Md  ", dsc::Value::of_enum("BlnM", c.mode));
        overlay.set("Opct", percent(c.opacity));
        set_effects(l, {{"SoFi", std::move(overlay)}});
        EXPECT_NEAR(at(Compositor(d).render(), 5, 5)[0], c.expected, 1);
    }
    {
        // The same within an inner bevel: a 15% linear dodge highlight
        // lifts a light layer to white on the lit side.
        Document d = Document::create(24, 24, ColorMode::RGB, 8, 3);
        Layer& l = solid(d, "light", {4, 4, 20, 20}, {240, 240, 240, 255});
        set_effects(l, {{"ebbl", inner_bevel("linearDodge", 15, 0)}});
        const Raster r = Compositor(d).render();
        EXPECT_EQ(at(r, 12, 4)[0], 255);
        EXPECT_NEAR(at(r, 12, 12)[0], 240, 1);
    }
}

TEST(LayerEffects, TheLayerHidesItsShadowOnceOverAnAntialiasedEdge) {
    // A red square with a half-covered right column and a black shadow one
    // pixel to the right: under that column the shadow lies whole (it is
    // the shadow of the full column before), so the column is half red,
    // half shadow. At fill 0 the shadow stays knocked out inside the
    // square.
    for (const int fill : {255, 0}) {
        SCOPED_TRACE(fill);
        Layer* red = nullptr;
        Document d = edged_square({255, 255, 255, 255}, fill, &red);
        dsc::Descriptor s = shadow("DrSh", 180, 1, 0);
        s.set("Md  ", dsc::Value::of_enum("BlnM", "Nrml"));
        set_effects(*red, {{"DrSh", std::move(s)}});
        const Raster r = Compositor(d).render();
        if (fill == 255) {
            EXPECT_NEAR(at(r, 7, 5)[0], 128, 1);
            EXPECT_EQ(at(r, 7, 5)[1], 0);
        } else {
            EXPECT_EQ(at(r, 5, 5), (Pixel{255, 255, 255, 255}));
        }
        EXPECT_NEAR(at(r, 8, 5)[0], 127, 1);  // the shadow of the half-covered column
    }
}

TEST(LayerEffects, AShapeBurstStrokeRunsAcrossItsWidth) {
    // A black-to-white shape burst across a 4 px stroke of a square: from
    // the stroke's outer edge (dark) to its inner edge (light), reversed
    // on request, the same in any band.
    namespace ts = vemora::engine::testing;
    const dsc::Descriptor grad =
        ts::stops_gradient({ts::color_stop(0, rgb_color(0, 0, 0)), ts::color_stop(4096, rgb_color(255, 255, 255))},
                           {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 100)});
    auto draw = [&](const char* style, bool reverse, int band_rows) {
        Document d = Document::create(24, 24, ColorMode::RGB, 8, 3);
        solid(d, "blue", {0, 0, 24, 24}, {0, 0, 255, 255});
        Layer& red = solid(d, "red", {8, 8, 16, 16}, {255, 0, 0, 255});
        dsc::Descriptor s = effect("FrFX", rgb(0, 255, 0));
        s.remove("Clr ");
        s.set("Styl", dsc::Value::of_enum("FStl", style));
        s.set("PntT", dsc::Value::of_enum("FrFl", "GrFl"));
        s.set("Sz  ", pixels(4));
        s.set("Grad", dsc::Value::of_object(grad));
        s.set("Type", dsc::Value::of_enum("GrdT", dsc::Identifier::string("shapeburst")));
        s.set("Rvrs", dsc::Value::of_bool(reverse));
        s.set("Scl ", percent(100));
        set_effects(red, {{"FrFX", std::move(s)}});
        composite::CompositeOptions o;
        if (band_rows) o.band_rows = band_rows;
        const Compositor c(d, o);
        EXPECT_TRUE(c.report().empty());
        return c.render();
    };
    struct Case {
        const char* style;
        int outer, inner;  // the stroke's outermost and innermost column on row 12
    };
    for (const Case c : {Case{"OutF", 4, 7}, Case{"InsF", 8, 11}, Case{"CtrF", 6, 9}}) {
        SCOPED_TRACE(c.style);
        const Raster r = draw(c.style, false, 0);
        // Gray, growing inwards by the distance: 1/8, 3/8, 5/8, 7/8 of the way.
        for (int x = c.outer; x <= c.inner; ++x) {
            const Pixel p = at(r, x, 12);
            EXPECT_EQ(p[0], p[2]) << x;
            EXPECT_NEAR(p[1], (2 * (x - c.outer) + 1) * 255 / 8.0, 2) << x;
        }
        // The same on every side of the square.
        EXPECT_EQ(at(r, 12, c.outer), at(r, c.outer, 12));
        EXPECT_EQ(at(r, 23 - c.outer, 12), at(r, c.outer, 12));
        EXPECT_EQ(at(r, 0, 0), (Pixel{0, 0, 255, 255}));
        const Raster reversed = draw(c.style, true, 0);
        EXPECT_NEAR(at(reversed, c.outer, 12)[1], 255 - at(r, c.outer, 12)[1], 1);
        for (int rows : {1, 5}) {
            const Raster banded = draw(c.style, false, rows);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) ASSERT_EQ(at(banded, x, y), at(r, x, y)) << rows << ": " << x << "," << y;
        }
    }
}

TEST(LayerEffects, AShapeBurstOverlayRunsFromTheEdgeToTheDeepestPoint) {
    // A black-to-white shape burst over an 8 x 8 square: the edge pixels
    // lie half a pixel in, the centre ones three and a half: 1/7, 3/7, 5/7
    // and 7/7 of the way; at 50 % twice as far, held at the end; the same
    // in any band, though the square's middle lies outside most.
    namespace ts = vemora::engine::testing;
    const dsc::Descriptor grad =
        ts::stops_gradient({ts::color_stop(0, rgb_color(0, 0, 0)), ts::color_stop(4096, rgb_color(255, 255, 255))},
                           {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 100)});
    auto draw = [&](double scale, int band_rows) {
        Document d = Document::create(24, 24, ColorMode::RGB, 8, 3);
        solid(d, "blue", {0, 0, 24, 24}, {0, 0, 255, 255});
        Layer& red = solid(d, "red", {8, 8, 16, 16}, {255, 0, 0, 255});
        dsc::Descriptor o = effect("GrFl", rgb(0, 0, 0));
        o.remove("Clr ");
        o.set("Grad", dsc::Value::of_object(grad));
        o.set("Type", dsc::Value::of_enum("GrdT", dsc::Identifier::string("shapeburst")));
        o.set("Scl ", percent(scale));
        set_effects(red, {{"GrFl", std::move(o)}});
        composite::CompositeOptions opt;
        if (band_rows) opt.band_rows = band_rows;
        const Compositor c(d, opt);
        EXPECT_TRUE(c.report().empty());
        return c.render();
    };
    for (const double scale : {100.0, 50.0}) {
        SCOPED_TRACE(scale);
        const Raster r = draw(scale, 0);
        for (int k = 0; k < 4; ++k) {
            const double want = std::min(1.0, (2 * k + 1) / 7.0 * 100 / scale) * 255;
            EXPECT_NEAR(at(r, 8 + k, 12)[0], want, 2) << k;
            EXPECT_EQ(at(r, 15 - k, 12), at(r, 8 + k, 12)) << k;
            EXPECT_EQ(at(r, 12, 8 + k), at(r, 8 + k, 12)) << k;
        }
        EXPECT_EQ(at(r, 7, 12), (Pixel{0, 0, 255, 255}));  // outside the square
        for (int rows : {1, 5}) {
            const Raster banded = draw(scale, rows);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) ASSERT_EQ(at(banded, x, y), at(r, x, y)) << rows << ": " << x << "," << y;
        }
    }
    // Its bounds are the layer's: the shape it reads around draws nothing.
    dsc::Descriptor o = effect("GrFl", rgb(0, 0, 0));
    o.set("Grad", dsc::Value::of_object(grad));
    o.set("Type", dsc::Value::of_enum("GrdT", dsc::Identifier::string("shapeburst")));
    const Rect layer{8, 8, 16, 16};
    EXPECT_LE(composite::effect_bounds(o, "GrFl", layer, 120).width(), layer.width() + 4);
}

TEST(LayerEffects, GradientAndPatternEffectsDrawInEveryColourMode) {
    // In CMYK, gray and Lab documents a gradient or pattern of one colour
    // draws as that colour does in a colour overlay, stroke or glow.
    namespace ts = vemora::engine::testing;
    const dsc::Descriptor orange = rgb_color(230, 120, 40);
    const dsc::Descriptor grad = ts::stops_gradient({ts::color_stop(0, orange), ts::color_stop(4096, orange)},
                                                    {ts::opacity_stop(0, 100), ts::opacity_stop(4096, 100)});
    auto painted = [&](dsc::Descriptor e, bool as_gradient, bool as_pattern) {
        if (as_gradient || as_pattern) e.remove("Clr ");
        if (as_gradient) e.set("Grad", dsc::Value::of_object(grad));
        if (as_pattern) {
            e.set("Ptrn", pattern_named("one"));
            e.set("Algn", dsc::Value::of_bool(true));
        }
        return e;
    };
    struct Kind {
        const char* name;
        const char* key;
        bool pattern;  // else a gradient
    };
    const Kind kinds[] = {{"gradient overlay", "GrFl", false},
                          {"pattern overlay", "patternFill", true},
                          {"gradient stroke", "FrFX", false},
                          {"pattern stroke", "FrFX", true},
                          {"gradient glow", "OrGl", false}};
    auto ring = [](const Kind& k) { return k.key == std::string("FrFX") || k.key == std::string("OrGl"); };
    const struct {
        ColorMode mode;
        int channels;
    } modes[] = {{ColorMode::CMYK, 4}, {ColorMode::Grayscale, 1}, {ColorMode::Lab, 3}};
    for (const auto& m : modes) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + " in mode " + std::to_string(static_cast<int>(m.mode)));
            auto draw = [&](bool filled) {
                Document d = Document::create(16, 16, m.mode, 8, m.channels);
                set_patterns(d, {one_colour_pattern("one", 0xFFE67828)});
                Layer& l = d.add_layer("square", {4, 4, 12, 12});
                const PlaneFormat f{8, 8, 8};
                for (int c = 0; c < m.channels; ++c)
                    l.set_channel(static_cast<std::int16_t>(c), f, std::vector<std::uint8_t>(f.plane_bytes(), 60));
                l.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 255));
                dsc::Descriptor e = effect(k.key, dsc::Value::of_object(orange));
                if (k.key == std::string("FrFX")) {
                    e.set("Styl", dsc::Value::of_enum("FStl", "OutF"));
                    e.set("Sz  ", pixels(2));
                    if (filled) e.set("PntT", dsc::Value::of_enum("FrFl", k.pattern ? "Ptrn" : "GrFl"));
                } else if (k.key == std::string("OrGl")) {
                    e.set("blur", pixels(3));
                }
                // Overlays are matched by a colour overlay; strokes and
                // glows by themselves in one colour.
                if (!filled) {
                    set_effects(l, {{ring(k) ? k.key : "SoFi", std::move(e)}});
                } else {
                    set_effects(l, {{k.key, painted(std::move(e), !k.pattern, k.pattern)}});
                }
                const Compositor c(d);
                for (const std::string& line : c.report())
                    EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
                return read_all(*c.native_rows());
            };
            const Raster want = draw(false), got = draw(true);
            const std::size_t n = static_cast<std::size_t>(m.channels) + 1;
            // Something was drawn: the square's middle or the ring around it.
            const int probe = ring(k) ? 3 : 8;
            EXPECT_NE(want.row(8)[n * probe], 60);
            for (int y = 0; y < 16; ++y)
                for (std::size_t i = 0; i < 16 * n; ++i)
                    ASSERT_NEAR(got.row(y)[i], want.row(y)[i], 1) << "x " << i / n << " y " << y << " channel " << i % n;
        }
    }
}

TEST(LayerEffects, AGrayPatternInAGrayDocumentKeepsItsValues) {
    for (const int gray : {37, 100, 201}) {
        Document d = Document::create(8, 8, ColorMode::Grayscale, 8, 1);
        Pattern p = one_colour_pattern("g", 0xFF000000u | static_cast<std::uint32_t>(gray) << 16);
        p.image_mode = static_cast<std::uint32_t>(ColorMode::Grayscale);
        p.arrays[1] = p.arrays[2] = PatternArray{};
        set_patterns(d, {p});
        Layer& l = d.add_layer("square", {2, 2, 6, 6});
        const PlaneFormat f{4, 4, 8};
        l.set_channel(0, f, std::vector<std::uint8_t>(f.plane_bytes(), 0));
        l.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 255));
        dsc::Descriptor e = effect("patternFill", rgb(0, 0, 0));
        e.remove("Clr ");
        e.set("Ptrn", pattern_named("g"));
        set_effects(l, {{"patternFill", std::move(e)}});
        const Compositor c(d);
        EXPECT_TRUE(c.report().empty());
        const Raster r = read_all(*c.native_rows());
        EXPECT_EQ(r.row(3)[2 * 3], gray);
        EXPECT_EQ(r.row(3)[2 * 3 + 1], 255);
    }
}

TEST(PatternPlacement, EitherLinkKeyUnlinksTheTiles) {
    const struct {
        int algn, lnkd;  // -1: absent
        bool linked;
    } cases[] = {{-1, -1, true}, {1, -1, true}, {0, -1, false}, {-1, 0, false}, {1, 0, false}, {0, 1, false},
                 {1, 1, true}};
    for (const auto& c : cases) {
        dsc::Descriptor d;
        if (c.algn >= 0) d.set("Algn", dsc::Value::of_bool(c.algn == 1));
        if (c.lnkd >= 0) d.set("Lnkd", dsc::Value::of_bool(c.lnkd == 1));
        EXPECT_EQ(composite::parse_pattern_placement(d).align, c.linked) << c.algn << " " << c.lnkd;
        EXPECT_EQ(composite::pattern_linked(d), c.linked);
    }
}

TEST(LayerEffects, AGradientOverlayAlignsWithThePixelsAtLeastHalfCovered) {
    // A layer whose left column is faint: a black-to-white overlay aligned
    // with the layer runs across the seven columns that are covered, not
    // across the faint margin too.
    Document d = Document::create(12, 12, ColorMode::RGB, 8, 3);
    Layer& l = grey_square(d, true);
    dsc::Descriptor overlay = effect("GrFl", rgb(0, 0, 0));
    paint_black_to_white(overlay);
    set_effects(l, {{"GrFl", std::move(overlay)}});
    const Raster r = Compositor(d).render();
    EXPECT_NEAR(at(r, 3, 5)[0], 0, 1);
    EXPECT_NEAR(at(r, 6, 5)[0], 128, 1);
    EXPECT_NEAR(at(r, 9, 5)[0], 255, 1);
}

namespace {

// The old effects block: a header, then records of (key, body).
std::vector<std::uint8_t> legacy_block(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& records) {
    std::vector<std::uint8_t> out = {0, 0, 0, static_cast<std::uint8_t>(records.size())};
    for (const auto& [key, body] : records) {
        out.insert(out.end(), {'8', 'B', 'I', 'M'});
        out.insert(out.end(), key.begin(), key.end());
        const auto n = static_cast<std::uint32_t>(body.size());
        out.insert(out.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

void put_fixed(std::vector<std::uint8_t>& b, int v) {
    b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v), 0, 0});
}

// A colour structure: space, then four 16-bit components.
void put_color(std::vector<std::uint8_t>& b, std::uint16_t space, std::array<std::uint16_t, 3> c) {
    b.insert(b.end(), {static_cast<std::uint8_t>(space >> 8), static_cast<std::uint8_t>(space)});
    for (std::uint16_t v : c) b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    b.insert(b.end(), {0, 0});
}

void put_mode(std::vector<std::uint8_t>& b, const char* key) {
    b.insert(b.end(), {'8', 'B', 'I', 'M'});
    b.insert(b.end(), key, key + 4);
}

// A version 2 drop shadow of `color`: hard-edged, normal, opaque, lit
// from `angle` (its own) at `distance`.
std::vector<std::uint8_t> legacy_shadow(int angle, int distance, std::uint16_t space = 0,
                                        std::array<std::uint16_t, 3> color = {0, 0, 0}) {
    std::vector<std::uint8_t> b = {0, 0, 0, 2};
    put_fixed(b, 0);  // blur
    put_fixed(b, 0);  // intensity
    put_fixed(b, angle);
    put_fixed(b, distance);
    put_color(b, space, color);
    put_mode(b, "norm");
    b.insert(b.end(), {1, 0, 255});  // enabled, own angle, opacity
    put_color(b, space, color);
    return b;
}

std::vector<std::uint8_t> legacy_common(bool visible) {
    return {0, 0, 0, 0, static_cast<std::uint8_t>(visible), 0, 0};
}

}  // namespace

TEST(LayerEffects, TheOldEffectsBlockDrawsWhereNoOtherIs) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records;
        bool with_newer;  // an object-based block (effects switched off) beside it
        Pixel below;      // under the square, where a shadow from above falls
        std::vector<std::string> report;
    };
    const Pixel dark = {0, 0, 0, 255}, white = {255, 255, 255, 255};
    std::vector<std::uint8_t> cut = legacy_shadow(90, 3);
    cut.resize(30);
    const std::vector<Case> cases = {
        {"shadow", {{"cmnS", legacy_common(true)}, {"dsdw", legacy_shadow(90, 3)}}, false, dark, {}},
        {"switched off", {{"cmnS", legacy_common(false)}, {"dsdw", legacy_shadow(90, 3)}}, false, white, {}},
        {"newer block wins", {{"dsdw", legacy_shadow(90, 3)}}, true, white, {}},
        {"gray, as ink", {{"dsdw", legacy_shadow(90, 3, 8, {10000, 0, 0})}}, false, dark, {}},
        {"unknown colour space",
         {{"dsdw", legacy_shadow(90, 3, 3, {0, 0, 0})}},
         false,
         white,
         {"layer 'red': drop shadow effect not rendered"}},
        {"cut short", {{"dsdw", cut}}, false, white, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer* red = nullptr;
        Document d = square(&red);
        red->blocks().set_data(fourcc("lrFX"), legacy_block(c.records));
        if (c.with_newer) set_effects(*red, {{"DrSh", shadow("DrSh", 90, 3, 0)}}, false);
        const std::vector<std::uint8_t> kept = red->blocks().find(fourcc("lrFX"))->data;
        const Compositor comp(d);
        const Raster r = comp.render();
        EXPECT_EQ(at(r, 5, 10), c.below);
        EXPECT_EQ(at(r, 5, 5), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(at(r, 1, 1), white);
        EXPECT_EQ(comp.report(), c.report);
        // Drawing leaves the block as it was.
        EXPECT_EQ(red->blocks().find(fourcc("lrFX"))->data, kept);
    }
}

namespace {

// The corpus document with every kind of effect; nothing without the corpus.
std::optional<Document> effects_document() {
    try {
        return Document::open((vemora::engine::testing::corpus_root() / "agpsd/effects/src.psd").string());
    } catch (const Exception&) {
        return std::nullopt;
    }
}

}  // namespace

TEST(LayerEffects, TheOldEffectsBlockDrawsAsTheNewerOne) {
    // Photoshop writes both blocks; read from the old one alone, each
    // layer whose effects it can hold draws as from the newer one.
    const std::optional<Document> opened = effects_document();
    if (!opened) GTEST_SKIP() << "no corpus";
    const Document& original = *opened;
    for (const char* name : {"drop shadow", "inner shadow", "inner outer glow", "bevel"}) {
        SCOPED_TRACE(name);
        auto only = [&](const char* keep) {
            Document d = original;
            bool found = false;
            for (Layer& l : d.layers()) {
                const bool it = l.name() == name;
                found = found || it;
                l.set_visible(it || l.name() == "Background");
                if (it) l.blocks().remove(fourcc(keep == std::string("lrFX") ? "lfx2" : "lrFX"));
            }
            EXPECT_TRUE(found);
            return d;
        };
        const Document newer = only("lfx2"), older = only("lrFX");
        const Compositor a(newer), b(older);
        EXPECT_TRUE(b.report().empty()) << b.report().front();
        const Raster ra = a.render(), rb = b.render();
        ASSERT_EQ(ra.width(), rb.width());
        double sum = 0, worst = 0;
        std::size_t n = 0;
        for (int y = 0; y < static_cast<int>(ra.height()); ++y)
            for (int x = 0; x < static_cast<int>(ra.width()); ++x) {
                const Pixel p = at(ra, x, y), q = at(rb, x, y);
                for (int ch = 0; ch < 4; ++ch) {
                    const double diff =
                        std::abs(int(p[static_cast<std::size_t>(ch)]) - int(q[static_cast<std::size_t>(ch)]));
                    sum += diff, worst = std::max(worst, diff), ++n;
                }
            }
        // What the old block cannot hold (a glow's range, a shadow's
        // spread) moves some pixels; on average they stay within a level.
        EXPECT_LT(sum / static_cast<double>(n), 1.0) << "max " << worst;
    }
}

TEST(LayerEffects, SpilledEffectBlocksDrawAndSaveAsInMemory) {
    const std::optional<Document> opened = effects_document();
    if (!opened) GTEST_SKIP() << "no corpus";
    const Document& original = *opened;
    auto save = [](const Document& d) {
        MemoryStream out;
        d.save(out);
        return out.take_bytes();
    };
    const std::vector<std::uint8_t> as_read = save(original);
    const Raster drawn = Compositor(original).render();
    const std::array<FourCC, 4> keys{fourcc("lfx2"), fourcc("lfxs"), fourcc("lmfx"), fourcc("lrFX")};
    auto spilled_blocks = [&](const Document& d) {
        std::size_t n = 0;
        for (const Layer& l : d.layers())
            for (const TaggedBlock& b : l.blocks().stored())
                if (std::find(keys.begin(), keys.end(), b.key) != keys.end()) {
                    EXPECT_EQ(b.data.empty(), b.spilled != nullptr);
                    n += b.spilled ? 1 : 0;
                }
        return n;
    };

    Document d = original;
    const std::uint64_t bytes = d.spill_effect_blocks(std::filesystem::temp_directory_path().string());
    EXPECT_GT(bytes, 0u);
    const std::size_t spilled = spilled_blocks(d);
    EXPECT_GT(spilled, 4u);
    // Saving reads them for the writing and leaves them where they are.
    EXPECT_EQ(save(d), as_read);
    EXPECT_EQ(spilled_blocks(d), spilled);
    // A copy shares the file; drawing reads the blocks back.
    const Document copy = d;
    const Raster again = Compositor(copy).render();
    ASSERT_EQ(again.bytes().size(), drawn.bytes().size());
    EXPECT_TRUE(std::equal(again.bytes().begin(), again.bytes().end(), drawn.bytes().begin()));
    EXPECT_LT(spilled_blocks(copy), spilled);
    EXPECT_EQ(spilled_blocks(d), spilled);
    for (const Layer& l : original.layers())
        for (const FourCC key : keys)
            if (const TaggedBlock* b = l.blocks().find(key)) {
                bool seen = false;
                for (const Layer& m : d.layers())
                    if (m.name() == l.name() && m.blocks().find(key)) seen = m.blocks().find(key)->data == b->data;
                EXPECT_TRUE(seen) << l.name();
            }
    EXPECT_EQ(spilled_blocks(d), 0u);
    EXPECT_EQ(save(d), as_read);

    // No file can be made: the blocks stay in memory.
    Document e = original;
    EXPECT_THROW(e.spill_effect_blocks("/nonexistent/vemora-spill"), IOException);
    EXPECT_EQ(spilled_blocks(e), 0u);
    EXPECT_EQ(save(e), as_read);
}

TEST(LegacyEffectsBlock, CorpusBlocksWriteBackByteForByte) {
    if (!std::filesystem::exists(vemora::engine::testing::corpus_root())) GTEST_SKIP() << "no corpus";
    std::size_t blocks = 0;
    vemora::engine::testing::for_each_document([&](const Document& d, const std::string& path) {
        for (const Layer& l : d.layers()) {
            const TaggedBlock* b = l.blocks().find(fourcc("lrFX"));
            if (!b) continue;
            SCOPED_TRACE(path + " layer '" + l.name() + "'");
            ++blocks;
            EXPECT_EQ(encode(parse_legacy_effects(b->data)), b->data);
            const psd::descriptor::Descriptor read = psd::legacy_effects_descriptor(b->data);
            EXPECT_EQ(psd::legacy_effects_after_edit(b->data, read, read), b->data);
            // Every setting written anew from what it reads as gives the
            // bytes it was read from.
            psd::descriptor::Descriptor none;
            none.set("masterFXSwitch", psd::descriptor::Value::of_bool(read.boolean("masterFXSwitch", true)));
            EXPECT_EQ(psd::legacy_effects_after_edit(b->data, none, read), b->data);
        }
    });
    EXPECT_GT(blocks, 10u);
}

TEST(LegacyEffectsBlock, EditsReachOnlyTheSettingsTheyChange) {
    using psd::descriptor::Descriptor;
    using DV = psd::descriptor::Value;
    // A version 0 outer glow of blur 5 and intensity 37.
    std::vector<std::uint8_t> glow = {0, 0, 0, 0};
    put_fixed(glow, 5);
    glow.insert(glow.end(), {0, 0, 0, 37});
    put_color(glow, 0, {65535, 65535, 0});
    put_mode(glow, "scrn");
    glow.insert(glow.end(), {1, 191});
    std::vector<std::uint8_t> shadow = legacy_shadow(120, 4);
    shadow[11] = 75;  // intensity, which no descriptor item holds
    const std::vector<std::uint8_t> original = legacy_block(
        {{"cmnS", legacy_common(true)}, {"dsdw", shadow}, {"isdw", legacy_shadow(90, 2)}, {"oglw", glow}});
    const Descriptor before = psd::legacy_effects_descriptor(original);
    auto color = [](double r, double g, double b) {
        Descriptor c;
        c.class_id = "RGBC";
        c.set("Rd  ", DV::of_double(r));
        c.set("Grn ", DV::of_double(g));
        c.set("Bl  ", DV::of_double(b));
        return DV::of_object(c);
    };
    auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 8), b[at + 1] = static_cast<std::uint8_t>(v);
    };
    struct Case {
        const char* name;
        std::function<void(Descriptor&)> edit;
        std::function<void(LegacyEffectsBlock&)> expected;  // on the block as read
    };
    auto record = [](LegacyEffectsBlock& b, const char* key) -> std::vector<std::uint8_t>& {
        return std::find_if(b.records.begin(), b.records.end(), [&](const auto& r) { return r.key == key; })->body;
    };
    const std::vector<Case> cases = {
        {"no edit", [](Descriptor&) {}, [](LegacyEffectsBlock&) {}},
        {"shadow distance and colour",
         [&](Descriptor& d) {
             d.object("DrSh")->set("Dstn", DV::of_unit_float(fourcc("#Pxl"), 7.5));
             d.object("DrSh")->set("Clr ", color(255, 0, 0));
         },
         [&](LegacyEffectsBlock& b) {
             std::vector<std::uint8_t>& r = record(b, "dsdw");
             r[16] = 0, r[17] = 7, r[18] = 0x80, r[19] = 0;
             put16(r, 22, 65535), put16(r, 43, 65535);  // and the native copy
         }},
        {"glow switched off and faded",
         [](Descriptor& d) {
             d.object("OrGl")->set("enab", DV::of_bool(false));
             d.object("OrGl")->set("Opct", DV::of_unit_float(fourcc("#Prc"), 50));
         },
         [&](LegacyEffectsBlock& b) { record(b, "oglw")[30] = 0, record(b, "oglw")[31] = 128; }},
        {"inner shadow removed", [](Descriptor& d) { d.remove("IrSh"); },
         [](LegacyEffectsBlock& b) {
             b.records.erase(b.records.begin() + 2);
             b.count = 3;
         }},
        {"bevel switched on",
         [](Descriptor& d) {
             Descriptor e;
             e.class_id = "ebbl";
             e.set("enab", DV::of_bool(true));
             e.set("bvlS", DV::of_enum("BESl", "OtrB"));
             e.set("hglM", DV::of_enum("BlnM", "Scrn"));
             e.set("hglO", DV::of_unit_float(fourcc("#Prc"), 50));
             d.set("ebbl", DV::of_object(e));
         },
         [](LegacyEffectsBlock& b) {
             std::vector<std::uint8_t> r(78, 0);
             r[3] = 2;
             std::memcpy(r.data() + 16, "8BIMscrn8BIMnorm", 16);
             r[52] = 1, r[53] = 128, r[55] = 1;
             b.records.push_back({"8BIM", "bevl", r});
             b.count = 5;
         }},
        {"master switch", [](Descriptor& d) { d.set("masterFXSwitch", DV::of_bool(false)); },
         [&](LegacyEffectsBlock& b) { record(b, "cmnS")[4] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor after = before;
        c.edit(after);
        LegacyEffectsBlock expected = parse_legacy_effects(original);
        c.expected(expected);
        const auto written = psd::legacy_effects_after_edit(original, before, after);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, encode(expected));
    }
    // A block whose record runs past its end is not rewritten.
    std::vector<std::uint8_t> cut = original;
    cut.resize(cut.size() - 3);
    Descriptor after = before;
    after.set("masterFXSwitch", DV::of_bool(false));
    EXPECT_FALSE(psd::legacy_effects_after_edit(cut, before, after));
    EXPECT_THROW(parse_legacy_effects(cut), Exception);
}

namespace {

// The colour of the effect `key` in the layer's object-based effects.
composite::GradientColor effect_color(const Layer& l, const char* key) {
    const EffectsBlock b = parse_effects_block(l.blocks().find(fourcc("lfx2"))->data, "lfx2");
    return composite::parse_color(*b.body.object(key)->object("Clr "));
}

bool grey(const Pixel& p) {
    return std::abs(p[0] - p[1]) <= 1 && std::abs(p[1] - p[2]) <= 1;
}

}  // namespace

TEST(LayerEffects, DocumentWideColourChangesReachTheEffects) {
    // A blue colour overlay and a green drop shadow, both also in the old
    // block, and a noise gradient overlay on a second square.
    auto make = [](Layer** red, Layer** noisy) {
        Document d = square(red);
        set_effects(**red, {{"DrSh", shadow("DrSh", 90, 3, 0)}, {"SoFi", effect("SoFi", rgb(0, 0, 255))}});
        dsc::Descriptor fx = parse_effects_block((*red)->blocks().find(fourcc("lfx2"))->data, "lfx2").body;
        fx.object("DrSh")->set("Clr ", rgb(0, 200, 0));
        EffectsBlock b;
        b.body = fx;
        (*red)->blocks().set_data(fourcc("lfx2"), encode(b));
        (*red)->blocks().set_data(fourcc("lrFX"),
                                  legacy_block({{"cmnS", legacy_common(true)},
                                                {"dsdw", legacy_shadow(90, 3, 0, {0, 51400, 0})}}));
        *noisy = &solid(d, "noisy", {0, 0, 3, 12}, {255, 0, 0, 255});
        dsc::Descriptor grad;
        grad.class_id = "Grdn";
        grad.set("Nm  ", dsc::Value::of_text(u"Noise"));
        grad.set("GrdF", dsc::Value::of_enum("GrdF", "ClNs"));
        grad.set("ShTr", dsc::Value::of_bool(false));
        grad.set("VctC", dsc::Value::of_bool(false));
        grad.set("ClrS", dsc::Value::of_enum("ClrS", "RGBC"));
        grad.set("RndS", dsc::Value::of_integer(7));
        grad.set("Smth", dsc::Value::of_integer(4096));
        grad.set("Mnm ", dsc::Value::of_list({dsc::Value::of_integer(0), dsc::Value::of_integer(0),
                                              dsc::Value::of_integer(0), dsc::Value::of_integer(0)}));
        grad.set("Mxm ", dsc::Value::of_list({dsc::Value::of_integer(100), dsc::Value::of_integer(100),
                                              dsc::Value::of_integer(100), dsc::Value::of_integer(100)}));
        dsc::Descriptor overlay = effect("GrFl", rgb(0, 0, 0));
        overlay.remove("Clr ");
        overlay.set("Grad", dsc::Value::of_object(grad));
        overlay.set("Type", dsc::Value::of_enum("GrdT", "Lnr "));
        overlay.set("Angl", dsc::Value::of_unit_float(fourcc("#Ang"), 0));
        overlay.set("Scl ", percent(100));
        set_effects(**noisy, {{"GrFl", overlay}});
        return d;
    };
    Layer *red = nullptr, *noisy = nullptr;
    Document d = make(&red, &noisy);
    const Raster before = Compositor(d).render();
    ASSERT_EQ(at(before, 5, 5), (Pixel{0, 0, 255, 255}));
    ASSERT_FALSE(grey(at(before, 5, 10)));
    ASSERT_FALSE(grey(at(before, 2, 1)) && grey(at(before, 6, 1)) && grey(at(before, 10, 1)));

    // An operation that changes nothing leaves every block as it was.
    const std::vector<std::uint8_t> fx = red->blocks().find(fourcc("lfx2"))->data;
    const std::vector<std::uint8_t> legacy = red->blocks().find(fourcc("lrFX"))->data;
    const std::vector<std::uint8_t> noise = noisy->blocks().find(fourcc("lfx2"))->data;
    image::map_pixels(d, [](const Raster& r) { return r; });
    EXPECT_EQ(red->blocks().find(fourcc("lfx2"))->data, fx);
    EXPECT_EQ(red->blocks().find(fourcc("lrFX"))->data, legacy);
    EXPECT_EQ(noisy->blocks().find(fourcc("lfx2"))->data, noise);

    image::map_pixels(d, [](const Raster& r) {
        Raster out = r;
        imaging::grayscale(out);
        return out;
    });
    const Raster after = Compositor(d).render();
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) EXPECT_TRUE(grey(at(after, x, y))) << x << ", " << y;
    // The grey of what was drawn: the overlay's blue, the shadow's green.
    Raster blue(1, 1, PixelFormat::rgba8());
    std::memcpy(blue.row(0), std::array<std::uint8_t, 4>{0, 0, 255, 255}.data(), 4);
    imaging::grayscale(blue);
    EXPECT_EQ(at(after, 5, 5)[0], blue.row(0)[0]);
    const composite::GradientColor overlay = effect_color(*red, "SoFi"), shade = effect_color(*red, "DrSh");
    EXPECT_EQ(overlay.values[0], overlay.values[2]);
    EXPECT_EQ(shade.values[0], shade.values[1]);
    // The old block follows the new one.
    const dsc::Descriptor old = legacy_effects_descriptor(red->blocks().find(fourcc("lrFX"))->data);
    const composite::GradientColor old_shade = composite::parse_color(*old.object("DrSh")->object("Clr "));
    EXPECT_NEAR(old_shade.values[0], shade.values[0], 0.5);
    EXPECT_NEAR(old_shade.values[1], shade.values[1], 0.5);
    // The noise gradient became the solid gradient of what it drew.
    const EffectsBlock n = parse_effects_block(noisy->blocks().find(fourcc("lfx2"))->data, "lfx2");
    const composite::Gradient g = composite::parse_gradient(*n.body.object("GrFl")->object("Grad"));
    EXPECT_EQ(g.kind, composite::Gradient::Kind::Solid);
    EXPECT_GT(g.color_stops.size(), 2u);
}

