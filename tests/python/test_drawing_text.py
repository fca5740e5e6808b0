"""Strings, text shapes, figures, custom line caps and multicolour brushes as
a Python program uses them: strings drawn against cairo's rendering of the
same glyphs, layout against the metrics of Liberation Sans (2048 units per
em: ascender 1854, line spacing 2355, 'H' advancing 1479 with its ink from
168 to 1312 and 1409 high)."""

import json
import os
import unittest

import outside
from test_graphics import HAVE_CAIRO, Surface, argb, gray_levels

from vemora import psd
from vemora.psd import (Color, ColorBlend, ColorChannelFlag, CustomLineCap, ImageAttributes, Figure, Font, FontStyle, Graphics, GraphicsPath,
                        GraphicsUnit, LineCap, Matrix, Pen, PointF, Rectangle, RectangleF, SmoothingMode,
                        StringAlignment, StringFormat, StringFormatFlags, StringTrimming, TextRenderingHint)

_b, _s = psd.brushes, psd.shapes
LinearGradientBrush, LinearMulticolorGradientBrush = _b.LinearGradientBrush, _b.LinearMulticolorGradientBrush
PathGradientBrush, PathMulticolorGradientBrush, SolidBrush = (_b.PathGradientBrush, _b.PathMulticolorGradientBrush,
                                                              _b.SolidBrush)
PolygonShape, RectangleShape, TextShape = _s.PolygonShape, _s.RectangleShape, _s.TextShape

SIZE = 64
EM = 100.0
ASCENT = EM * 1854 / 2048
LINE = EM * 2355 / 2048
H_LEFT, H_WIDTH, H_HEIGHT = EM * 168 / 2048, EM * (1312 - 168) / 2048, EM * 1409 / 2048


BLACK = Color.from_argb(argb(0, 0, 0))


def font(size=EM, style=None):
    if style is None:
        return Font("Liberation Sans", size, GraphicsUnit.PIXEL)
    return Font("Liberation Sans", size, style, GraphicsUnit.PIXEL)


