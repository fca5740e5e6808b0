#include "vemora/engine/composite/blend.hpp"
#include "vemora/engine/composite/path_mask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vemora::engine;
using namespace vemora::engine::composite;
using psd::BlendMode;

namespace {

float v8(int v) { return v / 255.0f; }

}  // namespace

// B(Cb, Cs) for every separable mode, on 8-bit values, with the cases
// where Photoshop's results depart from the textbook formulas.
TEST(BlendModes, SeparableFormulas) {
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
        {BlendMode::Lighten, 100, 50, 100, "lighten"},
        {BlendMode::Multiply, 255, 128, 128, "multiply by white keeps"},
        {BlendMode::Multiply, 128, 128, 128 * 128 / 255.0f, "multiply"},
        {BlendMode::Screen, 128, 128, 255 - 127 * 127 / 255.0f, "screen"},
        {BlendMode::ColorBurn, 255, 0, 255, "colour burn: white backdrop stays"},
        {BlendMode::ColorBurn, 100, 0, 0, "colour burn: black source"},
        {BlendMode::ColorBurn, 200, 128, 255 * (1 - std::min(1.0f, 55.0f / 128)), "colour burn"},
        {BlendMode::LinearBurn, 100, 100, 0, "linear burn clamps"},
        {BlendMode::LinearBurn, 200, 100, 45, "linear burn"},
        {BlendMode::ColorDodge, 0, 255, 0, "colour dodge: black backdrop stays"},
        {BlendMode::ColorDodge, 100, 255, 255, "colour dodge: white source"},
        {BlendMode::ColorDodge, 100, 128, std::min(255.0f, 100 * 255.0f / 127), "colour dodge"},
        {BlendMode::LinearDodge, 200, 100, 255, "linear dodge clamps"},
        {BlendMode::Overlay, 64, 200, 2 * 64 * 200 / 255.0f, "overlay keys on the backdrop"},
        {BlendMode::HardLight, 200, 64, 2 * 64 * 200 / 255.0f, "hard light keys on the source"},
        {BlendMode::SoftLight, 50, 255, 255 * (((16 * v8(50) - 12) * v8(50) + 4) * v8(50)), "soft light: cubic arm for a dark backdrop"},
        {BlendMode::SoftLight, 200, 255, 255 * std::sqrt(v8(200)), "soft light: square root arm, chosen by the backdrop"},
        {BlendMode::SoftLight, 200, 0, 255 * (v8(200) - v8(200) * (1 - v8(200))), "soft light: lower arm"},
        {BlendMode::VividLight, 255, 0, 0, "vivid light: no guard for a white backdrop"},
        {BlendMode::VividLight, 0, 255, 255, "vivid light: no guard for a black backdrop"},
        {BlendMode::VividLight, 200, 64, 255 * std::max(0.0f, 1 - (1 - v8(200)) / (2 * v8(64))), "vivid light burns"},
        {BlendMode::LinearLight, 100, 128, 100, "linear light: 128 is neutral in 8 bits"},
        {BlendMode::LinearLight, 100, 200, 100 + 400 - 256, "linear light"},
        {BlendMode::PinLight, 200, 64, 128, "pin light: darkens below half"},
        {BlendMode::PinLight, 20, 200, 145, "pin light: lightens above half"},
        {BlendMode::HardMix, 0, 255, 0, "hard mix: a tie with a dark backdrop goes to 0"},
        {BlendMode::HardMix, 255, 0, 255, "hard mix: a tie with a light backdrop goes to 1"},
        {BlendMode::HardMix, 128, 127, 255, "hard mix: tie at the backdrop's half"},
        {BlendMode::HardMix, 127, 128, 0, "hard mix: tie below the backdrop's half"},
        {BlendMode::HardMix, 100, 200, 255, "hard mix above"},
        {BlendMode::Difference, 50, 200, 150, "difference"},
        {BlendMode::Exclusion, 255, 100, 155, "exclusion with white inverts"},
        {BlendMode::Subtract, 50, 200, 0, "subtract clamps"},
        {BlendMode::Subtract, 200, 50, 150, "subtract"},
        {BlendMode::Divide, 100, 0, 255, "divide by black"},
        {BlendMode::Divide, 0, 0, 0, "divide black by black"},
        {BlendMode::Divide, 100, 200, 127.5f, "divide"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(blend_separable(c.mode, v8(c.cb), v8(c.cs), Precision::Bits8) * 255, c.expected, 0.01f) << c.what;
    // 16-bit and float documents have no 8-bit offset.
    EXPECT_NEAR(blend_separable(BlendMode::LinearLight, 0.25f, 0.5f, Precision::Bits16), 0.25f, 1e-6f);
    EXPECT_TRUE(is_separable(BlendMode::Multiply));
    EXPECT_FALSE(is_separable(BlendMode::Hue));
    EXPECT_FALSE(has_blend_function(BlendMode::PassThrough));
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

psd::PathRecord knot(double x, double y) { return psd::PathRecord::knot(true, true, {{{x, y}, {x, y}, {x, y}}}); }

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
        for (int x = 0; x < 5; ++x) EXPECT_EQ(lower[static_cast<std::size_t>((y - 2) * 5 + x)], c[static_cast<std::size_t>(y * 5 + x)]);
    const auto right = coverage(m, {0, 2, 5, 5});
    for (int y = 0; y < 5; ++y)
        for (int x = 2; x < 5; ++x) EXPECT_NEAR(right[static_cast<std::size_t>(y * 3 + x - 2)], c[static_cast<std::size_t>(y * 5 + x)], 1e-6);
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
    // Two bars of one even-odd shape overlap inside pixel row 10: the first
    // covers its top half, the second the quarter-rows 10.25 to 10.75. The
    // overlap is a hole, so the row is half covered, not fully.
    auto bars = rectangle(0.1, 0.0, 0.9, 0.105, psd::PathOperation::Combine);
    const auto second = rectangle(0.1, 0.1025, 0.9, 0.1075, psd::PathOperation::None);
    bars.insert(bars.end(), second.begin(), second.end());
    const PathMask m(bars, 100, 100);
    EXPECT_NEAR(coverage(m, {10, 50, 11, 51})[0], 0.5f, 1e-5);
    EXPECT_NEAR(coverage(m, {5, 50, 6, 51})[0], 1.0f, 1e-5);
}
