#include "vemora/engine/drawing/canvas.hpp"

#include <gtest/gtest.h>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

const SolidPaint kRed({1, 0, 0, 1});

Path rectangle(double x, double y, double w, double h) {
    Path p;
    p.add_rectangle(x, y, w, h);
    return p;
}

// Pixels with ink, in a raster of 8-bit RGBA.
int inked(const Raster& r) {
    int n = 0;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) n += r.row(y)[4 * x + 3] > 0;
    return n;
}

bool inked_at(const Raster& r, int x, int y) {
    return r.row(y)[4 * x + 3] > 0;
}

Raster blank(int w = 20, int h = 20) {
    return Raster(w, h, PixelFormat::rgba8());
}

TEST(Canvas, PathsGoThroughTheWorldThenThePage) {
    Canvas c;
    c.antialias = false;
    c.world = Affine::translation(2, 3);
    c.page = Affine::scaling(2, 2);
    Raster r = blank();
    c.fill(r, rectangle(0, 0, 2, 1), kRed, FillRule::NonZero);
    // (0, 0)-(2, 1) moved to (2, 3) and doubled: (4, 6)-(8, 8).
    EXPECT_EQ(inked(r), 4 * 2);
    EXPECT_TRUE(inked_at(r, 4, 6));
    EXPECT_TRUE(inked_at(r, 7, 7));
    EXPECT_FALSE(inked_at(r, 8, 7));
}

// The clip is kept in pixels: a later transform does not move it, and
// each clip narrows the one before.
TEST(Canvas, TheClipStaysWhereItWasSet) {
    Canvas c;
    c.antialias = false;
    c.world = Affine::translation(5, 0);
    c.clip_to(rectangle(0, 0, 5, 20), FillRule::NonZero);  // pixels 5..10
    c.world = Affine{};
    Raster r = blank();
    c.fill(r, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(r), 5 * 20);
    EXPECT_TRUE(inked_at(r, 5, 0));
    EXPECT_FALSE(inked_at(r, 4, 0));
    c.clip_to(Region::rectangle(0, 0, 7, 2));
    Raster narrowed = blank();
    c.fill(narrowed, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(narrowed), 2 * 2);
    c.set_clip(std::nullopt);
    Raster open = blank();
    c.fill(open, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(open), 400);
}

// A saved canvas (a copy) keeps its clip while the other narrows its own;
// `within` narrows one drawing alone.
TEST(Canvas, ACopyKeepsItsClipAndWithinNarrowsOneDrawing) {
    Canvas outer;
    outer.antialias = false;
    outer.clip_to(Region::rectangle(0, 0, 10, 20));
    Raster first = blank();
    outer.fill(first, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);  // its coverage is kept
    Canvas inner = outer;
    inner.clip_to(Region::rectangle(0, 0, 20, 5));
    Raster r = blank();
    inner.fill(r, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(r), 10 * 5);
    Raster o = blank();
    outer.fill(o, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(o), 10 * 20);
    const Region within = Region::rectangle(0, 10, 20, 10);
    Raster w = blank();
    outer.fill(w, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero, &within);
    EXPECT_EQ(inked(w), 10 * 10);
    Raster again = blank();
    outer.fill(again, rectangle(0, 0, 20, 20), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(again), 10 * 20);
}

// The clip's coverage is made for the raster drawn on: another size gets
// its own, and so does another edge mode.
TEST(Canvas, TheCoverageFollowsTheRasterAndTheEdges) {
    Canvas c;
    c.antialias = false;
    c.clip_to(Region::rectangle(0, 0, 10.5, 30));
    Raster small = blank(20, 20), tall = blank(20, 30);
    c.fill(small, rectangle(0, 0, 30, 30), kRed, FillRule::NonZero);
    c.fill(tall, rectangle(0, 0, 30, 30), kRed, FillRule::NonZero);
    // Aliased, the edge column is in or out whole; antialiased, half in.
    const int columns = inked_at(small, 10, 0) ? 11 : 10;
    EXPECT_EQ(inked(small), columns * 20);
    EXPECT_EQ(inked(tall), columns * 30);
    EXPECT_TRUE(small.row(0)[4 * 10 + 3] == 0 || small.row(0)[4 * 10 + 3] == 255);
    c.antialias = true;
    Raster smooth = blank(20, 20);
    c.fill(smooth, rectangle(0, 0, 30, 30), kRed, FillRule::NonZero);
    EXPECT_EQ(inked(smooth), 11 * 20);
    EXPECT_NEAR(smooth.row(0)[4 * 10 + 3], 128, 2);
}

}  // namespace
