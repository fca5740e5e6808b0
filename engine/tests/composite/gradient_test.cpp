#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"

#include "composite/distance.hpp"
#include "support/descriptors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#include <numeric>

using namespace vemora::engine;
using namespace vemora::engine::composite;
namespace desc = vemora::engine::psd::descriptor;
using vemora::engine::testing::color_stop;
using vemora::engine::testing::opacity_stop;
using vemora::engine::testing::rgb_color;

namespace {

Gradient linear_black_white() {
    Gradient g = Gradient::black_to_white();
    g.smoothness = 0;
    return g;
}

// One row of `width` pixels, gray values (of r) in 0..255.
std::vector<double> row_of(const Gradient& g, GradientGeometry geo, int width) {
    geo.box = {0, 0, 1, width};
    std::vector<float> r(static_cast<std::size_t>(width)), gr(r.size()), b(r.size()), a(r.size());
    float* planes[3] = {r.data(), gr.data(), b.data()};
    render_gradient(sample(g), geo, geo.box, planes, a.data(), r.size());
    std::vector<double> out;
    for (float v : r) out.push_back(v * 255.0);
    return out;
}

}  // namespace

TEST(Gradient, LinearBlackToWhiteSpansEveryLevel) {
    GradientGeometry geo;
    geo.angle = 0;  // left to right
    const auto row = row_of(linear_black_white(), geo, 256);
    for (int x = 0; x < 256; ++x) EXPECT_NEAR(row[static_cast<std::size_t>(x)], x, 0.6) << x;
}

TEST(Gradient, MidpointMovesTheHalfValue) {
    Gradient g = linear_black_white();
    g.color_stops[1].midpoint = 0.25;
    GradientGeometry geo;
    geo.angle = 0;
    const auto row = row_of(g, geo, 400);
    EXPECT_NEAR(row[100], 127.5, 1.0);  // a quarter of the way: half mixed
    EXPECT_NEAR(row[0], 0, 1.0);
    EXPECT_NEAR(row[399], 255, 1.0);
    EXPECT_GT(row[200], 160);  // past the midpoint the rest of the way is slower
}

TEST(Gradient, ReverseAndAngleTurnTheRamp) {
    const struct {
        const char* what;
        double angle;
        bool reverse;
        bool rising;
    } cases[] = {{"left to right", 0, false, true},
                 {"reversed", 0, true, false},
                 {"right to left", 180, false, false},
                 {"right to left reversed", 180, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GradientGeometry geo;
        geo.angle = c.angle;
        geo.reverse = c.reverse;
        const auto row = row_of(linear_black_white(), geo, 100);
        EXPECT_NEAR(row[0], c.rising ? 1.3 : 253.7, 1.0);
        EXPECT_NEAR(row[99], c.rising ? 253.7 : 1.3, 1.0);
    }
}

TEST(Gradient, ShapesMeasureFromTheCentre) {
    const Gradient g = linear_black_white();
    const GradientTable t = sample(g, 1024);
    GradientGeometry geo;
    geo.box = {0, 0, 100, 100};
    std::vector<float> pos(100 * 100);
    const struct {
        GradientType type;
        float centre, edge_middle, corner;
    } cases[] = {
        {GradientType::Radial, 0.0f, 1.0f, 1.0f},     // corners lie outside the circle
        {GradientType::Reflected, 0.0f, 1.0f, 1.0f},  // angle 90: top and bottom edges
        {GradientType::Diamond, 0.0f, 1.0f, 1.0f},
        {GradientType::Linear, 0.5f, 0.0f, 0.0f},  // angle 90: bottom (y = 99) is the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        geo.type = c.type;
        gradient_positions(geo, geo.box, pos.data(), 100);
        EXPECT_NEAR(pos[50 * 100 + 50], c.centre, 0.02f);
        EXPECT_NEAR(pos[99 * 100 + 50], c.edge_middle, 0.02f);
        EXPECT_NEAR(pos[99 * 100 + 99], c.corner, 0.02f);
    }
    // The angle gradient turns once around the centre.
    geo.type = GradientType::Angle;
    geo.angle = 0;
    gradient_positions(geo, geo.box, pos.data(), 100);
    EXPECT_NEAR(pos[50 * 100 + 99], 0.0f, 0.02f);   // along the direction
    EXPECT_NEAR(pos[99 * 100 + 50], 0.25f, 0.02f);  // a quarter turn clockwise on screen
    EXPECT_NEAR(pos[50 * 100 + 0], 0.5f, 0.02f);
    (void)t;
}

TEST(Gradient, TheLineReachesTheBoxEdgeAlongTheAngle) {
    // At 30 degrees in a 32-pixel square the line meets the box's sides,
    // 18.48 pixels from the centre (16, -9.24), not the reach of its
    // corners; its end then lies a whole number of pixels from the centre,
    // cut towards it: (16, -9).
    GradientGeometry geo;
    geo.box = {0, 0, 32, 32};
    geo.angle = 30;
    std::vector<float> pos(32 * 32);
    gradient_positions(geo, geo.box, pos.data(), 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double u = ((x + 0.5 - 16) * 16 + (y + 0.5 - 16) * -9) / (16.0 * 16 + 9 * 9);
            EXPECT_NEAR(pos[static_cast<std::size_t>(y * 32 + x)], std::clamp((u + 1) / 2, 0.0, 1.0), 1e-5)
                << x << "," << y;
        }
}

TEST(Gradient, MirroredAnglesGiveMirroredRamps) {
    // A radial gradient at 112% in a box 23 pixels high reaches 12.88
    // pixels up or down: 12 whole pixels either way, so that it draws the
    // same circle whichever way its angle points. Linear ramps at angles
    // mirrored across either axis are mirrored images of each other.
    GradientGeometry geo;
    geo.box = {0, 0, 23, 41};
    geo.scale = 1.12;
    const std::size_t w = 41, h = 23;
    auto positions = [&](GradientType type, double angle) {
        geo.type = type;
        geo.angle = angle;
        std::vector<float> pos(w * h);
        gradient_positions(geo, geo.box, pos.data(), w);
        return pos;
    };
    for (const double angle : {90.0, 270.0}) {
        SCOPED_TRACE(angle);
        const std::vector<float> radial = positions(GradientType::Radial, angle);
        // 6 pixels from the centre (20.5, 11.5): halfway out.
        EXPECT_NEAR(radial[11 * w + 26], 6.0 / 12, 1e-5);
        EXPECT_NEAR(radial[5 * w + 20], 6.0 / 12, 1e-5);
    }
    const struct {
        double angle, mirrored;
        bool across_x;  // mirrored left to right, else top to bottom
    } pairs[] = {{30, 150, true}, {30, 330, false}, {70, 110, true}, {135, 225, false}, {20, 160, true}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.angle);
        const std::vector<float> a = positions(GradientType::Linear, p.angle);
        const std::vector<float> b = positions(GradientType::Linear, p.mirrored);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t m = p.across_x ? y * w + (w - 1 - x) : (h - 1 - y) * w + x;
                ASSERT_NEAR(a[y * w + x], b[m], 1e-5) << x << "," << y;
            }
    }
}

