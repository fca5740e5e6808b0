#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/polyline_ruler.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vemora::engine::drawing;

TEST(PathHitTest, InsideOutsideAndOnEdges) {
    Path square;
    square.add_rectangle(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    };
    for (const Case& c : std::vector<Case>{{{5, 5}, true},
                                           {{0, 5}, true},    // left edge
                                           {{10, 10}, true},  // corner
                                           {{10.001, 5}, false},
                                           {{-1, -1}, false},
                                           {{5, 10.5}, false}}) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(fill_contains(square, c.p, FillRule::NonZero), c.inside);
    }
    Path disc;
    disc.add_ellipse(0, 0, 20, 20);
    EXPECT_TRUE(fill_contains(disc, {10, 10}, FillRule::EvenOdd));
    EXPECT_FALSE(fill_contains(disc, {1, 1}, FillRule::EvenOdd));  // inside the box, outside the circle
}

TEST(PathHitTest, FillRulesDifferInNestedFigures) {
    Path nested;
    nested.add_rectangle(0, 0, 10, 10);
    nested.add_rectangle(2, 2, 6, 6);  // same orientation
    EXPECT_TRUE(fill_contains(nested, {5, 5}, FillRule::NonZero));
    EXPECT_FALSE(fill_contains(nested, {5, 5}, FillRule::EvenOdd));
    // Reversing the inner square makes a hole for both rules.
    Path inner;
    inner.add_rectangle(2, 2, 6, 6);
    Path holed;
    holed.add_rectangle(0, 0, 10, 10);
    holed.add_path(inner.reversed());
    EXPECT_FALSE(fill_contains(holed, {5, 5}, FillRule::NonZero));
    EXPECT_TRUE(fill_contains(holed, {1, 1}, FillRule::NonZero));
}

TEST(PathReverse, RunsEachSubpathBackwards) {
    Path p;
    p.move_to({0, 0});
    p.line_to({1, 0});
    p.cubic_to({2, 0}, {3, 1}, {3, 2});
    p.add_rectangle(10, 10, 1, 1);
    const Path r = p.reversed();
    using V = Path::Verb;
    EXPECT_EQ(r.verbs(), (std::vector<V>{V::Move, V::Cubic, V::Line, V::Move, V::Line, V::Line, V::Line, V::Close}));
    const std::vector<Vec2>& q = r.points();
    ASSERT_EQ(q.size(), 9u);
    const std::vector<std::pair<double, double>> expected{{3, 2},   {3, 1},   {2, 0},   {1, 0},  {0, 0},
                                                          {10, 11}, {11, 11}, {11, 10}, {10, 10}};
    for (std::size_t i = 0; i < q.size(); ++i) {
        EXPECT_EQ(q[i].x, expected[i].first) << i;
        EXPECT_EQ(q[i].y, expected[i].second) << i;
    }
    // Twice is the original.
    EXPECT_EQ(r.reversed().points().size(), p.points().size());
    EXPECT_EQ(r.reversed().points()[2].x, p.points()[2].x);
}

TEST(PathWarp, CornersCentresAndShapes) {
    // The source rectangle's centre and corner, onto a trapezoid.
    Path p;
    p.move_to({5, 5});
    p.line_to({10, 10});
    const Vec2 quad[4] = {{0, 0}, {10, 0}, {0, 10}, {20, 10}};
    struct Case {
        WarpKind kind;
        Vec2 centre;
    };
    // Perspective keeps straight lines: the centre goes to where the
    // diagonals cross; bilinear averages the corners.
    for (const Case& c : {Case{WarpKind::Perspective, {20.0 / 3, 10.0 / 3}}, Case{WarpKind::Bilinear, {7.5, 5}}}) {
        const Path w = warped(p, quad, 4, 0, 0, 10, 10, Affine{}, c.kind, 0.1);
        ASSERT_EQ(w.points().size(), 2u);
        EXPECT_NEAR(w.points()[0].x, c.centre.x, 1e-9);
        EXPECT_NEAR(w.points()[0].y, c.centre.y, 1e-9);
        EXPECT_NEAR(w.points()[1].x, 20, 1e-9);
        EXPECT_NEAR(w.points()[1].y, 10, 1e-9);
    }
    // Three points: a parallelogram, after the matrix.
    const Vec2 para[3] = {{100, 0}, {120, 0}, {110, 10}};
    const Path w = warped(p, para, 3, 0, 0, 10, 10, Affine::translation(-5, -5), WarpKind::Perspective, 0.1);
    EXPECT_NEAR(w.points()[0].x, 100, 1e-9);
    EXPECT_NEAR(w.points()[1].x, 115, 1e-9);
    EXPECT_NEAR(w.points()[1].y, 5, 1e-9);

    EXPECT_THROW(warped(p, quad, 2, 0, 0, 10, 10, Affine{}, WarpKind::Bilinear, 0.1),
                 vemora::engine::ArgumentException);
    EXPECT_THROW(warped(p, quad, 4, 0, 0, 0, 10, Affine{}, WarpKind::Bilinear, 0.1), vemora::engine::ArgumentException);
}

