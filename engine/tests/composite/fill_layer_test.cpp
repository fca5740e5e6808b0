// Fill and shape layers that keep no pixels, drawn by the compositor from
// their settings.
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/composite/pattern.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include "support/descriptors.hpp"
#include "support/layers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using composite::Compositor;
namespace desc = vemora::engine::psd::descriptor;
using namespace vemora::engine::testing;

namespace {

desc::Value gray_stop(int location, double v) {
    return desc::Value::of_object(color_stop(location, rgb_color(v, v, v)));
}

desc::Value cmyk_stop(int location, double c, double m, double y, double k) {
    desc::Descriptor color;
    color.class_id = "CMYC";
    color.set("Cyn ", desc::Value::of_double(c));
    color.set("Mgnt", desc::Value::of_double(m));
    color.set("Ylw ", desc::Value::of_double(y));
    color.set("Blck", desc::Value::of_double(k));
    return desc::Value::of_object(color_stop(location, std::move(color)));
}

// A gradient fill layer without pixels: black to white unless other
// stops are given, no smoothing; kept in a GdFl block, or as newer shapes
// keep it, in a vscg block after the fill's key.
void add_gradient_fill(Document& d, std::optional<double> angle, bool reverse, std::vector<desc::Value> stops = {},
                       bool in_vscg = false, const char* type = "Lnr ") {
    desc::Descriptor grad;
    grad.class_id = "Grdn";
    grad.set("GrdF", desc::Value::of_enum("GrdF", "CstS"));
    grad.set("Intr", desc::Value::of_double(0));
    if (stops.empty()) stops = {gray_stop(0, 0), gray_stop(4096, 255)};
    grad.set("Clrs", desc::Value::of_list(std::move(stops)));
    grad.set("Trns", desc::Value::of_list(
                         {desc::Value::of_object(opacity_stop(0)), desc::Value::of_object(opacity_stop(4096))}));
    desc::Descriptor fill;
    if (angle) fill.set("Angl", desc::Value::of_unit_float(fourcc("#Ang"), *angle));
    fill.set("Type", desc::Value::of_enum("GrdT", type));
    fill.set("Rvrs", desc::Value::of_bool(reverse));
    fill.set("Grad", desc::Value::of_object(grad));
    Layer& l = d.add_layer("gradient", {});
    std::vector<std::uint8_t> data = desc::write_versioned(fill);
    if (in_vscg) data.insert(data.begin(), {'G', 'd', 'F', 'l'});
    l.blocks().set_data(fourcc(in_vscg ? "vscg" : "GdFl"), std::move(data));
}

PathRecord corner(double x, double y) {
    return PathRecord::knot(true, true, {{{x, y}, {x, y}, {x, y}}});
}

// A stroke's content of one colour.
desc::Descriptor solid_content(int r, int g, int b) {
    desc::Descriptor content;
    content.class_id = "solidColorLayer";
    content.set("Clr ", desc::Value::of_object(rgb_color(r, g, b)));
    return content;
}

// A red shape layer without pixels, of `records`, whose stroke of `width` paints `content` (a
// solidColorLayer, gradientLayer or patternLayer descriptor; blue when
// absent) with `alignment` and blend `mode`.
void add_stroked_shape(Document& d, std::vector<PathRecord> records, const char* alignment, double width,
                       desc::Descriptor content = solid_content(0, 0, 255), const char* mode = "Nrml") {
    Layer& l = d.add_layer("shape", {});
    desc::Descriptor soco;
    soco.set("Clr ", desc::Value::of_object(rgb_color(255, 0, 0)));
    l.blocks().set_data(fourcc("SoCo"), desc::write_versioned(soco));
    VectorMaskBlock v;
    v.records = std::move(records);
    l.blocks().set(v);
    desc::Descriptor style;
    style.class_id = "strokeStyle";
    style.set("strokeEnabled", desc::Value::of_bool(true));
    style.set("fillEnabled", desc::Value::of_bool(true));
    style.set("strokeStyleLineWidth", pixels(width));
    style.set("strokeStyleLineAlignment", desc::Value::of_enum("strokeStyleLineAlignment", alignment));
    style.set("strokeStyleBlendMode", desc::Value::of_enum("BlnM", mode));
    style.set("strokeStyleOpacity", percent(100));
    style.set("strokeStyleContent", desc::Value::of_object(std::move(content)));
    l.blocks().set_data(fourcc("vstk"), desc::write_versioned(style));
}

// The same with a square outline (pixels 4..12 of a 16-pixel canvas) and a
// stroke of width 2.
void add_stroked_square(Document& d, desc::Descriptor content, const char* alignment, const char* mode) {
    add_stroked_shape(d,
                      {PathRecord::path_fill_rule(), PathRecord::length(true, 4), corner(0.25, 0.25),
                       corner(0.75, 0.25), corner(0.75, 0.75), corner(0.25, 0.75)},
                      alignment, 2, std::move(content), mode);
}

}  // namespace

