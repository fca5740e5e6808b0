"""Pixel access of raster images as a Python program uses it: single
pixels, scan lines and rectangles in every form, raw data, partial loaders
and their argument checks, on small images the tests make with Pillow."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

import outside

from vemora.psd import (CmykColor, CmykColorHelper, Color, ColorPalette, DitheringMethods, IBufferProcessor,
                        IColorConverter, Image,
                        IPartialArgb32PixelLoader, IPartialArgb64PixelLoader, IPartialPixelLoader,
                        IPartialRawDataLoader, IRasterImageArgb32PixelLoader, IRasterImagePixelLoader,
                        IRasterImageRawDataLoader, PixelDataFormat, PixelsData, Point, RasterImage, RawDataSettings,
                        Rectangle)


def signed(v):
    return v - (1 << 32) if v >= 1 << 31 else v


def signed64(v):
    return v - (1 << 64) if v >= 1 << 63 else v


def argb(r, g, b, a=255):
    return signed(a << 24 | r << 16 | g << 8 | b)


def components(color):
    return (color.a, color.r, color.g, color.b)


# The 4x3 RGBA fixture: every pixel different, alpha varying by column.
def rgba_at(x, y):
    return (x * 60, y * 100, 30 + x + 10 * y, 255 - 50 * x)


class Fixtures(object):
    """Pillow images written to a temporary folder once per class."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vemora-pixels-")
        try:
            outside.oracle("pixels/make_fixtures", cls.folder)
        except unittest.SkipTest:
            # A class that skips in setUpClass gets no tearDownClass.
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise
        except (OSError, AssertionError) as e:
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise unittest.SkipTest("Pillow cannot write the fixtures: %s" % e)
        cls.rgba_path = os.path.join(cls.folder, "rgba.png")
        cls.rgb_path = os.path.join(cls.folder, "rgb.png")
        cls.gray_path = os.path.join(cls.folder, "gray.png")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    @staticmethod
    def reread(path):
        """The pixels of a file as Pillow reads them: {(x, y): RGBA}."""
        values = outside.oracle_json("pixels/read", path)
        width, height = values.pop()
        return {(i % width, i // width): tuple(p) for i, p in enumerate(values)}

    def load(self, path):
        return RasterImage._cast_to(Image.load(path)).value

    def assertRefused(self, call, exception):
        with self.assertRaises(RuntimeError) as caught:
            call()
        self.assertIn(exception, str(caught.exception))


class ReadTest(Fixtures, unittest.TestCase):

    def test_every_read_form_of_the_same_pixels(self):
        image = self.load(self.rgba_path)
        want = {(x, y): argb(*rgba_at(x, y)[:3], a=rgba_at(x, y)[3]) for y in range(3) for x in range(4)}
        area = Rectangle(1, 1, 2, 2)
        area_pixels = [want[1, 1], want[2, 1], want[1, 2], want[2, 2]]
        row = [want[x, 2] for x in range(4)]
        cases = [
            ("get_argb_32_pixel", lambda: image.get_argb_32_pixel(3, 2), want[3, 2]),
            ("get_pixel", lambda: image.get_pixel(3, 2).to_argb(), want[3, 2]),
            ("load_argb_32_pixels", lambda: list(image.load_argb_32_pixels(area)), area_pixels),
            ("load_pixels", lambda: [c.to_argb() for c in image.load_pixels(area)], area_pixels),
            ("read_argb_32_scan_line", lambda: list(image.read_argb_32_scan_line(2)), row),
            ("read_scan_line", lambda: [c.to_argb() for c in image.read_scan_line(2)], row),
            # 16 bits a component: each 8-bit value times 257.
            ("load_argb_64_pixels", lambda: list(image.load_argb_64_pixels(Rectangle(1, 0, 1, 1))),
             [signed64(0xCDCD3C3C00001F1F)]),
        ]
        for name, call, expected in cases:
            with self.subTest(name):
                self.assertEqual(call(), expected)

    def test_to_bitmap(self):
        import vemora.sketra
        image = self.load(self.rgba_path)
        bitmap = image.to_bitmap()
        self.assertIsInstance(bitmap, vemora.sketra.Bitmap)
        self.assertIsInstance(bitmap, vemora.sketra.Image)
        self.assertEqual(str(bitmap), "System.Drawing.Bitmap")
        image.__exit__(None, None, None)
        self.assertRefused(image.to_bitmap, "System.ObjectDisposedException")

    def test_rgb_and_gray_sources(self):
        rgb = self.load(self.rgb_path)
        self.assertEqual(rgb.get_argb_32_pixel(2, 1), argb(120, 100, 42))
        self.assertFalse(rgb.has_alpha)
        gray = self.load(self.gray_path)
        self.assertEqual(list(gray.load_argb_32_pixels(Rectangle(0, 0, 3, 2))),
                         [argb(v, v, v) for v in (0, 77, 128, 200, 254, 255)])
        # Opaque white is -1: the signed form .NET hands out.
        self.assertEqual(gray.get_argb_32_pixel(2, 1), -1)

    def test_cmyk_forms_follow_the_colour_helpers(self):
        image = self.load(self.rgb_path)
        area = Rectangle(0, 0, 4, 3)
        colours = image.load_pixels(area)
        packed = list(image.load_cmyk_32_pixels(area))
        cmyk = list(image.load_cmyk_pixels(area))
        self.assertEqual(len(packed), 12)
        for colour, ink, value in zip(colours, packed, cmyk):
            helper = CmykColorHelper.to_cmyk_icc(colour)
            # 8-bit pixels take the helper's own transform: the same inks.
            self.assertEqual(ink, helper)
            self.assertEqual((value.c, value.m, value.y, value.k),
                             ((ink >> 24) & 0xFF, (ink >> 16) & 0xFF, (ink >> 8) & 0xFF, ink & 0xFF))


class WriteTest(Fixtures, unittest.TestCase):

    def test_writes_read_back_and_survive_a_save(self):
        image = self.load(self.rgba_path)
        image.set_argb_32_pixel(0, 0, -1)
        image.set_pixel(1, 0, Color.from_argb(128, 1, 2, 3))
        image.save_argb_32_pixels(Rectangle(2, 1, 2, 1), [argb(9, 8, 7), argb(6, 5, 4, 3)])
        image.write_argb_32_scan_line(2, [argb(1, 1, 1)] * 4)
        image.save_pixels(Rectangle(0, 1, 1, 1), [Color.red])
        expected = {(0, 0): (255, 255, 255, 255), (1, 0): (1, 2, 3, 128), (2, 1): (9, 8, 7, 255),
                    (3, 1): (6, 5, 4, 3), (0, 1): (255, 0, 0, 255)}
        expected.update({(x, 2): (1, 1, 1, 255) for x in range(4)})
        for (x, y), (r, g, b, a) in expected.items():
            self.assertEqual(image.get_argb_32_pixel(x, y), argb(r, g, b, a))
        out = os.path.join(self.folder, "written.png")
        image.save(out)
        reread = self.reread(out)
        for (x, y), pixel in expected.items():
            self.assertEqual(reread[x, y], pixel)
        self.assertEqual(reread[3, 0], rgba_at(3, 0))

    def test_cmyk_writes_round_trip(self):
        image = self.load(self.rgb_path)
        inks = [CmykColorHelper.from_components(0, 0, 0, 0), CmykColorHelper.from_components(0, 255, 255, 0)]
        image.save_cmyk_32_pixels(Rectangle(0, 0, 2, 1), inks)
        self.assertEqual(image.get_argb_32_pixel(0, 0), -1)
        red = image.get_pixel(1, 0)
        self.assertGreater(red.r, 200)
        self.assertLess(max(red.g, red.b), 60)
        image.save_cmyk_pixels(Rectangle(2, 0, 1, 1), [CmykColor.from_params(0, 0, 0, 255)])
        self.assertLess(max(components(image.get_pixel(2, 0))[1:]), 40)

    def test_signed_argb_values(self):
        image = self.load(self.rgba_path)
        with self.assertRaises(OverflowError) as caught:
            image.set_argb_32_pixel(0, 0, 2 ** 32 - 1)
        self.assertEqual(str(caught.exception), "value '4294967295' is out of the INT32 range")
        image.set_argb_32_pixel(0, 0, -1)
        self.assertEqual(image.get_argb_32_pixel(0, 0), -1)


class BoundsTest(Fixtures, unittest.TestCase):

    def test_everything_outside_the_image_is_refused(self):
        image = self.load(self.rgba_path)  # 4x3
        before = list(image.load_argb_32_pixels(Rectangle(0, 0, 4, 3)))
        bad = [Rectangle(-1, 0, 1, 1), Rectangle(0, 0, 5, 1), Rectangle(3, 2, 1, 2), Rectangle(0, 0, -1, 1),
               Rectangle(2147483647, 0, 2, 1)]
        settings = image.raw_data_settings
        members = [
            ("load_argb_32_pixels", lambda r: image.load_argb_32_pixels(r)),
            ("load_argb_64_pixels", lambda r: image.load_argb_64_pixels(r)),
            ("load_pixels", lambda r: image.load_pixels(r)),
            ("load_cmyk_pixels", lambda r: image.load_cmyk_pixels(r)),
            ("load_cmyk_32_pixels", lambda r: image.load_cmyk_32_pixels(r)),
            ("save_argb_32_pixels", lambda r: image.save_argb_32_pixels(r, [0] * 64)),
            ("save_pixels", lambda r: image.save_pixels(r, [Color.red] * 64)),
            ("save_cmyk_32_pixels", lambda r: image.save_cmyk_32_pixels(r, [0] * 64)),
            ("save_raw_data", lambda r: image.save_raw_data(bytes(1024), 0, r, settings)),
            ("get_default_raw_data", lambda r: image.get_default_raw_data(Rectangle(0, 0, -1, 1), settings)),
        ]
        for name, call in members:
            for r in bad:
                with self.subTest(name, rectangle=str(r)):
                    self.assertRefused(lambda: call(r), "System.ArgumentOutOfRangeException")
        points = [(-1, 0), (4, 0), (0, -1), (0, 3)]
        for x, y in points:
            with self.subTest(point=(x, y)):
                self.assertRefused(lambda: image.get_argb_32_pixel(x, y), "System.ArgumentOutOfRangeException")
                self.assertRefused(lambda: image.set_pixel(x, y, Color.red), "System.ArgumentOutOfRangeException")
        for index in (-1, 3):
            self.assertRefused(lambda: image.read_scan_line(index), "System.ArgumentOutOfRangeException")
            self.assertRefused(lambda: image.write_argb_32_scan_line(index, [0] * 4),
                               "System.ArgumentOutOfRangeException")
        # Too few pixels for the rectangle, a line of another length.
        self.assertRefused(lambda: image.save_argb_32_pixels(Rectangle(0, 0, 2, 2), [0, 0, 0]), "System.ArgumentException")
        self.assertRefused(lambda: image.write_scan_line(0, [Color.red] * 5), "System.ArgumentException")
        self.assertRefused(lambda: image.save_argb_32_pixels(Rectangle(0, 0, 1, 1), None), "System.ArgumentNullException")
        self.assertEqual(list(image.load_argb_32_pixels(Rectangle(0, 0, 4, 3))), before)


class RawDataTest(Fixtures, unittest.TestCase):

    def test_the_image_describes_its_raw_data(self):
        image = self.load(self.rgba_path)
        self.assertEqual(image.raw_data_format, PixelDataFormat.rgba_32_bpp)
        self.assertEqual(image.raw_line_size, 16)
        self.assertTrue(image.is_raw_data_available)
        settings = image.raw_data_settings
        self.assertEqual((settings.pixel_data_format, settings.line_size), (PixelDataFormat.rgba_32_bpp, 16))
        image.raw_fallback_index = 3
        self.assertEqual((image.raw_fallback_index, image.raw_data_settings.fallback_index), (3, 3))
        self.assertIsNone(image.raw_custom_color_converter)
        for name in ("raw_data_settings", "raw_data_format"):
            with self.assertRaises(AttributeError):
                setattr(image, name, None)

    def test_raw_data_in_and_out(self):
        image = self.load(self.rgba_path)
        settings = RawDataSettings()
        settings.pixel_data_format = PixelDataFormat.rgb_24_bpp_png
        settings.line_size = 8  # six bytes of pixels, two of padding
        data = bytes([0xEE] * 3) + bytes([10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120])
        image.save_raw_data(data, 3, Rectangle(1, 0, 2, 2), settings)
        self.assertEqual(list(image.load_argb_32_pixels(Rectangle(1, 0, 2, 2))),
                         [argb(10, 20, 30), argb(40, 50, 60), argb(70, 80, 90), argb(100, 110, 120)])
        # The data must hold every line after the offset.
        self.assertRefused(lambda: image.save_raw_data(data, 4, Rectangle(1, 0, 2, 2), settings),
                           "System.ArgumentException")
        self.assertRefused(lambda: image.save_raw_data(data, -1, Rectangle(1, 0, 2, 2), settings),
                           "System.ArgumentOutOfRangeException")
        self.assertRefused(lambda: image.save_raw_data(data, 0, Rectangle(1, 0, 2, 2), None),
                           "System.ArgumentNullException")
        # Indexed: nearest palette entries, packed most significant bit first.
        indexed = RawDataSettings()
        indexed.pixel_data_format = PixelDataFormat.rgb_indexed_1_bpp
        indexed.color_palette = ColorPalette([argb(0, 0, 0), argb(255, 255, 255)])
        indexed.dithering_method = DitheringMethods.PALETTE_CONVERSION
        image.save_raw_data(bytes([0b10100000]), 0, Rectangle(0, 2, 4, 1), indexed)
        self.assertEqual(list(image.read_argb_32_scan_line(2)), [-1, argb(0, 0, 0), -1, argb(0, 0, 0)])
        # Transparent black is every image's default pixel.
        plain = RawDataSettings()
        plain.pixel_data_format = PixelDataFormat.rgba_32_bpp
        self.assertEqual(image.get_default_raw_data(Rectangle(5, 5, 2, 1), plain), bytearray(8))
        self.assertEqual(list(image.get_default_argb_32_pixels(Rectangle(0, 0, 3, 1))), [0, 0, 0])


class LoaderTest(Fixtures, unittest.TestCase):

    def test_loaders_are_dotnet_objects_only(self):
        image = self.load(self.rgba_path)
        area = Rectangle(0, 0, 2, 2)

        class PythonLoader(object):
            def process(self, pixels_rectangle, pixels, start, end):
                raise AssertionError("a Python object is never called")

        cases = [
            (lambda: image.load_partial_pixels(desired_rectangle=area, pixel_loader=PythonLoader()),
             "can't build IPartialPixelLoader value from 'PythonLoader'"),
            (lambda: image.load_partial_argb_32_pixels(rectangle=area, partial_pixel_loader=PythonLoader()),
             "can't build IPartialArgb32PixelLoader value from 'PythonLoader'"),
            (lambda: image.load_raw_data(area, image.raw_data_settings, PythonLoader()),
             "can't build IPartialRawDataLoader value from 'PythonLoader'"),
        ]
        for call, message in cases:
            with self.assertRaises(TypeError) as caught:
                call()
            # load_raw_data has two overloads: its error lists both attempts.
            self.assertIn(message, str(caught.exception))
        # No loader at all is refused by .NET.
        for call in (lambda: image.load_partial_argb_32_pixels(area, None),
                     lambda: image.load_partial_pixels(area, None),
                     lambda: image.load_raw_data(area, image.raw_data_settings, None),
                     lambda: image.get_default_pixels(area, None),
                     lambda: image.get_default_raw_data(area, None, image.raw_data_settings)):
            self.assertRefused(call, "System.ArgumentNullException")

    def test_the_image_as_its_loader_interfaces(self):
        image = self.load(self.rgba_path)
        as_argb = IRasterImageArgb32PixelLoader._cast_to(image).value
        self.assertIsInstance(as_argb, IRasterImageArgb32PixelLoader)
        self.assertTrue(as_argb.is_raw_data_available)
        self.assertEqual(as_argb.raw_data_settings.pixel_data_format, PixelDataFormat.rgba_32_bpp)
        self.assertRefused(lambda: as_argb.load_partial_argb_32_pixels(Rectangle(0, 0, 1, 1), None),
                           "System.ArgumentNullException")
        # The image loads colour pixels in parts too, and is no buffer processor.
        as_colors = IRasterImagePixelLoader._cast_as(image).value
        self.assertIsInstance(as_colors, IRasterImagePixelLoader)
        self.assertEqual(IBufferProcessor._cast_as(image).code, 0)
        for interface in (IRasterImageRawDataLoader, IPartialPixelLoader, IPartialArgb32PixelLoader,
                          IPartialArgb64PixelLoader, IPartialRawDataLoader):
            with self.assertRaises(TypeError):
                interface()


class ImageAsLoaderTest(Fixtures, unittest.TestCase):
    """A raster image receives what other images load in parts: each part is
    written over its rectangle."""

    def blank(self):
        image = self.load(self.rgba_path)
        image.save_argb_32_pixels(image.bounds, [0] * 12)
        return image

    def pixels(self, image):
        return list(image.load_argb_32_pixels(image.bounds))

    def test_another_image_loads_into_it(self):
        source = self.load(self.rgba_path)
        want = self.pixels(source)
        # Passed as it is (.NET finds the image assignable) and as the
        # wrappers its casts give.
        loaders = [
            ("argb32", lambda image: source.load_partial_argb_32_pixels(Rectangle(1, 0, 2, 3), image)),
            ("argb32 wrapper", lambda image: source.load_partial_argb_32_pixels(
                Rectangle(1, 0, 2, 3), IPartialArgb32PixelLoader._cast_to(image).value)),
            ("argb64 wrapper", lambda image: source.load_partial_argb_32_pixels(
                Rectangle(1, 0, 2, 3), IPartialArgb64PixelLoader._cast_to(image).value)),
            ("colors", lambda image: source.load_partial_pixels(Rectangle(1, 0, 2, 3), image)),
            ("colors through the pixel-loader interface", lambda image: IRasterImagePixelLoader._cast_to(
                source).value.load_partial_pixels(rectangle=Rectangle(1, 0, 2, 3),
                                                  partial_pixel_loader=IPartialPixelLoader._cast_to(image).value)),
            ("raw, in the receiver's settings", lambda image: source.load_raw_data(
                Rectangle(1, 0, 2, 3), image.raw_data_settings, image)),
            # Only the part within the destination's bounds is delivered.
            ("raw within destination bounds", lambda image: source.load_raw_data(
                Rectangle(0, 0, 4, 3), Rectangle(1, -5, 2, 9), image.raw_data_settings, image)),
        ]
        expected = [want[i] if i % 4 in (1, 2) else 0 for i in range(12)]
        for name, load in loaders:
            with self.subTest(name):
                image = self.blank()
                load(image)
                self.assertEqual(self.pixels(image), expected)
        # A destination that holds nothing of the rectangle receives nothing.
        image = self.blank()
        source.load_raw_data(Rectangle(0, 0, 4, 3), Rectangle(10, 10, 5, 5), image.raw_data_settings, image)
        self.assertEqual(self.pixels(image), [0] * 12)

    def test_process_writes_each_part(self):
        red, half_blue = argb(255, 0, 0), argb(0, 0, 255, 128)
        cases = [
            ("argb32", lambda image: IPartialArgb32PixelLoader._cast_to(image).value.process(
                Rectangle(1, 1, 2, 1), [red, half_blue], Point(1, 1), Point(3, 2)), [red, half_blue]),
            # 16 bits a channel, scaled to the image's 8: 0x8080 is 128.
            ("argb64", lambda image: IPartialArgb64PixelLoader._cast_to(image).value.process64(
                Rectangle(1, 1, 2, 1), [signed64(0xFFFF80800000FFFF), signed64(0x8080FFFF00000000)],
                Point(1, 1), Point(3, 2)), [argb(128, 0, 255), argb(255, 0, 0, 128)]),
            ("argb32 through the 64-bit loader", lambda image: IPartialArgb64PixelLoader._cast_to(image).value.process(
                pixels_rectangle=Rectangle(1, 1, 2, 1), pixels=[red, half_blue], end=Point(3, 2), start=Point(1, 1)),
             [red, half_blue]),
            ("colors", lambda image: IPartialPixelLoader._cast_to(image).value.process(
                Rectangle(1, 1, 2, 1), [Color.from_argb(red), Color.from_argb(half_blue)], Point(1, 1), Point(3, 2)),
             [red, half_blue]),
            # Rgba 32 bpp raw pixels are the bytes B, G, R, A.
            ("raw", lambda image: IPartialRawDataLoader._cast_to(image).value.process(
                Rectangle(1, 1, 2, 1), bytes([0, 0, 255, 255, 255, 0, 0, 128]), Point(1, 1), Point(3, 2)),
             [red, half_blue]),
            ("raw with load options", lambda image: IPartialRawDataLoader._cast_to(image).value.process(
                Rectangle(1, 1, 2, 1), bytearray([0, 0, 255, 255, 255, 0, 0, 128]), Point(1, 1), Point(3, 2), None),
             [red, half_blue]),
        ]
        for name, process, written in cases:
            with self.subTest(name):
                image = self.blank()
                process(image)
                self.assertEqual(self.pixels(image), [0] * 5 + written + [0] * 5)

    def test_refused_parts_leave_the_image_as_it_was(self):
        image = self.load(self.rgba_path)
        before = self.pixels(image)
        argb32 = IPartialArgb32PixelLoader._cast_to(image).value
        raw = IPartialRawDataLoader._cast_to(image).value
        cases = [
            ("corners not the rectangle's", lambda: argb32.process(Rectangle(0, 0, 2, 1), [0, 0], Point(0, 0),
                                                                   Point(1, 1)), "System.ArgumentException"),
            ("outside the image", lambda: argb32.process(Rectangle(3, 2, 2, 1), [0, 0], Point(3, 2), Point(5, 3)),
             "System.ArgumentOutOfRangeException"),
            ("too few pixels", lambda: argb32.process(Rectangle(0, 0, 2, 1), [0], Point(0, 0), Point(2, 1)),
             "System.ArgumentException"),
            ("too few raw bytes", lambda: raw.process(Rectangle(0, 0, 2, 1), bytes(7), Point(0, 0), Point(2, 1)),
             "System.ArgumentException"),
            ("no raw data", lambda: raw.process(Rectangle(0, 0, 2, 1), None, Point(0, 0), Point(2, 1)),
             "System.ArgumentNullException"),
        ]
        for name, call, exception in cases:
            with self.subTest(name):
                self.assertRefused(call, exception)
        self.assertEqual(self.pixels(image), before)
        # A part the receiver refuses stops the load that delivers it: the
        # error reaches the caller of the load.
        small = self.load(self.gray_path)
        gray_before = self.pixels(small)
        source = self.load(self.rgba_path)
        self.assertRefused(lambda: source.load_partial_argb_32_pixels(source.bounds, small),
                           "System.ArgumentOutOfRangeException")
        self.assertRefused(lambda: source.load_raw_data(source.bounds, small.bounds, small.raw_data_settings, None),
                           "System.ArgumentNullException")
        self.assertEqual(self.pixels(small), gray_before)
        with self.assertRaises(TypeError) as caught:
            raw.process(Rectangle(0, 0, 1, 1), 5, Point(0, 0), Point(1, 1))
        self.assertEqual(len(caught.exception.args[0]), 2)


class ImageAsConverterTest(Fixtures, unittest.TestCase):
    """A raster image converts raw samples through its own pixel format."""

    def test_convert(self):
        converter = IColorConverter._cast_to(self.load(self.rgba_path)).value
        self.assertIsInstance(converter, IColorConverter)
        rgba, rgb, gray = PixelDataFormat.rgba_32_bpp, PixelDataFormat.rgb_24_bpp, PixelDataFormat.grayscale
        cases = [
            # Rgba 32 bpp is B, G, R, A; Rgb 24 bpp B, G, R.
            ("rgba to rgb", (rgba, bytes([1, 2, 3, 255, 4, 5, 6, 255]), 0, 0, 2, 1, rgb), 1, 6,
             [0, 1, 2, 3, 4, 5, 6, 0]),
            ("two lines at an offset", (rgba, bytes([9, 1, 2, 3, 255, 4, 5, 6, 255]), 1, 0, 1, 2, rgb), 0, 6,
             [1, 2, 3, 4, 5, 6, 0, 0]),
            # The run starts four bits into its first byte.
            ("bit start", (rgba, bytes([0xA1, 0x23, 0x45, 0x6F, 0xF0]), 0, 4, 1, 1, rgb), 0, 3,
             [0x12, 0x34, 0x56, 0, 0, 0, 0, 0]),
            ("to grayscale", (rgba, bytes([255, 255, 255, 255, 0, 0, 0, 255]), 0, 0, 2, 1, gray), 0, 2,
             [255, 0, 0, 0, 0, 0, 0, 0]),
            ("rgb to rgba", (rgb, bytes([1, 2, 3]), 0, 0, 1, 1, rgba), 4, 4, [0, 0, 0, 0, 1, 2, 3, 255]),
        ]
        for name, (source, data, offset, bit_start, samples, lines, dest), output_offset, count, want in cases:
            with self.subTest(name):
                out = bytearray(8)
                written = converter.convert(source, data, offset, bit_start, samples, lines, dest, out, output_offset)
                self.assertEqual((written, list(out)), (count, want))
        refused = [
            ("output too small", (rgba, bytes(8), 0, 0, 2, 1, rgba, bytearray(7), 0), "System.ArgumentException"),
            ("data too short", (rgba, bytes(7), 0, 0, 2, 1, rgba, bytearray(8), 0), "System.ArgumentException"),
            ("bit start past a byte", (rgba, bytes(8), 0, 8, 1, 1, rgba, bytearray(8), 0),
             "System.ArgumentOutOfRangeException"),
            ("offset past the data", (rgba, bytes(8), 9, 0, 1, 1, rgba, bytearray(8), 0),
             "System.ArgumentOutOfRangeException"),
            ("no format", (None, bytes(8), 0, 0, 1, 1, rgba, bytearray(8), 0), "System.ArgumentNullException"),
        ]
        for name, args, exception in refused:
            with self.subTest(name):
                self.assertRefused(lambda: converter.convert(*args), exception)
        # The output is written in place: an immutable buffer is refused.
        with self.assertRaises(TypeError) as caught:
            converter.convert(rgba, bytes(4), 0, 0, 1, 1, rgba, bytes(4), 0)
        self.assertEqual(str(caught.exception), "a writable buffer is required, not 'bytes'")

    def test_a_custom_converter_of_raw_data(self):
        image = self.load(self.rgba_path)
        other = self.load(self.rgb_path)
        converter = IColorConverter._cast_to(other).value
        image.raw_custom_color_converter = converter
        self.assertIsInstance(image.raw_custom_color_converter, IColorConverter)
        settings = RawDataSettings()
        settings.pixel_data_format = PixelDataFormat.rgb_24_bpp
        settings.dithering_method = DitheringMethods.CUSTOM_CONVERTER
        settings.custom_color_converter = converter
        # The raw lines reach the image through the converter.
        image.save_raw_data(bytes([1, 2, 3, 4, 5, 6]), 0, Rectangle(0, 1, 2, 1), settings)
        self.assertEqual(list(image.read_argb_32_scan_line(1))[:2], [argb(3, 2, 1), argb(6, 5, 4)])


class DataClassesTest(unittest.TestCase):

    def test_raw_data_settings(self):
        s = RawDataSettings()
        self.assertEqual((s.pixel_data_format, s.color_palette, s.dithering_method, s.fallback_index, s.line_size),
                         (None, None, DitheringMethods.PALETTE_IGNORE, 0, 0))
        palette = ColorPalette([-1, 0])
        s.pixel_data_format = PixelDataFormat.rgb_indexed_4_bpp
        s.color_palette = palette
        s.dithering_method = DitheringMethods.CUSTOM_CONVERTER
        s.fallback_index, s.line_size = 1, 12
        self.assertEqual((s.pixel_data_format, s.dithering_method, s.fallback_index, s.line_size),
                         (PixelDataFormat.rgb_indexed_4_bpp, DitheringMethods.CUSTOM_CONVERTER, 1, 12))
        self.assertEqual(list(s.color_palette.argb_32_entries), [-1, 0])
        s.pixel_data_format = None
        self.assertIsNone(s.pixel_data_format)
        cases = [
            ("line_size", 2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
            ("fallback_index", 1.5, TypeError, "integer argument expected, got 'float'"),
            ("dithering_method", 1, TypeError, "can't build DitheringMethods value from 'int'"),
            ("dithering_method", None, TypeError, "can't build DitheringMethods value from 'NoneType'"),
        ]
        for name, value, error, message in cases:
            with self.subTest(name, value=value):
                with self.assertRaises(error) as caught:
                    setattr(s, name, value)
                self.assertEqual(str(caught.exception), message)
        self.assertEqual((s.line_size, s.fallback_index), (12, 1))
        with self.assertRaises(TypeError):
            RawDataSettings(1)

    def test_pixels_data(self):
        empty = PixelsData()
        self.assertIsNone(empty.pixels)
        data = PixelsData(bounds=Rectangle(1, 2, 2, 1), pixels=[5, -1])
        self.assertEqual((list(data.pixels), str(data.bounds)), ([5, -1], "{X=1,Y=2,Width=2,Height=1}"))
        copy = data.clone()
        data.pixels = [7]
        data.bounds = Rectangle(0, 0, 1, 1)
        self.assertEqual((list(copy.pixels), str(copy.bounds)), ([5, -1], "{X=1,Y=2,Width=2,Height=1}"))
        with self.assertRaises(TypeError) as caught:
            PixelsData([1, 2])
        self.assertEqual(len(caught.exception.args[0]), 2)
        with self.assertRaises(TypeError):
            data.bounds = None


if __name__ == "__main__":
    unittest.main()