TEST(Gradient, RadialCentreFollowsTheOffset) {
    GradientGeometry geo;
    geo.type = GradientType::Radial;
    geo.box = {0, 0, 100, 100};
    geo.offset_x = 0.25;  // a quarter of the width to the right
    std::vector<float> pos(100 * 100);
    gradient_positions(geo, geo.box, pos.data(), 100);
    const auto lowest = std::min_element(pos.begin(), pos.end()) - pos.begin();
    EXPECT_EQ(lowest / 100, 49);
    EXPECT_EQ(lowest % 100, 74);
}

TEST(Gradient, DitherKeepsTheMean) {
    GradientGeometry geo;
    geo.angle = 0;
    geo.box = {0, 0, 64, 256};
    const GradientTable t = sample(linear_black_white());
    std::vector<float> plain(64 * 256), dithered(plain.size()), g(plain.size()), b(plain.size());
    float* p1[3] = {plain.data(), g.data(), b.data()};
    render_gradient(t, geo, geo.box, p1, nullptr, 256);
    geo.dither = true;
    float* p2[3] = {dithered.data(), g.data(), b.data()};
    render_gradient(t, geo, geo.box, p2, nullptr, 256);
    double diff = 0, mean = 0, largest = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        diff += std::fabs(dithered[i] - plain[i]);
        mean += dithered[i] - plain[i];
        largest = std::max(largest, std::fabs(double(dithered[i]) - plain[i]));
    }
    EXPECT_GT(diff / plain.size() * 255, 0.05);  // it does change pixels
    EXPECT_NEAR(mean / plain.size() * 255, 0, 0.01);
    EXPECT_LE(largest * 255, 0.5 + 1e-6);
}

