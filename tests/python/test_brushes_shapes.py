"""Brushes, shapes and shape segments as a Python program uses them."""

import math
import unittest

from vemora.psd import Color, HatchStyle, Matrix, MatrixOrder, Point, PointF, Rectangle, RectangleF, WrapMode
from vemora import psd

_b, _s, _g = psd.brushes, psd.shapes, psd.shapesegments
HatchBrush, LinearGradientBrush, LinearGradientBrushBase = _b.HatchBrush, _b.LinearGradientBrush, _b.LinearGradientBrushBase
LinearMulticolorGradientBrush, PathGradientBrush = _b.LinearMulticolorGradientBrush, _b.PathGradientBrush
SolidBrush, TextureBrush, TransformBrush = _b.SolidBrush, _b.TextureBrush, _b.TransformBrush
ArcShape, BezierShape, CurveShape, EllipseShape = _s.ArcShape, _s.BezierShape, _s.CurveShape, _s.EllipseShape
PieShape, PolygonShape, RectangleShape, TextShape = _s.PieShape, _s.PolygonShape, _s.RectangleShape, _s.TextShape
BezierSegment, LineSegment = _g.BezierSegment, _g.LineSegment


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
        brush = PathGradientBrush(square)
        self.assertEqual([xy(p) for p in brush.path_points], [(0, 0), (10, 0), (10, 10), (0, 10)])
        self.assertEqual(xy(brush.center_point), (5, 5))
        self.assertEqual(brush.wrap_mode, WrapMode.CLAMP)
        # Every Python list goes to the PointF[] form, whose reading refuses
        # Point items.
        with self.assertRaises(RuntimeError):
            PathGradientBrush([Point(0, 0), Point(10, 0), Point(10, 10)])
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

    def test_pen_of_a_texture(self):
        with psd.fileformats.psd.PsdImage(4, 4) as image:
            self.assertEqual(psd.Pen(TextureBrush(image)).pen_type, psd.PenType.TEXTURE_FILL)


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
    """The segments as ("l" or "c", start, end): an element of `segments` is
    a ShapeSegment wrapper, turned into its class by the cast builtins."""
    out = []
    for s in shape.segments:
        cubic = BezierSegment._cast_as(s).value is not None
        line = LineSegment._cast_as(s).value
        out.append(("c" if cubic else "l", xy(line.start_point), xy(line.end_point)))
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
        self.assertEqual(segment_points(shape), [("l", (10, 20), (40, 20)), ("l", (40, 20), (40, 60)),
                                                 ("l", (40, 60), (10, 60)), ("l", (10, 60), (10, 20))])
        # The elements are wrappers of the base class, which reads the same
        # end points without a cast.
        self.assertEqual([(type(s).__name__, xy(s.start_point), xy(s.end_point)) for s in shape.segments],
                         [("ShapeSegment", (10, 20), (40, 20)), ("ShapeSegment", (40, 20), (40, 60)),
                          ("ShapeSegment", (40, 60), (10, 60)), ("ShapeSegment", (10, 60), (10, 20))])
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
        self.assertEqual([k for k, _, _ in segment_points(ellipse)], ["c"] * 4)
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
        self.assertEqual(segment_points(shape), [("c", (0, 0), (10, 0))])
        bez = BezierSegment._cast_as(shape.segments[0]).value
        self.assertEqual((xy(bez.first_control_point), xy(bez.second_control_point)), ((0, 10), (10, 10)))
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


