"""Drawing values as a Python program uses them: matrices and the drawing
enumerations, through the real members."""

import math
import unittest

import interop_access as ia

from vemora.psd import (CompositingQuality, DashCap, FillMode, HatchStyle, InterpolationMode, LineCap, Matrix,
                        MatrixOrder, Point, PointF, Rectangle, RectangleF, SmoothingMode, WarpMode)


def elements(m):
    return [m.m11, m.m12, m.m21, m.m22, m.m31, m.m32]


class MatrixTest(unittest.TestCase):

    def assert_elements(self, m, expected):
        for got, want in zip(elements(m), expected):
            self.assertAlmostEqual(got, want, places=5)
        self.assertEqual(len(list(m.elements)), 6)
        for got, want in zip(list(m.get_elements()), expected):
            self.assertAlmostEqual(got, want, places=5)

    def test_construction(self):
        self.assert_elements(Matrix(), [1, 0, 0, 1, 0, 0])
        self.assert_elements(Matrix(m11=1, m12=2, m21=3, m22=4, m31=5, m32=7), [1, 2, 3, 4, 5, 7])
        # The rectangle (1, 2, 10, 20) onto the parallelogram of its three
        # corners (10, 10), (30, 10), (10, 50): twice the size, moved.
        for rect, pts in ((RectangleF(1, 2, 10, 20), [PointF(10, 10), PointF(30, 10), PointF(10, 50)]),
                          (Rectangle(1, 2, 10, 20), [Point(10, 10), Point(30, 10), Point(10, 50)])):
            with self.subTest(type(rect).__name__):
                self.assert_elements(Matrix(rect, pts), [2, 0, 0, 2, 8, 6])
        copy = Matrix(Matrix(1, 2, 3, 4, 5, 6))
        self.assert_elements(copy, [1, 2, 3, 4, 5, 6])
        with self.assertRaises(TypeError):
            Matrix(1, 0, 0, 1, 0)

    def test_bad_shapes_raise(self):
        # A parallelogram is three points, over a rectangle with an area.
        for rect, pts in ((RectangleF(0, 0, 10, 10), [PointF(0, 0), PointF(1, 0)]),
                          (RectangleF(0, 0, 10, 10), [PointF(0, 0)] * 4),
                          (RectangleF(0, 0, 0, 10), [PointF(0, 0), PointF(1, 0), PointF(0, 1)])):
            with self.subTest(n=len(pts)), self.assertRaises(RuntimeError):
                Matrix(rect, pts)
        with self.assertRaises(RuntimeError):
            Matrix().multiply(None)
        with self.assertRaises(RuntimeError):
            Matrix(None)

    def test_operations_and_order(self):
        # Prepend (the default) applies the new transform to points first.
        cases = [
            (lambda m: m.translate(10, 20), [1, 0, 0, 1, 10, 20]),
            (lambda m: (m.translate(10, 20), m.scale(2, 3)), [2, 0, 0, 3, 10, 20]),
            (lambda m: (m.translate(10, 20), m.scale(2, 3, MatrixOrder.APPEND)), [2, 0, 0, 3, 20, 60]),
            (lambda m: (m.scale(2, 3), m.translate(offset_x=1, offset_y=1, order=MatrixOrder.PREPEND)),
             [2, 0, 0, 3, 2, 3]),
            (lambda m: m.rotate(90), [0, 1, -1, 0, 0, 0]),
            (lambda m: (m.translate(5, 0), m.rotate(90, MatrixOrder.APPEND)), [0, 1, -1, 0, 0, 5]),
            # A quarter turn about (10, 10) keeps that point.
            (lambda m: m.rotate_at(90, PointF(10, 10)), [0, 1, -1, 0, 20, 0]),
            (lambda m: m.multiply(Matrix(2, 0, 0, 2, 1, 1)), [2, 0, 0, 2, 1, 1]),
            (lambda m: (m.translate(1, 0), m.multiply(Matrix(2, 0, 0, 2, 0, 0), MatrixOrder.APPEND)),
             [2, 0, 0, 2, 2, 0]),
            (lambda m: (m.translate(3, 4), m.reset()), [1, 0, 0, 1, 0, 0]),
        ]
        for i, (op, expected) in enumerate(cases):
            with self.subTest(i):
                m = Matrix()
                op(m)
                self.assert_elements(m, expected)
        with self.assertRaises(TypeError):
            Matrix().scale(2, 3, 1)

    def test_transform_points_and_equality(self):
        m = Matrix()
        m.rotate(30)
        m.translate(4, -2, MatrixOrder.APPEND)
        # An array the caller holds shows the transformed points.
        pts = ia.array("9B7EDA9E", [PointF(1, 0), PointF(0, 2)])
        m.transform_points(pts)
        c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
        expected = [(c + 4, s - 2), (-2 * s + 4, 2 * c - 2)]
        for p, (x, y) in zip(pts, expected):
            self.assertAlmostEqual(p.x, x, places=5)
            self.assertAlmostEqual(p.y, y, places=5)
        # A list gets the transformed points back in its items; a tuple,
        # which cannot take them, is left as it was.
        listed = [PointF(1, 0), PointF(0, 2)]
        m.transform_points(listed)
        self.assertEqual(len(listed), 2)
        for p, (x, y) in zip(listed, expected):
            self.assertIs(type(p), PointF)
            self.assertAlmostEqual(p.x, x, places=5)
            self.assertAlmostEqual(p.y, y, places=5)
        kept = (PointF(1, 0),)
        m.transform_points(kept)
        self.assertEqual((kept[0].x, kept[0].y), (1, 0))
        self.assertTrue(Matrix.equals(Matrix(1, 2, 3, 4, 5, 6), Matrix(1, 2, 3, 4, 5, 6)))
        self.assertFalse(Matrix.equals(Matrix(1, 2, 3, 4, 5, 6), Matrix()))
        self.assertTrue(Matrix.equals(None, None))
        self.assertFalse(Matrix.equals(Matrix(), None))

    def test_type_constants(self):
        flags = [Matrix.TYPE_IDENTITY, Matrix.TYPE_TRANSLATION, Matrix.TYPE_UNIFORM_SCALE,
                 Matrix.TYPE_GENERAL_SCALE, Matrix.TYPE_QUADRANT_ROTATION, Matrix.TYPE_GENERAL_ROTATION,
                 Matrix.TYPE_GENERAL_TRANSFORM, Matrix.TYPE_FLIP]
        self.assertEqual(flags, [0, 1, 2, 4, 8, 16, 32, 64])
        self.assertEqual(Matrix.TYPE_MASK_SCALE, Matrix.TYPE_UNIFORM_SCALE | Matrix.TYPE_GENERAL_SCALE)
        self.assertEqual(Matrix().TYPE_MASK_ROTATION,
                         Matrix.TYPE_QUADRANT_ROTATION | Matrix.TYPE_GENERAL_ROTATION)
        with self.assertRaises(AttributeError):
            Matrix().m11 = 2


class DrawingEnumTest(unittest.TestCase):

    def test_members(self):
        self.assertIs(HatchStyle(0), HatchStyle.HORIZONTAL)
        self.assertIs(HatchStyle.MIN, HatchStyle.HORIZONTAL)
        self.assertIs(HatchStyle.MAX, HatchStyle.CROSS)
        self.assertIs(HatchStyle.LARGE_GRID, HatchStyle.CROSS)
        self.assertEqual(len(list(HatchStyle)), 53)
        self.assertEqual(len(HatchStyle.__members__), 56)
        self.assertEqual(HatchStyle.SOLID_DIAMOND, 52)
        self.assertEqual([int(m) for m in LineCap][-2:], [240, 255])
        self.assertEqual([int(m) for m in DashCap], [0, 2, 3])
        for e in (CompositingQuality, InterpolationMode, SmoothingMode):
            self.assertEqual(e(-1).name, "INVALID")
        self.assertEqual(InterpolationMode.BILINEAR, 3)
        self.assertEqual(WarpMode.BILINEAR, 1)
        self.assertEqual(SmoothingMode.NONE, 3)
        with self.assertRaises(ValueError):
            FillMode(-1)


if __name__ == "__main__":
    unittest.main()