TEST(DrawnFills, GradientFillWithoutPixelsSpansTheCanvas) {
    // A fill that keeps no angle runs along x, as the noise gradient fill
    // layers of psdtools/gradient-styles.psd are drawn in its merged image.
    const struct {
        std::optional<double> angle;
        bool reverse;
        int left, right;  // red at the first and last column
        bool in_vscg;
    } cases[] = {{0, false, 0, 255, false},         {0, true, 255, 0, false},   {180, false, 255, 0, false},
                 {0, false, 0, 255, true},          {180, false, 255, 0, true}, {std::nullopt, false, 0, 255, false},
                 {std::nullopt, true, 255, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle.value_or(-1));
        SCOPED_TRACE(c.in_vscg);
        Document d = Document::create(256, 2, ColorMode::RGB, 8, 3);
        add_gradient_fill(d, c.angle, c.reverse, {}, c.in_vscg);
        const Compositor comp(d);
        for (const std::string& line : comp.report()) EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
        const Raster r = comp.render();
        EXPECT_NEAR(at(r, 0, 0)[0], c.left, 1);
        EXPECT_NEAR(at(r, 255, 1)[0], c.right, 1);
        EXPECT_NEAR(at(r, 128, 0)[0], 128, 1);
        EXPECT_EQ(at(r, 128, 0)[3], 255);
    }
}

TEST(DrawnFills, AGradientFillPlacesItsPointsOnWholePixels) {
    // Photoshop places a fill's gradient as its gradient tool would: the
    // start and end of a linear gradient (the centre and end of the other
    // kinds) reach from the box's centre to its edge along the angle, each
    // on the whole pixel at or above and left of it, and every pixel takes
    // the value at its top-left corner. A 23-pixel shape thus runs from
    // white on its first row to black just below its last, with half gray
    // between its 12th and 13th rows.
    struct Point {
        double x, y;
    };
    const struct {
        const char* what;
        const char* type;
        double angle;
        int width, height;
        std::optional<psd::Rect> shape;  // else the canvas
        Point from, to;                  // where the positions run from 0 to 1
    } cases[] = {
        {"linear, odd height", "Lnr ", 90, 32, 32, psd::Rect{5, 4, 28, 27}, {15, 28}, {15, 5}},
        {"linear, odd width", "Lnr ", 0, 32, 32, psd::Rect{4, 5, 27, 28}, {5, 15}, {28, 15}},
        {"linear, at an angle", "Lnr ", 30, 32, 32, psd::Rect{0, 0, 32, 32}, {0, 25}, {32, 6}},
        {"reflected, on a small canvas", "Rflc", 30, 4, 4, std::nullopt, {2, 2}, {4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document d = Document::create(static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height),
                                      ColorMode::RGB, 8, 3);
        add_gradient_fill(d, c.angle, false, {}, c.shape.has_value(), c.type);
        if (c.shape) {
            const double w = c.width, h = c.height;
            const psd::Rect& b = *c.shape;
            auto knot = [&](double x, double y) {
                return PathRecord::knot(true, true, {{{x / w, y / h}, {x / w, y / h}, {x / w, y / h}}});
            };
            VectorMaskBlock v;
            v.records = {PathRecord::path_fill_rule(), PathRecord::length(true, 4), knot(b.left, b.top),
                         knot(b.right, b.top),         knot(b.right, b.bottom),     knot(b.left, b.bottom)};
            d.layers().back().blocks().set(v);
        }
        const Compositor comp(d);
        for (const std::string& line : comp.report()) EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
        const Raster r = comp.render();
        const double lx = c.to.x - c.from.x, ly = c.to.y - c.from.y, length2 = lx * lx + ly * ly;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (at(r, x, y)[3] != 255) continue;  // outside the shape
                double t = ((x - c.from.x) * lx + (y - c.from.y) * ly) / length2;
                t = std::clamp(std::string(c.type) == "Rflc" ? std::fabs(t) : t, 0.0, 1.0);
                EXPECT_NEAR(at(r, x, y)[0], 255 * t, 1.0) << x << "," << y;
            }
    }
}