class BrushBaseMembersTest(unittest.TestCase):

    def brushes(self):
        red, blue = Color.from_argb(255, 255, 0, 0), Color.from_argb(255, 0, 0, 255)
        triangle = [PointF(0, 0), PointF(10, 0), PointF(10, 10)]
        return {
            SolidBrush: SolidBrush(red),
            HatchBrush: HatchBrush(),
            LinearGradientBrush: LinearGradientBrush(PointF(0, 0), PointF(10, 0), red, blue),
            LinearMulticolorGradientBrush: LinearMulticolorGradientBrush(),
            PathGradientBrush: PathGradientBrush(triangle),
            _b.PathMulticolorGradientBrush: _b.PathMulticolorGradientBrush(triangle),
        }

    def test_opacity(self):
        for cls, brush in self.brushes().items():
            with self.subTest(cls.__name__):
                self.assertEqual(brush.opacity, 1.0)
                brush.opacity = 0.25
                self.assertEqual(brush.opacity, 0.25)
                for bad in (-0.5, 1.5, float("nan")):
                    with self.assertRaises(RuntimeError):
                        brush.opacity = bad
                self.assertEqual(brush.opacity, 0.25)
                with self.assertRaises(TypeError):
                    brush.opacity = "half"

    def test_deep_clone_is_a_separate_brush_of_the_same_class(self):
        for cls, brush in self.brushes().items():
            with self.subTest(cls.__name__):
                brush.opacity = 0.5
                clone = brush.deep_clone()
                self.assertIs(type(clone), psd.Brush)
                self.assertEqual(clone.opacity, 0.5)
                cast = cls._cast_to(clone)
                self.assertIsInstance(cast.value, cls)
                brush.opacity = 1.0
                self.assertEqual(clone.opacity, 0.5)
        solid = SolidBrush(Color.from_argb(255, 1, 2, 3))
        copy = SolidBrush._cast_to(solid.deep_clone()).value
        solid.color = Color.from_argb(255, 9, 9, 9)
        self.assertEqual(argb(copy.color), (255, 1, 2, 3))
        with SolidBrush() as gone:
            pass
        with self.assertRaises(RuntimeError):
            gone.deep_clone()

    def test_pens_of_each_brush_and_the_classes_brushes_derive_from(self):
        pen_types = {SolidBrush: psd.PenType.SOLID_COLOR, HatchBrush: psd.PenType.HATCH_FILL,
                     LinearGradientBrush: psd.PenType.LINEAR_GRADIENT,
                     LinearMulticolorGradientBrush: psd.PenType.LINEAR_GRADIENT,
                     PathGradientBrush: psd.PenType.PATH_GRADIENT,
                     _b.PathMulticolorGradientBrush: psd.PenType.PATH_GRADIENT}
        linear = (LinearGradientBrush, LinearMulticolorGradientBrush)
        path = (PathGradientBrush, _b.PathMulticolorGradientBrush)
        for cls, brush in self.brushes().items():
            with self.subTest(cls.__name__):
                # The pen's overloads try a colour first: the brush's class
                # chain is walked up to its end.
                pen = psd.Pen(brush, 2)
                self.assertEqual(pen.pen_type, pen_types[cls])
                for base in (psd.Brush, TransformBrush, LinearGradientBrushBase, _b.PathGradientBrushBase) + linear + path:
                    expected = base is psd.Brush or base is cls or (base is TransformBrush and cls in linear + path) or (
                        base is LinearGradientBrushBase and cls in linear) or (
                        base is _b.PathGradientBrushBase and cls in path)
                    self.assertEqual(base._cast_as(brush).value is not None, expected, base.__name__)
        self.assertEqual(psd.Pen(Color.from_argb(255, 1, 2, 3)).pen_type, psd.PenType.SOLID_COLOR)
        # A pen of a solid brush has the brush's colour.
        self.assertEqual(argb(psd.Pen(SolidBrush(Color.from_argb(255, 200, 10, 20))).color), (255, 200, 10, 20))


class PathBrushOutlineTest(unittest.TestCase):

    def test_graphics_path_is_the_outline_made_of(self):
        triangle = PathGradientBrush([PointF(1, 2), PointF(11, 2), PointF(11, 22)])
        self.assertEqual(rect(triangle.graphics_path.bounds), (1, 2, 10, 20))
        ellipse = psd.GraphicsPath()
        outline = psd.Figure()
        outline.add_shape(EllipseShape(RectangleF(0, 0, 40, 20)))
        ellipse.add_figure(outline)
        for cls in (PathGradientBrush, _b.PathMulticolorGradientBrush):
            with self.subTest(cls.__name__):
                path = cls(ellipse).graphics_path
                self.assertIsInstance(path, psd.GraphicsPath)
                self.assertEqual(rect(path.bounds), (0, 0, 40, 20))
        # A new path on every read: changing it leaves the brush alone.
        path = triangle.graphics_path
        path.transform(Matrix(2, 0, 0, 2, 0, 0))
        self.assertEqual(rect(triangle.graphics_path.bounds), (1, 2, 10, 20))


