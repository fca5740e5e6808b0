"""Brushes, shapes and shape segments as a Python program uses them."""

import unittest

from vemora.psd import Color, HatchStyle, Matrix, MatrixOrder, Point, PointF, Rectangle, RectangleF, WrapMode
from vemora.psd.brushes import (HatchBrush, LinearGradientBrush, LinearGradientBrushBase,
                                LinearMulticolorGradientBrush, PathGradientBrush, SolidBrush, TextureBrush,
                                TransformBrush)
from vemora.psd.shapes import (ArcShape, BezierShape, CurveShape, EllipseShape, PieShape, PolygonShape,
                               RectangleShape, TextShape)
from vemora.psd.shapesegments import BezierSegment, LineSegment


def argb(c):
    return (c.a, c.r, c.g, c.b)


def xy(p):
    return (round(p.x, 4), round(p.y, 4))


def rect(r):
    return (round(r.x, 4), round(r.y, 4), round(r.width, 4), round(r.height, 4))


def elements(m):
    return [round(v, 5) for v in (m.m11, m.m12, m.m21, m.m22, m.m31, m.m32)]


class SolidAndHatchBrushTest(unittest.TestCase):

    def test_solid_brush_colour(self):
        self.assertEqual(argb(SolidBrush().color), (255, 0, 0, 0))
        for brush in (SolidBrush(Color.from_argb(10, 20, 30, 40)), SolidBrush(color=Color.from_argb(10, 20, 30, 40))):
            with self.subTest():
                self.assertEqual(argb(brush.color), (10, 20, 30, 40))
        brush = SolidBrush()
        brush.color = Color.from_argb(255, 1, 2, 3)
        self.assertEqual(argb(brush.color), (255, 1, 2, 3))
        with self.assertRaises(TypeError) as cm:
            SolidBrush(5)
        self.assertEqual(len(cm.exception.args[0]), 2)
        self.assertIn("can't build Color value from 'int'", str(cm.exception.args[0][1]))
        with SolidBrush() as b:
            self.assertIsInstance(b, SolidBrush)

    def test_hatch_brush(self):
        brush = HatchBrush()
        self.assertEqual(brush.hatch_style, HatchStyle.HORIZONTAL)
        self.assertEqual(argb(brush.foreground_color), (255, 0, 0, 0))
        self.assertEqual(argb(brush.background_color), (255, 255, 255, 255))
        brush.hatch_style = HatchStyle.SOLID_DIAMOND
        brush.foreground_color = Color.from_argb(255, 200, 0, 0)
        brush.background_color = Color.from_argb(0, 0, 0, 0)
        self.assertEqual(brush.hatch_style, HatchStyle.SOLID_DIAMOND)
        self.assertEqual(argb(brush.foreground_color), (255, 200, 0, 0))
        self.assertEqual(argb(brush.background_color), (0, 0, 0, 0))
        with self.assertRaises(TypeError):
            brush.hatch_style = 3
        with self.assertRaises(TypeError):
            HatchBrush(1)


class TransformBrushTest(unittest.TestCase):

    def test_transform_operations(self):
        brush = LinearGradientBrush()
        self.assertFalse(brush.is_transform_changed)
        self.assertEqual(elements(brush.transform), [1, 0, 0, 1, 0, 0])
        brush.translate_transform(10, 20)
        brush.scale_transform(2, 3)
        self.assertEqual(elements(brush.transform), [2, 0, 0, 3, 10, 20])
        self.assertTrue(brush.is_transform_changed)
        brush.scale_transform(2, 1, MatrixOrder.APPEND)
        self.assertEqual(elements(brush.transform), [4, 0, 0, 3, 20, 20])
        brush.reset_transform()
        self.assertEqual(elements(brush.transform), [1, 0, 0, 1, 0, 0])
        brush.rotate_transform(90)
        self.assertEqual(elements(brush.transform), [0, 1, -1, 0, 0, 0])
        brush.multiply_transform(Matrix(1, 0, 0, 1, 5, 6), MatrixOrder.APPEND)
        self.assertEqual(elements(brush.transform), [0, 1, -1, 0, 5, 6])
        brush.transform = Matrix(2, 0, 0, 2, 0, 0)
        self.assertEqual(elements(brush.transform), [2, 0, 0, 2, 0, 0])
        with self.assertRaises(RuntimeError):
            brush.transform = Matrix(0, 0, 0, 0, 0, 0)  # not invertible
        with self.assertRaises(TypeError) as cm:
            brush.multiply_transform(Matrix(), 1)
        self.assertEqual(len(cm.exception.args[0]), 2)
        self.assertEqual(brush.wrap_mode, WrapMode.TILE)
        brush.wrap_mode = WrapMode.TILE_FLIP_X
        self.assertEqual(brush.wrap_mode, WrapMode.TILE_FLIP_X)

    def test_abstract_bases_have_no_constructor(self):
        for cls in (TransformBrush, LinearGradientBrushBase):
            with self.subTest(cls.__name__), self.assertRaises(TypeError):
                cls()


