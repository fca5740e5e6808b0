/*
 * Fills, strokes and clears small rasters, then reads the stored bytes back and compares them with
 * values worked out by hand or with a second raster. A typical test builds a path, passes it with
 * a paint and options to the painter, and inspects single pixels or the summed alpha. The summing
 * helpers read byte 3 of a pixel, so they suit 8-bit rasters with four channels. Rasters are local
 * to their test, so the tests do not depend on the order they run in.
 */
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

// Opaque, so over a transparent raster the alpha byte of a pixel filled with it is the pixel's
// coverage.
const Rgba kRed{1, 0, 0, 1};

// Starts from a default PaintOptions, so a test states just the field it is about and the others
// keep the library's defaults.
template <class F>
PaintOptions options(F set) {
    PaintOptions o;
    set(o);
    return o;
}

Path rectangle(double x, double y, double w, double h) {
    Path p;
    p.add_rectangle(x, y, w, h);
    return p;
}

// Steps by the format's pixel size, so it serves 3-byte RGB as well as 4-byte RGBA. x and y must
// lie inside the raster, and index 3 belongs to the pixel just when the format has a fourth
// channel.
const std::uint8_t* pixel(const Raster& r, int x, int y) {
    return r.row(y) + static_cast<std::size_t>(x) * r.format().pixel_size();
}

// Alpha levels summed, in pixels' worth.
double painted_area(const Raster& r) {
    // A full pixel adds 255 / 255.0, exactly 1, so shapes made of whole pixels sum without
    // rounding and can be compared as doubles. An alpha of 128 adds about 0.502.
    double sum = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) sum += pixel(r, x, y)[3] / 255.0;
    return sum;
}

int opaque_pixels(const Raster& r) {
    int n = 0;
    // The comparison adds 0 or 1, so a pixel at alpha 254 does not count: one lost level of
    // coverage changes the result.
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) n += pixel(r, x, y)[3] == 255;
    return n;
}

}  // namespace

TEST(Painter, AxisAlignedFillsCoverExactlyTheirPixels) {
    for (bool antialias : {true, false}) {
        SCOPED_TRACE(antialias);
        Raster r(20, 20, PixelFormat::rgba8());
        fill_path(r, rectangle(3, 4, 10, 10), SolidPaint(kRed),
                  options([&](PaintOptions& o) { o.antialias = antialias; }));
        // Count and area work as a pair: if 100 opaque pixels already make up an area of 100, no
        // other pixel can hold even a faint alpha.
        EXPECT_EQ(opaque_pixels(r), 100);
        EXPECT_DOUBLE_EQ(painted_area(r), 100.0);
        const std::uint8_t* inside = pixel(r, 3, 4);
        EXPECT_EQ(inside[0], 255);
        EXPECT_EQ(inside[1], 0);
        // The far edges are exclusive: 3 + 10 = 13 is the first column outside and 4 + 10 = 14 the
        // first row.
        EXPECT_EQ(pixel(r, 13, 4)[3], 0);
        EXPECT_EQ(pixel(r, 2, 4)[3], 0);
        EXPECT_EQ(pixel(r, 3, 14)[3], 0);
    }
}

TEST(Painter, HalfPixelOffsetHalvesTheEdges) {
    Raster r(20, 20, PixelFormat::rgba8());
    // The square runs from 2.5 to 12.5, so rows and columns 2 and 12 are half covered. Half of 255
    // is 127.5, stored as 128; a quarter is 63.75, stored as 64. Full coverage runs from 3 to 11,
    // hence 9 * 9 = 81 opaque pixels.
    fill_path(r, rectangle(2.5, 2.5, 10, 10), SolidPaint(kRed));
    EXPECT_EQ(pixel(r, 2, 5)[3], 128);  // half of an edge pixel
    EXPECT_EQ(pixel(r, 2, 2)[3], 64);   // a quarter of a corner
    EXPECT_EQ(pixel(r, 5, 5)[3], 255);
    EXPECT_EQ(pixel(r, 12, 12)[3], 64);
    EXPECT_EQ(opaque_pixels(r), 81);
    // The colour of a partly covered pixel stays the paint's: only alpha
    // carries the coverage over a transparent pixel.
    EXPECT_EQ(pixel(r, 2, 5)[0], 255);
}