class ShapeBaseMembersTest(unittest.TestCase):
    """A shape read back from a figure is a Shape wrapper: its members reach the shape's class."""

    def shapes(self):
        return [
            RectangleShape(RectangleF(2, 3, 10, 5)),
            EllipseShape(RectangleF(0, 0, 10, 20)),
            PieShape(RectangleF(0, 0, 10, 10), 30, 120),
            ArcShape(RectangleF(0, 0, 10, 10), 0, 90),
            PolygonShape([PointF(0, 0), PointF(5, 1), PointF(2, 7)], True),
            BezierShape([PointF(0, 0), PointF(5, 1), PointF(2, 7), PointF(9, 9)]),
            CurveShape([PointF(0, 0), PointF(5, 1), PointF(2, 7)]),
            PolygonShape([PointF(3, 3)]),
        ]

    def test_base_members_answer_as_the_class(self):
        figure = psd.Figure()
        shapes = self.shapes()
        figure.add_shapes(shapes)
        m = Matrix(2, 0, 0, 1, 5, 0)
        pen = psd.Pen(Color.from_argb(255, 0, 0, 0), 3)
        for own, base in zip(shapes, figure.shapes):
            with self.subTest(type(own).__name__):
                self.assertIs(type(base), psd.Shape)
                self.assertEqual(rect(base.bounds), rect(own.bounds))
                self.assertEqual(rect(base.get_bounds(m)), rect(own.get_bounds(m)))
                self.assertEqual(rect(base.get_bounds(matrix=m, pen=pen)), rect(own.get_bounds(m, pen)))
                self.assertEqual(rect(base.get_bounds(None)), rect(own.bounds))
                self.assertEqual(xy(base.center), xy(own.center))
                self.assertEqual(base.has_segments, own.has_segments)
                self.assertEqual([(xy(a.start_point), xy(a.end_point)) for a in base.segments],
                                 [(xy(a.start_point), xy(a.end_point)) for a in own.segments])
                with self.assertRaises(TypeError) as cm:
                    base.get_bounds()
                self.assertEqual(len(cm.exception.args[0]), 2)
        self.assertFalse(figure.shapes[-1].has_segments)

    def test_base_transform_moves_the_shape(self):
        figure = psd.Figure()
        figure.add_shapes(self.shapes())
        for base in figure.shapes:
            with self.subTest(type(base).__name__):
                before = rect(base.bounds)
                base.transform(Matrix(1, 0, 0, 1, 10, 20))
                after = rect(base.bounds)
                self.assertEqual((after[0], after[1]), (round(before[0] + 10, 4), round(before[1] + 20, 4)))
                with self.assertRaises(RuntimeError):
                    base.transform(None)

    def test_text_shape_bounds_are_its_layout_rectangle(self):
        figure = psd.Figure()
        figure.add_shape(TextShape("Ab", RectangleF(4, 5, 60, 30), psd.Font("Arial", 12), psd.StringFormat()))
        self.assertEqual(rect(figure.shapes[0].bounds), (4, 5, 60, 30))
        self.assertEqual(xy(figure.shapes[0].center), (34, 20))

    def test_paths_and_figures_through_the_base(self):
        figure = psd.Figure()
        figure.add_shape(RectangleShape(RectangleF(5, 5, 10, 10)))
        path = psd.GraphicsPath()
        inner = psd.Figure()
        inner.add_shape(RectangleShape(RectangleF(1, 2, 30, 40)))
        path.add_figure(inner)
        for obj in (path, figure):
            with self.subTest(type(obj).__name__):
                base = psd.ObjectWithBounds._cast_to(obj).value
                self.assertIs(type(base), psd.ObjectWithBounds)
                self.assertEqual(rect(base.bounds), rect(obj.bounds))
                m = Matrix(1, 0, 0, 3, 0, 0)
                self.assertEqual(rect(base.get_bounds(m)), rect(obj.get_bounds(m)))
                base.transform(Matrix(1, 0, 0, 1, 100, 0))
                self.assertEqual(rect(obj.bounds)[0], rect(base.bounds)[0])
                self.assertGreaterEqual(rect(obj.bounds)[0], 100)