TEST(DrawnFills, AGradientFillSpansTheUserMaskThatBoundsIt) {
    // A mask hiding all outside its bounds (columns 64 to 191) gives the
    // aligned fill its box; one showing all outside them leaves the canvas.
    const struct {
        std::uint8_t default_color;
        int at_64, at_191;  // red at the mask's first and last column
    } cases[] = {{0, 1, 254}, {255, 64, 191}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.default_color});
        Document d = Document::create(256, 1, ColorMode::RGB, 8, 3);
        add_gradient_fill(d, 0, false);
        Layer& l = d.layers().back();
        LayerMask m;
        m.bounds = {0, 64, 1, 192};
        m.default_color = c.default_color;
        l.mask() = m;
        l.set_channel(channel_id::user_mask, {128, 1, 8}, std::vector<std::uint8_t>(128, 255));
        const Raster r = Compositor(d).render();
        EXPECT_NEAR(at(r, 64, 0)[0], c.at_64, 1);
        EXPECT_NEAR(at(r, 191, 0)[0], c.at_191, 1);
        EXPECT_NEAR(at(r, 128, 0)[0], 128, 1);
        EXPECT_EQ(at(r, 32, 0)[3], c.default_color);
    }
}

TEST(DrawnFills, AGradientShapeShowsItsVectorMasksDensityBeyondItsPixels) {
    // Stored pixels over the left half, the outline there (the gradient
    // spans its box); at vector density 50% the gradient shows at half
    // beyond them.
    Document d = Document::create(256, 1, ColorMode::RGB, 8, 3);
    add_gradient_fill(d, 0, false);
    Layer& l = d.layers().back();
    l.set_bounds({0, 0, 1, 128});
    for (const std::int16_t c : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}})
        l.set_channel(c, {128, 1, 8}, std::vector<std::uint8_t>(128, 0));
    l.set_channel(channel_id::transparency, {128, 1, 8}, std::vector<std::uint8_t>(128, 255));
    VectorMaskBlock v;
    v.records = {PathRecord::path_fill_rule(), PathRecord::length(true, 4), corner(0, 0), corner(0.5, 0),
                 corner(0.5, 1), corner(0, 1)};
    l.blocks().set(v);
    LayerMask m;
    m.default_color = 255;
    m.flags = mask_flags::has_parameters;
    m.parameters = 4;
    m.vector_density = 128;
    l.mask() = m;
    const Raster r = Compositor(d).render();
    EXPECT_NEAR(at(r, 32, 0)[0], 64, 1);  // the gradient, wholly, not the stored black
    EXPECT_NEAR(at(r, 64, 0)[0], 128, 1);
    EXPECT_EQ(at(r, 64, 0)[3], 255);
    EXPECT_NEAR(at(r, 192, 0)[0], 255, 1);  // past the box, at half
    EXPECT_NEAR(at(r, 192, 0)[3], 127, 1);
}