class LinearGradientBrushTest(unittest.TestCase):

    def test_two_points(self):
        red, blue = Color.from_argb(255, 255, 0, 0), Color.from_argb(255, 0, 0, 255)
        for p1, p2 in ((Point(10, 20), Point(110, 20)), (PointF(10, 20), PointF(110, 20))):
            with self.subTest(type(p1).__name__):
                brush = LinearGradientBrush(p1, p2, red, blue)
                self.assertEqual(argb(brush.start_color), (255, 255, 0, 0))
                self.assertEqual(argb(brush.end_color), (255, 0, 0, 255))
                self.assertEqual(rect(brush.rectangle), (10, 20, 100, 0))
                self.assertAlmostEqual(brush.angle, 0)
                self.assertEqual([argb(c) for c in brush.linear_colors], [(255, 255, 0, 0), (255, 0, 0, 255)])
        with self.assertRaises(RuntimeError):
            LinearGradientBrush(PointF(1, 1), PointF(1, 1), red, blue)

    def test_rectangle_and_angle(self):
        red, blue = Color.from_argb(255, 255, 0, 0), Color.from_argb(255, 0, 0, 255)
        brush = LinearGradientBrush(RectangleF(0, 0, 50, 20), red, blue, 30.0, True)
        self.assertEqual(rect(brush.rectangle), (0, 0, 50, 20))
        self.assertAlmostEqual(brush.angle, 30)
        self.assertTrue(brush.is_angle_scalable)
        brush = LinearGradientBrush(Rectangle(0, 0, 5, 5), red, blue, 45)
        self.assertFalse(brush.is_angle_scalable)
        self.assertFalse(brush.gamma_correction)
        brush.gamma_correction = True
        self.assertTrue(brush.gamma_correction)
        brush.linear_colors = [blue, red]
        self.assertEqual(argb(brush.start_color), (255, 0, 0, 255))
        with self.assertRaises(RuntimeError):
            LinearGradientBrush(RectangleF(0, 0, 0, 10), red, blue, 0)
        with self.assertRaises(TypeError) as cm:
            LinearGradientBrush(1, 2)
        self.assertEqual(len(cm.exception.args[0]), 7)

    def test_blend_shapes_check_their_arguments(self):
        brush = LinearGradientBrush()
        brush.set_sigma_bell_shape(0.5)
        brush.set_sigma_bell_shape(focus=0.2, scale=0.8)
        brush.set_blend_triangular_shape(1.0, 0.5)
        for bad in ((1.5,), (0.5, -0.1)):
            with self.subTest(bad), self.assertRaises(RuntimeError):
                brush.set_blend_triangular_shape(*bad)

    def test_multicolor_geometry(self):
        brush = LinearMulticolorGradientBrush(Point(0, 0), Point(0, 40))
        self.assertEqual(rect(brush.rectangle), (0, 0, 0, 40))
        self.assertAlmostEqual(brush.angle, 90)
        brush = LinearMulticolorGradientBrush(RectangleF(1, 2, 3, 4), 10.0, True)
        self.assertTrue(brush.is_angle_scalable)


