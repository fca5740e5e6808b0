/*
 * Checks the tracing of a region's outline from a pool of edges, and the winding counts that tell
 * inside from outside. The main test builds a winding index per square, hands the edges of both to
 * the tracer with a predicate that combines the two inside tests, and measures the contours that
 * come back. Signed area and total length together pin the shape without fixing the order or the
 * start of its points. The other tests cover input that cannot be traced and points inside none,
 * one or two outlines.
 */
#include "vemora/engine/drawing/boundary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace vemora::engine::drawing;

namespace {

// The four edges run head to tail, right along the top first, and end where they began; the closed
// chain is what makes the outline traceable.
std::vector<Edge> square(double l, double t, double r, double b) {
    return {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
}

// Shoelace sum: the index wraps to join the last point to the first. The corners (0,0), (10,0),
// (10,10), (0,10) give 200 / 2 = 100, and the reverse order gives -100.
double signed_area(const Polyline& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        const Vec2 u = p.points[i], v = p.points[(i + 1) % p.points.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

double perimeter(const Polyline& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        const Vec2 u = p.points[i], v = p.points[(i + 1) % p.points.size()];
        s += std::hypot(v.x - u.x, v.y - u.y);
    }
    return s;
}

}  // namespace

TEST(RegionBoundary, TracesWhatTwoOutlinesMakeTogether) {
    using Op = std::function<bool(bool, bool)>;
    const Op unite = [](bool a, bool b) { return a || b; };
    const Op subtract = [](bool a, bool b) { return a && !b; };
    struct Case {
        const char* name;
        std::vector<Edge> second;
        Op op;
        double area, length;
        int contours;  // 0: not checked
        // True in the cases where both outlines survive uncut; an outline that is crossed, partly
        // shared or swallowed makes it false.
        bool whole;
    };
    const std::vector<Edge> first = square(0, 0, 10, 10);
    const std::vector<Case> cases = {
        {"crossing union", square(5, 5, 15, 15), unite, 175, 60, 1, false},
        {"crossing difference", square(5, 5, 15, 15), subtract, 75, 40, 1, false},
        {"crossing intersection", square(5, 5, 15, 15), [](bool a, bool b) { return a && b; }, 25, 20, 1, false},
        {"crossing exclusive or", square(5, 5, 15, 15), [](bool a, bool b) { return a != b; }, 150, 80, 0, false},
        {"sharing stretches of two sides", square(5, 0, 15, 10), unite, 150, 50, 1, false},
        {"held inside, united", square(2, 2, 8, 8), unite, 100, 40, 1, false},
        {"held inside, cut out", square(2, 2, 8, 8), subtract, 64, 64, 2, true},
        {"apart", square(20, 0, 30, 10), unite, 200, 80, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindingIndex a(first), b(c.second);
        std::vector<Edge> edges = first;
        edges.insert(edges.end(), c.second.begin(), c.second.end());
        // The edges are pooled, so only this predicate still knows which outline a point lies in.
        const auto r = region_boundary(edges, [&](Vec2 p) { return c.op(a.winding(p) != 0, b.winding(p) != 0); });
        ASSERT_TRUE(r);
        EXPECT_EQ(r->whole, c.whole);
        if (c.contours) {
            EXPECT_EQ(static_cast<int>(r->contours.size()), c.contours);
        }
        // Each contour has the region on its right: their signed areas add
        // up to the region's, holes counting against it.
        double area = 0, length = 0;
        for (const Polyline& p : r->contours) {
            EXPECT_TRUE(p.closed);
            area += signed_area(p), length += perimeter(p);
        }
        // For the square cut out, 100 - 36 = 64 because the hole runs the other way, while the
        // length adds both rims: 40 + 24 = 64.
        EXPECT_NEAR(area, c.area, 1e-9);
        EXPECT_NEAR(length, c.length, 1e-9);
    }
}

TEST(RegionBoundary, RefusesWhatDoesNotCloseUp) {
    // One open side: its stretches lead nowhere.
    const std::vector<Edge> edges = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}};
    EXPECT_FALSE(region_boundary(edges, [](Vec2 p) { return p.x > 0 && p.x < 10 && p.y > 0 && p.y < 10; }));
    const std::vector<Edge> bad = {{0, 0, NAN, 1}};
    EXPECT_FALSE(region_boundary(bad, [](Vec2) { return true; }));
}

TEST(WindingIndex, CountsTurnsAboutAPoint) {
    std::vector<Edge> twice = square(0, 0, 10, 10);
    const std::vector<Edge> again = square(2, 2, 8, 8);
    twice.insert(twice.end(), again.begin(), again.end());
    const WindingIndex w(twice);
    // The sign depends on the direction of the outlines, so only the number of turns is compared.
    EXPECT_EQ(std::abs(w.winding({5, 5})), 2);
    EXPECT_EQ(std::abs(w.winding({1, 5})), 1);
    EXPECT_EQ(w.winding({11, 5}), 0);
    EXPECT_EQ(w.winding({5, -1}), 0);
    EXPECT_EQ(WindingIndex({}).winding({0, 0}), 0);
}
