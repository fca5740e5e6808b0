"""The conversions of vemora.psd.extensions into the drawing module
vemora.sketra: each sibling object read back against the values it was made
from, the argument checks, and the static-class builtins."""
import ast
import os
import unittest

import support
import vemora.psd as psd
import vemora.sketra as sketra
from vemora.psd import (Color, ColorBlend, ColorMap, ColorMatrix, Figure, FileFormat, Font, FontStyle, GraphicsPath,
                        Image, Matrix, Pen, Point, PointF, RasterImage, Rectangle, RectangleF, Region, RotateFlipType,
                        StringFormat)

ex = psd.extensions
SolidBrush, RectangleShape = psd.brushes.SolidBrush, psd.shapes.RectangleShape

CORPUS = support.CORPUS


def unsigned(v):
    return v & 0xFFFFFFFF


class ValueTest(unittest.TestCase):

    def test_values_read_back(self):
        cases = [
            ("color", lambda: ex.ColorExtensions.to_gdi_color(Color.from_argb(1, 2, 3, 4)),
             sketra.Color, {"argb": 0x01020304}),
            ("point", lambda: ex.PointExtensions.to_gdi_point(PointF(1.5, -2.25)),
             sketra.PointF, {"x": 1.5, "y": -2.25}),
            ("rectangle", lambda: ex.RectangleExtensions.to_gdi_rectangle(Rectangle(-1, 2, 30, 40)),
             sketra.Rectangle, {"x": -1, "y": 2, "width": 30, "height": 40}),
            ("rectangle_f", lambda: ex.RectangleExtensions.to_gdi_rectangle(rectangle=RectangleF(0.5, 1, 2, 3.5)),
             sketra.RectangleF, {"x": 0.5, "y": 1.0, "width": 2.0, "height": 3.5}),
        ]
        for name, call, kind, fields in cases:
            with self.subTest(name):
                value = call()
                self.assertIs(type(value), kind)
                self.assertEqual({k: getattr(value, k) for k in fields}, fields)

    def test_own_results(self):
        union = ex.RectangleExtensions.union_with(RectangleF(0, 0, 1, 1), RectangleF(2, 3, 1, 1))
        self.assertIsInstance(union, RectangleF)
        self.assertEqual((union.x, union.y, union.width, union.height), (0, 0, 3, 4))
        points = ex.PointExtensions.to_points_array([Point(1, 2), Point(-3, 4)])
        self.assertEqual([(p.x, p.y) for p in points], [(1.0, 2.0), (-3.0, 4.0)])
        self.assertIsInstance(points[0], PointF)

    def test_rotate_flip_types_take_the_drawing_numbers(self):
        cases = [(RotateFlipType.ROTATE_90_FLIP_NONE, sketra.RotateFlipType.ROTATE_90_FLIP_NONE),
                 (RotateFlipType.ROTATE_270_FLIP_X, sketra.RotateFlipType.ROTATE_270_FLIP_X),
                 (RotateFlipType.ROTATE_NONE_FLIP_Y, sketra.RotateFlipType.ROTATE_180_FLIP_X),
                 (RotateFlipType.ROTATE_180_FLIP_XY, sketra.RotateFlipType.ROTATE_NONE_FLIP_NONE)]
        for own, drawing in cases:
            with self.subTest(own.name):
                self.assertEqual(ex.RotateFlipExtensions.to_gdi_rotate_flip_type(own), drawing)

    def test_single_formats(self):
        cases = [(FileFormat.PSD, True), (FileFormat.TGA, True), (FileFormat.UNDEFINED, False),
                 (FileFormat.PSD | FileFormat.PNG, False)]
        for value, expected in cases:
            with self.subTest(value):
                self.assertIs(ex.FileFormatExtensions.is_single_format_defined(value), expected)