class PathGradientBrushTest(unittest.TestCase):

    def test_points_centre_and_colours(self):
        square = [PointF(0, 0), PointF(10, 0), PointF(10, 10), PointF(0, 10)]
        for points in (square, [Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10)]):
            with self.subTest(type(points[0]).__name__):
                brush = PathGradientBrush(points)
                self.assertEqual([xy(p) for p in brush.path_points], [(0, 0), (10, 0), (10, 10), (0, 10)])
                self.assertEqual(xy(brush.center_point), (5, 5))
                self.assertEqual(brush.wrap_mode, WrapMode.CLAMP)
        brush = PathGradientBrush(square, WrapMode.TILE)
        self.assertEqual(brush.wrap_mode, WrapMode.TILE)
        brush.center_point = PointF(3, 4)
        brush.focus_scales = PointF(0.5, 0.25)
        brush.center_color = Color.from_argb(255, 9, 8, 7)
        brush.surround_colors = [Color.from_argb(255, 1, 1, 1), Color.from_argb(255, 2, 2, 2)]
        self.assertEqual(xy(brush.center_point), (3, 4))
        self.assertEqual(xy(brush.focus_scales), (0.5, 0.25))
        self.assertEqual(argb(brush.center_color), (255, 9, 8, 7))
        self.assertEqual([argb(c) for c in brush.surround_colors], [(255, 1, 1, 1), (255, 2, 2, 2)])
        with self.assertRaises(RuntimeError):
            brush.surround_colors = [Color.from_argb(255, 0, 0, 0)] * 5  # more colours than points
        with self.assertRaises(RuntimeError):
            PathGradientBrush([PointF(0, 0)])
        with self.assertRaises(RuntimeError):
            PathGradientBrush(None)


class TextureBrushTest(unittest.TestCase):

    def test_needs_an_image(self):
        with self.assertRaises(RuntimeError):
            TextureBrush(None)
        with self.assertRaises(TypeError):
            TextureBrush(5)


class SegmentTest(unittest.TestCase):

    def test_line_and_bezier_segments(self):
        a, b = LineSegment(PointF(1, 2), PointF(3, 4)), LineSegment(start_point=PointF(1, 2), end_point=PointF(3, 4))
        for s in (a, b):
            self.assertEqual((xy(s.start_point), xy(s.end_point)), ((1, 2), (3, 4)))
        self.assertIsNot(a.start_point, a.start_point)
        bez = BezierSegment(PointF(0, 0), PointF(1, 5), PointF(4, 5), PointF(5, 0))
        self.assertIsInstance(bez, LineSegment)
        self.assertEqual([xy(p) for p in (bez.start_point, bez.first_control_point, bez.second_control_point,
                                          bez.end_point)], [(0, 0), (1, 5), (4, 5), (5, 0)])
        with self.assertRaises(TypeError) as cm:
            LineSegment(PointF(0, 0), None)
        self.assertIn("can't build PointF value from 'NoneType'", str(cm.exception))
        with self.assertRaises(TypeError):
            LineSegment(PointF(0, 0))


def segment_points(shape):
    out = []
    for s in shape.segments:
        if isinstance(s, BezierSegment) or hasattr(s, "first_control_point"):
            out.append(("c", xy(s.start_point), xy(s.end_point)))
        else:
            out.append(("l", xy(s.start_point), xy(s.end_point)))
    return out


