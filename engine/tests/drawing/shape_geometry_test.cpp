/*
 * Checks how shapes held as a few points, angles and flags become paths, and how those paths break
 * into line and cubic segments. Each test sets up a shape, asks for its path, then reads the
 * segments or the bounds, so a wrong conversion shows up as a wrong count, end point or box.
 * Shapes are changed in place between checks, by transforming, reversing or setting a flag, so
 * later expectations in a test depend on the earlier steps.
 */
#include "vemora/engine/drawing/shape_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vemora::engine::drawing;

namespace {

void expect_point(Vec2 p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// Compares position and size rather than two corners. The tolerance is looser than for single
// points, and the stroked outline needs a looser one still.
void expect_bounds(const BoundsF& b, double x, double y, double w, double h, double tol = 1e-6) {
    EXPECT_NEAR(b.x, x, tol);
    EXPECT_NEAR(b.y, y, tol);
    EXPECT_NEAR(b.width, w, tol);
    EXPECT_NEAR(b.height, h, tol);
}

}  // namespace

TEST(ProjectedShape, RectangleSegmentsBoundsAndTransform) {
    ProjectedShape r = ProjectedShape::of_rectangle(ProjectedKind::Rectangle, 10, 20, 30, 40);
    const auto segs = path_segments(r.path());
    // Stops the test here on a wrong count, because the lines below index up to segment 3. The
    // fourth segment is the closing side back to the first corner.
    ASSERT_EQ(segs.size(), 4u);
    expect_point(segs[0].start, 10, 20);
    expect_point(segs[0].end, 40, 20);
    expect_point(segs[3].end, 10, 20);
    for (const auto& s : segs) EXPECT_FALSE(s.cubic);
    expect_point(r.center(), 25, 40);
    expect_bounds(path_bounds(r.path(), Affine{}), 10, 20, 30, 40);
    // A pen of width 4 widens the bounds by half its width on each side.
    StrokeStyle pen;
    pen.width = 4;
    expect_bounds(path_bounds(r.path(), Affine{}, &pen), 8, 18, 34, 44, 1e-3);
    // Through a matrix without changing the shape.
    expect_bounds(path_bounds(r.path(), Affine::scaling(2, 1)), 20, 20, 60, 40);

    // A quarter turn about the origin keeps the sides' lengths.
    r.transform(Affine::rotation(90));
    EXPECT_NEAR(r.rectangle_width(), 30, 1e-9);
    EXPECT_NEAR(r.rectangle_height(), 40, 1e-9);
    // The turn maps (x, y) to (-y, x), so corner (10, 20) lands on (-20, 10) and (40, 60) on (-60,
    // 40). The box becomes 40 wide while the rectangle's own width stays 30.
    expect_point(r.left_top, -20, 10);
    expect_point(r.right_bottom, -60, 40);
    expect_bounds(path_bounds(r.path(), Affine{}), -60, 10, 40, 30);
}

TEST(ProjectedShape, EllipsePieAndArc) {
    const ProjectedShape e = ProjectedShape::of_rectangle(ProjectedKind::Ellipse, 0, 0, 100, 50);
    const auto segs = path_segments(e.path());
    ASSERT_EQ(segs.size(), 4u);
    for (const auto& s : segs) EXPECT_TRUE(s.cubic);
    expect_bounds(path_bounds(e.path(), Affine{}), 0, 0, 100, 50);

    ProjectedShape pie = ProjectedShape::of_rectangle(ProjectedKind::Pie, 0, 0, 100, 100);
    pie.start_angle = 0;
    pie.sweep_angle = 90;
    // One quarter: the arc and the two radii.
    const auto pie_segs = path_segments(pie.path());
    int lines = 0;
    // Counts only the straight segments, so the check does not depend on how many cubics the arc
    // is split into.
    for (const auto& s : pie_segs) lines += !s.cubic;
    EXPECT_EQ(lines, 2);
    expect_bounds(path_bounds(pie.path(), Affine{}), 50, 50, 50, 50, 1e-6);

    ProjectedShape arc = ProjectedShape::of_rectangle(ProjectedKind::Arc, 0, 0, 100, 100);
    arc.start_angle = 0;
    arc.sweep_angle = 90;
    // Angle 0 points right from the centre (50, 50), and a positive sweep moves towards larger y.
    expect_point(arc.start_point(), 100, 50);
    expect_point(arc.end_point(), 50, 100);
    arc.reversed = true;
    expect_point(arc.start_point(), 50, 100);
    expect_point(arc.end_point(), 100, 50);
    arc.reversed = false;
    arc.closed = true;
    const auto closed = path_segments(arc.path());
    // Closing adds a straight chord from (50, 100) back to the arc's start.
    EXPECT_FALSE(closed.back().cubic);
    expect_point(closed.back().end, 100, 50);
}

TEST(OrderedShape, PolygonBezierAndCurve) {
    OrderedShape poly;
    poly.points = {{0, 0}, {10, 0}, {10, 5}};
    EXPECT_EQ(path_segments(poly.path()).size(), 2u);
    expect_point(poly.end_point(), 10, 5);
    poly.closed = true;
    EXPECT_EQ(path_segments(poly.path()).size(), 3u);
    expect_point(poly.end_point(), 0, 0);
    // This is the middle of the bounding box, not the mean of the three points, which would have x
    // near 6.67.
    expect_point(poly.center(), 5, 2.5);
    poly.reverse();
    expect_point(poly.start_point(), 10, 5);
    poly.transform(Affine::translation(1, 2));
    expect_point(poly.start_point(), 11, 7);

    OrderedShape bez;
    bez.kind = OrderedKind::Bezier;
    // The first point starts the path and the next three make one cubic ending at (10, 0), which
    // leaves one point over.
    bez.points = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {20, 0}};
    const auto segs = path_segments(bez.path());
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_TRUE(segs[0].cubic);
    expect_point(segs[0].control1, 0, 10);
    expect_point(segs[0].control2, 10, 10);
    EXPECT_FALSE(segs[1].cubic);  // the leftover point is kept as a line
    expect_point(segs[1].end, 20, 0);

    OrderedShape curve;
    curve.kind = OrderedKind::Curve;
    curve.points = {{0, 0}, {10, 10}, {20, 0}};
    curve.tension = 0;
    // Tension 0 draws straight chords (as cubics whose controls lie on them).
    const auto csegs = path_segments(curve.path());
    ASSERT_EQ(csegs.size(), 2u);
    expect_point(csegs[0].control1, 0, 0);
    expect_point(csegs[0].end, 10, 10);
    curve.tension = 0.5;
    // At the middle point the tangent follows the chord of its neighbours.
    const auto round = path_segments(curve.path());
    // The neighbours (0, 0) and (20, 0) give a horizontal tangent, so both controls sit at y = 10
    // on either side of the middle point and the join is smooth.
    EXPECT_NEAR(round[0].control2.y, 10, 1e-9);
    EXPECT_LT(round[0].control2.x, 10);
    EXPECT_NEAR(round[1].control1.y, 10, 1e-9);
    EXPECT_GT(round[1].control1.x, 10);
}
