/*
 * Pins down the arithmetic of the integer and float points, sizes and rectangles, together with
 * the float formatting that their text forms use. Integer types wrap on overflow when adding but
 * saturate when converted from float, and the tests keep these two rules apart. Float types follow
 * float32 rounding and let NaN take its course. Where Rectangle and RectangleF should agree, one
 * table drives both; where they differ, as in emptiness, the cases sit side by side.
 */
#include "vemora/engine/drawing/geometry.hpp"

#include "drawing/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace vemora::engine::drawing;

namespace {

// The ends of the Int32 range, used for both wrapping and saturation.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(FloatText, ShortestRoundTripInGeneralNotation) {
    struct Case {
        float value;
        const char* text;
    };
    // The text uses the fewest digits that read back as the same float, so 123456789, which a
    // float can't hold exactly, prints as 123456790. Exponents start at 1E+09 on the large side
    // and 1E-05 on the small side, with at least two digits. Negative zero keeps its sign.
    const Case cases[] = {
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {100.0f, "100"},
        {-2.0f, "-2"},
        {1.0f / 3.0f, "0.33333334"},
        {12345.678f, "12345.678"},
        {16777216.0f, "16777216"},
        {123456789.0f, "123456790"},
        {1e9f, "1E+09"},
        {1.5e10f, "1.5E+10"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.25e-7f, "1.25E-07"},
        {3.4028235e38f, "3.4028235E+38"},
        {1e-45f, "1E-45"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::format_float(c.value), c.text) << c.text;
}

TEST(Point, RoundingFromPointF) {
    // round() ties to even; ceiling and truncate saturate; NaN gives 0.
    struct Case {
        float v;
        std::int32_t ceiling, round, truncate;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 0.49999997 catches rounding
    // done as "add 0.5 and floor": in float32 that sum is 1. 2147483520 is the largest float below
    // 2^31, so it must convert exactly and not saturate.
    const Case cases[] = {
        {2.5f, 3, 2, 2},
        {3.5f, 4, 4, 3},
        {-2.5f, -2, -2, -2},
        {-3.5f, -3, -4, -3},
        {0.49999997f, 1, 0, 0},
        {-0.5f, 0, 0, 0},
        {1.9f, 2, 2, 1},
        {-1.9f, -1, -2, -1},
        {1e10f, kMax, kMax, kMax},
        {-1e10f, kMin, kMin, kMin},
        {kNaN, 0, 0, 0},
        {kInf, kMax, kMax, kMax},
        {2147483520.0f, 2147483520, 2147483520, 2147483520},
    };
    for (const auto& c : cases) {
        PointF p(c.v, -c.v);
        EXPECT_EQ(Point::ceiling(p).x(), c.ceiling) << c.v;
        EXPECT_EQ(Point::round(p).x(), c.round) << c.v;
        EXPECT_EQ(Point::truncate(p).x(), c.truncate) << c.v;
        // Size and Rectangle must follow the same rules as Point; one is checked on its width and
        // the other on its height.
        EXPECT_EQ(Size::round(SizeF(c.v, 0)).width(), c.round) << c.v;
        EXPECT_EQ(Rectangle::ceiling(RectangleF(0, 0, 0, c.v)).height(), c.ceiling) << c.v;
    }
    EXPECT_EQ(Point::round(PointF(0.5f, 1.5f)), Point(0, 2));
}

TEST(Point, ConstructionAndWrappingArithmetic) {
    // A single integer packs X in the low 16 bits and Y in the high 16, both signed: 0x00020001 is
    // (1, 2), and 0x8000FFFF is (-1, -32768).
    EXPECT_EQ(Point(0x00020001), Point(1, 2));
    EXPECT_EQ(Point(-1), Point(-1, -1));
    EXPECT_EQ(Point(static_cast<std::int32_t>(0x8000FFFFu)), Point(-1, -32768));
    EXPECT_EQ(Point(Size(3, 4)), Point(3, 4));
    EXPECT_EQ(Size(Point(3, 4)), Size(3, 4));

    Point p(kMax, 1);
    // The largest Int32 plus 1 wraps to the smallest. Signed overflow is undefined in C++, so the
    // implementation can't rely on a plain int addition for this.
    p.offset(1, -2);
    EXPECT_EQ(p, Point(kMin, -1));
    p.offset(Point(-1, 1));
    EXPECT_EQ(p, Point(kMax, 0));
    EXPECT_EQ(Point::add(Point(1, 2), Size(kMax, 3)), Point(kMin, 5));
    EXPECT_EQ(Point::subtract(Point(kMin, 2), Size(1, 3)), Point(kMax, -1));
    EXPECT_EQ(Size::add(Size(kMax, 1), Size(1, 1)), Size(kMin, 2));
    EXPECT_EQ(Size::subtract(Size(1, 1), Size(2, 0)), Size(-1, 1));
}

TEST(PointF, Float32Arithmetic) {
    // 16777217 is not a float: the sum stays at 2^24, as float32 arithmetic gives.
    EXPECT_EQ(PointF::add(PointF(16777216.0f, 0), Size(1, 0)).x(), 16777216.0f);
    EXPECT_EQ(PointF::add(PointF(1, 2), SizeF(0.5f, 0.25f)), PointF(1.5f, 2.25f));
    EXPECT_EQ(PointF::subtract(PointF(1, 2), SizeF(0.5f, 0.25f)), PointF(0.5f, 1.75f));
    EXPECT_EQ(PointF::subtract(PointF(1, 2), Size(1, 1)), PointF(0, 1));
    EXPECT_EQ(RectangleF(16777216.0f, 0, 1, 1).right(), 16777216.0f);
    // Cuts toward zero: rounding would give 3 and -3.
    EXPECT_EQ(SizeF(2.9f, -2.9f).to_size(), Size(2, -2));
    EXPECT_EQ(SizeF(1.5f, 2).to_point_f(), PointF(1.5f, 2));
}

TEST(Geometry, EmptinessDiffersBetweenTypes) {
    EXPECT_TRUE(Point().is_empty());
    EXPECT_FALSE(Point(0, 1).is_empty());
    EXPECT_TRUE(PointF(0.0f, -0.0f).is_empty());
    EXPECT_TRUE(Size().is_empty());
    EXPECT_FALSE(Size(0, 1).is_empty());
    EXPECT_TRUE(SizeF(-0.0f, 0.0f).is_empty());
    // NaN isn't equal to zero, so the size isn't empty.
    EXPECT_FALSE(SizeF(kNaN, 0).is_empty());
    // Rectangle: all four zero. RectangleF: no positive area.
    EXPECT_TRUE(Rectangle().is_empty());
    // The same numbers give the opposite answer as a RectangleF two lines down: a height of 5 is
    // enough to make Rectangle non-empty, but there is no area.
    EXPECT_FALSE(Rectangle(0, 0, 0, 5).is_empty());
    EXPECT_FALSE(Rectangle(1, 0, 0, 0).is_empty());
    EXPECT_TRUE(RectangleF(0, 0, 0, 5).is_empty());
    EXPECT_TRUE(RectangleF(1, 1, -1, 5).is_empty());
    EXPECT_FALSE(RectangleF(1, 1, 1, 5).is_empty());
    // NaN isn't less than or equal to zero, so a NaN width doesn't count as lacking area.
    EXPECT_FALSE(RectangleF(0, 0, kNaN, 1).is_empty());
}

// The spacing is part of the format and differs by type: Point and both rectangles have no space
// after the comma, PointF and both sizes do. Float parts use the notation tested in FloatText, so
// 1e9 appears as 1E+09.
TEST(Geometry, StringForms) {
    EXPECT_EQ(Point(1, -2).to_string(), "{X=1,Y=-2}");
    EXPECT_EQ(PointF(1.5f, 2).to_string(), "{X=1.5, Y=2}");
    EXPECT_EQ(Size(3, 4).to_string(), "{Width=3, Height=4}");
    EXPECT_EQ(SizeF(0.1f, 1e9f).to_string(), "{Width=0.1, Height=1E+09}");
    EXPECT_EQ(Rectangle().to_string(), "{X=0,Y=0,Width=0,Height=0}");
    EXPECT_EQ(RectangleF(1.5f, -0.0f, 3, kNaN).to_string(), "{X=1.5,Y=-0,Width=3,Height=NaN}");
}

TEST(Geometry, EqualityAndHash) {
    EXPECT_EQ(Point(1, 2).hash_code(), Point(1, 2).hash_code());
    EXPECT_NE(Point(1, 2).hash_code(), Point(2, 1).hash_code());
    EXPECT_NE(PointF(kNaN, 0), PointF(kNaN, 0));
    EXPECT_EQ(PointF(0.0f, 1), PointF(-0.0f, 1));
    // The two zeros compare equal but differ in their sign bit, so hashing the raw bits would
    // break the rule that equal values have equal hashes.
    EXPECT_EQ(PointF(0.0f, 1).hash_code(), PointF(-0.0f, 1).hash_code());
    EXPECT_EQ(RectangleF(1, 2, 3, 4), RectangleF(Rectangle(1, 2, 3, 4)));
    // Needs std::hash for Rectangle as well as equality; the repeated rectangle is stored once.
    std::unordered_set<Rectangle> set{Rectangle(1, 2, 3, 4), Rectangle(1, 2, 3, 4), Rectangle(4, 3, 2, 1)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Rectangle, ContainsAndIntersectsAtTheEdges) {
    const Rectangle r(0, 0, 10, 10);
    struct Case {
        Rectangle other;
        bool contains, intersects;
    };
    // A rectangle may touch the edges of the one that contains it, but intersecting needs a real
    // overlap. So {10, 10, 0, 0} is contained, as 10 + 0 doesn't pass 10, yet doesn't intersect,
    // and {-5, -5, 5, 5} only meets the corner at (0, 0).
    const Case cases[] = {
        {{2, 2, 3, 3}, true, true},      {{0, 0, 10, 10}, true, true},   {{5, 5, 10, 10}, false, true},
        {{10, 0, 5, 5}, false, false},   {{-5, -5, 5, 5}, false, false}, {{10, 10, 0, 0}, true, false},
        {{-1, -1, 12, 12}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.contains(c.other), c.contains) << c.other.to_string();
        EXPECT_EQ(r.intersects_with(c.other), c.intersects) << c.other.to_string();
        EXPECT_EQ(RectangleF(r).contains(RectangleF(c.other)), c.contains) << c.other.to_string();
        EXPECT_EQ(RectangleF(r).intersects_with(RectangleF(c.other)), c.intersects) << c.other.to_string();
    }
    // For points the left and top edges are inside and the right and bottom edges outside: 9 is
    // in, 10 is not.
    EXPECT_TRUE(r.contains(0, 0));
    EXPECT_TRUE(r.contains(Point(9, 9)));
    EXPECT_FALSE(r.contains(10, 5));
    EXPECT_FALSE(RectangleF(0, 0, 1, 1).contains(PointF(1, 0.5f)));
    EXPECT_TRUE(RectangleF(0, 0, 1, 1).contains(0.999f, 0));
}

TEST(Rectangle, IntersectUnionInflate) {
    struct Case {
        Rectangle a, b, intersection, united;
    };
    // The last row crosses in both directions: x runs from -3 to -2 and y from -5 to 0, which
    // gives {-3, -5, 1, 5}. Rectangles with a gap between them give all zeros, while their union
    // still spans the gap.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}},
        // Touching edges give a zero-width rectangle, not the empty one.
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, {0, 0, 15, 10}},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}, {0, 0, 25, 25}},
        {{-5, -5, 5, 5}, {-3, -10, 1, 20}, {-3, -5, 1, 5}, {-5, -10, 5, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rectangle::intersect(c.a, c.b), c.intersection) << c.a.to_string() << c.b.to_string();
        EXPECT_EQ(Rectangle::union_(c.a, c.b), c.united) << c.a.to_string() << c.b.to_string();
        // The member intersect changes its object, while the static one returns a new rectangle;
        // both must give the same result.
        Rectangle in_place = c.a;
        in_place.intersect(c.b);
        EXPECT_EQ(in_place, c.intersection);
        EXPECT_EQ(RectangleF::intersect(c.a, c.b), RectangleF(c.intersection));
        EXPECT_EQ(RectangleF::union_(c.a, c.b), RectangleF(c.united));
    }

