/*
 * Checks the brush paints by filling a small canvas and comparing it with known patterns, with
 * Cairo's rendering of the equivalent paint, or with colours worked out by hand. For the Cairo
 * comparisons both sides end up as straight RGBA rasters of one size, and the mean difference per
 * channel must stay under a small limit. Where Cairo has no direct counterpart, the tests ask a
 * paint for its position or colour at chosen points. The ramp, texture crop and colour matrix
 * helpers that feed the paints are tested directly.
 */
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/error.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

// Rendering, filling and comparing all assume this side length. It is a multiple of 8, so the
// canvas holds whole hatch cells.
constexpr int kSize = 64;

Raster blank(int w = kSize, int h = kSize) {
    return Raster(w, h, PixelFormat{ColorModel::RGB, true, SampleType::UInt8});
}

Path square(double x, double y, double w, double h) {
    Path p;
    p.add_rectangle(x, y, w, h);
    return p;
}

// Points into the raster's own row, so the raster must outlive the result; the coordinates are not
// checked.
const std::uint8_t* pixel(const Raster& r, int x, int y) {
    return r.row(y) + static_cast<std::size_t>(x) * r.format().pixel_size();
}

// Cairo's rendering of a paint over the whole canvas, as straight RGBA.
Raster cairo_render(const std::function<cairo_pattern_t*()>& make) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // The callback hands over a new pattern. The context takes its own reference when the pattern
    // becomes the source, so the one received here is released separately at the end.
    cairo_pattern_t* pattern = make();
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    // Cairo may still hold pending drawing; it must be flushed before the pixels are read from
    // memory.
    cairo_surface_flush(surface);
    Raster out = blank();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows may be padded, so they are stepped by the stride and not by four times the width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t v;
            // An ARGB32 pixel is a native-endian 32-bit word with alpha in the top byte. Reading
            // it as a word keeps the shifts below right on either byte order.
            std::memcpy(&v, data + y * stride + x * 4, 4);
            const std::uint8_t a = v >> 24;
            std::uint8_t* d = out.row(y) + x * 4;
            // Cairo stores colours multiplied by alpha; this divides it out again, rounding to
            // nearest. With c = 64 and a = 128 it gives (16320 + 64) / 128 = 128. Zero alpha has
            // no colour to recover and would divide by zero, so it gives 0.
            const auto un = [a](std::uint32_t c) { return a ? static_cast<std::uint8_t>((c * 255 + a / 2) / a) : 0; };
            d[0] = un((v >> 16) & 0xFF);
            d[1] = un((v >> 8) & 0xFF);
            d[2] = un(v & 0xFF);
            d[3] = a;
        }
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// The result is in levels of 0 to 255, averaged over 64 * 64 * 4 = 16384 values. One pixel wrong
// by 255 in all four channels adds only about 0.06, so this finds wide differences, not single
// stray pixels.
double mean_difference(const Raster& a, const Raster& b) {
    double sum = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int c = 0; c < 4; ++c) sum += std::abs(int(pixel(a, x, y)[c]) - int(pixel(b, x, y)[c]));
    return sum / (kSize * kSize * 4.0);
}

// The path's edges lie on the canvas border, so no pixel is partly covered and the result shows
// the paint alone.
Raster fill_all(const PaintSource& paint) {
    Raster r = blank();
    fill_path(r, square(0, 0, kSize, kSize), paint);
    return r;
}

// A 5x3 image of distinct colours.
TextureImage distinct_5x3() {
    TextureImage image;
    image.width = 5;
    image.height = 3;
    // Red tells the column and green the row, so a swapped, shifted or mirrored tile changes the
    // colours. Pixels are stored row by row.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.pixels.push_back({x / 4.0f, y / 2.0f, 0.5f, 1});
    return image;
}

}  // namespace

