"""Calls with hostile numbers: sizes, rectangles and shifts near the ends of
the 32-bit range. Each is refused with an ArgumentOutOfRangeException that
names the argument, before anything the size asks for is allocated; no
number wraps and no text of the C++ runtime reaches the caller."""

import io
import unittest

import vemora.psd as psd
from vemora.psd import Rectangle

PsdImage = psd.fileformats.psd.PsdImage
Layer = psd.fileformats.psd.layers.Layer

BIG = 2 ** 31 - 1
# What the C++ runtime would say of an allocation it cannot make.
RUNTIME_TEXTS = ("std::", "vector", "bad_alloc", "basic_string", "max_size")


def document():
    d = PsdImage(20, 10)
    rect = Rectangle(2, 2, 6, 4)
    n = rect.width * rect.height
    d.add_layer(Layer(rect, b"\x10" * n, b"\x20" * n, b"\x30" * n, "plane"))
    return d


def layer():
    return document().layers[0]


def raster():
    # A raster image of its own, with no document behind it.
    stream = io.BytesIO()
    PsdImage(8, 6).save(stream, psd.imageoptions.PngOptions())
    stream.seek(0)
    return psd.RasterImage._cast_as(psd.Image.load(stream)).value


class TestHostileNumbers(unittest.TestCase):
    def assert_refused(self, call, parameter):
        with self.assertRaises(RuntimeError) as caught:
            call()
        text = str(caught.exception)
        self.assertIn("System.ArgumentOutOfRangeException", text)
        self.assertIn("(Parameter '%s')" % parameter, text)
        for runtime in RUNTIME_TEXTS:
            self.assertNotIn(runtime, text)
        return text

    def test_sizes_beyond_an_image_are_refused_naming_the_argument(self):
        cases = [
            ("resize wide", lambda im: im.resize(BIG, 5), "newWidth"),
            ("resize tall", lambda im: im.resize(5, 2 ** 30), "newHeight"),
            ("resize with a type", lambda im: im.resize(2 ** 29, 4, psd.ResizeType.BILINEAR_RESAMPLE),
             "newWidth"),
            ("width proportionally", lambda im: im.resize_width_proportionally(BIG), "newWidth"),
            ("height proportionally", lambda im: im.resize_height_proportionally(2 ** 29), "newHeight"),
            ("default pixels", lambda im: im.get_default_argb_32_pixels(Rectangle(-10, -10, 2 ** 30, 2 ** 30)),
             "rectangle"),
        ]
        for make in (document, layer, raster):
            for name, call, parameter in cases:
                with self.subTest(image=make.__name__, call=name):
                    image = make()
                    self.assert_refused(lambda: call(image), parameter)
                    # Refused before anything changed.
                    self.assertEqual((image.width, image.height), (make().width, make().height))

    def test_crop_shifts_are_checked_without_wrapping(self):
        cases = [
            ((0, 0, BIG, BIG), "topShift"),
            ((BIG, BIG, 0, 0), "leftShift"),
            ((1, BIG, 0, 0), "rightShift"),
            ((0, 0, 1, BIG), "bottomShift"),
        ]
        for make in (document, layer, raster):
            for shifts, parameter in cases:
                with self.subTest(image=make.__name__, shifts=shifts):
                    text = self.assert_refused(lambda: make().crop(*shifts), parameter)
                    self.assertNotIn("-", text.split(":", 1)[1])  # no wrapped size
        # Shifts that leave something still crop.
        d = document()
        d.crop(1, 2, 3, 4)
        self.assertEqual((d.width, d.height), (17, 3))

    def test_a_crop_rectangle_past_the_largest_integer(self):
        for make in (document, layer, raster):
            with self.subTest(image=make.__name__):
                text = self.assert_refused(lambda: make().crop(Rectangle(BIG, BIG, BIG, BIG)), "rectangle")
                self.assertIn("2147483647x2147483647", text)

    def test_layer_edges_that_make_a_layer_larger_than_an_image(self):
        for side, value in (("right", BIG), ("bottom", 2 ** 30), ("left", -BIG), ("top", -2 ** 30)):
            with self.subTest(side=side):
                plane = layer()
                self.assert_refused(lambda: setattr(plane, side, value), "value")
                self.assertEqual((plane.left, plane.top, plane.right, plane.bottom), (2, 2, 8, 6))
        plane = layer()
        plane.right = 12
        self.assertEqual(plane.width, 10)

    def test_a_text_layer_as_large_as_an_argument_asks(self):
        self.assert_refused(lambda: document().add_text_layer("x", Rectangle(0, 0, 2 ** 30, 2 ** 30)), "rect")
        d = document()
        self.assertEqual(d.add_text_layer("x", Rectangle(1, 1, 8, 4)).name, "x")

    def test_text_settings_past_reason_draw_or_are_refused(self):
        """A text's style and paragraph numbers of no finite size, or far past
        what Photoshop offers, are drawn within reason or refused: no glyph
        position or size reaches an integer it cannot be."""
        style = ["leading", "baseline_shift", "horizontal_scale", "vertical_scale", "font_size"]
        paragraph = ["first_line_indent", "start_indent", "end_indent", "space_before", "space_after",
                     "auto_leading"]
        settings = [("style", name) for name in style] + [("paragraph", name) for name in paragraph]
        for part, name in settings:
            for value in (float("nan"), float("inf"), -float("inf"), 1e300, -1e300):
                with self.subTest(setting=name, value=value):
                    d = PsdImage(40, 20)
                    text = d.add_text_layer("Hi there", Rectangle(1, 1, 30, 12))
                    (portion,) = text.text_data.items
                    try:
                        setattr(getattr(portion, part), name, value)
                        text.text_data.update_layer_data()
                    except (RuntimeError, ValueError, OverflowError):
                        continue
                    self.assertGreaterEqual(text.width, 0)
                    d.save(io.BytesIO(), psd.imageoptions.PngOptions())


if __name__ == "__main__":
    unittest.main()
