#include "vemora/engine/drawing/region.hpp"
#include "vemora/engine/drawing/painter.hpp"

#include <gtest/gtest.h>

#include <numeric>

using namespace vemora::engine;
using namespace vemora::engine::drawing;

namespace {

Region rect(double x, double y, double w, double h) {
    return Region::rectangle(x, y, w, h);
}

Region combined(Region a, RegionOp op, const Region& b) {
    a.combine(op, b);
    return a;
}

double area(const Region& r, const PixelRect& px) {
    const ClipMask m = r.mask(px);
    return std::accumulate(m.coverage.begin(), m.coverage.end(), 0.0);
}

}  // namespace

TEST(Region, SetAlgebraOfTwoOverlappingRectangles) {
    // a = [0,10)x[0,10), b = [5,15)x[0,10): they share 50 pixels.
    const Region a = rect(0, 0, 10, 10), b = rect(5, 0, 10, 10);
    const PixelRect px{-2, -2, 20, 12};
    struct Case {
        RegionOp op;
        double area;
        Vec2 in, out;
    } cases[] = {
        {RegionOp::Intersect, 50, {7, 5}, {2, 5}},     {RegionOp::Union, 150, {14, 5}, {15, 5}},
        {RegionOp::Xor, 100, {2, 5}, {7, 5}},          {RegionOp::Exclude, 50, {4.9, 5}, {5, 5}},
        {RegionOp::Complement, 50, {10, 5}, {9.9, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        const Region r = combined(a, c.op, b);
        EXPECT_DOUBLE_EQ(area(r, px), c.area);
        EXPECT_TRUE(r.contains(c.in));
        EXPECT_FALSE(r.contains(c.out));
        EXPECT_FALSE(r.is_empty());
        EXPECT_FALSE(r.is_infinite());
    }
}

TEST(Region, RectangleEdgesAreHalfOpen) {
    const Region r = rect(2, 3, 4, 5);
    EXPECT_TRUE(r.contains({2, 3}));
    EXPECT_TRUE(r.contains({5.999, 7.999}));
    EXPECT_FALSE(r.contains({6, 5}));
    EXPECT_FALSE(r.contains({4, 8}));
    EXPECT_TRUE(r.intersects(5, 7, 10, 10));
    EXPECT_FALSE(r.intersects(6, 3, 10, 10));  // touches the right edge only
    const Box b = r.bounds();
    EXPECT_EQ(b.left, 2);
    EXPECT_EQ(b.top, 3);
    EXPECT_EQ(b.right, 6);
    EXPECT_EQ(b.bottom, 8);
}

TEST(Region, EmptyAndInfinite) {
    Region r;
    EXPECT_TRUE(r.is_infinite());
    EXPECT_TRUE(r.contains({1e6, -1e6}));
    r.combine(RegionOp::Exclude, rect(0, 0, 10, 10));
    EXPECT_FALSE(r.is_infinite());
    EXPECT_FALSE(r.is_empty());
    EXPECT_FALSE(r.contains({5, 5}));
    EXPECT_TRUE(r.contains({-5, 5}));

    Region e = rect(0, 0, 10, 10);
    e.combine(RegionOp::Intersect, rect(20, 20, 5, 5));
    EXPECT_TRUE(e.is_empty());
    EXPECT_TRUE(e.bounds().empty());
    e.make_infinite();
    EXPECT_TRUE(e.is_infinite());
    e.make_empty();
    EXPECT_TRUE(e.is_empty());
    // Everything minus nothing is everything; the infinite region's box.
    Region all;
    all.combine(RegionOp::Exclude, Region::empty());
    EXPECT_TRUE(all.is_infinite());
    EXPECT_EQ(all.bounds().left, -4194304.0);
}

TEST(Region, TransformsKeepRectanglesExactAndTurnThemIntoPaths) {
    Region r = rect(0, 0, 10, 10);
    r.transform(Affine::scaling(2, -1));
    r.translate(1, 20);
    const Box b = r.bounds();
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right, 21);
    EXPECT_EQ(b.bottom, 20);
    EXPECT_DOUBLE_EQ(area(r, {0, 0, 30, 30}), 200.0);

    Region turned = rect(-5, -5, 10, 10);
    turned.transform(Affine::rotation(45));
    EXPECT_TRUE(turned.contains({0, 6.9}));  // a corner now points down
    EXPECT_FALSE(turned.contains({5.5, 5.5}));
    EXPECT_NEAR(area(turned, {-10, -10, 10, 10}), 100.0, 0.01);
}

TEST(Region, SameAreaComparesWhatIsInsideNotHowItWasBuilt) {
    const Region whole = rect(0, 0, 10, 10);
    const Region halves = combined(rect(0, 0, 5, 10), RegionOp::Union, rect(5, 0, 5, 10));
    EXPECT_TRUE(whole.same_area(halves));
    EXPECT_FALSE(whole.same_area(rect(0, 0, 10, 11)));
    Path p;
    p.add_rectangle(0, 0, 10, 10);
    EXPECT_TRUE(whole.same_area(Region::path(p, FillRule::EvenOdd)));
    EXPECT_TRUE(Region().same_area(Region::infinite()));
    EXPECT_FALSE(Region().same_area(whole));
}

TEST(Region, MaskClipsPaintAndClear) {
    Raster r(10, 10, PixelFormat::rgba8());
    Region clip = rect(2, 2, 4, 4);
    clip.combine(RegionOp::Exclude, rect(3, 3, 2, 2));
    const ClipMask mask = clip.mask({0, 0, 10, 10});
    PaintOptions o;
    o.mask = &mask;
    Path everything;
    everything.add_rectangle(0, 0, 10, 10);
    fill_path(r, everything, SolidPaint({0, 0, 1, 1}), o);
    int painted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) painted += r.row(y)[x * 4 + 3] == 255;
    EXPECT_EQ(painted, 12);  // a 4x4 ring around a 2x2 hole
    EXPECT_EQ(r.row(3)[3 * 4 + 3], 0);

    clear(r, {1, 0, 0, 1}, rect(0, 0, 3, 10).mask({0, 0, 10, 10}));
    EXPECT_EQ(r.row(5)[2 * 4 + 0], 255);
    EXPECT_EQ(r.row(5)[5 * 4 + 2], 255);  // the blue ring beyond the clear
    EXPECT_EQ(r.row(0)[9 * 4 + 3], 0);
}