    Rectangle r(10, 10, 20, 20);
    // Each amount applies to both sides: x goes from 10 to 5 and width from 20 to 30, while -2
    // moves y to 12 and shrinks height to 16. The opposite amounts bring the rectangle back.
    r.inflate(5, -2);
    EXPECT_EQ(r, Rectangle(5, 12, 30, 16));
    r.inflate(Size(-5, 2));
    EXPECT_EQ(r, Rectangle(10, 10, 20, 20));
    EXPECT_EQ(Rectangle::inflate(r, 1, 1), Rectangle(9, 9, 22, 22));
    // The static inflate works on a copy, so r is unchanged.
    EXPECT_EQ(r, Rectangle(10, 10, 20, 20));
    // Both parts wrap: the smallest Int32 minus 1 is the largest, and the largest plus 2 is the
    // smallest plus 1.
    EXPECT_EQ(Rectangle::inflate(Rectangle(kMin, 0, kMax, 0), 1, 0), Rectangle(kMax, 0, kMin + 1, 0));
    EXPECT_EQ(RectangleF::inflate(RectangleF(1, 1, 2, 2), 0.5f, 1), RectangleF(0.5f, 0, 3, 4));
}

TEST(Rectangle, EdgesPointsAndNormalize) {
    Rectangle r(10, 10, 20, 20);
    EXPECT_EQ(r.right(), 30);
    EXPECT_EQ(r.bottom(), 30);
    // Setting one edge holds the opposite one still and changes the size: with the right edge at
    // 30, a left edge of 5 makes the width 25. set_location, by contrast, moves the rectangle and
    // keeps its size.
    r.set_left(5);
    EXPECT_EQ(r, Rectangle(5, 10, 25, 20));
    r.set_right(40);
    EXPECT_EQ(r, Rectangle(5, 10, 35, 20));
    r.set_top(0);
    EXPECT_EQ(r, Rectangle(5, 0, 35, 30));
    r.set_bottom(10);
    EXPECT_EQ(r, Rectangle(5, 0, 35, 10));
    r.set_location(Point(1, 2));
    r.set_size(Size(3, 4));
    EXPECT_EQ(r, Rectangle(Point(1, 2), Size(3, 4)));
    r.offset(Point(-1, -2));
    EXPECT_EQ(r.location(), Point(0, 0));

    EXPECT_EQ(Rectangle::from_left_top_right_bottom(1, 2, 4, 8), Rectangle(1, 2, 3, 6));
    // Edges are taken as given, so swapped ones produce a negative size. from_points sorts its
    // corners first and doesn't.
    EXPECT_EQ(Rectangle::from_left_top_right_bottom(4, 8, 1, 2), Rectangle(4, 8, -3, -6));
    EXPECT_EQ(Rectangle::from_points(Point(5, 1), Point(2, 7)), Rectangle(2, 1, 3, 6));
    EXPECT_EQ(RectangleF::from_points(PointF(5, 1), PointF(2.5f, 7)), RectangleF(2.5f, 1, 2.5f, 6));

    Rectangle n(10, 10, -5, -3);
    // A negative width moves x to the other edge and flips the sign: 10 - 5 = 5 with width 5, and
    // 10 - 3 = 7 with height 3. The float case below has only one negative side, and the other
    // must stay as it is.
    n.normalize();
    EXPECT_EQ(n, Rectangle(5, 7, 5, 3));
    RectangleF nf(10, 10, -5.5f, 3);
    nf.normalize();
    EXPECT_EQ(nf, RectangleF(4.5f, 10, 5.5f, 3));

    RectangleF f(1, 1, 2, 2);
    f.set_left(0.5f);
    f.set_bottom(4);
    EXPECT_EQ(f, RectangleF(0.5f, 1, 2.5f, 3));
    f.offset(0.5f, -1);
    EXPECT_EQ(f.location(), PointF(1, 0));
    EXPECT_EQ(RectangleF::from_left_top_right_bottom(1, 2, 0.5f, 3), RectangleF(1, 2, -0.5f, 1));
}

TEST(RectangleF, NaNPropagatesThroughIntersection) {
    RectangleF r = RectangleF::union_(RectangleF(kNaN, 0, 1, 1), RectangleF(0, 0, 1, 1));
    // isnan is needed because NaN isn't equal even to itself, so EXPECT_EQ could not pass.
    EXPECT_TRUE(std::isnan(r.x()));
    // Unlike the union, an intersection with a NaN edge yields the empty rectangle and not one
    // with NaN in it.
    EXPECT_EQ(RectangleF::intersect(RectangleF(kNaN, 0, 1, 1), RectangleF(0, 0, 1, 1)), RectangleF::empty());
}