TEST(HatchPaint, StylesFollowTheirPatterns) {
    struct Case {
        int style;
        std::array<std::uint8_t, 8> rows;
    } cases[] = {
        {0, {0xFF, 0, 0, 0, 0, 0, 0, 0}},                        // horizontal
        {1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},   // vertical
        {2, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},   // forward diagonal
        {3, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},   // backward diagonal
        {12, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},  // 50 %: a checker of pixels
        {50, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}},  // large checker board
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const HatchPaint paint(c.style, {0, 0, 0, 1}, {1, 1, 1, 1});
        const Raster r = fill_all(paint);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The top bit of a row byte is the leftmost pixel. In style 2, row 1 is 0x40, so x
                // = 1 is set and the line steps right as it goes down.
                const bool fg = c.rows[y % 8] & (0x80 >> (x % 8));
                // The foreground is black and the background white, so one channel is enough to
                // tell them apart.
                ASSERT_EQ(pixel(r, x, y)[0], fg ? 0 : 255) << x << "," << y;
            }
    }
}

TEST(HatchPaint, PercentStylesCoverTheirShareAndEveryStyleIsDistinct) {
    // Entry i belongs to style 6 + i; style 12 is therefore the 50 % one, as in the test above.
    const int percents[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
    for (int i = 0; i < 12; ++i) {
        int set = 0;
        for (std::uint8_t row : hatch_pattern(6 + i)) set += std::popcount(row);
        // A cell has 64 pixels, so shares move in steps of 1.56 % and most percentages cannot be
        // met exactly: 5 % falls between 3 pixels (4.69 %) and 4 (6.25 %).
        EXPECT_NEAR(set / 64.0 * 100, percents[i], 2.5) << percents[i];
    }
    for (int a = 0; a < kHatchStyleCount; ++a)
        for (int b = a + 1; b < kHatchStyleCount; ++b) EXPECT_NE(hatch_pattern(a), hatch_pattern(b)) << a << " " << b;
    // Numbers outside the range of styles are refused, not wrapped or clamped to a valid one.
    EXPECT_THROW(hatch_pattern(53), ArgumentException);
    EXPECT_THROW(hatch_pattern(-1), ArgumentException);
}

TEST(LinearGradientPaint, MatchesCairoAlongTwoPointsAndAtAnAngle) {
    // Each wrap mode is paired with the Cairo extend mode that repeats the same way. The first
    // line covers x 8 to 40 of a 64 pixel canvas, so the wrap shows both before its start and past
    // its end.
    struct Case {
        const char* name;
        LinearGeometry line;
        WrapMode wrap;
        cairo_extend_t extend;
    } cases[] = {
        {"horizontal tile", linear_from_points({8, 0}, {40, 0}), WrapMode::Tile, CAIRO_EXTEND_REPEAT},
        {"diagonal flip", linear_from_points({10, 5}, {30, 40}), WrapMode::TileFlipX, CAIRO_EXTEND_REFLECT},
        {"rectangle 45", linear_from_rectangle(0, 0, 64, 64, 45, false), WrapMode::Tile, CAIRO_EXTEND_REPEAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ramp ramp;
        ramp.start = {1, 0, 0, 1};
        ramp.end = {0, 0, 1, 1};
        const LinearGradientPaint paint(c.line, ramp, c.wrap, Affine{});
        const Raster ours = fill_all(paint);
        // Capturing by reference is fine here because the callback runs before cairo_render
        // returns.
        const Raster theirs = cairo_render([&] {
            cairo_pattern_t* p = cairo_pattern_create_linear(c.line.from.x, c.line.from.y, c.line.to.x, c.line.to.y);
            cairo_pattern_add_color_stop_rgb(p, 0, 1, 0, 0);
            cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 1);
            cairo_pattern_set_extend(p, c.extend);
            return p;
        });
        EXPECT_LT(mean_difference(ours, theirs), 1.0);
    }
}

TEST(LinearGradientPaint, ColorStopsMatchCairoAndTheBrushTransformMovesTheLine) {
    Ramp ramp;
    // Colours and positions pair up by index. On the stretched line, green at 0.3 falls at x = 64
    // * 0.3 = 19.2.
    ramp.stops = ColorStops{{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {0, 0.3f, 1}};
    // The line from 0 to 32 scaled by two in x spans the whole canvas.
    const LinearGradientPaint paint(linear_from_points({0, 0}, {32, 0}), ramp, WrapMode::Clamp, Affine::scaling(2, 1));
    const Raster ours = fill_all(paint);
    const Raster theirs = cairo_render([] {
        // The reference line is given its final length directly, so the brush transform is checked
        // against plain coordinates and not against another matrix.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 64, 0);
        cairo_pattern_add_color_stop_rgb(p, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(p, 0.3, 0, 1, 0);
        cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 1);
        return p;
    });
    EXPECT_LT(mean_difference(ours, theirs), 1.0);
}

TEST(LinearGradientPaint, AngleScalingKeepsTheDiagonalCornerToCorner) {
    // At 45 degrees in the rectangle's own proportions the iso-lines run
    // parallel to the other diagonal: its two ends have the same colour.
    const LinearGeometry line = linear_from_rectangle(0, 0, 100, 20, 45, true);
    // The default ramp will do, since only positions along the line are read: 0 at its start, 1 at
    // its end.
    Ramp ramp;
    const LinearGradientPaint paint(line, ramp, WrapMode::Clamp, Affine{});
    EXPECT_NEAR(paint.position({100, 0}), paint.position({0, 20}), 1e-6);
    EXPECT_NEAR(paint.position({0, 0}), 0, 1e-6);
    EXPECT_NEAR(paint.position({100, 20}), 1, 1e-6);
    // With a true 45 degree direction, the corners (100,0) and (0,20) project to 100 and 20 of a
    // total of 120, or 0.83 and 0.17. The gap of 0.67 shows that the scaling flag is what made
    // them equal above.
    const LinearGeometry unscaled = linear_from_rectangle(0, 0, 100, 20, 45, false);
    const LinearGradientPaint plain(unscaled, ramp, WrapMode::Clamp, Affine{});
    EXPECT_GT(std::fabs(plain.position({100, 0}) - plain.position({0, 20})), 0.5);
    // 90 degrees runs top to bottom.
    const LinearGradientPaint down(linear_from_rectangle(0, 0, 10, 10, 90, false), ramp, WrapMode::Clamp, Affine{});
    // The two points differ in x as well, to show that x has no influence on a downward gradient.
    EXPECT_NEAR(down.position({3, 0}), 0, 1e-6);
    EXPECT_NEAR(down.position({7, 10}), 1, 1e-6);
}

TEST(Ramp, BlendShapesAndGammaCorrection) {
    Ramp ramp;
    ramp.start = {0, 0, 0, 1};
    ramp.end = {1, 1, 1, 1};
    // The first argument places the peak, the second sets its height. With the peak at 0.5,
    // position 0.25 is half way up the rising side.
    ramp.blend = triangular_blend(0.5f, 1.0f);
    EXPECT_NEAR(ramp.at(0)[0], 0, 1e-6);
    EXPECT_NEAR(ramp.at(0.25f)[0], 0.5, 1e-6);
    EXPECT_NEAR(ramp.at(0.5f)[0], 1, 1e-6);
    EXPECT_NEAR(ramp.at(1)[0], 0, 1e-6);
    // A peak at 0 leaves no rising side: the blend starts at its height of 0.6 and only falls, and
    // the rise must not divide by its zero width.
    ramp.blend = triangular_blend(0.0f, 0.6f);
    EXPECT_NEAR(ramp.at(0)[0], 0.6, 1e-6);
    EXPECT_NEAR(ramp.at(1)[0], 0, 1e-6);

    ramp.blend = sigma_bell_blend(0.5f, 1.0f);
    EXPECT_NEAR(ramp.at(0)[0], 0, 1e-6);
    EXPECT_NEAR(ramp.at(0.5f)[0], 1, 1e-6);
    EXPECT_NEAR(ramp.at(1)[0], 0, 1e-6);
    // A bell: half way up at the middle of each side, symmetric.
    EXPECT_NEAR(ramp.at(0.25f)[0], 0.5, 0.01);
    EXPECT_NEAR(ramp.at(0.1f)[0], ramp.at(0.9f)[0], 1e-4);
    // A straight triangle would already be at 0.2 here, so this tells the bell's slow start from
    // it.
    EXPECT_LT(ramp.at(0.1f)[0], 0.1);
    // The peak must lie within 0 to 1.
    EXPECT_THROW(sigma_bell_blend(1.5f, 1), ArgumentException);

    Ramp gamma;
    gamma.start = {0, 0, 0, 1};
    gamma.end = {1, 1, 1, 1};
    gamma.gamma_correct = true;
    // Half way in linear light is sRGB 0.735 (188 of 255), not 0.5.
    EXPECT_NEAR(gamma.at(0.5f)[0] * 255, 188, 1);
    gamma.gamma_correct = false;
    EXPECT_NEAR(gamma.at(0.5f)[0], 0.5, 1e-6);
    // Opacity scales the alpha: both end colours are opaque, so 1 * 0.5 = 0.5.
    gamma.opacity = 0.5f;
    EXPECT_NEAR(gamma.at(0.5f)[3], 0.5, 1e-6);
}

TEST(PathGradientPaint, CircleMatchesCairoRadialGradient) {
    PathGradient g;
    Path circle;
    circle.add_ellipse(2, 2, 60, 60);
    // Each pass overwrites the boundary, so the last outline would win; the ellipse is a single
    // one. The fine tolerance keeps the polygon close to the true circle Cairo draws.
    for (const Polyline& line : circle.flatten(0.01)) g.boundary = line.points;
    g.center = {32, 32};
    g.center_color = {1, 1, 0, 1};
    // A single surround colour serves for the whole boundary.
    g.surround = {{0, 0, 1, 1}};
    const PathGradientPaint paint(g, WrapMode::Clamp, Affine{});
    Raster ours = blank();
    fill_path(ours, circle, paint);
    const Raster theirs = cairo_render([] {
        // The ellipse's box from 2 to 62 gives the centre 32 and the radius 30 used here.
        cairo_pattern_t* p = cairo_pattern_create_radial(32, 32, 0, 32, 32, 30);
        cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 0);
        cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 1);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
        return p;
    });
    // Cairo paints a hard disc; the fill of the path has an antialiased
    // rim. Compare the inside.
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Distances are taken from pixel centres, hence the halves. Stopping one pixel short
            // of the radius leaves out the rim.
            if (std::hypot(x + 0.5 - 32, y + 0.5 - 32) > 29) continue;
            for (int c = 0; c < 4; ++c) sum += std::abs(int(pixel(ours, x, y)[c]) - int(pixel(theirs, x, y)[c]));
            // Counts channels, not pixels, so that sum / n is in the same unit as mean_difference.
            n += 4;
        }
    EXPECT_LT(sum / n, 1.0);
}