class ArrayTest(unittest.TestCase):
    """Arrays of the drawing module's values and objects: each element is
    what the single-value conversion makes, read by the drawing module's
    own converters, and written back through them."""

    @staticmethod
    def color_map(old, new):
        m = ColorMap()
        m.old_color, m.new_color = old, new
        return m

    def cases(self):
        colors = [Color.from_argb(1, 2, 3, 4), Color.from_argb(255, 0, 128, 9), Color.from_argb(0, 0, 0, 0)]
        points = [PointF(1.5, -2.25), PointF(0, 1e6)]
        maps = [self.color_map(colors[0], colors[1]), self.color_map(colors[2], colors[0])]
        fields = lambda value, names: tuple(getattr(value, n) for n in names)
        return [
            ("colors", ex.ColorExtensions.to_gdi_colors, colors, "_ArrayWrapper_ADFCB9C9", sketra.Color,
             lambda c: (c.argb,), lambda c: (c.to_argb() & 0xFFFFFFFF,)),
            ("points", ex.PointExtensions.to_gdi_points, points, "_ArrayWrapper_2A1D6ECF", sketra.PointF,
             lambda p: fields(p, "xy"), lambda p: fields(p, "xy")),
            ("color_maps", ex.ColorMapExtensions.to_gdi_color_maps, maps, "_ArrayWrapper_8D7E2A03",
             sketra.imaging.ColorMap, lambda m: (m.old_color, m.new_color),
             lambda m: ((unsigned(m.old_color.to_argb()),), (unsigned(m.new_color.to_argb()),))),
        ]

    def test_elements_read_back(self):
        for name, call, items, wrapper, kind, read, expected in self.cases():
            with self.subTest(name):
                array = call(items)
                self.assertEqual(type(array).__name__, wrapper)
                self.assertEqual(len(array), len(items))
                self.assertTrue(all(type(e) is kind for e in array))
                self.assertEqual([read(e) for e in array], [expected(i) for i in items])
                self.assertEqual(len(call([])), 0)

    def test_round_trip_through_the_drawing_module(self):
        for name, call, items, wrapper, kind, read, expected in self.cases():
            with self.subTest(name):
                array = call(items)
                first = array[0]
                array[len(items) - 1] = first  # through the drawing module's converter
                self.assertEqual(read(array[len(items) - 1]), expected(items[0]))
                self.assertIn(first, array)
                self.assertEqual(array.index(first), 0)
                with self.assertRaises(TypeError):
                    array[0] = 5
        # A drawing value of another type is no element.
        maps = ex.ColorMapExtensions.to_gdi_color_maps([self.color_map(Color.from_argb(1, 2, 3, 4), Color())])
        with self.assertRaises(TypeError) as caught:
            maps[0] = ex.ColorExtensions.to_gdi_color(Color.from_argb(1, 2, 3, 4))
        self.assertEqual(str(caught.exception), "can't build ColorMap value from 'vemora.sketra.Color'")

    def test_points_from_own_arrays(self):
        own = ex.PointExtensions.to_points_array([Point(1, 2), Point(-3, 4)])
        points = ex.PointExtensions.to_gdi_points(own)
        self.assertEqual([(p.x, p.y) for p in points], [(1.0, 2.0), (-3.0, 4.0)])

    def test_null_elements_and_arrays_raise(self):
        for call in (ex.ColorExtensions.to_gdi_colors, ex.PointExtensions.to_gdi_points,
                     ex.ColorMapExtensions.to_gdi_color_maps):
            with self.subTest(call.__name__):
                with self.assertRaises(RuntimeError) as caught:
                    call(None)
                self.assertIn("System.ArgumentNullException", str(caught.exception))
        with self.assertRaises(RuntimeError) as caught:
            ex.ColorMapExtensions.to_gdi_color_maps([self.color_map(Color(), Color()), None])
        self.assertIn("System.ArgumentNullException", str(caught.exception))
        self.assertIn("colorMap", str(caught.exception))