TEST(DrawnFills, CmykStopsKeepTheirInks) {
    // Equal parts of the four inks: taken through RGB and back they would
    // come out as black ink alone. Halfway the inks are half mixed.
    Document d = Document::create(256, 1, ColorMode::CMYK, 8, 4);
    add_gradient_fill(d, 0, false, {cmyk_stop(0, 50, 50, 50, 50), cmyk_stop(4096, 0, 0, 0, 100)});
    const Compositor comp(d);
    const Raster r = read_all(*comp.native_rows());
    const std::uint8_t* first = r.row(0);
    const std::uint8_t* middle = r.row(0) + 5 * 128;
    const std::uint8_t* last = r.row(0) + 5 * 255;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(first[c], 128, 1) << c;
        EXPECT_NEAR(middle[c], 64, 2) << c;
        EXPECT_NEAR(last[c], 0, 1) << c;
    }
    EXPECT_NEAR(first[3], 128, 1);
    EXPECT_NEAR(middle[3], 191, 2);
    EXPECT_NEAR(last[3], 255, 1);
}

TEST(DrawnFills, UnreadableFillIsReportedNotDrawn) {
    Document d = Document::create(4, 4, ColorMode::RGB, 8, 3);
    Layer& l = d.add_layer("broken", {});
    l.blocks().set_data(fourcc("GdFl"), {0, 0, 0, 16, 1, 2});
    const Compositor comp(d);
    ASSERT_EQ(comp.report().size(), 1u);
    EXPECT_NE(comp.report()[0].find("fill layer without stored pixels not rendered"), std::string::npos);
    EXPECT_EQ(at(comp.render(), 0, 0)[3], 0);
}

TEST(DrawnFills, ShapeStrokeWithoutPixelsIsDrawnOutsideTheOutline) {
    // A red square (pixels 4..12) with a 2-pixel blue stroke outside it.
    Document d = Document::create(16, 16, ColorMode::RGB, 8, 3);
    add_stroked_square(d, solid_content(0, 0, 255), "strokeStyleAlignOutside", "Nrml");
    const Compositor comp(d);
    for (const std::string& line : comp.report()) EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
    const Raster r = comp.render();
    EXPECT_EQ(at(r, 8, 8), (std::array<int, 4>{255, 0, 0, 255}));  // the fill
    EXPECT_EQ(at(r, 3, 8), (std::array<int, 4>{0, 0, 255, 255}));  // the stroke, outside the outline
    EXPECT_EQ(at(r, 2, 8)[3], 255);
    EXPECT_EQ(at(r, 1, 8)[3], 0);  // beyond its width
    EXPECT_EQ(at(r, 0, 0)[3], 0);
}