TEST(Painter, CircleAreaMatchesPiRSquared) {
    Raster r(64, 64, PixelFormat::rgba8());
    Path p;
    // The box from 2 to 62 gives radius 30 and an area of about 2827.4. The margin of 0.5%, about
    // 14 pixels, leaves room for flattening the curve and for rounding edge alphas to bytes.
    p.add_ellipse(2, 2, 60, 60);
    fill_path(r, p, SolidPaint(kRed), options([&](PaintOptions& o) { o.tolerance = 0.01; }));
    const double expected = std::numbers::pi * 30 * 30;
    EXPECT_NEAR(painted_area(r), expected, expected * 0.005);
}

TEST(Painter, SourceOverBlendsAndSourceCopyReplaces) {
    Raster r(4, 1, PixelFormat::rgba8());
    clear(r, {0, 0, 1, 1});
    const Rgba half_red{1, 0, 0, 0.5f};
    fill_path(r, rectangle(0, 0, 2, 1), SolidPaint(half_red));
    fill_path(r, rectangle(2, 0, 2, 1), SolidPaint(half_red),
              options([&](PaintOptions& o) { o.mode = CompositeMode::SourceCopy; }));
    // Half of red and half of the blue below each come to 127.5, stored as 128, while alpha is 0.5
    // + 1 * 0.5 = 1.
    const std::uint8_t* over = pixel(r, 0, 0);
    EXPECT_EQ(over[0], 128);
    EXPECT_EQ(over[2], 128);
    EXPECT_EQ(over[3], 255);
    // The blue below is gone, alpha included. Red stays at 255 beside alpha 128, so the stored
    // colour is not multiplied by its alpha.
    const std::uint8_t* copy = pixel(r, 2, 0);
    EXPECT_EQ(copy[0], 255);
    EXPECT_EQ(copy[2], 0);
    EXPECT_EQ(copy[3], 128);
}

TEST(Painter, PixelsBesideAnOutlineAreLeftAlone) {
    // A thin ring over a transparent image whose pixels hold a colour: the
    // hole and the corners keep their bytes, colour and all.
    Raster r(64, 64, PixelFormat::rgba8());
    // Writes the green byte alone; the zero red and alpha expected further down are the raster's
    // initial contents.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) r.row(y)[x * 4 + 1] = 77;
    Path ring;
    ring.add_ellipse(2.3, 2.6, 59.1, 58.3);
    ring.add_ellipse(5.3, 5.6, 53.1, 52.3);
    fill_path(r, ring, SolidPaint(kRed), options([](PaintOptions& o) { o.rule = FillRule::EvenOdd; }));
    // The first two points lie in the hole, the other three outside the outer ellipse. An unwanted
    // write of a zero-coverage result would show as a lost 77.
    for (auto [x, y] : {std::pair{32, 32}, {20, 40}, {0, 0}, {63, 63}, {1, 62}}) {
        const std::uint8_t* px = pixel(r, x, y);
        EXPECT_EQ(px[0], 0) << x << "," << y;
        EXPECT_EQ(px[1], 77) << x << "," << y;
        EXPECT_EQ(px[3], 0) << x << "," << y;
    }
    // The factors are half the box sizes, such as 59.1 / 2 = 29.55. The ring's area is the outer
    // ellipse minus the inner one, about 525 pixels.
    EXPECT_NEAR(painted_area(r), std::numbers::pi * (29.55 * 29.15 - 26.55 * 26.15), 2.0);
}

TEST(Painter, LinearLightMixesDecodedValues) {
    // Half-covered white over black: the stored values mix to 128; in
    // linear light half the light is sRGB level 188.
    for (bool linear : {false, true}) {
        Raster r(2, 1, PixelFormat::rgba8());
        clear(r, {0, 0, 0, 1});
        fill_path(r, rectangle(0, 0, 1.5, 1), SolidPaint({1, 1, 1, 1}),
                  options([&](PaintOptions& o) { o.linear_light = linear; }));
        EXPECT_EQ(pixel(r, 0, 0)[0], 255);
        EXPECT_EQ(pixel(r, 1, 0)[0], linear ? 188 : 128);
        EXPECT_EQ(pixel(r, 1, 0)[3], 255);
    }
}