class ObjectTest(unittest.TestCase):

    def test_objects_read_back(self):
        red = Color.from_argb(255, 255, 0, 0)
        path = GraphicsPath()
        figure = Figure()
        figure.add_shape(RectangleShape(RectangleF(1, 2, 3, 4)))
        path.add_figure(figure)
        map_ = ColorMap()
        map_.old_color = red
        map_.new_color = Color.from_argb(9, 8, 7, 6)
        blend = ColorBlend(2)
        blend.colors = [red, Color.from_argb(255, 0, 0, 255)]
        blend.positions = [0.0, 1.0]
        cases = [
            ("matrix", lambda: ex.MatrixExtensions.to_gdi_matrix(Matrix(1, 2, 3, 4, 5, 6)), sketra.drawing2d.Matrix,
             {"elements": (1, 2, 3, 4, 5, 6)}),
            ("pen", lambda: ex.PenExtensions.to_gdi_pen(Pen(red, 2.5)), sketra.Pen,
             {"width": 2.5, "color": (0xFFFF0000,), "dash_pattern": ()}),
            ("solid brush", lambda: ex.BrushExtensions.to_gdi_brush(SolidBrush(red)), sketra.Brush,
             {"kind": "SolidBrush", "color": (0xFFFF0000,)}),
            ("path", lambda: ex.GraphicsPathExtensions.to_gdi_graphics_path(graphics_path=path),
             sketra.drawing2d.GraphicsPath,
             {"points": (1, 2, 4, 2, 4, 6, 1, 6), "types": (0, 1, 1, 0x81)}),
            ("color map", lambda: ex.ColorMapExtensions.to_gdi_color_map(map_), sketra.imaging.ColorMap,
             {"old_color": (0xFFFF0000,), "new_color": (0x09080706,)}),
            ("color blend", lambda: ex.ColorBlendExtensions.to_gdi_color_blend(blend), sketra.drawing2d.ColorBlend,
             {"colors": (0xFFFF0000, 0xFF0000FF), "positions": (0.0, 1.0)}),
            ("color matrix", lambda: ex.ColorMatrixExtensions.to_gdi_color_matrix(ColorMatrix()),
             sketra.imaging.ColorMatrix, {"elements": tuple(float(i % 6 == 0) for i in range(25))}),
            ("font", lambda: ex.FontExtensions.to_gdi_font(Font("Arial", 12, FontStyle.BOLD)), sketra.Font,
             {"name": "Arial", "size": 12, "style": 1}),
            ("font in a unit", lambda: ex.FontExtensions.to_gdi_font(font=Font("Arial", 12),
                                                                      font_unit=sketra.GraphicsUnit.POINT),
             sketra.Font, {"size": 12, "unit": 3}),
            ("region", lambda: ex.RegionExtensions.to_gdi_region(Region(RectangleF(1, 2, 3, 4))), sketra.Region,
             {"bounds": (1, 2, 3, 4), "is_empty": 0}),
            ("string format", lambda: ex.StringFormatExtensions.to_gdi_string_format(StringFormat()),
             sketra.StringFormat, {"alignment": 0, "line_alignment": 0}),
        ]
        for name, call, kind, fields in cases:
            with self.subTest(name):
                value = call()
                self.assertIs(type(value), kind)
                self.assertEqual({k: getattr(value, k) for k in fields}, fields)
        with self.assertRaises(AttributeError):
            ex.MatrixExtensions.to_gdi_matrix(Matrix()).no_such_value

    def test_image_through_the_compositor(self):
        path = os.path.join(CORPUS, "psdtools", "1layer.psd")
        with Image.load(path) as image:
            bitmap = ex.ImageExtensions.to_gdi_image(image)
            # Through the drawing module's Image converter: its Image holds the bitmap.
            self.assertIs(type(bitmap), sketra.Image)
            self.assertEqual((bitmap.width, bitmap.height), (image.width, image.height))
            raster = RasterImage._cast_to(image).value
            expected = raster.load_argb_32_pixels(raster.bounds)
            self.assertEqual(list(bitmap.pixels), [unsigned(v) for v in expected])
            self.assertEqual(str(bitmap), "System.Drawing.Bitmap")
        with self.assertRaises(RuntimeError) as caught:
            ex.ImageExtensions.to_gdi_image(image)
        self.assertIn("System.ObjectDisposedException", str(caught.exception))


