#include "vemora/engine/composite/blend.hpp"
#include "vemora/engine/psd/path_mask.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::composite;
using psd::BlendMode;
using psd::PathMask;

namespace {

float v8(int v) {
    return v / 255.0f;
}

}  // namespace

// B(Cb, Cs) for every separable mode on 8-bit values, against results
// worked out by hand (and checked against an independent compositor where
// it follows the same definitions), with the cases where Photoshop's
// results depart from the textbook formulas.
TEST(BlendModes, SeparableKnownValues) {
    struct Case {
        BlendMode mode;
        int cb, cs;
        float expected;  // in levels of 255
        const char* what;
    };
    const std::vector<Case> cases = {
        {BlendMode::Normal, 10, 200, 200, "normal takes the source"},
        {BlendMode::Dissolve, 10, 200, 200, "dissolve blends as normal"},
        {BlendMode::Darken, 100, 50, 50, "darken"},
        {BlendMode::Darken, 64, 200, 64, "darken keeps the darker backdrop"},
        {BlendMode::Lighten, 100, 50, 100, "lighten"},
        {BlendMode::Lighten, 64, 200, 200, "lighten takes the lighter source"},
        {BlendMode::Multiply, 255, 128, 128, "multiply by white keeps"},
        {BlendMode::Multiply, 128, 128, 64.251f, "multiply"},
        {BlendMode::Multiply, 64, 200, 50.196f, "multiply"},
        {BlendMode::Screen, 128, 128, 191.749f, "screen"},
        {BlendMode::Screen, 64, 200, 213.804f, "screen"},
        {BlendMode::Screen, 0, 77, 77, "screen with black keeps"},
        {BlendMode::ColorBurn, 255, 0, 255, "colour burn: white backdrop stays"},
        {BlendMode::ColorBurn, 100, 0, 0, "colour burn: black source"},
        {BlendMode::ColorBurn, 200, 128, 145.430f, "colour burn"},
        {BlendMode::ColorBurn, 64, 200, 11.475f, "colour burn"},
        {BlendMode::ColorBurn, 128, 128, 1.992f, "colour burn"},
        {BlendMode::ColorBurn, 200, 64, 35.859f, "colour burn"},
        {BlendMode::LinearBurn, 100, 100, 0, "linear burn clamps"},
        {BlendMode::LinearBurn, 200, 100, 45, "linear burn"},
        {BlendMode::LinearBurn, 128, 128, 1, "linear burn"},
        {BlendMode::ColorDodge, 0, 255, 0, "colour dodge: black backdrop stays"},
        {BlendMode::ColorDodge, 100, 255, 255, "colour dodge: white source"},
        {BlendMode::ColorDodge, 100, 128, 200.787f, "colour dodge"},
        {BlendMode::ColorDodge, 64, 100, 105.290f, "colour dodge"},
        {BlendMode::LinearDodge, 200, 100, 255, "linear dodge clamps"},
        {BlendMode::LinearDodge, 64, 100, 164, "linear dodge"},
        {BlendMode::Overlay, 64, 200, 100.392f, "overlay keys on the backdrop: multiply arm"},
        {BlendMode::Overlay, 200, 64, 172.608f, "overlay keys on the backdrop: screen arm"},
        {BlendMode::Overlay, 128, 128, 128.498f, "overlay: 128 takes the screen arm"},
        {BlendMode::HardLight, 200, 64, 100.392f, "hard light keys on the source: multiply arm"},
        {BlendMode::HardLight, 64, 200, 172.608f, "hard light keys on the source: screen arm"},
        {BlendMode::HardLight, 128, 127, 127.498f, "hard light: 127 takes the multiply arm"},
        {BlendMode::SoftLight, 50, 255, 113.110f, "soft light: cubic arm for a dark backdrop"},
        {BlendMode::SoftLight, 200, 255, 225.832f, "soft light: square root arm, chosen by the backdrop"},
        {BlendMode::SoftLight, 200, 0, 156.863f, "soft light: lower arm"},
        {BlendMode::SoftLight, 64, 200, 100.250f, "soft light: cubic arm, source above half"},
        {BlendMode::SoftLight, 200, 64, 178.516f, "soft light: lower arm, source below half"},
        {BlendMode::SoftLight, 128, 128, 128.207f, "soft light: square root arm"},
        {BlendMode::VividLight, 255, 0, 0, "vivid light: no guard for a white backdrop"},
        {BlendMode::VividLight, 0, 255, 255, "vivid light: no guard for a black backdrop"},
        {BlendMode::VividLight, 200, 64, 145.430f, "vivid light burns"},
        {BlendMode::VividLight, 64, 200, 148.364f, "vivid light dodges"},
        {BlendMode::VividLight, 128, 128, 128.504f, "vivid light: 128 dodges"},
        {BlendMode::LinearLight, 100, 128, 100, "linear light: 128 is neutral in 8 bits"},
        {BlendMode::LinearLight, 100, 200, 244, "linear light"},
        {BlendMode::LinearLight, 200, 64, 72, "linear light"},
        {BlendMode::LinearLight, 10, 20, 0, "linear light clamps at black"},
        {BlendMode::PinLight, 200, 64, 128, "pin light: darkens below half"},
        {BlendMode::PinLight, 20, 200, 145, "pin light: lightens above half"},
        {BlendMode::PinLight, 128, 128, 128, "pin light"},
        {BlendMode::HardMix, 0, 255, 0, "hard mix: a tie with a dark backdrop goes to 0"},
        {BlendMode::HardMix, 255, 0, 255, "hard mix: a tie with a light backdrop goes to 1"},
        {BlendMode::HardMix, 128, 127, 255, "hard mix: tie at the backdrop's half"},
        {BlendMode::HardMix, 127, 128, 0, "hard mix: tie below the backdrop's half"},
        {BlendMode::HardMix, 100, 200, 255, "hard mix above"},
        {BlendMode::HardMix, 100, 100, 0, "hard mix below"},
        {BlendMode::Difference, 50, 200, 150, "difference"},
        {BlendMode::Difference, 200, 64, 136, "difference"},
        {BlendMode::Exclusion, 255, 100, 155, "exclusion with white inverts"},
        {BlendMode::Exclusion, 64, 200, 163.608f, "exclusion"},
        {BlendMode::Exclusion, 128, 128, 127.498f, "exclusion"},
        {BlendMode::Subtract, 50, 200, 0, "subtract clamps"},
        {BlendMode::Subtract, 200, 50, 150, "subtract"},
        {BlendMode::Divide, 100, 0, 255, "divide by black"},
        {BlendMode::Divide, 0, 0, 0, "divide black by black"},
        {BlendMode::Divide, 100, 200, 127.5f, "divide"},
        {BlendMode::Divide, 64, 200, 81.6f, "divide"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(blend_separable(c.mode, v8(c.cb), v8(c.cs), Precision::Bits8) * 255, c.expected, 0.01f)
            << c.what << " (" << c.cb << ", " << c.cs << ")";
    // 16-bit and float documents have no 8-bit offset.
    EXPECT_NEAR(blend_separable(BlendMode::LinearLight, 0.25f, 0.5f, Precision::Bits16), 0.25f, 1e-6f);
    EXPECT_NEAR(blend_separable(BlendMode::LinearLight, 0.25f, 0.5f, Precision::Float), 0.25f, 1e-6f);
    EXPECT_TRUE(is_separable(BlendMode::Multiply));
    EXPECT_FALSE(is_separable(BlendMode::Hue));
    EXPECT_FALSE(has_blend_function(BlendMode::PassThrough));
}

TEST(BlendModes, NonSeparableKnownValues) {
    auto rgb8 = [](int r, int g, int b) { return Rgb{v8(r), v8(g), v8(b)}; };
    struct Case {
        BlendMode mode;
        Rgb cb, cs;
        std::array<float, 3> expected;  // in levels of 255
        const char* what;
    };
    const Rgb orange = rgb8(204, 77, 26), blue = rgb8(51, 102, 230);
    const std::vector<Case> cases = {
        {BlendMode::Hue, orange, blue, {59.988f, 110.703f, 237.988f}, "hue of the source"},
        {BlendMode::Saturation, orange, blue, {204.531f, 76.817f, 25.531f}, "saturation of the source"},
        {BlendMode::Saturation, orange, rgb8(100, 120, 140), {130.728f, 102.189f, 90.728f}, "a dull source"},
        {BlendMode::Color, orange, blue, {59.710f, 110.710f, 238.710f}, "colour of the source"},
        {BlendMode::Luminosity, orange, blue, {195.290f, 68.290f, 17.290f}, "luminosity of the source"},
        {BlendMode::Luminosity, rgb8(255, 0, 0), rgb8(230, 230, 230), {255, 219.286f, 219.286f}, "clipped above white"},
        {BlendMode::Color, rgb8(10, 10, 10), rgb8(255, 255, 0), {11.236f, 11.236f, 0}, "clipped below black"},
    };
    for (const Case& c : cases) {
        const Rgb r = blend_nonseparable(c.mode, c.cb, c.cs);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i] * 255, c.expected[i], 0.01f) << c.what << ", channel " << i;
    }
}