TEST(Painter, ClipAndFillRuleAreHonoured) {
    Raster r(20, 20, PixelFormat::rgba8());
    // The clip holds edges, not a size: columns 5 to 9 and rows 5 to 7 give 5 * 3 = 15 pixels,
    // where a 10 by 8 size would give 80.
    fill_path(r, rectangle(0, 0, 20, 20), SolidPaint(kRed), options([&](PaintOptions& o) {
                  o.clip = PixelRect{5, 5, 10, 8};
              }));
    EXPECT_EQ(opaque_pixels(r), 15);
    EXPECT_EQ(pixel(r, 4, 5)[3], 0);

    // Two nested squares drawn the same way: even-odd leaves the hole.
    Path nested = rectangle(0, 0, 10, 10);
    nested.add_rectangle(2, 2, 6, 6);
    for (auto [rule, count] : {std::pair{FillRule::NonZero, 100}, std::pair{FillRule::EvenOdd, 64}}) {
        Raster t(10, 10, PixelFormat::rgba8());
        fill_path(t, nested, SolidPaint(kRed), options([&](PaintOptions& o) { o.rule = rule; }));
        EXPECT_EQ(opaque_pixels(t), count);
    }
}

TEST(Painter, RgbTargetsAndUnsupportedFormats) {
    Raster rgb(4, 4, PixelFormat{ColorModel::RGB, false, SampleType::UInt8});
    clear(rgb, {1, 1, 1, 1});
    // Half-transparent blue over white halves red to 128 and leaves blue at 255. With no alpha
    // channel, the result has to be in the colour bytes themselves.
    fill_path(rgb, rectangle(0, 0, 2, 2), SolidPaint({0, 0, 1, 0.5f}));
    EXPECT_EQ(pixel(rgb, 0, 0)[0], 128);
    EXPECT_EQ(pixel(rgb, 0, 0)[2], 255);
    EXPECT_EQ(pixel(rgb, 3, 3)[0], 255);

    Raster gray(4, 4, PixelFormat{ColorModel::Gray, true, SampleType::UInt8});
    EXPECT_THROW(fill_path(gray, rectangle(0, 0, 2, 2), SolidPaint(kRed)), NotSupportedException);
    Raster deep(4, 4, PixelFormat::rgba16());
    EXPECT_THROW(clear(deep, kRed), NotSupportedException);
}

TEST(Painter, ClearSetsEveryPixelInsideTheClip) {
    Raster r(6, 6, PixelFormat::rgba8());
    clear(r, {0, 1, 0, 1}, PixelRect{1, 1, 3, 3});
    EXPECT_EQ(opaque_pixels(r), 4);
    EXPECT_EQ(pixel(r, 1, 1)[1], 255);
    EXPECT_EQ(pixel(r, 0, 0)[3], 0);
}

TEST(Painter, StrokesCoverWidthTimesLength) {
    // A horizontal line of length 40 and width 4 with flat caps, on pixel
    // rows: exactly 160 pixels.
    Path line;
    line.move_to({5, 10});
    line.line_to({45, 10});
    // Cap, join and alignment keep their defaults, so the exact 160 also depends on the default
    // being a flat cap and a stroke centred on y = 10, covering rows 8 to 11.
    StrokeStyle style;
    style.width = 4;
    Raster r(50, 20, PixelFormat::rgba8());
    stroke_path(r, line, style, SolidPaint(kRed));
    EXPECT_EQ(opaque_pixels(r), 160);
    EXPECT_DOUBLE_EQ(painted_area(r), 160.0);

    // Inside and outside a 10x10 square, a stroke of width 2 lies wholly on
    // its side: 10*10 - 6*6 inside, 14*14 - 10*10 outside.
    for (auto [alignment, area] :
         {std::pair{StrokeAlignment::Inside, 64.0}, std::pair{StrokeAlignment::Outside, 96.0}}) {
        Raster t(30, 30, PixelFormat::rgba8());
        StrokeStyle aligned;
        aligned.width = 2;
        aligned.alignment = alignment;
        stroke_path(t, rectangle(10, 10, 10, 10), aligned, SolidPaint(kRed));
        // The margin is tight enough to pin the default join: rounded outer corners of radius 2
        // would lose about 3.4 of the 96 pixels.
        EXPECT_NEAR(painted_area(t), area, 0.5);
    }
}

