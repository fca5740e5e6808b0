"""Drawing with Graphics as a Python program does: pens, transforms, page
units, clips, regions and image drawing on a raster image, with cairo
(through Debian's python3-cairo) drawing the same geometry for
comparison."""

import json
import os
import shutil
import sys
import tempfile
import unittest

import outside
from vemora import psd
from vemora.psd import (Color, ColorMap, ColorMatrix, DashStyle, Graphics, GraphicsPath, GraphicsUnit, Image,
                        ImageAttributes, LineCap, LineJoin, Matrix, MatrixOrder, Pen, Point, PointF, RasterImage,
                        Rectangle, RectangleF, Region, SmoothingMode)

SIZE = 64

HAVE_CAIRO = outside.HAVE_CAIRO


def argb(r, g, b, a=255):
    v = (a << 24) | (r << 16) | (g << 8) | b
    return v - (1 << 32) if v >= 1 << 31 else v


def gray_levels(image, size=SIZE):
    return [(p >> 8) & 0xFF for p in image.load_argb_32_pixels(Rectangle(0, 0, size, size))]


class Surface(object):
    """White RGBA images that Pillow writes, loaded as RasterImage."""

    @classmethod
    def setUpClass(cls):
        if not outside.HAVE_PILLOW:
            raise unittest.SkipTest("Pillow is not installed")
        cls.folder = tempfile.mkdtemp(prefix="vemora-graphics-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def white(self, width=SIZE, height=SIZE):
        path = os.path.join(self.folder, "white-%dx%d.png" % (width, height))
        if not os.path.exists(path):
            outside.oracle("graphics/white", path, str(width), str(height))
        return RasterImage._cast_to(Image.load(path)).value


class SettingsTest(Surface, unittest.TestCase):

    def test_defaults_and_refusals(self):
        image = self.white()
        g = Graphics(image)
        self.assertEqual(g.page_unit, GraphicsUnit.PIXEL)
        self.assertEqual(g.page_scale, 1.0)
        self.assertEqual(g.smoothing_mode, SmoothingMode.NONE)
        self.assertFalse(g.is_in_begin_update_call)
        self.assertEqual(g.dpi_x, g.dpi_y)
        self.assertTrue(g.clip.is_infinite(g))
        for setter in (lambda: setattr(g, "page_unit", GraphicsUnit.WORLD),
                       lambda: setattr(g, "page_scale", 0), lambda: setattr(g, "page_scale", -2.0),
                       lambda: setattr(g, "transform", Matrix(0, 0, 0, 0, 0, 0)),
                       lambda: setattr(g, "transform", None), lambda: setattr(g, "clip", None)):
            with self.assertRaises(RuntimeError):
                setter()
        with self.assertRaises(RuntimeError):
            Graphics(None)

    def test_paintable_image_options_are_kept_as_given(self):
        g = Graphics(self.white())
        self.assertIsNone(g.paintable_image_options)
        options = psd.imageoptions.PngOptions()
        g.paintable_image_options = options
        back = g.paintable_image_options
        self.assertIs(type(back), psd.ImageOptionsBase)
        self.assertIsInstance(psd.imageoptions.PngOptions._cast_to(back).value, psd.imageoptions.PngOptions)
        g.paintable_image_options = None
        self.assertIsNone(g.paintable_image_options)
        with self.assertRaises(TypeError):
            g.paintable_image_options = 5

    def test_world_transform_composes_in_order(self):
        g = Graphics(self.white())
        g.translate_transform(10, 20)
        g.scale_transform(2, 3)  # prepended: scales before the translation
        self.assertEqual(list(g.transform.elements), [2, 0, 0, 3, 10, 20])
        g.translate_transform(1, 1, MatrixOrder.APPEND)
        self.assertEqual(list(g.transform.elements), [2, 0, 0, 3, 11, 21])
        g.rotate_transform(90)
        e = [round(v, 5) for v in g.transform.elements]
        self.assertEqual(e, [0, 3, -2, 0, 11, 21])
        g.multiply_transform(Matrix(1, 0, 0, 1, 5, 0))
        self.assertEqual([round(v, 4) for v in g.transform.elements], [0, 3, -2, 0, 11, 36])
        g.reset_transform()
        self.assertEqual(list(g.transform.elements), [1, 0, 0, 1, 0, 0])
        with self.assertRaises(RuntimeError):
            g.multiply_transform(None)

    def test_gamma_corrected_compositing_mixes_light(self):
        # Black half over white: the stored values mix to 128 (the default,
        # high speed and assume-linear qualities); gamma-corrected and
        # high-quality compositing mix the light, sRGB level 188.
        expected = {psd.CompositingQuality.DEFAULT: 128, psd.CompositingQuality.HIGH_SPEED: 128,
                    psd.CompositingQuality.ASSUME_LINEAR: 128, psd.CompositingQuality.GAMMA_CORRECTED: 188,
                    psd.CompositingQuality.HIGH_QUALITY: 188}
        for quality, level in expected.items():
            image = self.white(2, 1)
            g = Graphics(image)
            g.smoothing_mode = SmoothingMode.ANTI_ALIAS
            g.compositing_quality = quality
            g.fill_rectangle(psd.brushes.SolidBrush(Color.from_argb(argb(0, 0, 0))), RectangleF(0, 0, 1.5, 1))
            levels = gray_levels(image, 1) + [(p >> 8) & 0xFF for p in image.load_argb_32_pixels(Rectangle(1, 0, 1, 1))]
            self.assertEqual(levels, [0, level], quality)

    def test_batched_drawing_lands_at_end_update(self):
        image = self.white()
        g = Graphics(image)
        g.begin_update()
        self.assertTrue(g.is_in_begin_update_call)
        g.clear(Color.from_argb(argb(255, 0, 0)))
        self.assertEqual(gray_levels(image)[0], 255)  # not written back yet
        g.end_update()
        self.assertFalse(g.is_in_begin_update_call)
        self.assertEqual(list(image.load_argb_32_pixels(Rectangle(0, 0, 1, 1))), [argb(255, 0, 0)])

    def test_batched_drawing_goes_over_what_changed_meanwhile(self):
        # A batch draws, at end_update, onto the pixels as they are then,
        # each drawing with the transform, clip and source image it was
        # given: what else was written meanwhile stays where it drew nothing.
        red, blue, lime = argb(255, 0, 0), argb(0, 0, 255), argb(0, 255, 0)
        brush = lambda c: psd.brushes.SolidBrush(Color.from_argb(c))

        def other_graphics(image, g):
            Graphics(image).fill_rectangle(brush(blue), Rectangle(8, 0, 8, 8))

        def pixel_set(image, g):
            image.set_argb_32_pixel(12, 4, blue)

        def transform_reset(image, g):
            g.reset_transform()
            g.fill_rectangle(brush(blue), Rectangle(8, 0, 8, 8))

        def clip_set(image, g):
            g.clip = Region(Rectangle(0, 0, 1, 1))
            g.fill_rectangle(brush(blue), Rectangle(8, 0, 8, 8))

        def source_changed(image, g):
            g.draw_image(self.source, Point(4, 0))  # (8, 0) on the image
            Graphics(self.source).clear(Color.from_argb(red))

        def layer_resized(image, g):
            image.resize(32, 16)

        cases = [("another graphics", other_graphics, {(2, 2): red, (12, 4): blue}),
                 ("a pixel set", pixel_set, {(2, 2): red, (12, 4): blue, (12, 5): argb(255, 255, 255)}),
                 ("transform reset", transform_reset, {(2, 2): red, (12, 4): blue}),
                 ("clip set", clip_set, {(2, 2): red, (12, 4): argb(255, 255, 255)}),
                 ("source image changed", source_changed, {(2, 2): red, (12, 4): lime}),
                 ("resized", layer_resized, {(2, 2): red, (20, 4): argb(255, 255, 255)})]
        for name, meanwhile, expected in cases:
            with self.subTest(name):
                image = self.white(16, 8)
                self.source = self.white(8, 8)
                Graphics(self.source).clear(Color.from_argb(lime))
                g = Graphics(image)
                g.begin_update()
                g.scale_transform(2.0, 2.0)
                g.fill_rectangle(brush(red), Rectangle(0, 0, 2, 2))  # (0, 0, 4, 4) on the image
                meanwhile(image, g)
                self.assertEqual(image.get_argb_32_pixel(2, 2), argb(255, 255, 255))
                g.end_update()
                for (x, y), colour in expected.items():
                    self.assertEqual(image.get_argb_32_pixel(x, y), colour, (x, y))


# Draws `n` times on a big document, inside an update or not, in a child
# process, and prints by how much the drawing raised its peak memory (kB).
BATCH_PEAK = """
import resource, sys
from vemora import psd
from vemora.psd import Color, Graphics, Point, Rectangle, Region
what, n, update = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
image = psd.fileformats.psd.PsdImage(2000, 2000)
g = Graphics(image)
g.clear(Color.white)
brush = psd.brushes.SolidBrush(Color.red)
source = psd.fileformats.psd.PsdImage(1500, 1500)
Graphics(source).clear(Color.blue)
# What one drawing costs, outside what is measured.
if what == "fill":
    g.fill_rectangle(brush, Rectangle(0, 0, 5, 5))
else:
    g.draw_image(source, Point(0, 0))
# A clip new to the drawings: its coverage is made while measuring.
g.clip = Region(Rectangle(10, 10, 1500, 1500))
start = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
if update:
    g.begin_update()
for i in range(n):
    if what == "fill":
        g.fill_rectangle(brush, Rectangle(i % 100, 0, 5, 5))
    else:
        g.draw_image(source, Point(i, 0))
if update:
    g.end_update()
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - start)
"""


class BatchMemoryTest(unittest.TestCase):
    """Drawings put off by an update share what they draw with while it is
    the same (the clip's coverage, an image's pixels) and let it go once
    drawn: a batch costs about what drawing one by one does."""

    def peak_growth_mb(self, what, n, update):
        code, out, err = outside.bounded([sys.executable, "-c", BATCH_PEAK, what, str(n), "1" if update else "0"], 120)
        self.assertEqual(code, 0, err.decode("utf-8", "replace"))
        return int(out.strip()) / 1024.0

    def test_a_batch_costs_about_what_drawing_one_by_one_does(self):
        # 40 coverages of the clip (16 MB each) or copies of the image
        # (9 MB each) would show as hundreds of MB.
        for what in ("fill", "draw_image"):
            with self.subTest(what):
                alone = self.peak_growth_mb(what, 40, False)
                batched = self.peak_growth_mb(what, 40, True)
                self.assertLess(batched, alone + 48, (alone, batched))


class ClipAndRegionTest(Surface, unittest.TestCase):

    def test_clear_inside_a_clip_is_exact(self):
        image = self.white(8, 8)
        g = Graphics(image)
        clip = Region(Rectangle(2, 2, 4, 4))
        clip.exclude(Rectangle(3, 3, 2, 2))
        g.clip = clip
        g.clear(Color.from_argb(argb(0, 0, 255)))
        pixels = list(image.load_argb_32_pixels(Rectangle(0, 0, 8, 8)))
        blue = [(i % 8, i // 8) for i, p in enumerate(pixels) if p == argb(0, 0, 255)]
        ring = [(x, y) for y in range(2, 6) for x in range(2, 6) if not (3 <= x < 5 and 3 <= y < 5)]
        self.assertEqual(sorted(blue), sorted(ring))
        self.assertTrue(all(p in (argb(0, 0, 255), argb(255, 255, 255)) for p in pixels))
        # The clip is kept where it was drawn: a transform afterwards moves
        # what is drawn, not the clip, and reads back in world units.
        g.translate_transform(10, 0)
        bounds_probe = g.clip
        self.assertTrue(bounds_probe.is_visible(-7, 2))
        self.assertFalse(bounds_probe.is_visible(3, 3))

    def test_region_algebra_and_hit_tests(self):
        a = RectangleF(0, 0, 10, 10)
        b = RectangleF(5, 0, 10, 10)
        cases = [
            ("intersect", [(7, 5)], [(2, 5), (12, 5)]),
            ("union", [(2, 5), (14.9, 5)], [(15, 5), (-0.1, 5)]),
            ("xor", [(2, 5), (12, 5)], [(7, 5)]),
            ("exclude", [(4.99, 5)], [(5, 5), (12, 5)]),
            ("complement", [(10, 5), (14, 9.99)], [(9, 5), (14, 10)]),
        ]
        for op, inside, outside_points in cases:
            with self.subTest(op):
                r = Region(a)
                getattr(r, op)(b)
                for x, y in inside:
                    self.assertTrue(r.is_visible(x, y), (x, y))
                for x, y in outside_points:
                    self.assertFalse(r.is_visible(x, y), (x, y))
        r = Region(Rectangle(0, 0, 10, 10))
        self.assertTrue(r.is_visible(Rectangle(9, 9, 5, 5)))
        self.assertFalse(r.is_visible(Rectangle(10, 0, 5, 5)))  # only touches the edge
        self.assertTrue(r.is_visible(Point(0, 0)))
        self.assertFalse(r.is_visible(PointF(10, 0)))

    def test_empty_infinite_transform_and_equality(self):
        g = Graphics(self.white(4, 4))
        r = Region()
        self.assertTrue(r.is_infinite(g))
        r.make_empty()
        self.assertTrue(r.is_empty(g))
        r = Region(Rectangle(0, 0, 10, 10))
        r.intersect(Rectangle(20, 20, 5, 5))
        self.assertTrue(r.is_empty(g))
        halves = Region(Rectangle(0, 0, 5, 10))
        halves.union(Rectangle(5, 0, 5, 10))
        self.assertTrue(halves.equals(Region(RectangleF(0, 0, 10, 10)), g))
        self.assertFalse(halves.equals(Region(RectangleF(0, 0, 10, 11)), g))
        moved = halves.deep_clone()
        moved.translate(3, 4)
        self.assertTrue(moved.is_visible(12.5, 13.5))
        self.assertTrue(halves.is_visible(0, 0))
        self.assertFalse(moved.is_visible(0, 0))
        scaled = Region(Rectangle(1, 1, 2, 2))
        scaled.transform(Matrix(2, 0, 0, 2, 0, 0))
        self.assertTrue(scaled.equals(Region(Rectangle(2, 2, 4, 4)), g))
        with self.assertRaises(RuntimeError):
            r.is_empty(None)


def cairo_levels(cases):
    return json.loads(outside.oracle("graphics/cairo_drawing", str(SIZE), input=json.dumps(cases).encode()))


class StrokesAgainstCairoTest(Surface, unittest.TestCase):
    """Antialiased strokes within a level on average, and edges within 2%
    of the pixels, of cairo's."""

    def test_strokes(self):
        if not HAVE_CAIRO:
            self.skipTest("python3-cairo is not installed")
        black = Color.from_argb(argb(0, 0, 0))

        def pen(width, **settings):
            p = Pen(black, width)
            for k, v in settings.items():
                setattr(p, k, v)
            return p

        cases = {
            "line": (lambda g: g.draw_line(pen(4), PointF(5.5, 7.25), PointF(58, 50)),
                     [["width", 4], ["move", 5.5, 7.25], ["line", 58, 50], ["stroke"]]),
            "round line": (lambda g: g.draw_line(pen(6, start_cap=LineCap.ROUND, end_cap=LineCap.ROUND),
                                                 10, 50, 50, 12),
                           [["width", 6], ["cap", "round"], ["move", 10, 50], ["line", 50, 12], ["stroke"]]),
            "rectangle": (lambda g: g.draw_rectangle(pen(3), 8.5, 10.5, 40, 30),
                          [["width", 3], ["rect", 8.5, 10.5, 40, 30], ["stroke"]]),
            "ellipse": (lambda g: g.draw_ellipse(pen(2.5), 6, 12, 50, 36),
                        [["width", 2.5], ["ellipse", 6, 12, 50, 36], ["stroke"]]),
            "arc": (lambda g: g.draw_arc(pen(3), 8.0, 8.0, 48.0, 40.0, 30.0, 200.0),
                    [["width", 3], ["arc", 8, 8, 48, 40, 30, 200], ["stroke"]]),
            "bezier": (lambda g: g.draw_bezier(pen(4), 4, 60, 20, 0, 44, 64, 60, 4),
                       [["width", 4], ["move", 4, 60], ["curve", 20, 0, 44, 64, 60, 4], ["stroke"]]),
            "polygon": (lambda g: g.draw_polygon(pen(3, line_join=LineJoin.ROUND),
                                                 [PointF(10, 10), PointF(54, 20), PointF(30, 56)]),
                        [["width", 3], ["join", "round"], ["move", 10, 10], ["line", 54, 20], ["line", 30, 56],
                         ["close"], ["stroke"]]),
            "transformed": (lambda g: (g.translate_transform(32, 32), g.scale_transform(2, 2),
                                       g.draw_line(pen(2), -12, -10, 12, 10)),
                            [["width", 4], ["move", 8, 12], ["line", 56, 52], ["stroke"]]),
        }
        expected = cairo_levels({name: ops for name, (_, ops) in cases.items()})
        for name, (draw, _) in cases.items():
            with self.subTest(name):
                image = self.white()
                g = Graphics(image)
                g.smoothing_mode = SmoothingMode.ANTI_ALIAS
                draw(g)
                got = gray_levels(image)
                want = expected[name]
                diffs = [abs(a - b) for a, b in zip(got, want)]
                self.assertGreater(sum(255 - v for v in want), 1000)  # cairo drew something
                self.assertLessEqual(sum(diffs) / len(diffs), 1.0)
                self.assertLessEqual(sum(d > 16 for d in diffs), 0.02 * len(diffs))

    def test_page_units_scale_the_drawing(self):
        image = self.white()
        g = Graphics(image)
        g.page_unit = GraphicsUnit.INCH
        g.page_scale = 0.25
        # A quarter inch at the image's resolution per unit.
        units_per_pixel = 1.0 / (g.dpi_x * 0.25)
        g.clip = Region(RectangleF(0, 0, 10 * units_per_pixel, 5 * units_per_pixel))
        g.clear(Color.from_argb(argb(0, 0, 0)))
        levels = gray_levels(image)
        dark = [(i % SIZE, i // SIZE) for i, v in enumerate(levels) if v == 0]
        self.assertEqual(len(dark), 50)
        self.assertEqual(max(x for x, _ in dark), 9)


class PenTest(unittest.TestCase):

    def test_settings_read_back(self):
        p = Pen(Color.from_argb(argb(1, 2, 3)), 2)
        self.assertEqual(p.width, 2.0)
        self.assertEqual(p.color.to_argb(), argb(1, 2, 3))
        p.dash_style = DashStyle.DASH
        self.assertEqual(list(p.dash_pattern), [3.0, 1.0])
        p.dash_pattern = [2, 1, 1, 1]
        self.assertEqual(p.dash_style, DashStyle.CUSTOM)
        p.set_line_cap(LineCap.ROUND, LineCap.ARROW_ANCHOR, p.dash_cap)
        self.assertEqual((p.start_cap, p.end_cap), (LineCap.ROUND, LineCap.ARROW_ANCHOR))
        p.scale_transform(2, 1)
        self.assertEqual(list(p.transform.elements), [2, 0, 0, 1, 0, 0])
        p.reset_transform()
        self.assertEqual(list(p.transform.elements), [1, 0, 0, 1, 0, 0])
        for bad in (lambda: setattr(p, "width", -1), lambda: setattr(p, "dash_pattern", [1, 0]),
                    lambda: setattr(p, "dash_pattern", []), lambda: setattr(p, "compound_array", [0.5]),
                    lambda: setattr(p, "compound_array", [0.6, 0.2]), lambda: setattr(p, "opacity", 2)):
            with self.assertRaises(RuntimeError):
                bad()


class ShapesOfArgumentsTest(Surface, unittest.TestCase):

    def test_wrong_shapes_raise(self):
        g = Graphics(self.white(8, 8))
        p = Pen(Color.from_argb(argb(0, 0, 0)))
        calls = [
            lambda: g.draw_beziers(p, [PointF(0, 0), PointF(1, 1), PointF(2, 2)]),
            lambda: g.draw_beziers(p, [PointF(0, 0)] * 5),
            lambda: g.draw_curve(p, [PointF(0, 0), PointF(1, 1), PointF(2, 0)], 1, 2),
            lambda: g.draw_curve(p, [PointF(0, 0), PointF(1, 1), PointF(2, 0)], -1, 1),
            lambda: g.draw_lines(p, None),
            lambda: g.draw_line(None, 0, 0, 1, 1),
            lambda: ColorMatrix([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]),
            lambda: ColorMatrix([[1, 0, 0, 0, 0]] * 4 + [[0, 0, 0, 0]]),
            lambda: GraphicsPath().warp([PointF(0, 0), PointF(1, 0)], RectangleF(0, 0, 1, 1)),
            lambda: g.draw_image(self.white(2, 2), [PointF(0, 0), PointF(1, 0)]),
        ]
        for i, call in enumerate(calls):
            with self.subTest(i), self.assertRaises(RuntimeError):
                call()
        g.draw_beziers(p, [Point(0, 0), Point(1, 1), Point(2, 2), Point(3, 3)])
        # A list reaches the integer points first: points with fractions are
        # refused there rather than cut to integers.
        with self.assertRaises(RuntimeError):
            g.draw_beziers(p, [PointF(0.5, 0), PointF(1, 1), PointF(2, 2), PointF(3, 3)])
        g.draw_curve(p, [PointF(0, 0), PointF(1, 1), PointF(2, 0)], 1, 1)


class ImageDrawingTest(Surface, unittest.TestCase):

    def test_unscaled_and_scaled_images_land_exactly(self):
        target = self.white(8, 8)
        source = self.white(2, 2)
        Graphics(source).clear(Color.from_argb(argb(10, 20, 30)))
        g = Graphics(target)
        g.draw_image_unscaled(source, 1, 2)
        g.draw_image(source, RectangleF(4, 4, 4, 4))
        pixels = list(target.load_argb_32_pixels(Rectangle(0, 0, 8, 8)))
        dark = sorted((i % 8, i // 8) for i, v in enumerate(pixels) if v == argb(10, 20, 30))
        want = sorted([(x, y) for x in (1, 2) for y in (2, 3)] + [(x, y) for x in range(4, 8) for y in range(4, 8)])
        self.assertEqual(dark, want)
        self.assertTrue(all(v in (argb(10, 20, 30), argb(255, 255, 255)) for v in pixels))

    def test_image_attributes_adjust_colours(self):
        target = self.white(4, 4)
        source = self.white(2, 2)
        Graphics(source).clear(Color.from_argb(argb(200, 100, 50)))
        m = ColorMatrix()
        m.matrix00, m.matrix11 = 0.5, 0.0  # half the red, no green
        a = ImageAttributes()
        a.set_color_matrix(m)
        g = Graphics(target)
        g.draw_image(source, Rectangle(0, 0, 2, 2), Rectangle(0, 0, 2, 2), GraphicsUnit.PIXEL, a)
        self.assertEqual(list(target.load_argb_32_pixels(Rectangle(0, 0, 1, 1))), [argb(100, 0, 50)])
        remap = ColorMap()
        remap.old_color = Color.from_argb(argb(200, 100, 50))
        remap.new_color = Color.from_argb(argb(1, 2, 3))
        b = ImageAttributes()
        b.set_remap_table([remap])
        g.draw_image(source, Rectangle(0, 0, 2, 2), Rectangle(2, 2, 2, 2), GraphicsUnit.PIXEL, b)
        self.assertEqual(list(target.load_argb_32_pixels(Rectangle(3, 3, 1, 1))), [argb(1, 2, 3)])


if __name__ == "__main__":
    unittest.main()