class PaintTest(unittest.TestCase):
    """The brushes other than solid and hatch, and image attributes, read
    back from the drawing module's objects."""

    def test_gradient_and_texture_brushes_read_back(self):
        brushes = psd.brushes
        red, blue = Color.from_argb(255, 255, 0, 0), Color.from_argb(128, 0, 0, 255)
        linear = brushes.LinearGradientBrush(PointF(1, 2), PointF(11, 2), red, blue)
        linear.wrap_mode = psd.WrapMode.TILE_FLIP_X
        linear.set_blend_triangular_shape(0.5, 1.0)
        multi = brushes.LinearMulticolorGradientBrush(Point(0, 0), Point(0, 40))
        stops = ColorBlend(3)
        stops.colors = [red, Color.from_argb(255, 0, 255, 0), blue]
        stops.positions = [0.0, 0.25, 1.0]
        multi.interpolation_colors = stops
        square = [PointF(0, 0), PointF(10, 0), PointF(10, 10), PointF(0, 10)]
        radial = brushes.PathGradientBrush(square)
        radial.center_color = red
        radial.surround_colors = [blue]
        radial.focus_scales = PointF(0.25, 0.5)
        cases = [
            ("linear", linear, {"kind": "LinearGradientBrush", "line": (1, 2, 11, 2),
                                "linear_colors": (0xFFFF0000, 0x800000FF), "wrap_mode": 1,
                                "blend_factors": (0, 1, 0), "blend_positions": (0, 0.5, 1),
                                "transform": (1, 0, 0, 1, 0, 0), "gamma_correction": 0}),
            ("multicolour", multi, {"kind": "LinearGradientBrush", "line": (0, 0, 0, 40),
                                    "interpolation_colors": (0xFFFF0000, 0xFF00FF00, 0x800000FF),
                                    "interpolation_positions": (0, 0.25, 1)}),
            ("path", radial, {"kind": "PathGradientBrush", "center_point": (5, 5), "center_color": (0xFFFF0000,),
                              "surround_colors": (0x800000FF,), "focus_scales": (0.25, 0.5), "wrap_mode": 4}),
        ]
        for name, brush, fields in cases:
            with self.subTest(name):
                value = ex.BrushExtensions.to_gdi_brush(brush)
                self.assertIs(type(value), sketra.Brush)
                got = {k: getattr(value, k) for k in fields}
                for k, v in fields.items():
                    if isinstance(v, tuple) and k != "linear_colors" and "colors" not in k:
                        self.assertEqual(len(got[k]), len(v), k)
                        for a, b in zip(got[k], v):
                            self.assertAlmostEqual(a, b, places=5, msg=k)
                    else:
                        self.assertEqual(got[k], v, k)
        outline = ast.literal_eval(ex.BrushExtensions.to_gdi_brush(radial).path)
        self.assertEqual(outline["points"], (0, 0, 10, 0, 10, 10, 0, 10))
        self.assertEqual(outline["types"], (0, 1, 1, 0x81))
        path = os.path.join(CORPUS, "psdtools", "1layer.psd")
        with Image.load(path) as image:
            raster = RasterImage._cast_to(image).value
            texture = brushes.TextureBrush(raster)
            texture.translate_transform(3, 4)
            value = ex.BrushExtensions.to_gdi_brush(texture)
            self.assertEqual((value.kind, value.width, value.height), ("TextureBrush", image.width, image.height))
            self.assertEqual(list(value.pixels),
                             [unsigned(v) for v in raster.load_argb_32_pixels(raster.bounds)])
            self.assertEqual(tuple(value.transform), (1, 0, 0, 1, 3, 4))
            self.assertEqual(value.wrap_mode, 0)

    def test_image_attributes_read_back(self):
        attributes = psd.ImageAttributes()
        matrix = ColorMatrix()
        matrix.matrix00 = 0.5
        attributes.set_color_matrix(matrix)
        attributes.set_gamma(2.2, psd.ColorAdjustType.BITMAP)
        attributes.set_threshold(0.25)
        map_ = ColorMap()
        map_.old_color = Color.from_argb(255, 1, 2, 3)
        map_.new_color = Color.from_argb(255, 4, 5, 6)
        attributes.set_remap_table([map_])
        attributes.set_wrap_mode(psd.WrapMode.TILE, Color.from_argb(255, 9, 9, 9))
        value = ex.ImageAttributesExtensions.to_gdi_image_attributes(attributes)
        self.assertIs(type(value), sketra.imaging.ImageAttributes)
        self.assertEqual((value.wrap_mode, tuple(value.wrap_color)), (0, (0xFF090909,)))
        default, bitmap = ast.literal_eval(value.default), ast.literal_eval(value.bitmap)
        self.assertEqual(default["color_matrix"], (0.5,) + tuple(float(i % 6 == 0) for i in range(1, 25)))
        self.assertEqual((default["threshold"], default["remap_table"]), (0.25, (0xFF010203, 0xFF040506)))
        self.assertAlmostEqual(bitmap["gamma"], 2.2, places=5)
        self.assertNotIn("gamma", default)
        with self.assertRaises(AttributeError):
            value.pen
        with self.assertRaises(RuntimeError):
            ex.ImageAttributesExtensions.to_gdi_image_attributes(None)