TEST(DrawnFills, ShapeStrokesPaintTheirContentWithTheirBlendMode) {
    const desc::Descriptor blue = solid_content(0, 0, 255);
    // Black to white from left to right over the outline's box.
    desc::Descriptor grad;
    grad.class_id = "Grdn";
    grad.set("GrdF", desc::Value::of_enum("GrdF", "CstS"));
    grad.set("Intr", desc::Value::of_double(0));
    grad.set("Clrs", desc::Value::of_list({gray_stop(0, 0), gray_stop(4096, 255)}));
    grad.set("Trns", desc::Value::of_list(
                         {desc::Value::of_object(opacity_stop(0)), desc::Value::of_object(opacity_stop(4096))}));
    desc::Descriptor gradient;
    gradient.class_id = "gradientLayer";
    gradient.set("Angl", desc::Value::of_unit_float(fourcc("#Ang"), 0));
    gradient.set("Type", desc::Value::of_enum("GrdT", "Lnr "));
    gradient.set("Grad", desc::Value::of_object(grad));
    struct Case {
        const char* name;
        desc::Descriptor content;
        const char* alignment;
        const char* mode;
        int right_x;                            // a stroke pixel on the right; (3, 8) on the left
        std::array<int, 4> left, right, inner;  // inner: at (5, 8)
    };
    std::vector<Case> cases = {
        // Multiply over the fill where the centred stroke covers it; over
        // nothing outside it, the stroke shows as it is.
        {"multiplied colour", blue, "strokeStyleAlignCenter", "Mltp", 12,
         {0, 0, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}},
        {"gradient", gradient, "strokeStyleAlignOutside", "Nrml", 13,
         {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}},
        {"pattern", {}, "strokeStyleAlignOutside", "Nrml", 13,
         {0, 255, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = Document::create(16, 16, ColorMode::RGB, 8, 3);
        if (std::string(c.name) == "pattern") {
            const std::uint32_t green = 0xFF00FF00u;
            const std::string id = composite::add_pattern(d, u"green", std::span(&green, 1), 1, 1);
            desc::Descriptor ptrn;
            ptrn.class_id = "Ptrn";
            ptrn.set("Idnt", desc::Value::of_text(std::u16string(id.begin(), id.end())));
            c.content.class_id = "patternLayer";
            c.content.set("Ptrn", desc::Value::of_object(ptrn));
        }
        add_stroked_square(d, c.content, c.alignment, c.mode);
        const Compositor comp(d);
        for (const std::string& line : comp.report()) EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
        const Raster r = comp.render();
        auto near = [](const std::array<int, 4>& got, const std::array<int, 4>& want) {
            for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 3) << i;
        };
        near(at(r, 3, 8), c.left);
        near(at(r, c.right_x, 8), c.right);
        near(at(r, 5, 8), c.inner);
        EXPECT_EQ(at(r, 8, 8), (std::array<int, 4>{255, 0, 0, 255}));
    }
    // Multiply: where the stroke lies over the red fill, blue times red.
    Document d = Document::create(16, 16, ColorMode::RGB, 8, 3);
    add_stroked_square(d, blue, "strokeStyleAlignCenter", "Mltp");
    EXPECT_EQ(at(Compositor(d).render(), 4, 8), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(DrawnFills, AStrokeNotDrawnOverAGradientIsReported) {
    Document d = Document::create(8, 2, ColorMode::RGB, 8, 3);
    add_gradient_fill(d, 0, false, {}, true);
    desc::Descriptor style;
    style.class_id = "strokeStyle";
    style.set("strokeEnabled", desc::Value::of_bool(true));
    d.layers().back().blocks().set_data(fourcc("vstk"), desc::write_versioned(style));
    const Compositor comp(d);
    ASSERT_EQ(comp.report().size(), 2u);
    EXPECT_NE(comp.report()[0].find("drawn from its settings"), std::string::npos);
    EXPECT_NE(comp.report()[1].find("vector stroke not rendered"), std::string::npos);
}

TEST(DrawnFills, AShapeKeepingPixelsShowsThemStrokeAndAll) {
    // Photoshop stores a shape's outline and its vector stroke rasterised
    // together: the stored pixels are drawn as they are, with no note of a
    // stroke left out, whatever the stroke's alignment.
    for (const char* alignment : {"strokeStyleAlignInside", "strokeStyleAlignCenter", "strokeStyleAlignOutside"}) {
        SCOPED_TRACE(alignment);
        Document d = Document::create(16, 16, ColorMode::RGB, 8, 3);
        add_stroked_square(d, solid_content(0, 0, 255), alignment, "Nrml");
        Layer& l = d.layers().back();
        // A red square in a blue ring two pixels wide, over pixels 2..14.
        const Rect r{2, 2, 14, 14};
        l.set_bounds(r);
        const PlaneFormat f{r.width(), r.height(), 8};
        std::vector<std::uint8_t> red(f.plane_bytes()), blue(f.plane_bytes());
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool ring = x < 2 || y < 2 || x >= 10 || y >= 10;
                red[static_cast<std::size_t>(y * 12 + x)] = ring ? 0 : 255;
                blue[static_cast<std::size_t>(y * 12 + x)] = ring ? 255 : 0;
            }
        l.set_channel(0, f, red);
        l.set_channel(1, f, std::vector<std::uint8_t>(f.plane_bytes(), 0));
        l.set_channel(2, f, blue);
        l.set_channel(channel_id::transparency, f, std::vector<std::uint8_t>(f.plane_bytes(), 255));
        const Compositor comp(d);
        for (const std::string& line : comp.report()) EXPECT_EQ(line.find("not rendered"), std::string::npos) << line;
        const Raster out = comp.render();
        EXPECT_EQ(at(out, 1, 8), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(at(out, 2, 8), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(at(out, 3, 8), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(at(out, 4, 8), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(at(out, 13, 8), (Pixel{0, 0, 255, 255}));
    }
}

TEST(PatternTiler, RepeatsFromTheOrigin) {
    composite::PatternImage img;
    img.width = 2, img.height = 1, img.channels = 1;
    img.values = {0.25f, 1.0f, 0.75f, 0.5f};  // two pixels: value, alpha
    composite::PatternPlacement p;
    p.origin_x = 1;
    std::vector<float> v(5), a(5);
    float* planes[1] = {v.data()};
    composite::tile_pattern(img, p, {0, 0, 1, 5}, planes, a.data(), 5);
    // Column 1 is the pattern's first pixel; columns wrap both ways.
    EXPECT_EQ(v, (std::vector<float>{0.75f, 0.25f, 0.75f, 0.25f, 0.75f}));
    EXPECT_EQ(a[0], 0.5f);
}

TEST(PatternTiler, SamplesScaledAndTurnedTilesAsPhotoshopDoes) {
    // A pattern one row high; a placement other than the plain one samples
    // it bilinearly, mixing premultiplied: a reduced tile at each pixel's
    // corner taken into pattern space, half a pattern pixel on (as
    // Photoshop's merged images of reduced patterns show), a tile at full
    // size or enlarged at each pixel's centre, so that a quarter turn at
    // full size moves whole pixels.
    // Opaque pixels of 0 and 1; of 0, 0.25, 0.5 and 1 (value, alpha each).
    const std::vector<float> two{0, 1, 1, 1}, four{0, 1, 0.25f, 1, 0.5f, 1, 1, 1};
    const struct Case {
        const char* name;
        std::vector<float> values;
        double scale, angle, origin_x, origin_y;
        bool down;  // sampled down column 0, else along row 0
        std::array<float, 5> colour;
        std::array<float, 5> alpha = {1, 1, 1, 1, 1};
    } cases[] = {
        {"twice the size", two, 2, 0, 0, 0, false, {0.25f, 0.25f, 0.75f, 0.75f, 0.25f}},
        {"a phase of one pixel", two, 2, 0, 1, 0, false, {0.75f, 0.25f, 0.25f, 0.75f, 0.75f}},
        {"a fractional phase", two, 2, 0, 0.5, 0, false, {0.5f, 0, 0.5f, 1, 0.5f}},
        {"80%", four, 0.8, 0, 0, 0, false, {0.125f, 0.4375f, 1, 0.0625f, 0.375f}},
        {"half the size", four, 0.5, 0, 0, 0, false, {0.125f, 0.75f, 0.125f, 0.75f, 0.125f}},
        // Turned a quarter counter-clockwise: the pattern's rows run up
        // the screen, whole pixels moved.
        {"turned 90 degrees", four, 1, 90, 0, 0, true, {1, 0.5f, 0.25f, 0, 1}},
        {"turned 90 degrees at 80%", four, 0.8, 90, 0, 0, true, {0.125f, 0.75f, 0.5f, 0.1875f, 0.5f}},
        {"turned 180 degrees at twice the size", two, 2, 180, 0, 0, false, {0.75f, 0.75f, 0.25f, 0.25f, 0.75f}},
        // A clear pattern pixel lends no colour to its opaque neighbour.
        {"clear pixels", {1, 0, 0.5f, 1}, 2, 0, 0, 0, false, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, 0.25f, 0.75f, 0.75f, 0.25f}},
    };
    for (const Case& c : cases) {
        composite::PatternImage img;
        img.width = static_cast<int>(c.values.size() / 2), img.height = 1, img.channels = 1;
        img.values = c.values;
        composite::PatternPlacement p;
        p.scale = c.scale, p.angle = c.angle, p.origin_x = c.origin_x, p.origin_y = c.origin_y;
        std::vector<float> v(5), a(5);
        float* planes[1] = {v.data()};
        const Rect area = c.down ? Rect{0, 0, 5, 1} : Rect{0, 0, 1, 5};
        composite::tile_pattern(img, p, area, planes, a.data(), c.down ? 1 : 5);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(v[i], c.colour[i], 1e-5) << c.name << " at " << i;
            EXPECT_NEAR(a[i], c.alpha[i], 1e-5) << c.name << " at " << i;
        }
    }
}

TEST(DrawnFills, StrokesOfCombinedShapesFollowTheCombinedOutline) {
    // Two squares side by side on a 24 x 16 canvas, overlapping over
    // columns 10 to 14, with a 2-pixel blue stroke centred on the outline.
    auto square = [](double l, double r, PathOperation op) {
        const double t = 2 / 16.0, b = 14 / 16.0;
        return std::vector<PathRecord>{PathRecord::length(true, 4, op), corner(l / 24, t), corner(r / 24, t),
                                       corner(r / 24, b), corner(l / 24, b)};
    };
    const std::array<int, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const struct Case {
        const char* name;
        PathOperation second;
        std::vector<std::pair<int, int>> filled, stroked, empty;  // pixels (x, y)
    } cases[] = {
        // United: no stroke where either square's own sides run through the
        // overlap; the top and bottom run on across it.
        {"united",
         PathOperation::Combine,
         {{8, 8}, {9, 8}, {10, 8}, {13, 8}, {14, 8}},
         {{1, 8}, {2, 8}, {21, 8}, {22, 8}, {12, 1}, {12, 2}, {12, 13}},
         {{0, 8}, {23, 8}}},
        // The second cut out of the first: its left side is the outline's
        // right side, the rest of it and the first's right side draw nothing.
        {"subtracted",
         PathOperation::Subtract,
         {{5, 8}, {8, 8}},
         {{1, 8}, {9, 8}, {10, 8}, {5, 2}},
         {{13, 8}, {14, 8}, {16, 1}, {16, 2}, {22, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = Document::create(24, 16, ColorMode::RGB, 8, 3);
        std::vector<PathRecord> records = {PathRecord::path_fill_rule()};
        for (const auto& s : {square(2, 14, PathOperation::Combine), square(10, 22, c.second)})
            records.insert(records.end(), s.begin(), s.end());
        add_stroked_shape(d, std::move(records), "strokeStyleAlignCenter", 2);
        const Raster r = Compositor(d).render();
        for (const auto& [x, y] : c.filled) EXPECT_EQ(at(r, x, y), red) << x << "," << y;
        for (const auto& [x, y] : c.stroked) EXPECT_EQ(at(r, x, y), blue) << x << "," << y;
        for (const auto& [x, y] : c.empty) EXPECT_EQ(at(r, x, y)[3], 0) << x << "," << y;
    }
}

TEST(DrawnFills, AnInsideStrokeCoversTheFillAtTheOutlinesEdge) {
    // A square from 4.5 to 11.5 with a 2-pixel inside stroke: the pixel the
    // outline halves is half covered, by the stroke alone (the fill lies
    // under the stroke there, not beside it).
    Document d = Document::create(16, 16, ColorMode::RGB, 8, 3);
    const double l = 4.5 / 16, r = 11.5 / 16;
    add_stroked_shape(d,
                      {PathRecord::path_fill_rule(), PathRecord::length(true, 4), corner(l, l), corner(r, l),
                       corner(r, r), corner(l, r)},
                      "strokeStyleAlignInside", 2);
    const Raster img = Compositor(d).render();
    const std::array<int, 4> edge = at(img, 4, 8);
    EXPECT_NEAR(edge[3], 128, 1);
    EXPECT_EQ(edge[0], 0);
    EXPECT_EQ(edge[2], 255);
    EXPECT_EQ(at(img, 5, 8), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(at(img, 8, 8), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(DrawnFills, ACentredStrokeAndTheFillShareAnEdgePixelAsOneShape) {
    // A red shape with a 1-pixel blue stroke across its outline: where the
    // outline crosses a pixel, the stroke's part of it lies over the fill's
    // inner part, and together they cover the pixel as far as the band
    // reaches (the fill grown by half the width). Coverage of the pixel
    // (x, y) by the half plane u + v <= t, in pixels:
    auto diagonal = [](int x, int y, double t) {
        const double s = t - x - y;
        return s <= 0 ? 0.0 : s <= 1 ? s * s / 2 : s <= 2 ? 1 - (2 - s) * (2 - s) / 2 : 1.0;
    };
    const double size = 32, t = 20.3, half = 0.5 * std::numbers::sqrt2;  // half the width across a 45-degree edge
    struct Case {
        const char* name;
        std::vector<PathRecord> outline;
        std::vector<std::array<int, 2>> pixels;
        // The band's and the grown fill's cover of a pixel.
        std::function<double(int, int)> band, grown;
    };
    const std::vector<Case> cases = {
        // The right edge at x = 11.75: the pixel holds 0.75 of fill and
        // 0.75 of band, half a pixel of both, and is covered whole.
        {"straight edge",
         {PathRecord::path_fill_rule(), PathRecord::length(true, 4), corner(4 / size, 4 / size),
          corner(11.75 / size, 4 / size), corner(11.75 / size, 24 / size), corner(4 / size, 24 / size)},
         {{10, 10}, {11, 10}, {12, 10}, {11, 16}},
         [](int x, int) { return std::clamp(12.25 - x, 0.0, 1.0) - std::clamp(11.25 - x, 0.0, 1.0); },
         [](int x, int) { return std::clamp(12.25 - x, 0.0, 1.0); }},
        // The hypotenuse x + y = 20.3 of a right triangle.
        {"slanted edge",
         {PathRecord::path_fill_rule(), PathRecord::length(true, 3), corner(0, 0), corner(t / size, 0),
          corner(0, t / size)},
         {{8, 10}, {9, 10}, {10, 10}, {10, 8}},
         [&](int x, int y) { return diagonal(x, y, t + half) - diagonal(x, y, t - half); },
         [&](int x, int y) { return diagonal(x, y, t + half); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = Document::create(32, 32, ColorMode::RGB, 8, 3);
        add_stroked_shape(d, c.outline, "strokeStyleAlignCenter", 1);
        const Raster img = Compositor(d).render();
        for (const auto& [x, y] : c.pixels) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const std::array<int, 4> px = at(img, x, y);
            const double alpha = c.grown(x, y), stroke = c.band(x, y);
            EXPECT_NEAR(px[3], 255 * alpha, 3);
            // Blue is the stroke's share of what covers the pixel, red the
            // fill's that the stroke leaves.
            EXPECT_NEAR(px[2], 255 * stroke / alpha, 3);
            EXPECT_NEAR(px[0], 255 * (alpha - stroke) / alpha, 3);
        }
    }
}

TEST(DrawnFills, AStrokeFollowsACurvedOutlineAsFinelyAsTheFill) {
    // A circle of radius 10 about (16, 16) as four Beziers, stroked 1 pixel
    // wide outside, inside and across it: the layer covers the disc of the
    // outline grown by the stroke's reach beyond it, and the stroke's blue
    // paints the ring the width spans. Chords coarser than the fill's lie
    // inside the curve, and the stroke's edge falls short of the circle by
    // their distance all round.
    const double size = 32, r = 10, k = r * 0.5523;
    auto knot = [&](double x, double y, double dx, double dy) {
        return PathRecord::knot(true, true,
                                {{{(x - dx) / size, (y - dy) / size}, {x / size, y / size}, {(x + dx) / size, (y + dy) / size}}});
    };
    const std::vector<PathRecord> circle = {PathRecord::path_fill_rule(), PathRecord::length(true, 4),
                                            knot(16, 6, k, 0),            knot(26, 16, 0, k),
                                            knot(16, 26, -k, 0),          knot(6, 16, 0, -k)};
    const struct Case {
        const char* alignment;
        double reach;  // how far beyond the outline the stroke lies
    } cases[] = {{"strokeStyleAlignOutside", 1}, {"strokeStyleAlignInside", 0}, {"strokeStyleAlignCenter", 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Document d = Document::create(32, 32, ColorMode::RGB, 8, 3);
        add_stroked_shape(d, circle, c.alignment, 1);
        const Raster img = Compositor(d).render();
        double covered = 0, stroked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::array<int, 4> px = at(img, x, y);
                covered += px[3] / 255.0;
                stroked += px[3] / 255.0 * px[2] / 255.0;
            }
        const double outer = r + c.reach, inner = outer - 1;
        EXPECT_NEAR(covered, std::numbers::pi * outer * outer, 1.0);
        EXPECT_NEAR(stroked, std::numbers::pi * (outer * outer - inner * inner), 1.0);
    }
}
