#include "vemora/engine/drawing/path.hpp"

#include <gtest/gtest.h>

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