class RefusalTest(unittest.TestCase):

    def test_nulls_raise(self):
        calls = [ex.MatrixExtensions.to_gdi_matrix, ex.BrushExtensions.to_gdi_brush, ex.PenExtensions.to_gdi_pen,
                 ex.ImageExtensions.to_gdi_image, ex.RegionExtensions.to_gdi_region,
                 ex.GraphicsPathExtensions.to_gdi_graphics_path, ex.FontExtensions.to_gdi_font,
                 ex.PointExtensions.to_points_array]
        for call in calls:
            with self.subTest(call.__name__):
                with self.assertRaises(RuntimeError) as caught:
                    call(None)
                self.assertIn("System.ArgumentNullException", str(caught.exception))

    def test_value_arguments(self):
        cases = [(ex.ColorExtensions.to_gdi_color, None, "can't build Color value from 'NoneType'"),
                 (ex.BrushExtensions.to_gdi_brush, 1, "can't build Brush value from 'int'"),
                 (ex.RotateFlipExtensions.to_gdi_rotate_flip_type, 1, "can't build RotateFlipType value from 'int'")]
        for call, argument, text in cases:
            with self.subTest(call.__name__):
                with self.assertRaises(TypeError) as caught:
                    call(argument)
                self.assertEqual(str(caught.exception), text)
        with self.assertRaises(TypeError) as caught:
            ex.FontExtensions.to_gdi_font()
        self.assertIsInstance(caught.exception.args[0], list)
        self.assertEqual(len(caught.exception.args[0]), 2)

    def test_disposed_brush_raises(self):
        with SolidBrush(Color.from_argb(255, 1, 2, 3)) as brush:
            pass
        with self.assertRaises(RuntimeError) as caught:
            ex.BrushExtensions.to_gdi_brush(brush)
        self.assertIn("System.ObjectDisposedException", str(caught.exception))

    def test_static_classes(self):
        with self.assertRaises(TypeError) as caught:
            ex.BrushExtensions()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        self.assertFalse(ex.BrushExtensions._is_assignable(SolidBrush()))
        self.assertEqual(len([n for n in dir(ex) if n.endswith("Extensions")]), 17)


if __name__ == "__main__":
    unittest.main()