# Fills compared with cairo's rendering of the same paint.
import json
import os

import outside
from test_graphics import HAVE_CAIRO, Surface
from vemora.psd import Graphics, Image, RasterImage


SIZE = 64
RED, BLUE = (255, 0, 0), (0, 0, 255)
TEX = [5, 3, [[x * 60, y * 120, 128] for y in range(3) for x in range(5)]]


def rgb_pixels(image):
    out = []
    for p in image.load_argb_32_pixels(Rectangle(0, 0, SIZE, SIZE)):
        p &= 0xFFFFFFFF
        out.append([(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF])
    return out


def mean_difference(a, b):
    return sum(abs(x - y) for pa, pb in zip(a, b) for x, y in zip(pa, pb)) / (3.0 * len(a))


@unittest.skipUnless(HAVE_CAIRO, "python3-cairo is not installed")
class BrushFillTest(Surface, unittest.TestCase):

    def fill(self, brush):
        image = self.white()
        Graphics(image).fill_rectangle(brush, Rectangle(0, 0, SIZE, SIZE))
        return rgb_pixels(image)

    def texture_image(self):
        path = os.path.join(self.folder, "texture.png")
        if not os.path.exists(path):
            outside.oracle("brushes_shapes/texture", path, json.dumps(TEX))
        return RasterImage._cast_to(Image.load(path)).value

    def test_brushes_match_cairo(self):
        red, blue = Color.from_argb(255, *RED), Color.from_argb(255, *BLUE)
        flipped = LinearGradientBrush(PointF(10, 5), PointF(30, 40), red, blue)
        flipped.wrap_mode = WrapMode.TILE_FLIP_X
        circle = [PointF(32 + 30 * math.cos(a * math.pi / 128), 32 + 30 * math.sin(a * math.pi / 128))
                  for a in range(256)]
        radial = PathGradientBrush(circle)
        radial.center_point = PointF(32, 32)
        radial.center_color = Color.from_argb(255, 255, 255, 0)
        radial.surround_colors = [blue]
        cases = {
            "linear": (LinearGradientBrush(PointF(8, 0), PointF(40, 0), red, blue),
                       ["linear", [8, 0, 40, 0], [[0, RED], [1, BLUE]], "repeat"]),
            "linear flipped": (flipped, ["linear", [10, 5, 30, 40], [[0, RED], [1, BLUE]], "reflect"]),
            "path gradient": (radial, ["radial", [32, 32, 0, 32, 32, 30], [[0, (255, 255, 0)], [1, BLUE]], "pad"]),
            "texture": (TextureBrush(self.texture_image()), ["texture", TEX, [], "repeat"]),
        }
        theirs = json.loads(outside.oracle("brushes_shapes/cairo_paint", str(SIZE),
                                           input=json.dumps({k: v[1] for k, v in cases.items()}).encode()))
        for name, (brush, _) in cases.items():
            with self.subTest(name):
                ours = self.fill(brush)
                want = theirs[name]
                if name == "path gradient":
                    # Outside the boundary the path gradient leaves the
                    # white; compare the inside.
                    keep = [i for i in range(SIZE * SIZE)
                            if math.hypot(i % SIZE + 0.5 - 32, i // SIZE + 0.5 - 32) < 29]
                    ours, want = [ours[i] for i in keep], [want[i] for i in keep]
                self.assertLess(mean_difference(ours, want), 1.0)

    def test_brush_opacity_reaches_the_paint(self):
        red, blue = Color.from_argb(255, *RED), Color.from_argb(255, *BLUE)
        linear = LinearGradientBrush(PointF(8, 0), PointF(40, 0), red, blue)
        linear.opacity = 0.5
        solid = SolidBrush(red)
        solid.opacity = 0.25
        texture = TextureBrush(self.texture_image())
        texture.opacity = 0.75
        cases = {
            "linear": (linear, ["linear", [8, 0, 40, 0], [[0, RED], [1, BLUE]], "repeat", 0.5]),
            "solid": (solid, ["linear", [0, 0, 1, 0], [[0, RED], [1, RED]], "pad", 0.25]),
            "texture": (texture, ["texture", TEX, [], "repeat", 0.75]),
        }
        theirs = json.loads(outside.oracle("brushes_shapes/cairo_paint", str(SIZE),
                                           input=json.dumps({k: v[1] for k, v in cases.items()}).encode()))
        for name, (brush, _) in cases.items():
            with self.subTest(name):
                self.assertLess(mean_difference(self.fill(brush), theirs[name]), 1.0)
        # A pen of the brush weighs the colours by both opacities.
        image = self.white()
        pen = psd.Pen(solid, 6)
        pen.opacity = 0.5
        Graphics(image).draw_line(pen, Point(0, 32), Point(64, 32))
        self.assertEqual(rgb_pixels(image)[32 * SIZE + 32], [255, 223, 223])

    def test_texture_rectangles_far_past_the_image_take_what_they_cover(self):
        whole = self.fill(TextureBrush(self.texture_image(), RectangleF(0, 0, 5, 3)))
        for box in (RectangleF(0, 0, 3e9, 3e9), RectangleF(-3e9, -3e9, 6e9, 6e9)):
            with self.subTest(box=str(box)):
                self.assertEqual(self.fill(TextureBrush(self.texture_image(), box)), whole)
        with self.assertRaisesRegex(RuntimeError, "not finite"):
            TextureBrush(self.texture_image(), RectangleF(float("nan"), 0, 2, 2))

    def test_texture_brush_with_image_attributes(self):
        m = psd.ColorMatrix()
        m.matrix00, m.matrix11 = 0.5, 0.0  # half the red, no green
        attributes = psd.ImageAttributes()
        attributes.set_color_matrix(m)
        adjusted = [5, 3, [[r // 2, 0, b] for r, g, b in TEX[2]]]
        part = [2, 3, [adjusted[2][y * 5 + x] for y in range(3) for x in range(1, 3)]]
        cases = {
            "RectangleF": (RectangleF(0, 0, 5, 3), adjusted),
            "Rectangle": (Rectangle(1, 0, 2, 3), part),
        }
        theirs = json.loads(outside.oracle("brushes_shapes/cairo_paint", str(SIZE), input=json.dumps(
            {k: ["texture", v[1], [], "repeat"] for k, v in cases.items()}).encode()))
        for name, (box, _) in cases.items():
            with self.subTest(name):
                brush = TextureBrush(self.texture_image(), box, attributes)
                self.assertIsInstance(brush.image_attributes, psd.ImageAttributes)
                self.assertLess(mean_difference(self.fill(brush), theirs[name]), 1.0)
        plain = TextureBrush(self.texture_image(), RectangleF(0, 0, 5, 3), None)
        self.assertIsNone(plain.image_attributes)
        self.assertIsNone(TextureBrush(self.texture_image()).image_attributes)
        with self.assertRaises(AttributeError):
            plain.image_attributes = attributes

    def test_hatch_styles_follow_their_patterns(self):
        cases = {
            HatchStyle.HORIZONTAL: lambda x, y: y % 8 == 0,
            HatchStyle.VERTICAL: lambda x, y: x % 8 == 0,
            HatchStyle.FORWARD_DIAGONAL: lambda x, y: x % 8 == y % 8,
            HatchStyle.CROSS: lambda x, y: x % 8 == 0 or y % 8 == 0,
            HatchStyle.PERCENT50: lambda x, y: (x + y) % 2 == 0,
            HatchStyle.LARGE_CHECKER_BOARD: lambda x, y: (x % 8 < 4) != (y % 8 >= 4),
        }
        for style, inked in cases.items():
            with self.subTest(style.name):
                brush = HatchBrush()
                brush.hatch_style = style
                pixels = self.fill(brush)
                for i, p in enumerate(pixels):
                    x, y = i % SIZE, i // SIZE
                    self.assertEqual(p, [0, 0, 0] if inked(x, y) else [255, 255, 255], (x, y))