TEST(BlendModes, NonSeparableKeepTheirComponents) {
    const Rgb base{0.8f, 0.3f, 0.1f}, blend{0.2f, 0.4f, 0.9f};
    const Rgb lum = blend_nonseparable(BlendMode::Luminosity, base, blend);
    EXPECT_NEAR(luminosity(lum), luminosity(blend), 1e-5f);
    const Rgb col = blend_nonseparable(BlendMode::Color, base, blend);
    EXPECT_NEAR(luminosity(col), luminosity(base), 1e-5f);
    const Rgb hue = blend_nonseparable(BlendMode::Hue, base, blend);
    EXPECT_NEAR(luminosity(hue), luminosity(base), 1e-5f);
    EXPECT_GT(hue[2], hue[0]);  // the blue hue of the source
    const Rgb sat = blend_nonseparable(BlendMode::Saturation, base, blend);
    EXPECT_NEAR(luminosity(sat), luminosity(base), 1e-5f);
    EXPECT_NEAR(std::max({sat[0], sat[1], sat[2]}) - std::min({sat[0], sat[1], sat[2]}), 0.7f, 1e-5f);
    // Darker colour compares weighted luminosity, not channel sums: the
    // sums pick the base here, Photoshop shows the blend.
    const Rgb b{225 / 255.0f, 161 / 255.0f, 49 / 255.0f}, s{174 / 255.0f, 154 / 255.0f, 194 / 255.0f};
    EXPECT_EQ(blend_nonseparable(BlendMode::DarkerColor, b, s), s);
    EXPECT_EQ(blend_nonseparable(BlendMode::LighterColor, b, s), b);
}