TEST(Gradient, StopsFromADescriptor) {
    desc::Descriptor grad;
    grad.class_id = "Grdn";
    grad.set("Nm  ", desc::Value::of_text(u"Red, Blue"));
    grad.set("GrdF", desc::Value::of_enum("GrdF", "CstS"));
    grad.set("Intr", desc::Value::of_double(0));
    // Stored out of order: sampling sorts them.
    grad.set("Clrs", desc::Value::of_list({desc::Value::of_object(color_stop(4096, rgb_color(0, 0, 255))),
                                           desc::Value::of_object(color_stop(0, rgb_color(255, 0, 0)))}));
    grad.set("Trns", desc::Value::of_list({desc::Value::of_object(opacity_stop(0, 100)),
                                           desc::Value::of_object(opacity_stop(4096, 0))}));
    const Gradient g = parse_gradient(grad);
    EXPECT_EQ(g.name, u"Red, Blue");
    ASSERT_EQ(g.color_stops.size(), 2u);
    EXPECT_DOUBLE_EQ(g.color_stops[0].location, 1.0);
    EXPECT_DOUBLE_EQ(g.smoothness, 0.0);
    const GradientTable t = sample(g, 5);
    EXPECT_FLOAT_EQ(t.entry(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(t.entry(0)[3], 1.0f);
    EXPECT_FLOAT_EQ(t.entry(4)[2], 1.0f);
    EXPECT_FLOAT_EQ(t.entry(4)[3], 0.0f);
    EXPECT_NEAR(t.entry(2)[0], 0.5f, 1e-6);
    EXPECT_NEAR(t.entry(2)[3], 0.5f, 1e-6);

    desc::Descriptor not_one;
    not_one.class_id = "RGBC";
    EXPECT_THROW(parse_gradient(not_one), FormatException);
}

TEST(Gradient, InterpolationMethods) {
    Gradient g = linear_black_white();
    const struct {
        GradientInterpolation how;
        double quarter;  // the value a quarter of the way, 0..1
    } cases[] = {
        {GradientInterpolation::Classic, 0.25},
        {GradientInterpolation::Smooth, 0.15625},  // 3u^2 - 2u^3
        {GradientInterpolation::Stripes, 0.0},
        {GradientInterpolation::Linear, 0.537},  // a quarter of the light, sRGB encoded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        g.interpolation = c.how;
        const GradientTable t = sample(g, 5);
        EXPECT_NEAR(t.entry(1)[0], c.quarter, 0.002);
        EXPECT_FLOAT_EQ(t.entry(4)[0], 1.0f);
    }
    // Perceptual mixing: half way from black to white is Oklab lightness
    // 0.5, an eighth of the light, sRGB 0.389.
    g.interpolation = GradientInterpolation::Perceptual;
    const GradientTable t = sample(g, 3);
    EXPECT_NEAR(t.entry(1)[0], 0.3886f, 0.002f);
    // Full smoothness eases the classic ramp half way toward the cubic.
    g.interpolation = GradientInterpolation::Classic;
    g.smoothness = 1;
    EXPECT_NEAR(sample(g, 5).entry(1)[0], (0.25 + 0.15625) / 2, 0.002);
}

TEST(Gradient, ClassicSmoothnessKeepsTheSlopeThroughEachStop) {
    // Three stops at 0, 1/2 and 1, mixed at a quarter and three quarters
    // of the way with full smoothness. Each stretch is a cubic whose slope
    // at the middle stop is the spline's through all three; where that
    // overshoots the stretch's stops it stays at the nearer. The expected
    // values are Photoshop's stored pixels of such a gradient in a gray
    // document and in the three inks of a CMYK one (0..255).
    struct Case {
        const char* what;
        std::array<double, 3> stops;
        double quarter, three_quarters;
    };
    const Case cases[] = {
        {"gray, rising ever faster", {23.8, 94.6, 241.4}, 50, 172.5},
        {"cyan, falling then rising: held at the stop", {255, 0, 24.1}, 126, 0},
        {"magenta, past the middle stop: held there", {239.2, 244.9, 0}, 245, 122.9},
        {"yellow, rising then falling", {8.44, 241.5, 210.6}, 127, 241},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gradient g;
        for (std::size_t i = 0; i < 3; ++i)
            g.color_stops.push_back({i / 2.0, 0.5, GradientColor::rgb(c.stops[i], c.stops[i], c.stops[i])});
        g.transparency_stops = {{0, 0.5, 1}, {1, 0.5, 1}};
        g.smoothness = 1;
        const GradientTable t = sample(g, 5);
        EXPECT_NEAR(t.entry(0)[0] * 255, c.stops[0], 0.01);
        EXPECT_NEAR(t.entry(1)[0] * 255, c.quarter, 1);
        EXPECT_NEAR(t.entry(2)[0] * 255, c.stops[1], 0.01);
        EXPECT_NEAR(t.entry(3)[0] * 255, c.three_quarters, 1);
        // Without smoothness the stretches are straight.
        g.smoothness = 0;
        const GradientTable straight = sample(g, 5);
        EXPECT_NEAR(straight.entry(1)[0] * 255, (c.stops[0] + c.stops[1]) / 2, 0.01);
        EXPECT_NEAR(straight.entry(3)[0] * 255, (c.stops[1] + c.stops[2]) / 2, 0.01);
    }
}

TEST(Gradient, SmoothnessBendsPerceptualMixes) {
    // A perceptual gradient map of four stops at full smoothness over a
    // flat gray of 13: Photoshop's stored composite is 3, 0, 0. Mixed
    // straight in Oklab the same position gives about 10, 1, 0.
    Gradient g;
    g.interpolation = GradientInterpolation::Perceptual;
    g.color_stops = {{0, 0.5, GradientColor::rgb(0, 0, 0)},
                     {1424 / 4096.0, 0.5, GradientColor::rgb(249, 75, 2)},
                     {2722 / 4096.0, 0.5, GradientColor::rgb(255, 157.48, 31)},
                     {1, 0.5, GradientColor::rgb(255, 255, 255)}};
    g.transparency_stops = {{0, 0.5, 1}, {1, 0.5, 1}};
    const struct {
        double smoothness;
        std::array<double, 3> at_13;
    } cases[] = {{1, {3, 0, 0}}, {0, {10, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smoothness);
        g.smoothness = c.smoothness;
        const GradientTable t = sample(g, 256);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(t.entry(13)[k] * 255, c.at_13[k], 0.5);
    }
}

TEST(Gradient, NoiseIsRepeatableWithinItsLimits) {
    Gradient g;
    g.kind = Gradient::Kind::Noise;
    g.seed = 1234;
    g.roughness = 0.5;
    g.vector_color = false;
    g.minimum = {0.2, 0.0, 0.0, 0};
    g.maximum = {0.4, 1.0, 1.0, 1};
    const GradientTable a = sample(g, 256), b = sample(g, 256);
    EXPECT_EQ(a.values, b.values);
    for (std::size_t i = 0; i < a.size; ++i) {
        EXPECT_GE(a.entry(i)[0], 0.2f - 1e-6f);
        EXPECT_LE(a.entry(i)[0], 0.4f + 1e-6f);
        EXPECT_FLOAT_EQ(a.entry(i)[3], 1.0f);  // no random transparency asked for
    }
    g.seed = 99;
    EXPECT_NE(sample(g, 256).values, a.values);
}

namespace {

// An unrestricted RGB noise gradient over the full range.
Gradient noise_gradient(std::uint32_t seed, double roughness) {
    Gradient g;
    g.kind = Gradient::Kind::Noise;
    g.seed = seed;
    g.roughness = roughness;
    g.vector_color = false;
    return g;
}

}  // namespace

TEST(Gradient, NoiseComponentsDoNotDependOnEachOthersLimitsOrTransparency) {
    // Photoshop draws the green and blue of one seed and roughness alike
    // whether red is free or held at zero and whether transparency is
    // added: each component's ramp comes from the settings of its own.
    const Gradient g = noise_gradient(9052369, 0.5);
    const GradientTable plain = sample(g, 256);
    struct Case {
        const char* what;
        double red_max;
        bool transparency;
    };
    for (const Case& c : {Case{"red held at zero", 0, false}, Case{"transparency added", 1, true},
                          Case{"both", 0, true}}) {
        SCOPED_TRACE(c.what);
        Gradient h = g;
        h.maximum[0] = c.red_max;
        h.show_transparency = c.transparency;
        const GradientTable t = sample(h, 256);
        for (std::size_t i = 0; i < t.size; ++i) {
            EXPECT_FLOAT_EQ(t.entry(i)[1], plain.entry(i)[1]) << i;
            EXPECT_FLOAT_EQ(t.entry(i)[2], plain.entry(i)[2]) << i;
            if (c.red_max == 0) {
                EXPECT_FLOAT_EQ(t.entry(i)[0], 0.0f) << i;
            }
        }
    }
}

TEST(Gradient, RestrictedNoiseColoursKeepWithinHalfTheRangeOfGray) {
    // Photoshop draws every restricted colour of a rough RGB noise gradient
    // 127.5 levels from mid gray. Our knots lie within the limits, so the
    // restricted colour is the unrestricted one moved along the line from
    // gray onto that sphere (Photoshop moves its unclipped colour, which
    // may lie beyond the limits); colours nearer gray stay as they are.
    Gradient g = noise_gradient(9052369, 1);
    const GradientTable free = sample(g, 256);
    g.vector_color = true;
    const GradientTable restricted = sample(g, 256);
    int pulled = 0, kept = 0;
    for (std::size_t i = 0; i < free.size; ++i) {
        std::array<double, 3> f, r;
        double nf = 0, nr = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            f[c] = free.entry(i)[c] - 0.5;
            r[c] = restricted.entry(i)[c] - 0.5;
            nf += f[c] * f[c];
            nr += r[c] * r[c];
        }
        nf = std::sqrt(nf);
        nr = std::sqrt(nr);
        if (nf <= 0.5) {
            ++kept;
            for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(r[c], f[c], 1e-5) << i;
        } else {
            ++pulled;
            EXPECT_NEAR(nr, 0.5, 1e-5) << i;
            for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(r[c], f[c] * 0.5 / nf, 1e-5) << i;
        }
    }
    EXPECT_GT(pulled, 0);
    EXPECT_GT(kept, 0);

    // Limits shape the ball; a component whose limits meet keeps its value.
    g.minimum = {0, 0.2, 0, 0};
    g.maximum = {0, 0.6, 1, 1};
    const GradientTable narrow = sample(g, 256);
    for (std::size_t i = 0; i < narrow.size; ++i) {
        const float* e = narrow.entry(i);
        EXPECT_FLOAT_EQ(e[0], 0.0f);
        const double dg = (e[1] - 0.4) / 0.2, db = (e[2] - 0.5) / 0.5;
        EXPECT_LE(dg * dg + db * db, 1 + 1e-4) << i;
    }
}

TEST(Gradient, FromAGradientMapRecord) {
    psd::GradientMapBlock b;
    b.interpolation = 0;
    b.interpolation_method = psd::fourcc("Perc");
    psd::GradientMapBlock::ColorStop red, gray;
    red.location = 0;
    red.color = {65535, 0, 0, 0};
    gray.location = 4096;
    gray.color_space = 8;  // gray, as ink: 2500 of 10000 leaves three quarters of the light
    gray.color = {2500, 0, 0, 0};
    b.color_stops = {red, gray};
    b.transparency_stops = {{0, 50, 255}, {4096, 50, 0}};
    const Gradient g = gradient_of(b);
    EXPECT_EQ(g.interpolation, GradientInterpolation::Perceptual);
    const GradientTable t = sample(g, 2);
    EXPECT_FLOAT_EQ(t.entry(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(t.entry(0)[1], 0.0f);
    EXPECT_FLOAT_EQ(t.entry(0)[3], 1.0f);
    EXPECT_NEAR(t.entry(1)[1], 0.75f, 1e-4);
    EXPECT_FLOAT_EQ(t.entry(1)[3], 0.0f);
}

TEST(Gradient, TheFillsInterpolationMethodDecides) {
    // Photoshop keeps the method beside the gradient, in the fill (or
    // overlay) descriptor: black to white mixed in linear light is half
    // way at sRGB 188, mixed the classic way (no smoothness) at 128. A
    // method inside the gradient serves when the fill names none.
    const desc::Descriptor grad = vemora::engine::testing::stops_gradient(
        {color_stop(0, rgb_color(0, 0, 0)), color_stop(4096, rgb_color(255, 255, 255))},
        {opacity_stop(0, 100), opacity_stop(4096, 100)});
    auto middle = [](const Gradient& g) { return std::lround(sample(g, 3).entry(1)[0] * 255); };
    const struct {
        const char* fill_method;  // null: none
        const char* grad_method;
        long expected;
    } cases[] = {{nullptr, nullptr, 128}, {"Lnr ", nullptr, 188}, {"Gcls", "Lnr ", 128}, {nullptr, "Lnr ", 188},
                 // Stripes, by its code and by its name: black held up to the white stop.
                 {"GIMs", nullptr, 0},     {nullptr, "GIMs", 0},    {"Stripes", nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fill_method ? c.fill_method : "-") + "/" + (c.grad_method ? c.grad_method : "-"));
        desc::Descriptor g = grad;
        if (c.grad_method)
            g.set(desc::Identifier::string("gradientsInterpolationMethod"),
                  desc::Value::of_enum(desc::Identifier::string("gradientInterpolationMethodType"),
                                       desc::Identifier(c.grad_method)));
        desc::Descriptor fill;
        fill.class_id = "null";
        fill.set("Grad", desc::Value::of_object(g));
        if (c.fill_method)
            fill.set(desc::Identifier::string("gradientsInterpolationMethod"),
                     desc::Value::of_enum(desc::Identifier::string("gradientInterpolationMethodType"),
                                          desc::Identifier(c.fill_method)));
        EXPECT_EQ(middle(parse_fill_gradient(fill)), c.expected);
    }
    desc::Descriptor empty;
    empty.class_id = "null";
    EXPECT_THROW(parse_fill_gradient(empty), FormatException);
}

TEST(Gradient, InterpolationMethodCodes) {
    EXPECT_EQ(interpolation_method_code("GIMs"), psd::fourcc("GIMs"));
    EXPECT_EQ(interpolation_method_code("Stripes"), psd::fourcc("GIMs"));
    EXPECT_EQ(interpolation_method_code("Lnr "), psd::fourcc("Lnr "));
    EXPECT_THROW(interpolation_method_code("Linear"), FormatException);
    EXPECT_THROW(interpolation_method_code(""), FormatException);
    // A gradient map record with the stripes method holds each stop's colour.
    psd::GradientMapBlock b;
    b.interpolation_method = psd::fourcc("GIMs");
    psd::GradientMapBlock::ColorStop black, white;
    white.location = 4096;
    white.color = {65535, 65535, 65535, 0};
    b.color_stops = {black, white};
    b.transparency_stops = {{0, 50, 255}, {4096, 50, 255}};
    const Gradient g = gradient_of(b);
    EXPECT_EQ(g.interpolation, GradientInterpolation::Stripes);
    const GradientTable t = sample(g, 5);
    EXPECT_FLOAT_EQ(t.entry(3)[0], 0.0f);
    EXPECT_FLOAT_EQ(t.entry(4)[0], 1.0f);
}

TEST(Gradient, AGradientMapRecordAsADescriptorAndBack) {
    // Stops of each colour space the record names read as the colour
    // descriptors gradient fills hold, and write back to the same words;
    // an edited descriptor lands in the record, keeping what a descriptor
    // does not carry.
    psd::GradientMapBlock b;
    b.name = u"Map";
    b.name.push_back(u'\0');
    b.interpolation = 2048;
    b.expansion_count = 2;
    b.tail = {1, 2, 3};
    const struct {
        std::uint16_t space;
        std::array<std::uint16_t, 4> words;
        const char* cls;
    } spaces[] = {{0, {0xFFFF, 0x8080, 0, 0}, "RGBC"},
                  {1, {0x4000, 0x8000, 0xFFFF, 0}, "HSBC"},
                  {2, {0, 0x8000, 0xFFFF, 0x1234}, "CMYC"},
                  {7, {5000, static_cast<std::uint16_t>(-2000), 3000, 0}, "LbCl"},
                  {8, {2500, 0, 0, 0}, "Grsc"}};
    std::uint32_t at = 0;
    for (const auto& s : spaces) {
        psd::GradientMapBlock::ColorStop stop;
        stop.location = at;
        at += 1024;
        stop.color_space = s.space;
        stop.color = s.words;
        b.color_stops.push_back(stop);
    }
    b.transparency_stops = {{0, 50, 255}, {4096, 30, 51}};
    const desc::Descriptor g = gradient_descriptor(b);
    EXPECT_EQ(g.class_id.text, "Grdn");
    ASSERT_NE(g.find("Nm  "), nullptr);
    EXPECT_EQ(g.find("Nm  ")->plain_text(), u"Map");
    const desc::Value* colors = g.find("Clrs");
    ASSERT_NE(colors, nullptr);
    ASSERT_EQ(colors->list.size(), std::size(spaces));
    for (std::size_t i = 0; i < std::size(spaces); ++i)
        EXPECT_EQ(colors->list[i].object->object("Clr ")->class_id.text, spaces[i].cls) << i;
    EXPECT_NEAR(g.find("Trns")->list[1].object->number("Opct", 0), 20, 1e-9);

    psd::GradientMapBlock back = b;
    back.color_stops.clear();
    back.transparency_stops.clear();
    set_gradient(back, g);
    ASSERT_EQ(back.color_stops.size(), b.color_stops.size());
    for (std::size_t i = 0; i < b.color_stops.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.color_stops[i].color_space, b.color_stops[i].color_space);
        EXPECT_EQ(back.color_stops[i].color, b.color_stops[i].color);
        EXPECT_EQ(back.color_stops[i].location, b.color_stops[i].location);
    }
    ASSERT_EQ(back.transparency_stops.size(), 2u);
    EXPECT_EQ(back.transparency_stops[1].opacity, 51);
    EXPECT_EQ(back.transparency_stops[1].midpoint, 30u);
    EXPECT_EQ(back.name, b.name);
    EXPECT_EQ(back.interpolation, 2048);
    EXPECT_EQ(back.tail, b.tail);
    EXPECT_EQ(back.expansion_count, 2);
    // The same colours drawn either way.
    const GradientTable from_record = sample(gradient_of(b), 9), from_descriptor = sample(parse_gradient(g), 9);
    for (std::size_t i = 0; i < from_record.values.size(); ++i)
        EXPECT_NEAR(from_record.values[i], from_descriptor.values[i], 1e-5) << i;
    // A noise gradient keeps its seed, roughness, model and limits.
    psd::GradientMapBlock noise;
    noise.mode = 1;
    noise.random_seed = 77;
    noise.roughness = 1000;
    noise.color_model = 6;
    noise.minimum_color = {8192, 0, 16384, 0};
    noise.maximum_color = {32768, 32768, 32768, 32768};
    psd::GradientMapBlock noise_back;
    set_gradient(noise_back, gradient_descriptor(noise));
    EXPECT_EQ(noise_back.mode, 1);
    EXPECT_EQ(noise_back.random_seed, 77u);
    EXPECT_EQ(noise_back.roughness, 1000u);
    EXPECT_EQ(noise_back.color_model, 6);
    EXPECT_EQ(noise_back.minimum_color, noise.minimum_color);
    EXPECT_EQ(noise_back.maximum_color, noise.maximum_color);
    // A seed stored as any number keeps its low 32 bits, one past the 64-bit
    // range those of the range's end.
    for (const auto& [seed, kept] : {std::pair{4294967373.0, 77u}, std::pair{-1.0, 0xFFFFFFFFu},
                                     std::pair{1e300, static_cast<std::uint32_t>(static_cast<std::int64_t>(9.2e18))}}) {
        desc::Descriptor stored = gradient_descriptor(noise);
        stored.set("RndS", desc::Value::of_double(seed));
        set_gradient(noise_back, stored);
        EXPECT_EQ(noise_back.random_seed, kept) << seed;
    }
    desc::Descriptor not_one;
    not_one.class_id = "RGBC";
    EXPECT_THROW(set_gradient(back, not_one), FormatException);
}

TEST(Gradient, ShapeBurstRunsByTrueDistanceFromTheEdge) {
    // A 9 x 9 square inside an 11 x 11 plane: 0 outside, the edge pixels
    // half a pixel in, the centre 4.5 pixels in (the whole reach).
    std::vector<float> square(121, 0.0f);
    for (int y = 1; y < 10; ++y)
        for (int x = 1; x < 10; ++x) square[static_cast<std::size_t>(y * 11 + x)] = 1;
    const std::vector<float> t = shape_burst_positions(square.data(), 11, 11, 4.5);
    auto at = [&](const std::vector<float>& v, int w, int x, int y) { return v[static_cast<std::size_t>(y * w + x)]; };
    struct Case {
        int x, y;
        double position;
    };
    for (const Case c : {Case{0, 5, 0}, Case{1, 5, 0.5 / 4.5}, Case{1, 1, 0.5 / 4.5}, Case{3, 5, 2.5 / 4.5},
                         Case{5, 5, 1}, Case{9, 5, 0.5 / 4.5}, Case{5, 10, 0}})
        EXPECT_NEAR(at(t, 11, c.x, c.y), c.position, 1e-5) << c.x << "," << c.y;
    // Distances are Euclidean, not counted in steps: with one clear pixel
    // in the corner, the pixel 3 across and 4 down lies 5 away.
    std::vector<float> full(64, 1.0f);
    full[0] = 0;
    const std::vector<float> u = shape_burst_positions(full.data(), 8, 8, 9);
    EXPECT_NEAR(at(u, 8, 3, 4), 0.5, 1e-5);
    EXPECT_NEAR(at(u, 8, 7, 7), std::min(1.0, (std::sqrt(98.0) - 0.5) / 9), 1e-5);
    // Half-covered pixels count as outside; a smaller scale saturates sooner.
    std::vector<float> soft = square;
    for (int x = 1; x < 10; ++x) soft[static_cast<std::size_t>(11 + x)] = 0.4f;
    EXPECT_NEAR(at(shape_burst_positions(soft.data(), 11, 11, 4.5), 11, 5, 2), 0.5 / 4.5, 1e-5);
    EXPECT_NEAR(at(shape_burst_positions(square.data(), 11, 11, 2.25), 11, 3, 5), 1, 1e-5);
    EXPECT_TRUE(shape_burst_positions(square.data(), 0, 11, 1).empty());
}

TEST(Gradient, ShapeBurstPositionsFeedTheRenderer) {
    // The renderer reads a shape burst's positions as given, reversed on
    // request, whatever the box and angle.
    GradientGeometry geo;
    geo.type = GradientType::ShapeBurst;
    geo.angle = 33;
    geo.box = {0, 0, 1, 5};
    const std::vector<float> burst = {0, 0.25f, 0.5f, 0.75f, 1};
    std::vector<float> out(5);
    gradient_positions(geo, geo.box, out.data(), 5, burst.data());
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[i], burst[i]);
    geo.reverse = true;
    gradient_positions(geo, geo.box, out.data(), 5, burst.data());
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(out[i], 1 - burst[i]);
}

TEST(DistanceTransform, ExactAgainstEveryPair) {
    // Scattered features on a plane, against every pair measured: the
    // squared distances agree (exactly, as whole numbers), and each nearest
    // index names a feature that near.
    const int w = 37, h = 29;
    std::vector<float> features(static_cast<std::size_t>(w) * h, 1e12f);
    std::uint32_t seed = 7;
    for (float& v : features) {
        seed = seed * 1664525u + 1013904223u;
        if (seed >> 28 == 0) v = 0;
    }
    std::vector<float> truth(features.size(), std::numeric_limits<float>::max());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int fy = 0; fy < h; ++fy)
                for (int fx = 0; fx < w; ++fx)
                    if (features[static_cast<std::size_t>(fy) * w + fx] == 0) {
                        const float d = static_cast<float>((x - fx) * (x - fx) + (y - fy) * (y - fy));
                        float& t = truth[static_cast<std::size_t>(y) * w + x];
                        t = std::min(t, d);
                    }
    std::vector<float> d = features;
    std::vector<int> nearest;
    vemora::engine::composite::detail::squared_distance_transform(d, w, h, &nearest);
    for (std::size_t i = 0; i < d.size(); ++i) {
        ASSERT_EQ(d[i], truth[i]) << "at " << i;
        const int n = nearest[i], x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        EXPECT_EQ(features[static_cast<std::size_t>(n)], 0.0f);
        EXPECT_EQ(static_cast<float>((x - n % w) * (x - n % w) + (y - n / w) * (y - n / w)), truth[i]);
    }
}