TEST(PathGradientPaint, SurroundColoursFocusAndOutside) {
    PathGradient g;
    g.boundary = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    g.center = polygon_centroid(g.boundary);
    EXPECT_NEAR(g.center.x, 5, 1e-9);
    EXPECT_NEAR(g.center.y, 5, 1e-9);
    g.center_color = {1, 1, 1, 1};
    // Colours go to boundary points by index: red to (0,0), green to (10,0) and on to the
    // remaining two corners.
    g.surround = {{1, 0, 0, 1}, {0, 1, 0, 1}};  // the rest repeat green
    const PathGradientPaint paint(g, WrapMode::Clamp, Affine{});
    // On the boundary the surround colours, mixed along each edge.
    const Rgba corner = paint.at({0, 0});
    EXPECT_NEAR(corner[0], 1, 1e-6);
    EXPECT_NEAR(corner[1], 0, 1e-6);
    // Half way between the red corner and the green one, so half of each.
    const Rgba mid_top = paint.at({5, 0});
    EXPECT_NEAR(mid_top[0], 0.5, 1e-6);
    EXPECT_NEAR(mid_top[1], 0.5, 1e-6);
    // Neither surround colour has any blue, so the blue channel reads directly as the share of the
    // centre colour.
    const Rgba centre = paint.at({5, 5});
    EXPECT_NEAR(centre[2], 1, 1e-6);
    // Half way from the centre to the right edge: half the centre colour.
    EXPECT_NEAR(paint.at({7.5, 5})[2], 0.5, 1e-6);
    // Outside the boundary a clamped paint is fully transparent.
    EXPECT_EQ(paint.at({11, 5})[3], 0);

    // The inner half of the way to the edge now has the pure centre colour. On the way from 5 to
    // 10 the blend starts only at 7.5, so 8.75 is its middle.
    g.focus_x = g.focus_y = 0.5f;
    const PathGradientPaint focused(g, WrapMode::Clamp, Affine{});
    EXPECT_NEAR(focused.at({7.5, 5})[2], 1, 1e-6);
    EXPECT_NEAR(focused.at({8.75, 5})[2], 0.5, 1e-6);

    // Tiling repeats the bounds.
    const PathGradientPaint tiled(g, WrapMode::Tile, Affine{});
    Rgba a, b;
    // The bounds are 10 by 10, so pixels (2,3) and (12,13) are one period apart in both
    // directions.
    tiled.colors(2, 3, 1, &a);
    tiled.colors(12, 13, 1, &b);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], b[c], 1e-6);
}