namespace {

psd::PathRecord knot(double x, double y) {
    return psd::PathRecord::knot(true, true, {{{x, y}, {x, y}, {x, y}}});
}

std::vector<psd::PathRecord> rectangle(double l, double t, double r, double b, psd::PathOperation op) {
    return {psd::PathRecord::length(true, 4, op), knot(l, t), knot(r, t), knot(r, b), knot(l, b)};
}

std::vector<float> coverage(const PathMask& m, const psd::Rect& area) {
    std::vector<float> out(static_cast<std::size_t>(area.width() * area.height()));
    m.render(area, out.data(), static_cast<std::size_t>(area.width()));
    return out;
}

}  // namespace

TEST(PathMask, ExactAreaCoverage) {
    // A square from (1.5, 1.5) to (3.5, 3.5) on a 10 x 10 document.
    const PathMask m(rectangle(0.15, 0.15, 0.35, 0.35, psd::PathOperation::None), 10, 10);
    const auto c = coverage(m, {0, 0, 5, 5});
    EXPECT_NEAR(c[1 * 5 + 1], 0.25f, 1e-5);  // corner
    EXPECT_NEAR(c[1 * 5 + 2], 0.5f, 1e-5);   // edge
    EXPECT_NEAR(c[2 * 5 + 2], 1.0f, 1e-5);   // inside
    EXPECT_NEAR(c[0], 0.0f, 1e-5);
    EXPECT_EQ(m.extent(), (psd::Rect{1, 1, 4, 4}));
    // Bands of rows give exactly the values of one pass; tiles to the right
    // of edges the same up to rounding.
    const auto lower = coverage(m, {2, 0, 5, 5});
    for (int y = 2; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(lower[static_cast<std::size_t>((y - 2) * 5 + x)], c[static_cast<std::size_t>(y * 5 + x)]);
    const auto right = coverage(m, {0, 2, 5, 5});
    for (int y = 0; y < 5; ++y)
        for (int x = 2; x < 5; ++x)
            EXPECT_NEAR(right[static_cast<std::size_t>(y * 3 + x - 2)], c[static_cast<std::size_t>(y * 5 + x)], 1e-6);
}

TEST(PathMask, OperationsCombineShapes) {
    auto at = [](const PathMask& m, int x, int y) { return coverage(m, {y, x, y + 1, x + 1})[0]; };
    auto two = [](psd::PathOperation first, psd::PathOperation second) {
        auto r = rectangle(0.0, 0.0, 0.6, 1.0, first);
        auto s = rectangle(0.4, 0.0, 1.0, 1.0, second);
        r.insert(r.end(), s.begin(), s.end());
        return PathMask(r, 10, 10);
    };
    using Op = psd::PathOperation;
    const PathMask combine = two(Op::Combine, Op::Combine), exclude = two(Op::Combine, Op::Exclude),
                   subtract = two(Op::Combine, Op::Subtract), intersect = two(Op::Combine, Op::Intersect);
    EXPECT_EQ(at(combine, 1, 5), 1.0f);
    EXPECT_EQ(at(combine, 5, 5), 1.0f);
    EXPECT_EQ(at(exclude, 5, 5), 0.0f);
    EXPECT_EQ(at(exclude, 8, 5), 1.0f);
    EXPECT_EQ(at(subtract, 1, 5), 1.0f);
    EXPECT_EQ(at(subtract, 5, 5), 0.0f);
    EXPECT_EQ(at(intersect, 5, 5), 1.0f);
    EXPECT_EQ(at(intersect, 1, 5), 0.0f);
    // A first shape that subtracts starts from a filled plane.
    const PathMask hole(rectangle(0.2, 0.2, 0.8, 0.8, Op::Subtract), 10, 10);
    EXPECT_EQ(at(hole, 0, 0), 1.0f);
    EXPECT_EQ(at(hole, 5, 5), 0.0f);
    // "Fill starts with all pixels" fills a mask without paths only.
    EXPECT_EQ(at(PathMask({psd::PathRecord::initial_fill_rule(true)}, 10, 10), 5, 5), 1.0f);
    auto with_paths = rectangle(0.0, 0.0, 0.5, 1.0, Op::Combine);
    with_paths.insert(with_paths.begin(), psd::PathRecord::initial_fill_rule(true));
    EXPECT_EQ(at(PathMask(with_paths, 10, 10), 8, 5), 0.0f);
    // Even-odd inside one shape: a square inside a square is a hole.
    auto nested = rectangle(0.0, 0.0, 1.0, 1.0, Op::Combine);
    auto inner = rectangle(0.3, 0.3, 0.7, 0.7, Op::None);
    nested.insert(nested.end(), inner.begin(), inner.end());
    const PathMask ring(nested, 10, 10);
    EXPECT_EQ(at(ring, 1, 1), 1.0f);
    EXPECT_EQ(at(ring, 5, 5), 0.0f);
}

TEST(PathMask, ShapesCrossingOnePixelCombineAsAreas) {
    // Two rectangles on a 10 x 10 document whose edges cross pixel 4 of
    // each row: the first to x = `a`, the second from x = `b`. Their
    // coverages of that pixel are parts of it, not independent shares.
    using Op = psd::PathOperation;
    struct Case {
        const char* name;
        double a, b;
        Op second;
        float want;  // coverage of pixel 4
    } cases[] = {
        {"meeting, combined", 4.5, 4.5, Op::Combine, 1.0f},     // two halves make the pixel
        {"overlapping, subtracted", 4.75, 4.25, Op::Subtract, 0.25f},
        {"meeting, excluded", 4.5, 4.5, Op::Exclude, 1.0f},
        {"overlapping, intersected", 4.75, 4.25, Op::Intersect, 0.5f},
        {"apart, intersected", 4.25, 4.75, Op::Intersect, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rectangle(0.0, 0.0, c.a / 10, 1.0, Op::Combine);
        auto s = rectangle(c.b / 10, 0.0, 1.0, 1.0, c.second);
        r.insert(r.end(), s.begin(), s.end());
        const PathMask m(r, 10, 10);
        const auto cov = coverage(m, {0, 0, 10, 10});
        EXPECT_NEAR(cov[5 * 10 + 4], c.want, 0.01);
        // Tiles give the pixel the same value.
        EXPECT_NEAR(coverage(m, {5, 3, 6, 5})[1], cov[5 * 10 + 4], 1e-6);
    }
}

TEST(PathMask, CombinedOutlineWhereShapesMeet) {
    // Two squares on a 10 x 10 document, the second over the first's
    // lower right quarter; the outline's contours with the area each holds.
    using Op = psd::PathOperation;
    const struct {
        const char* name;
        Op first, second;
        double second_left;          // of the second square, in tenths
        std::optional<double> area;  // none: the subpaths are the outline
    } cases[] = {
        {"united", Op::Combine, Op::Combine, 3, 49 + 49 - 25},  // 7 x 7 at 1 and at 3, 5 x 5 shared
        {"subtracted", Op::Combine, Op::Subtract, 3, 49 - 25},
        {"intersected", Op::Combine, Op::Intersect, 3, 25},
        {"both intersecting, starting filled", Op::Intersect, Op::Intersect, 3, 25},
        {"apart", Op::Combine, Op::Combine, 8.5, std::nullopt},
        // The plane less the squares reaches beyond them.
        {"subtracting from the plane", Op::Subtract, Op::Subtract, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = rectangle(0.1, 0.1, 0.8, 0.8, c.first);
        const double l = c.second_left / 10;
        auto s = rectangle(l, 0.3, std::min(l + 0.7, 1.0), 1.0, c.second);
        r.insert(r.end(), s.begin(), s.end());
        const auto outline = PathMask(r, 10, 10).combined_outline();
        ASSERT_EQ(outline.has_value(), c.area.has_value());
        if (!outline) continue;
        double area = 0;
        for (const drawing::Polyline& p : *outline)
            for (std::size_t i = 0; i < p.points.size(); ++i) {
                const drawing::Vec2 a = p.points[i], b = p.points[(i + 1) % p.points.size()];
                area += (a.x * b.y - b.x * a.y) / 2;
            }
        EXPECT_NEAR(area, *c.area, 1e-4);  // corners as stored, in 24-bit fractions
    }
    // One shape: its subpaths are its outline.
    EXPECT_FALSE(PathMask(rectangle(0.1, 0.1, 0.8, 0.8, Op::Combine), 10, 10).combined_outline());
}

TEST(PathMask, OpenPathsCloseWithAStraightLine) {
    // An open path (1,1) -> (9,1) -> (9,9) whose end handles point far away:
    // the fill closes it by a straight line, a triangle above the diagonal.
    using Op = psd::PathOperation;
    const psd::PathRecord first = psd::PathRecord::knot(false, true, {{{0.1, 2.0}, {0.1, 0.1}, {0.1, 0.1}}});
    const psd::PathRecord middle = psd::PathRecord::knot(false, true, {{{0.9, 0.1}, {0.9, 0.1}, {0.9, 0.1}}});
    const psd::PathRecord last = psd::PathRecord::knot(false, true, {{{0.9, 0.9}, {0.9, 0.9}, {-1.0, 0.9}}});
    const PathMask m({psd::PathRecord::length(false, 3, Op::Combine), first, middle, last}, 10, 10);
    const auto c = coverage(m, {0, 0, 10, 10});
    EXPECT_NEAR(c[3 * 10 + 7], 1.0f, 1e-5);  // inside the triangle
    EXPECT_NEAR(c[7 * 10 + 2], 0.0f, 1e-5);  // below the diagonal
    EXPECT_NEAR(c[5 * 10 + 5], 0.5f, 1e-5);  // on it
    EXPECT_EQ(m.extent(), (psd::Rect{1, 1, 9, 9}));
}

TEST(PathMask, EvenOddCountsWindingWithinAPixel) {
    // Two bars of one even-odd shape, 100 pixels tall; where they overlap
    // is a hole, however close their edges come.
    struct Case {
        const char* what;
        double first_top, first_bottom, second_top, second_bottom;  // fractions of the height
        int row;
        float coverage;
    };
    const Case cases[] = {
        // The first covers the top half of row 10, the second its quarter
        // rows 10.25 to 10.75: half the row is covered, not all of it.
        {"overlap inside a row", 0.0, 0.105, 0.1025, 0.1075, 10, 0.5f},
        {"above the overlap", 0.0, 0.105, 0.1025, 0.1075, 5, 1.0f},
        // The first ends at 10.125, the second covers 9.875 to 10.125: row
        // 10 holds winding 2 over its top eighth and nothing below, so it is
        // empty, though a quarter row would average it to full.
        {"hole within a quarter row", 0.05, 0.10125, 0.09875, 0.10125, 10, 0.0f},
        {"covered down to 9.875", 0.05, 0.10125, 0.09875, 0.10125, 9, 0.875f},
    };
    for (const Case& c : cases) {
        auto bars = rectangle(0.1, c.first_top, 0.9, c.first_bottom, psd::PathOperation::Combine);
        const auto second = rectangle(0.1, c.second_top, 0.9, c.second_bottom, psd::PathOperation::None);
        bars.insert(bars.end(), second.begin(), second.end());
        const PathMask m(bars, 100, 100);
        EXPECT_NEAR(coverage(m, {c.row, 50, c.row + 1, 51})[0], c.coverage, 1e-5) << c.what;
    }
}