TEST(Region, PixelsTwoEdgesCrossCombineAsAreas) {
    // a = [0, 4.5) x [0, 10) and its neighbour b = [4.5, 10) x [0, 10) each
    // cover half of column 4; the triangle c below x + y = 10 covers half
    // of pixel (4, 5) too, 0.375 of it left of x = 4.5 and 0.125 right of
    // it. The parts lie side by side, not spread over the pixel: column 4
    // is whole in the union of a and b and empty in their meeting, and so
    // on.
    const Region a = rect(0, 0, 4.5, 10), b = rect(4.5, 0, 5.5, 10);
    Path tri;
    tri.add_polygon({{0, 0}, {10, 0}, {0, 10}});
    const Region c = Region::path(tri, FillRule::NonZero);
    struct Case {
        const char* what;
        Region left, right;
        RegionOp op;
        int x, y;
        double want;
    } cases[] = {
        {"union", a, b, RegionOp::Union, 4, 5, 1.0},
        {"meeting", a, b, RegionOp::Intersect, 4, 5, 0.0},
        {"either", a, b, RegionOp::Xor, 4, 5, 1.0},
        {"a less b", a, b, RegionOp::Exclude, 4, 5, 0.5},
        {"b less a", a, b, RegionOp::Complement, 4, 5, 0.5},
        {"a and the triangle", a, c, RegionOp::Intersect, 4, 5, 0.375},
        {"the triangle less a", c, a, RegionOp::Exclude, 4, 5, 0.125},
        {"a or the triangle", a, c, RegionOp::Union, 4, 5, 0.625},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ClipMask m = combined(k.left, k.op, k.right).mask({0, 0, 10, 10});
        EXPECT_NEAR(m.coverage[static_cast<std::size_t>(k.y) * 10 + k.x], k.want, 1e-4);
    }
    // Far from the origin, where parts of pixels do not fit, the shares
    // combine as before rather than fail.
    const ClipMask far = combined(a, RegionOp::Union, b).mask({1 << 29, 0, (1 << 29) + 2, 2});
    EXPECT_EQ(far.coverage.size(), 4u);
}
