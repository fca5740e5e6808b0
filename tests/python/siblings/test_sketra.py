import enum
import math
import unittest

from vemora import sketra


class ValueTypes(unittest.TestCase):
    def test_construction_and_fields(self):
        for make, expected in [
                (lambda: sketra.PointF(), {"x": 0.0, "y": 0.0}),
                (lambda: sketra.PointF(1.5, y=-2), {"x": 1.5, "y": -2.0}),
                (lambda: sketra.Rectangle(1, 2, width=3), {"x": 1, "y": 2, "width": 3, "height": 0}),
                (lambda: sketra.RectangleF(height=0.25), {"x": 0.0, "y": 0.0, "width": 0.0, "height": 0.25}),
                (lambda: sketra.Color(0xFF102030), {"argb": 0xFF102030, "a": 0xFF, "r": 0x10, "g": 0x20, "b": 0x30}),
                (lambda: sketra.Color.from_argb(1, 2, 3, 4), {"argb": 0x01020304}),
                (lambda: sketra.Color.from_argb(blue=255, alpha=0, red=0, green=0), {"argb": 0xFF})]:
            value = make()
            with self.subTest(value=repr(value)):
                self.assertEqual({name: getattr(value, name) for name in expected}, expected)

    def test_floats_are_single_precision(self):
        point = sketra.PointF(0.1, 16777217)
        self.assertEqual(point.x, 0.10000000149011612)
        self.assertEqual(point.y, 16777216.0)
        self.assertEqual(repr(point), "PointF(x=0.1, y=16777216.0)")
        self.assertTrue(math.isnan(sketra.PointF(math.nan).x))
        self.assertEqual(sketra.RectangleF(-math.inf).x, -math.inf)

    def test_bad_field_values(self):
        for make, error, text in [
                (lambda: sketra.PointF(True), TypeError, "numeric argument expected, got 'bool'"),
                (lambda: sketra.PointF("1"), TypeError, "numeric argument expected, got 'str'"),
                (lambda: sketra.PointF(1e39), OverflowError, "out of the Single range"),
                (lambda: sketra.PointF(10 ** 400), OverflowError, ""),
                (lambda: sketra.Rectangle(1.0), TypeError, "integer argument expected, got 'float'"),
                (lambda: sketra.Rectangle(False), TypeError, "integer argument expected, got 'bool'"),
                (lambda: sketra.Rectangle(2 ** 31), OverflowError, "out of the INT32 range"),
                (lambda: sketra.Rectangle(-2 ** 31 - 1), OverflowError, "out of the INT32 range"),
                (lambda: sketra.Color(-1), OverflowError, "out of the UINT32 range"),
                (lambda: sketra.Color(2 ** 64), OverflowError, "out of the UINT32 range"),
                (lambda: sketra.Color.from_argb(256, 0, 0, 0), OverflowError, "out of the BYTE range"),
                (lambda: sketra.PointF(1, 2, 3), TypeError, "at most 2 arguments"),
                (lambda: sketra.PointF(z=1), TypeError, "z"),
                (lambda: setattr(sketra.Rectangle(), "width", 2 ** 40), OverflowError, "INT32"),
                (lambda: delattr(sketra.PointF(), "x"), AttributeError, "x")]:
            with self.subTest(text=text):
                with self.assertRaisesRegex(error, text):
                    make()

    def test_limits_are_kept(self):
        rectangle = sketra.Rectangle(-2 ** 31, 2 ** 31 - 1)
        self.assertEqual((rectangle.x, rectangle.y), (-2 ** 31, 2 ** 31 - 1))
        self.assertEqual(sketra.Color(2 ** 32 - 1).argb, 2 ** 32 - 1)

    def test_mutable_point_and_rectangles_immutable_color(self):
        point = sketra.PointF()
        point.x = 4
        self.assertEqual(point, sketra.PointF(4.0, 0.0))
        rectangle = sketra.Rectangle()
        rectangle.height = 7
        self.assertEqual(rectangle.height, 7)
        color = sketra.Color(1)
        for name in ("argb", "a", "r"):
            with self.assertRaises(AttributeError):
                setattr(color, name, 2)

    def test_equality_and_hash(self):
        self.assertEqual(sketra.Color(5), sketra.Color(5))
        self.assertNotEqual(sketra.Color(5), sketra.Color(6))
        self.assertEqual(hash(sketra.Color.from_argb(1, 2, 3, 4)), hash(sketra.Color(0x01020304)))
        self.assertEqual(sketra.PointF(-0.0, 1), sketra.PointF(0.0, 1))
        self.assertNotEqual(sketra.PointF(math.nan), sketra.PointF(math.nan))
        self.assertNotEqual(sketra.RectangleF(1, 2), sketra.Rectangle(1, 2))
        self.assertNotEqual(sketra.PointF(1, 2), (1.0, 2.0))
        for mutable in (sketra.PointF(), sketra.Rectangle(), sketra.RectangleF()):
            with self.subTest(type=type(mutable).__name__):
                with self.assertRaises(TypeError):
                    hash(mutable)
        with self.assertRaises(TypeError):
            sketra.PointF() < sketra.PointF()

    def test_repr(self):
        for value, text in [(sketra.Color(0x00ABCDEF), "Color(argb=0x00ABCDEF)"),
                            (sketra.PointF(1, -0.5), "PointF(x=1.0, y=-0.5)"),
                            (sketra.Rectangle(1, -2, 3, 4), "Rectangle(x=1, y=-2, width=3, height=4)"),
                            (sketra.RectangleF(1e-45, 3.4028234663852886e38, math.inf, math.nan),
                             "RectangleF(x=1e-45, y=3.4028235e+38, width=inf, height=nan)")]:
            with self.subTest(text=text):
                self.assertEqual(repr(value), text)


class Enumerations(unittest.TestCase):
    def test_members(self):
        self.assertTrue(issubclass(sketra.GraphicsUnit, enum.IntEnum))
        self.assertEqual([(m.name, m.value) for m in sketra.GraphicsUnit],
                         [("WORLD", 0), ("DISPLAY", 1), ("PIXEL", 2), ("POINT", 3), ("INCH", 4), ("DOCUMENT", 5),
                          ("MILLIMETER", 6)])
        self.assertEqual(len(sketra.RotateFlipType), 8)
        self.assertEqual(len(sketra.RotateFlipType.__members__), 16)
        self.assertIs(sketra.RotateFlipType.ROTATE_180_FLIP_XY, sketra.RotateFlipType.ROTATE_NONE_FLIP_NONE)
        self.assertEqual(sketra.RotateFlipType.ROTATE_270_FLIP_X, 7)
        self.assertEqual(sketra.RotateFlipType.__module__, "vemora.sketra")


class HandleTypes(unittest.TestCase):
    def test_module_placement_and_no_python_constructor(self):
        for module, names in [(sketra, ["Region", "Pen", "Image", "Bitmap", "Font", "StringFormat", "Brush"]),
                              (sketra.drawing2d, ["Matrix", "ColorBlend", "GraphicsPath"]),
                              (sketra.imaging, ["ImageAttributes", "ColorMatrix", "ColorMap"])]:
            for name in names:
                with self.subTest(type=name):
                    holder_type = getattr(module, name)
                    self.assertEqual(holder_type.__module__, module.__name__)
                    with self.assertRaises(TypeError):
                        holder_type()
        self.assertTrue(issubclass(sketra.Bitmap, sketra.Image))


if __name__ == "__main__":
    unittest.main()