TEST(TexturePaint, WrapModesMatchCairo) {
    const TextureImage image = distinct_5x3();
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The image is opaque, so its straight colours are already what Cairo expects of
            // premultiplied ones.
            const Rgba& p = image.at(x, y);
            const std::uint32_t v =
                0xFF000000u | (std::lrint(p[0] * 255) << 16) | (std::lrint(p[1] * 255) << 8) | std::lrint(p[2] * 255);
            std::memcpy(cairo_image_surface_get_data(src) + y * cairo_image_surface_get_stride(src) + x * 4, &v, 4);
        }
    // Cairo must be told that the pixels were written behind its back before it uses the surface
    // as a source.
    cairo_surface_mark_dirty(src);
    struct Case {
        // Cairo's reflection mirrors both axes, so it pairs with TileFlipXY; flipping x alone has
        // no such partner and is checked by pixel below.
        WrapMode wrap;
        cairo_extend_t extend;
    } cases[] = {{WrapMode::Tile, CAIRO_EXTEND_REPEAT},
                 {WrapMode::TileFlipXY, CAIRO_EXTEND_REFLECT},
                 {WrapMode::Clamp, CAIRO_EXTEND_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        const TexturePaint paint(image, c.wrap, Affine::translation(7, 2));
        const Raster ours = fill_all(paint);
        const Raster theirs = cairo_render([&] {
            cairo_pattern_t* p = cairo_pattern_create_for_surface(src);
            cairo_pattern_set_extend(p, c.extend);
            // Without this filter Cairo could mix neighbouring texels, while the comparison needs
            // their plain colours.
            cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
            cairo_matrix_t m;
            // A Cairo pattern matrix leads from the canvas to the pattern, the inverse of the
            // brush transform, so the offsets change sign.
            cairo_matrix_init_translate(&m, -7, -2);
            cairo_pattern_set_matrix(p, &m);
            return p;
        });
        EXPECT_LT(mean_difference(ours, theirs), 1.0);
    }
    cairo_surface_destroy(src);

    // Only the x direction flips under TileFlipX.
    const TexturePaint flip_x(image, WrapMode::TileFlipX, Affine{});
    Rgba px;
    flip_x.colors(5, 3, 1, &px);  // x 5 is the mirrored column 4, y 3 the repeated row 0
    // Column 4 has red 4 / 4 = 1, where an unflipped repeat would show column 0 with red 0. Row 0
    // has green 0, where a flip in y would show row 2 with green 1.
    EXPECT_NEAR(px[0], 1, 1e-6);
    EXPECT_NEAR(px[1], 0, 1e-6);
}