TEST(PolylineRuler, PointsDirectionsAndNearestLengths) {
    // An L: 10 right, then 5 up.
    const PolylineRuler ruler({{0, 0}, {10, 0}, {10, 5}});
    EXPECT_FALSE(ruler.empty());
    EXPECT_DOUBLE_EQ(ruler.length(), 15);
    struct At {
        double s, x, y, dx, dy;
    };
    for (const At& c : std::vector<At>{{0, 0, 0, 1, 0},
                                       {4, 4, 0, 1, 0},
                                       {12, 10, 2, 0, 1},
                                       {15, 10, 5, 0, 1},
                                       {-2, -2, 0, 1, 0},     // before the start: the first direction runs on
                                       {17, 10, 7, 0, 1}}) {  // past the end: the last one
        double x, y, dx, dy;
        ruler.at(c.s, x, y, dx, dy);
        EXPECT_NEAR(x, c.x, 1e-12) << c.s;
        EXPECT_NEAR(y, c.y, 1e-12) << c.s;
        EXPECT_NEAR(dx, c.dx, 1e-12) << c.s;
        EXPECT_NEAR(dy, c.dy, 1e-12) << c.s;
    }
    struct Near {
        Vec2 p;
        double s;
    };
    for (const Near& c : std::vector<Near>{{{3, -4}, 3}, {{-5, 1}, 0}, {{12, 3}, 13}, {{30, 30}, 15}})
        EXPECT_NEAR(ruler.nearest(c.p), c.s, 1e-12) << c.p.x << "," << c.p.y;
    // Fewer than two points measure nothing; repeated points keep a direction.
    EXPECT_TRUE(PolylineRuler({{1, 1}}).empty());
    const PolylineRuler still({{2, 2}, {2, 2}});
    double x, y, dx, dy;
    still.at(0, x, y, dx, dy);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(dx, 1);
}

// Arcs of angles that are no number, and round strokes so wide that no
// count of points could follow the circle within the tolerance, still give
// an outline (of as many pieces as they are allowed).
TEST(PathArcs, AnglesAndWidthsPastReason) {
    Path arc;
    arc.add_arc(0, 0, 20, 10, std::nan(""), 90, false);
    EXPECT_FALSE(arc.empty());
    Path line;
    line.move_to({0, 0});
    line.line_to({10, 0});
    StrokeStyle wide;
    wide.width = 1e300;
    wide.start_cap = wide.end_cap = CapStyle::Round;
    wide.join = JoinStyle::Round;
    wide.tolerance = 1e-300;
    EXPECT_FALSE(stroke_outline(line, wide).empty());
}

// Curves of a few points that swing millions of pixels out are cut into a
// bounded number of chords between them; ordinary curves keep the
// tolerance asked for.
TEST(PathFlatten, FarSwingingCurvesAreBounded) {
    Path ordinary;
    ordinary.add_ellipse(0, 0, 500, 300);
    ordinary.add_arc(10, 10, 4000, 4000, 0, 300, false);
    EXPECT_EQ(flattening_tolerance(ordinary, 0.1), 0.1);
    EXPECT_EQ(flattening_tolerance(ordinary, -1), 0.1);
    Path far;
    far.move_to({10, 10});
    for (int i = 0; i < 3000; ++i) far.cubic_to({1e7, 10}, {-1e7, 50}, {50, i % 2 ? 50.0 : 10.0});
    std::size_t points = 0;
    for (const Polyline& l : far.flatten(0.1)) points += l.points.size();
    EXPECT_GT(points, std::size_t{1} << 19);  // still finely cut
    EXPECT_LE(points, (std::size_t{1} << 20) + 1);
    EXPECT_GT(flattening_tolerance(far, 0.1), 0.1);
    // The bends of curves held otherwise (a vector mask's knots) alike.
    EXPECT_EQ(flattening_tolerance(std::vector<double>(3000, 10.0), 0.02), 0.02);
    const double wider = flattening_tolerance(std::vector<double>(3000, 1e7), 0.02);
    EXPECT_GT(wider, 0.02);
    EXPECT_LE(3000 * std::ceil(std::sqrt(6 * 1e7 / (8 * wider))), double(1 << 20));
}