def ink(levels, size, below=128):
    """The box (left, top, right, bottom) of pixels darker than `below`."""
    dark = [(i % size, i // size) for i, v in enumerate(levels) if v < below]
    if not dark:
        return None
    return (min(x for x, _ in dark), min(y for _, y in dark), max(x for x, _ in dark) + 1,
            max(y for _, y in dark) + 1)


def rect(r):
    return (round(r.x, 2), round(r.y, 2), round(r.width, 2), round(r.height, 2))


def near(test, r, want, delta=0.01):
    for got, exp in zip((r.x, r.y, r.width, r.height), want):
        test.assertAlmostEqual(got, exp, delta=delta)


class DrawStringTest(Surface, unittest.TestCase):

    def test_glyphs_match_cairo(self):
        if not HAVE_CAIRO:
            self.skipTest("python3-cairo is not installed")
        cases = {
            "point": (lambda g: g.draw_string("Hm", font(40), SolidBrush(BLACK), 3.5, 6.25),
                      ["Liberation Sans", 40, 3.5, 6.25 + 40 * 1854 / 2048, "Hm"]),
            "pointf": (lambda g: g.draw_string("ge", font(30), SolidBrush(BLACK), PointF(10, 20)),
                       ["Liberation Sans", 30, 10, 20 + 30 * 1854 / 2048, "ge"]),
            "rectangle": (lambda g: g.draw_string("Hb", font(36), SolidBrush(BLACK), RectangleF(2, 4, 60, 58)),
                          ["Liberation Sans", 36, 2, 4 + 36 * 1854 / 2048, "Hb"]),
            "transformed": (lambda g: (g.translate_transform(4, 2), g.draw_string("I", font(20), SolidBrush(BLACK),
                                                                                   0.0, 0.0)),
                            ["Liberation Sans", 20, 4, 2 + 20 * 1854 / 2048, "I"]),
        }
        expected = json.loads(outside.oracle("drawing_text/cairo_text", str(SIZE),
                                             input=json.dumps({k: v for k, (_, v) in cases.items()}).encode()))
        for name, (draw, _) in cases.items():
            with self.subTest(name):
                image = self.white()
                g = Graphics(image)
                g.text_rendering_hint = TextRenderingHint.ANTI_ALIAS
                draw(g)
                got, want = gray_levels(image), expected[name]
                self.assertGreater(sum(255 - v for v in want), 2000)
                diffs = [abs(a - b) for a, b in zip(got, want)]
                self.assertLessEqual(sum(diffs) / len(diffs), 1.0)
                self.assertLessEqual(sum(d > 16 for d in diffs), 0.02 * len(diffs))

    def test_layout_alignment_and_clipping(self):
        size = 256
        hard = TextRenderingHint.SINGLE_BIT_PER_PIXEL

        def drawn(draw):
            image = self.white(size, size)
            g = Graphics(image)
            g.text_rendering_hint = hard
            draw(g)
            return ink(gray_levels(image, size), size)

        brush = SolidBrush(BLACK)
        # At a point: the line box's top left there, the ink of 'H' where
        # its metrics put it.
        box = drawn(lambda g: g.draw_string("H", font(), brush, 20, 10))
        self.assertAlmostEqual(box[0], 20 + H_LEFT, delta=1)
        self.assertAlmostEqual(box[1], 10 + ASCENT - H_HEIGHT, delta=1)
        self.assertAlmostEqual(box[2] - box[0], H_WIDTH, delta=1)
        # Centred both ways in a rectangle, and about a point.
        centred = StringFormat()
        centred.alignment = centred.line_alignment = StringAlignment.CENTER
        box = drawn(lambda g: g.draw_string("H", font(), brush, RectangleF(0, 0, 256, 256), centred))
        self.assertAlmostEqual((box[0] + box[2]) / 2.0, 128 - EM * 1479 / 2048 / 2 + H_LEFT + H_WIDTH / 2, delta=1)
        self.assertAlmostEqual(box[1], 128 - LINE / 2 + ASCENT - H_HEIGHT, delta=1)
        about = drawn(lambda g: g.draw_string("H", font(), brush, PointF(128, 128), centred))
        self.assertEqual(about, box)
        far = StringFormat()
        far.alignment = StringAlignment.FAR
        box = drawn(lambda g: g.draw_string("H", font(), brush, 200.0, 0.0, far))
        self.assertAlmostEqual(box[2], 200 - EM * (1479 - 1312) / 2048, delta=1)
        # A rectangle clips, unless the format says not to.
        box = drawn(lambda g: g.draw_string("H", font(), brush, RectangleF(20, 0, 40, 200)))
        self.assertLessEqual(box[2], 60)
        box = drawn(lambda g: g.draw_string("H", font(), brush, RectangleF(20, 0, 40, 200),
                                            StringFormat(StringFormatFlags.NO_CLIP)))
        self.assertGreater(box[2], 70)
        # Words wrap at the rectangle's width: two lines.
        box = drawn(lambda g: g.draw_string("HH HH", font(), brush, RectangleF(0, 0, 170, 256)))
        self.assertAlmostEqual(box[3] - box[1], LINE + H_HEIGHT, delta=1)
        # A trimmed line stays inside the rectangle whatever its ellipsis.
        for trimming in (StringTrimming.CHARACTER, StringTrimming.WORD, StringTrimming.ELLIPSIS_CHARACTER):
            with self.subTest(trimming):
                f = StringFormat(StringFormatFlags.NO_WRAP | StringFormatFlags.NO_CLIP)
                f.trimming = trimming
                box = drawn(lambda g: g.draw_string("HHH HHH", font(), brush, RectangleF(0, 0, 200, 256), f))
                self.assertLessEqual(box[2], 200)
        # Nothing to draw draws nothing; a null font or brush is refused.
        self.assertIsNone(drawn(lambda g: (g.draw_string("", font(), brush, 0, 0),
                                           g.draw_string(None, font(), brush, 0, 0))))
        g = Graphics(self.white(8, 8))
        for call in (lambda: g.draw_string("H", None, brush, 0, 0), lambda: g.draw_string("H", font(), None, 0, 0)):
            with self.assertRaises(RuntimeError):
                call()

    def test_styles_and_hints(self):
        size = 128

        def levels(text, f, hint=TextRenderingHint.ANTI_ALIAS):
            image = self.white(size, size)
            g = Graphics(image)
            g.text_rendering_hint = hint
            g.draw_string(text, f, SolidBrush(BLACK), 0, 0)
            return gray_levels(image, size)

        plain = ink(levels("H", font()), size)
        under = ink(levels("H", font(style=FontStyle.UNDERLINE)), size)
        self.assertGreater(under[3], plain[3] + 5)  # the bar below the baseline
        bold = ink(levels("i", font(style=FontStyle.BOLD)), size)
        regular = ink(levels("i", font()), size)
        self.assertGreater(bold[2] - bold[0], regular[2] - regular[0])
        hard = levels("H", font(), TextRenderingHint.SINGLE_BIT_PER_PIXEL)
        self.assertTrue(set(hard) <= {0, 255})
        self.assertGreater(len(set(levels("H", font(), TextRenderingHint.SYSTEM_DEFAULT))), 2)


class TextShapeTest(unittest.TestCase):

    def test_outline_bounds_and_segments(self):
        # A 75-point font is 100 units at the shapes' 96 units per inch.
        shape = TextShape("H", RectangleF(10, 20, 300, 300), Font("Liberation Sans", 75.0), None)
        near(self, shape.get_bounds(None), (10 + H_LEFT, 20 + ASCENT - H_HEIGHT, H_WIDTH, H_HEIGHT))
        # A pen of width 10 widens the square corners by half its width.
        near(self, shape.get_bounds(None, Pen(BLACK, 10)),
             (5 + H_LEFT, 15 + ASCENT - H_HEIGHT, H_WIDTH + 10, H_HEIGHT + 10))
        self.assertTrue(shape.has_segments)
        self.assertEqual(len(shape.segments), 12)  # the H is one outline of twelve lines
        self.assertEqual(rect(shape.bounds), (10, 20, 300, 300))
        shape.transform(Matrix(2, 0, 0, 1, 5, 0))
        self.assertAlmostEqual(shape.get_bounds(None).x, 2 * (10 + H_LEFT) + 5, places=2)
        self.assertFalse(TextShape().has_segments)
        with self.assertRaises(RuntimeError):
            TextShape("H", RectangleF(0, 0, 10, 10), None, None).get_bounds(None)


class FiguresTest(Surface, unittest.TestCase):

    def test_paths_of_figures(self):
        figure = Figure()
        figure.add_shape(RectangleShape(RectangleF(2, 3, 10, 5)))
        self.assertEqual(rect(figure.get_bounds(None, Pen(BLACK, 2))), (1, 2, 12, 7))
        triangle = PolygonShape([PointF(20, 20), PointF(30, 20), PointF(20, 30)], True)
        figure.add_shapes([triangle])
        self.assertEqual(len(figure.shapes), 2)
        self.assertEqual(rect(figure.bounds), (2, 3, 28, 27))
        path = GraphicsPath([figure])
        self.assertEqual(len(path.figures), 1)
        self.assertTrue(path.is_visible(5, 5))
        self.assertTrue(path.is_visible(21, 21))
        self.assertFalse(path.is_visible(29, 29))
        pen = Pen(BLACK, 2)
        self.assertTrue(path.is_outline_visible(2.5, 5, pen))
        self.assertFalse(path.is_outline_visible(7, 5.5, pen))
        self.assertTrue(path.is_outline_visible(PointF(12.9, 5), pen, Graphics(self.white(8, 8))))
        # Exact, hard-edged fill of the figure's rectangle.
        image = self.white(16, 16)
        Graphics(image).fill_path(SolidBrush(BLACK), path)
        self.assertEqual(sum(v == 0 for v in gray_levels(image, 16)), 50)
        # Transforms move the figures' shapes; removing a figure empties the
        # path.
        path.transform(Matrix(1, 0, 0, 1, 100, 0))
        self.assertEqual(rect(figure.bounds), (102, 3, 28, 27))
        path.remove_figure(figure)
        self.assertEqual(len(path.figures), 0)
        self.assertEqual(rect(path.bounds), (0, 0, 0, 0))
        # Widening makes the outline the fill: inside the stroke, not the
        # middle of the rectangle.
        widened = GraphicsPath([figure])
        widened.remove_figures([figure])
        widened.add_figure(figure)
        widened.widen(Pen(BLACK, 2))
        self.assertEqual(len(widened.figures), 0)
        self.assertTrue(widened.is_visible(102.5, 5))
        self.assertFalse(widened.is_visible(107, 5.5))
        for call in (lambda: GraphicsPath(None), lambda: figure.add_shape(None), lambda: widened.add_figure(None)):
            with self.assertRaises(RuntimeError):
                call()

    def test_closed_figure_of_open_shapes(self):
        figure = Figure()
        figure.add_shape(PolygonShape([PointF(0, 0), PointF(10, 0)], False))
        figure.add_shape(PolygonShape([PointF(10, 10), PointF(0, 10)], False))
        figure.is_closed = True
        self.assertTrue(figure.is_closed)
        # The second shape continues the first with a line, and the figure
        # closes: a square's outline of four lines.
        self.assertEqual(len(figure.segments), 4)
        self.assertTrue(GraphicsPath([figure]).is_visible(5, 5))


class CustomLineCapTest(Surface, unittest.TestCase):

    def test_settings_and_drawing(self):
        arrow = GraphicsPath([self._triangle()])
        cap = CustomLineCap(arrow, None)
        self.assertEqual(cap.base_cap, LineCap.FLAT)
        self.assertEqual(cap.base_inset, 0.0)
        self.assertEqual(cap.width_scale, 1.0)
        self.assertIsNone(cap.stroke_path)
        self.assertEqual(rect(cap.fill_path.bounds), (-2, 0, 4, 2))
        cap = CustomLineCap(arrow, None, LineCap.ROUND, 0.5)
        self.assertEqual((cap.base_cap, cap.base_inset), (LineCap.ROUND, 0.5))
        cap.base_cap = LineCap.FLAT
        cap.base_inset = 0.0
        cap.set_stroke_caps(LineCap.ROUND, LineCap.SQUARE)
        for call in (lambda: CustomLineCap(None, None), lambda: CustomLineCap(arrow, None, LineCap.ARROW_ANCHOR),
                     lambda: setattr(cap, "base_cap", LineCap.DIAMOND_ANCHOR)):
            with self.assertRaises(RuntimeError):
                call()

        def drawn(pen):
            image = self.white()
            g = Graphics(image)
            g.draw_line(pen, 10, 32, 40, 32)
            return gray_levels(image)

        plain = Pen(BLACK, 2)
        capped = Pen(BLACK, 2)
        capped.custom_end_cap = cap
        self.assertEqual(capped.end_cap, LineCap.CUSTOM)
        self.assertEqual(capped.custom_end_cap.width_scale, 1.0)
        a, b = drawn(plain), drawn(capped)
        at = lambda levels, x, y: levels[y * SIZE + x]
        # The arrow reaches two widths past the end and two to either side.
        self.assertEqual(at(a, 42, 32), 255)
        self.assertLess(at(b, 42, 32), 128)
        self.assertEqual(at(a, 40, 29), 255)
        self.assertLess(at(b, 40, 29), 128)
        self.assertEqual(at(b, 10, 29), 255)  # the start keeps its flat cap

    def test_stroke_caps_come_back_in_lists(self):
        cap = CustomLineCap(GraphicsPath([self._triangle()]), None)
        cap.set_stroke_caps(LineCap.ROUND, LineCap.SQUARE)
        # Each list receives its value at index 0: appended to an empty list,
        # replacing a None or a value passed in; later items stay.
        for start, end, start_after, end_after in (
                ([], [], [LineCap.ROUND], [LineCap.SQUARE]),
                ([None], [None, 7], [LineCap.ROUND], [LineCap.SQUARE, 7]),
                ([LineCap.FLAT, "x"], [LineCap.TRIANGLE], [LineCap.ROUND, "x"], [LineCap.SQUARE])):
            with self.subTest(start=start, end=end):
                self.assertIsNone(cap.get_stroke_caps(start, end))
                self.assertEqual((start, end), (start_after, end_after))
                self.assertIs(type(start[0]), LineCap)
        ends = []
        cap.get_stroke_caps(end_cap=ends, start_cap=ends)
        self.assertEqual(ends, [LineCap.SQUARE])  # appended, then replaced

        class Listed(list):
            pass

        for start, end, text in (((), [], "argument should be empty list or list contains default value, not 'tuple'"),
                                 ([], None, "argument should be empty list or list contains default value, not 'NoneType'"),
                                 (Listed(), [], "not 'Listed'"),
                                 ([2], [], "can't build LineCap value from 'int'")):
            with self.subTest(start=start, end=end):
                untouched = [LineCap.FLAT]
                with self.assertRaisesRegex(TypeError, text):
                    cap.get_stroke_caps(start, untouched) if end == [] else cap.get_stroke_caps(start, end)
                self.assertEqual(untouched, [LineCap.FLAT])
        with self.assertRaises(TypeError):
            cap.get_stroke_caps([])

    @staticmethod
    def _triangle():
        figure = Figure()
        figure.add_shape(PolygonShape([PointF(-2, 0), PointF(0, 2), PointF(2, 0)], True))
        return figure


class MulticolorBrushTest(Surface, unittest.TestCase):

    @staticmethod
    def _blend(colors, positions):
        b = ColorBlend(len(colors))
        b.colors = [Color.from_argb(argb(*c)) for c in colors]
        b.positions = positions
        return b

    def test_linear_stops(self):
        brush = LinearMulticolorGradientBrush(PointF(0, 0), PointF(64, 0))
        image = self.white()
        with self.assertRaises(RuntimeError):  # no colours to paint with yet
            Graphics(image).fill_rectangle(brush, 0, 0, 64, 64)
        brush.interpolation_colors = self._blend([(255, 0, 0), (0, 255, 0), (0, 0, 255)], [0, 0.5, 1])
        self.assertEqual(list(brush.interpolation_colors.positions), [0, 0.5, 1])
        Graphics(image).fill_rectangle(brush, 0, 0, 64, 64)
        row = list(image.load_argb_32_pixels(Rectangle(0, 10, 64, 1)))

        def rgb(v):
            return ((v >> 16) & 255, (v >> 8) & 255, v & 255)

        # Pixel centres at x + 0.5 along the line: 16.5 / 32 of the way
        # from red to green, then 16.5 / 32 from green to blue.
        for x, want in ((16, (123.5, 131.5, 0)), (48, (0, 123.5, 131.5))):
            with self.subTest(x):
                for got, exp in zip(rgb(row[x]), want):
                    self.assertAlmostEqual(got, exp, delta=1.5)
        for bad in ([(1, 1, 1)], [0]), ([(1, 1, 1), (2, 2, 2)], [0.2, 1]), ([(1, 1, 1), (2, 2, 2)], [0, 0.5, 1]):
            with self.subTest(bad), self.assertRaises(RuntimeError):
                brush.interpolation_colors = self._blend(*bad)

    def test_path_stops_and_two_colour_brushes(self):
        square = [PointF(0, 0), PointF(64, 0), PointF(64, 64), PointF(0, 64)]
        brush = PathMulticolorGradientBrush(square)
        brush.interpolation_colors = self._blend([(0, 0, 255), (255, 0, 0)], [0, 1])
        image = self.white()
        Graphics(image).fill_rectangle(brush, 0, 0, 64, 64)
        centre = image.load_argb_32_pixels(Rectangle(31, 31, 1, 1))[0]
        edge = image.load_argb_32_pixels(Rectangle(0, 31, 1, 1))[0]
        self.assertGreater((centre >> 16) & 255, 220)  # the last stop at the centre
        self.assertGreater(edge & 255, 220)  # the first at the boundary
        from_path = PathMulticolorGradientBrush(GraphicsPath([self._square_figure()]))
        self.assertEqual({(p.x, p.y) for p in from_path.path_points}, {(0, 0), (10, 0), (10, 10), (0, 10)})
        two = LinearGradientBrush(PointF(0, 0), PointF(10, 0), BLACK, BLACK)
        two.interpolation_colors = self._blend([(1, 2, 3), (4, 5, 6)], [0, 1])
        self.assertEqual([c.r for c in two.interpolation_colors.colors], [1, 4])
        blend = psd.Blend(2)
        blend.factors = [0, 1]
        blend.positions = [0, 1]
        two.blend = blend
        self.assertEqual(list(two.blend.factors), [0, 1])
        self.assertGreaterEqual(len(PathGradientBrush(GraphicsPath([self._square_figure()])).path_points), 4)

    @staticmethod
    def _square_figure():
        figure = Figure()
        figure.add_shape(RectangleShape(RectangleF(0, 0, 10, 10)))
        return figure


class OutputChannelTest(Surface, unittest.TestCase):

    def test_cmyk_channels_as_gray(self):
        source = self.white(2, 2)
        Graphics(source).clear(Color.from_argb(argb(200, 100, 50)))

        def drawn(attributes):
            target = self.white(2, 2)
            Graphics(target).draw_image(source, Rectangle(0, 0, 2, 2), Rectangle(0, 0, 2, 2), GraphicsUnit.PIXEL,
                                        attributes)
            return target.load_argb_32_pixels(Rectangle(0, 0, 1, 1))[0] & 0xFFFFFF

        # The plain ink of (200, 100, 50): K the 55 the brightest part
        # lacks, then of 200 what is missing: C 0, M 128, Y 191.
        for channel, ink in ((ColorChannelFlag.COLOR_CHANNEL_C, 0), (ColorChannelFlag.COLOR_CHANNEL_M, 128),
                             (ColorChannelFlag.COLOR_CHANNEL_Y, 191), (ColorChannelFlag.COLOR_CHANNEL_K, 55)):
            with self.subTest(channel):
                a = ImageAttributes()
                a.set_output_channel(channel)
                level = 255 - ink
                self.assertEqual(drawn(a), (level << 16) | (level << 8) | level)
        a = ImageAttributes()
        a.set_output_channel(ColorChannelFlag.COLOR_CHANNEL_M)
        a.clear_output_channel()
        self.assertEqual(drawn(a), 0xC86432)
        with self.assertRaises(RuntimeError):
            a.set_output_channel(ColorChannelFlag.COLOR_CHANNEL_LAST)
        # Through a press profile the ink differs from the plain formula but
        # stays a gray.
        cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc"
        if os.path.exists(cmyk):
            a = ImageAttributes()
            a.set_output_channel(ColorChannelFlag.COLOR_CHANNEL_K)
            a.set_output_channel_color_profile(cmyk)
            got = drawn(a)
            self.assertEqual(len({(got >> 16) & 255, (got >> 8) & 255, got & 255}), 1)
            a.clear_output_channel_color_profile()
            self.assertEqual(drawn(a), 0xC8C8C8)
        for bad in ("/usr/share/color/icc/ghostscript/srgb.icc", "/nonexistent/profile.icc", None):
            with self.subTest(bad), self.assertRaises(RuntimeError):
                ImageAttributes().set_output_channel_color_profile(bad)


if __name__ == "__main__":
    unittest.main()