class RectangleShapesTest(unittest.TestCase):

    def test_rectangle(self):
        shape = RectangleShape(RectangleF(10, 20, 30, 40))
        self.assertEqual(xy(shape.left_top), (10, 20))
        self.assertEqual(xy(shape.right_bottom), (40, 60))
        self.assertEqual(xy(shape.center), (25, 40))
        self.assertEqual(rect(shape.bounds), (10, 20, 30, 40))
        self.assertEqual((shape.rectangle_width, shape.rectangle_height), (30, 40))
        self.assertTrue(shape.has_segments)
        self.assertEqual(len(shape.segments), 4)
        self.assertEqual(rect(shape.get_bounds(Matrix(2, 0, 0, 1, 0, 0))), (20, 20, 60, 40))
        self.assertEqual(rect(shape.get_bounds(None)), (10, 20, 30, 40))
        # A quarter turn keeps the sides' lengths; the bounds turn with it.
        m = Matrix()
        m.rotate(90)
        shape.transform(m)
        self.assertEqual(xy(shape.left_top), (-20, 10))
        self.assertEqual((round(shape.rectangle_width, 6), round(shape.rectangle_height, 6)), (30, 40))
        self.assertEqual(rect(shape.bounds), (-60, 10, 40, 30))
        with self.assertRaises(TypeError):
            shape.transform(5)

    def test_ellipse_pie_and_arc(self):
        ellipse = EllipseShape(RectangleF(0, 0, 100, 50))
        self.assertEqual(rect(ellipse.bounds), (0, 0, 100, 50))
        self.assertEqual(len(ellipse.segments), 4)
        pie = PieShape(RectangleF(0, 0, 100, 100), 0, 90)
        self.assertEqual((pie.start_angle, pie.sweep_angle), (0, 90))
        self.assertEqual(rect(pie.bounds), (50, 50, 50, 50))
        pie.sweep_angle = 180
        self.assertEqual(rect(pie.bounds), (0, 50, 100, 50))
        arc = ArcShape(RectangleF(0, 0, 100, 100), 0, 90)
        self.assertFalse(arc.is_closed)
        self.assertEqual((xy(arc.start_point), xy(arc.end_point)), ((100, 50), (50, 100)))
        arc.reverse()
        self.assertEqual((xy(arc.start_point), xy(arc.end_point)), ((50, 100), (100, 50)))
        arc = ArcShape(RectangleF(0, 0, 100, 100), 0, 90, True)
        self.assertTrue(arc.is_closed)
        self.assertEqual(segment_points(arc)[-1][2], (100, 50))
        self.assertEqual(rect(arc.get_bounds(Matrix(1, 0, 0, 1, 5, 5))), (55, 55, 50, 50))

    def test_text_shape_keeps_its_text(self):
        shape = TextShape()
        shape.text = "abc"
        self.assertEqual(shape.text, "abc")
        shape = TextShape("hi", RectangleF(1, 2, 30, 40), None, None)
        self.assertEqual(rect(shape.bounds), (1, 2, 30, 40))
        self.assertIsNone(shape.font)
        with self.assertRaises(TypeError):
            shape.text = 5
        with self.assertRaises(TypeError) as cm:
            TextShape("hi", RectangleF(1, 2, 3, 4), None, text_format=None)
        self.assertEqual(len(cm.exception.args[0]), 2)


class OrderedShapesTest(unittest.TestCase):

    def test_polygon(self):
        pts = [PointF(0, 0), PointF(10, 0), PointF(10, 5)]
        shape = PolygonShape(pts)
        self.assertFalse(shape.is_closed)
        self.assertEqual(len(shape.segments), 2)
        self.assertEqual((xy(shape.start_point), xy(shape.end_point)), ((0, 0), (10, 5)))
        shape.is_closed = True
        self.assertEqual(len(shape.segments), 3)
        self.assertEqual(xy(shape.end_point), (0, 0))
        self.assertEqual(rect(shape.bounds), (0, 0, 10, 5))
        self.assertEqual(xy(shape.center), (5, 2.5))
        shape.reverse()
        self.assertEqual([xy(p) for p in shape.points], [(10, 5), (10, 0), (0, 0)])
        shape.transform(Matrix(1, 0, 0, 1, 1, 2))
        self.assertEqual(xy(shape.start_point), (11, 7))
        shape.points = [PointF(1, 1), PointF(2, 2)]
        self.assertEqual(len(shape.points), 2)
        self.assertEqual(len(PolygonShape(tuple(pts), True).segments), 3)
        with self.assertRaises(TypeError) as cm:
            PolygonShape(5)
        self.assertEqual(len(cm.exception.args[0]), 3)

    def test_bezier_and_curve(self):
        shape = BezierShape([PointF(0, 0), PointF(0, 10), PointF(10, 10), PointF(10, 0)])
        segs = shape.segments
        self.assertEqual(len(segs), 1)
        self.assertEqual(xy(shape.end_point), (10, 0))
        self.assertEqual(xy(shape.start_point), (0, 0))
        # Control-point bounds.
        self.assertEqual(rect(shape.bounds), (0, 0, 10, 10))
        curve = CurveShape([PointF(0, 0), PointF(10, 10), PointF(20, 0)], True)
        self.assertTrue(curve.is_closed)
        curve = CurveShape([PointF(0, 0), PointF(10, 10), PointF(20, 0)], 0.0)
        self.assertAlmostEqual(curve.tension, 0.0)
        self.assertEqual(rect(curve.bounds), (0, 0, 20, 10))
        curve.tension = 0.1
        self.assertAlmostEqual(curve.tension, 0.10000000149011612)
        self.assertEqual(len(CurveShape([PointF(0, 0), PointF(10, 10), PointF(20, 0)], 0.5, False).segments), 2)


if __name__ == "__main__":
    unittest.main()