TEST(DistanceTransform, WithinReachAsTheWhole) {
    // Within its reach the bounded transform gives the whole one's squared
    // distances and nearest features (ties taken alike), and beyond it
    // nothing nearer than the truth; planes of sparse and dense features,
    // and a reach the plane is too short for.
    struct Case {
        int w, h, reach;
        unsigned density;  // features where the top four bits are below it
    };
    for (const Case c : {Case{41, 33, 3, 1}, Case{41, 33, 6, 6}, Case{64, 20, 12, 1}, Case{30, 9, 5, 2}}) {
        std::vector<float> features(static_cast<std::size_t>(c.w) * c.h, 1e12f);
        std::uint32_t seed = 11;
        for (float& v : features) {
            seed = seed * 1664525u + 1013904223u;
            if (seed >> 28 < c.density) v = 0;
        }
        std::vector<float> whole = features, within = features;
        std::vector<int> whole_at, within_at;
        vemora::engine::composite::detail::squared_distance_transform(whole, c.w, c.h, &whole_at);
        vemora::engine::composite::detail::squared_distance_within(within, c.w, c.h, c.reach, &within_at);
        const float r2 = static_cast<float>(c.reach * c.reach);
        for (std::size_t i = 0; i < whole.size(); ++i) {
            if (whole[i] <= r2) {
                ASSERT_EQ(within[i], whole[i]) << "at " << i << " reach " << c.reach;
                ASSERT_EQ(within_at[i], whole_at[i]) << "at " << i << " reach " << c.reach;
            } else {
                ASSERT_GE(within[i], whole[i]) << "at " << i << " reach " << c.reach;
                ASSERT_GT(within[i], r2) << "at " << i << " reach " << c.reach;
            }
        }
    }
}