TEST(Painter, FadedPaintWeighsOnlyTheAlpha) {
    const struct {
        float opacity;
        float alpha;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        const auto source = faded(std::make_unique<SolidPaint>(Rgba{0.2f, 0.4f, 0.6f, 1}), c.opacity);
        Rgba out[3];
        source->colors(0, 0, 3, out);
        for (const Rgba& p : out) {
            // The colour must survive even at opacity 0, where a paint that scaled its channels
            // along with alpha would return black.
            EXPECT_FLOAT_EQ(p[0], 0.2f);
            EXPECT_FLOAT_EQ(p[1], 0.4f);
            EXPECT_FLOAT_EQ(p[2], 0.6f);
            EXPECT_FLOAT_EQ(p[3], c.alpha) << c.opacity;
        }
    }
    // Full opacity hands the source back unwrapped.
    auto solid = std::make_unique<SolidPaint>(kRed);
    // Taken before the move, which leaves solid empty; afterwards the address serves for
    // comparison alone.
    const PaintSource* raw = solid.get();
    EXPECT_EQ(faded(std::move(solid), 1.0f).get(), raw);
    // Filled over blue at half opacity.
    Raster r(2, 1, PixelFormat::rgba8());
    clear(r, {0, 0, 1, 1});
    // The faded paint is a temporary that lives until the end of this statement, long enough for
    // the fill to read from it.
    fill_path(r, rectangle(0, 0, 2, 1), *faded(std::make_unique<SolidPaint>(kRed), 0.5f));
    EXPECT_EQ(pixel(r, 1, 0)[0], 128);
    EXPECT_EQ(pixel(r, 1, 0)[2], 128);
}

namespace {

// The same colour everywhere, but not declared uniform: every pixel goes
// through the general mixing.
class PerPixelPaint final : public PaintSource {
public:
    explicit PerPixelPaint(Rgba c) : color_(c) {}
    // Ignores the position and writes count entries, so out must have room for that many.
    void colors(int, int, int count, Rgba* out) const override { std::fill(out, out + count, color_); }

private:
    Rgba color_;
};

}  // namespace

TEST(Painter, UniformPaintsMixAsEachPixelWould) {
    // Whole pixels (runs between the edges, and edge cells) and partial
    // ones, over pixels of every alpha: a uniform paint gives the very
    // bytes that the pixel-by-pixel road gives.
    for (const PixelFormat format : {PixelFormat::rgba8(), PixelFormat{ColorModel::RGB, false, SampleType::UInt8}})
        for (const CompositeMode mode : {CompositeMode::SourceOver, CompositeMode::SourceCopy})
            for (const bool linear : {false, true})
                for (const float alpha : {1.0f, 0.6f}) {
                    const Rgba color{0.8f, 0.3f, 0.1f, alpha};
                    // Both rasters get the same starting bytes, so a difference after the fills
                    // can come from the paint alone.
                    Raster a(24, 3, format), b(24, 3, format);
                    for (Raster* r : {&a, &b})
                        for (int y = 0; y < 3; ++y)
                            for (int x = 0; x < 24; ++x) {
                                std::uint8_t* p = r->row(y) + static_cast<std::size_t>(x) * format.pixel_size();
                                for (std::size_t c = 0; c < format.pixel_size(); ++c)
                                    p[c] = static_cast<std::uint8_t>((x * 37 + y * 11 + c * 71) % 256);
                            }
                    const PaintOptions o = options([&](PaintOptions& k) {
                        k.mode = mode;
                        k.linear_light = linear;
                    });
                    // Columns 2 to 21 are whole in rows 0 and 1, columns 1 and 22 are half
                    // covered, and row 2 is half covered with quarter corners. Columns 0 and 23
                    // stay outside the shape.
                    fill_path(a, rectangle(1.5, 0, 21, 2.5), SolidPaint(color), o);
                    fill_path(b, rectangle(1.5, 0, 21, 2.5), PerPixelPaint(color), o);
                    for (int y = 0; y < 3; ++y)
                        for (int x = 0; x < 24; ++x)
                            for (std::size_t c = 0; c < format.pixel_size(); ++c)
                                ASSERT_EQ(pixel(a, x, y)[c], pixel(b, x, y)[c])
                                    << x << "," << y << " channel " << c << " mode " << static_cast<int>(mode)
                                    << " linear " << linear << " alpha " << alpha;
                }
}