// A texture moved by whole periods, however far, paints as one not moved:
// the offsets lie beyond the range of an int.
TEST(TexturePaint, FarOffsetsOfWholePeriodsChangeNothing) {
    const TextureImage image = distinct_5x3();
    const struct {
        const char* name;
        // The two must differ by whole periods of the mirrored tiling too, which is twice the
        // image: 10 by 6 pixels, or 15 by 9 when scaled by 1.5. So 3e9 / 10 and 6e9 / 6 are whole,
        // as are 6e9 / 15 and 4.5e9 / 9.
        Affine near, far;
    } cases[] = {
        {"whole pixels", Affine{}, Affine::translation(3e9, -6e9)},
        {"whole pixels, back", Affine{}, Affine::translation(-3e9, 6e9)},
        // Scaled by 1.5 the tiles repeat every 7.5 and 4.5 pixels.
        {"scaled", Affine::scaling(1.5, 1.5), Affine{1.5, 0, 0, 1.5, 6e9, -4.5e9}},
        // From 2^52 on a position has no fraction left.
        {"past 2^52", Affine{}, Affine::translation(30 * 0x1p55, -30 * 0x1p54)},
        {"scaled, past 2^52", Affine::scaling(1.5, 1.5), Affine{1.5, 0, 0, 1.5, 45 * 0x1p55, -45 * 0x1p54}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (WrapMode wrap : {WrapMode::Tile, WrapMode::TileFlipXY}) {
            const Raster near = fill_all(TexturePaint(image, wrap, c.near));
            const Raster far = fill_all(TexturePaint(image, wrap, c.far));
            // (Far positions keep fewer bits of their fraction: a level here and there.)
            EXPECT_LT(mean_difference(near, far), 0.25) << static_cast<int>(wrap);
        }
        // Clamped, the image lies far off: nothing is painted.
        const Raster none = fill_all(TexturePaint(image, WrapMode::Clamp, c.far));
        EXPECT_LT(mean_difference(none, blank()), 0.01);
    }
    // A rectangle whose edges lie past the int range takes what it covers.
    EXPECT_THROW(crop_texture(image, 2000000000, 0, 2000000000, 3), ArgumentException);
    // The rectangle runs from -2000000000 to 3, so columns 0 to 2 remain. In the case above the
    // right edge would be 4e9, more than a 32-bit int can hold.
    EXPECT_EQ(crop_texture(image, -2000000000, 0, 2000000003, 3).width, 3);
}

TEST(TexturePaint, CropAndColourMatrix) {
    TextureImage image;
    image.width = 4;
    image.height = 4;
    // Red holds the pixel's index over 15, so a cropped pixel tells where it came from.
    for (int i = 0; i < 16; ++i) image.pixels.push_back({i / 15.0f, 0, 0, 1});
    // The rectangle asks for rows 2 to 6 of an image of four, so the height is cut from 5 to 2.
    // Its first pixel is index 2 * 4 + 1 = 9.
    const TextureImage part = crop_texture(image, 1, 2, 2, 5);
    ASSERT_EQ(part.width, 2);
    ASSERT_EQ(part.height, 2);
    EXPECT_NEAR(part.at(0, 0)[0], 9 / 15.0, 1e-6);
    // Starting at column 4 of four, the rectangle covers no pixel, which is an error and not an
    // empty image.
    EXPECT_THROW(crop_texture(image, 4, 0, 2, 2), ArgumentException);

    // Swap red and green, halve alpha.
    std::array<float, 25> m{};
    // Rows stand for the input channel and columns for the output one, so this entry sends red to
    // green. Entries left at zero contribute nothing, and the last row is added whatever the
    // colour.
    m[0 * 5 + 1] = 1;
    m[1 * 5 + 0] = 1;
    m[2 * 5 + 2] = 1;
    m[3 * 5 + 3] = 0.5f;
    m[4 * 5 + 2] = 0.25f;  // and add a quarter of blue
    TextureImage swapped = part;
    apply_color_matrix(swapped, m);
    EXPECT_NEAR(swapped.at(0, 0)[0], 0, 1e-6);
    // The red of 9 / 15 has moved to green. Blue was 0 and receives only the constant 0.25.
    EXPECT_NEAR(swapped.at(0, 0)[1], 9 / 15.0, 1e-6);
    EXPECT_NEAR(swapped.at(0, 0)[2], 0.25, 1e-6);
    EXPECT_NEAR(swapped.at(0, 0)[3], 0.5, 1e-6);
}