TEST(GradientColor, InAnotherModel) {
    using Model = GradientColor::Model;
    const GradientColor red = GradientColor::rgb(255, 0, 0);
    const GradientColor black = GradientColor::rgb(0, 0, 0);
    const GradientColor white = GradientColor::rgb(255, 255, 255);
    struct Case {
        GradientColor from;
        Model to;
        std::array<double, 4> expected;
    } cases[] = {
        {red, Model::CMYK, {0, 100, 100, 0}},
        {GradientColor::rgb(51, 102, 204), Model::CMYK, {75, 50, 0, 20}},
        {black, Model::CMYK, {0, 0, 0, 100}},  // no ink beside the black
        {white, Model::Lab, {100, 0, 0, 0}},
        {white, Model::Gray, {0, 0, 0, 0}},
        {black, Model::Gray, {100, 0, 0, 0}},
        {{Model::CMYK, {0, 100, 100, 0}}, Model::RGB, {255, 0, 0, 0}},
        {{Model::Gray, {25, 0, 0, 0}}, Model::RGB, {191.25, 191.25, 191.25, 0}},
    };
    for (const Case& c : cases) {
        const GradientColor out = c.from.in_model(c.to);
        EXPECT_EQ(out.model, c.to);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(out.values[i], c.expected[i], 0.5) << i;
    }
    // Red keeps its lightness as gray: the gray shows as Lab's L of red.
    const GradientColor gray = red.in_model(Model::Gray);
    const GradientColor lab = red.in_model(Model::Lab);
    const GradientColor gray_lab = gray.in_model(Model::Lab);
    EXPECT_NEAR(gray_lab.values[0], lab.values[0], 0.5);
    EXPECT_NEAR(gray_lab.values[1], 0, 0.5);
    // A colour in the model asked for is kept as it is (HSB shows as RGB
    // when RGB is asked for).
    const GradientColor hsb{Model::HSB, {120, 50, 50, 0}};
    EXPECT_EQ(hsb.in_model(Model::HSB).values, hsb.values);
    EXPECT_EQ(hsb.in_model(Model::RGB).model, Model::RGB);
}
