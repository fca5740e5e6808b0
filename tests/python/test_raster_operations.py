"""Raster operations as a Python program uses them: resize settings and the
resize and rotate-flip types, and the editing operations of raster images
on small images the tests make, checked against known answers and against
Pillow and ImageMagick where an outside answer helps."""

import json
import math
import os
import shutil
import tempfile
import unittest

import outside

from vemora.psd import (Color, ColorCompareMethod, ColorPalette, ColorQuantizationMethod, DitheringMethod, Image,
                        ImageFilterType, ImageResizeSettings, RasterCachedImage, RasterImage, Rectangle, ResizeType,
                        RotateFlipType)

SYSTEM_PYTHON = outside.PILLOW_PYTHON
HAVE_PILLOW = outside.HAVE_PILLOW
HAVE_MAGICK = outside.HAVE_MAGICK


def pillow(name, *args):
    """Runs the oracle raster_operations/<name> under Pillow's Python with
    `args` in sys.argv[1:] and returns what it prints as JSON."""
    return outside.oracle_json("raster_operations/" + name, *args)


@unittest.skipUnless(HAVE_PILLOW, "needs Pillow under " + SYSTEM_PYTHON)
class RasterTestCase(unittest.TestCase):
    """Images made by Pillow in a temporary folder, loaded through
    Image.load, edited, saved in their own format and read back by Pillow."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-raster-")
        self.count = 0

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, suffix=".png"):
        self.count += 1
        return os.path.join(self.dir, "f%d%s" % (self.count, suffix))

    def make(self, mode, size, data, suffix=".png"):
        path = self.path(suffix)
        with open(path + ".json", "w") as f:
            json.dump(data, f)
        pillow("make", mode, size[0], size[1], path)
        return path

    def load(self, path, cls=RasterImage):
        image = cls._cast_as(Image.load(path)).value
        self.assertIsNotNone(image, "%s is no %s" % (path, cls.__name__))
        return image

    def image(self, mode, size, data, cls=RasterImage):
        return self.load(self.make(mode, size, data), cls)

    def read(self, image, suffix=".png"):
        """(mode, (width, height), pixels) of an image saved in its format."""
        path = self.path(suffix)
        image.save(path)
        r = pillow("read", path)
        return r["mode"], tuple(r["size"]), [tuple(p) if isinstance(p, list) else p for p in r["data"]]

    def pixels(self, image):
        return self.read(image)[2]


def gradient(w, h):
    return [((x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1), (x * 7 + y * 13) % 256)
            for y in range(h) for x in range(w)]


def argb(a, r, g, b):
    """The signed 32-bit ARGB form .NET uses."""
    v = (a << 24) | (r << 16) | (g << 8) | b
    return v - (1 << 32) if v >= 1 << 31 else v


class GeometryTest(RasterTestCase):

    def test_crop_both_ways(self):
        data = gradient(12, 8)
        expected = [data[y * 12 + x] for y in range(2, 7) for x in range(3, 10)]
        cases = [("rectangle", lambda im: im.crop(Rectangle(3, 2, 7, 5))),
                 ("keywords", lambda im: im.crop(rectangle=Rectangle(3, 2, 7, 5))),
                 ("shifts", lambda im: im.crop(3, 2, 2, 1)),
                 ("shift keywords", lambda im: im.crop(left_shift=3, right_shift=2, top_shift=2, bottom_shift=1))]
        for name, crop in cases:
            with self.subTest(name):
                image = self.image("RGB", (12, 8), data)
                self.assertIsNone(crop(image))
                self.assertEqual((image.width, image.height), (7, 5))
                self.assertEqual(self.pixels(image), expected)

    def test_crop_refuses(self):
        image = self.image("RGB", (12, 8), gradient(12, 8))
        with self.assertRaises(TypeError) as e:
            image.crop(1, 2)
        self.assertEqual(len(e.exception.args[0]), 2)
        with self.assertRaisesRegex(RuntimeError, "does not lie within"):
            image.crop(Rectangle(10, 0, 5, 5))
        self.assertEqual((image.width, image.height), (12, 8))

    # Clockwise quarter turns and flips, as Pillow's transposes write them.
    TRANSPOSE = {0: [], 1: ["ROTATE_270"], 2: ["ROTATE_180"], 3: ["ROTATE_90"]}
    FLIP = {0: [], 1: ["FLIP_LEFT_RIGHT"], 2: ["FLIP_TOP_BOTTOM"], 3: ["FLIP_LEFT_RIGHT", "FLIP_TOP_BOTTOM"]}

    def test_rotate_flip_matches_pillow_transpose(self):
        source = self.make("RGBA", (5, 3), [(x * 40, y * 80, 7, 255 - x) for y in range(3) for x in range(5)])
        for member in RotateFlipType:
            with self.subTest(member.name):
                ops = self.TRANSPOSE[member & 3] + self.FLIP[member >> 2]
                expected = pillow("transpose", source, *ops)
                image = self.load(source, RasterCachedImage)
                image.rotate_flip(member)
                mode, size, data = self.read(image)
                self.assertEqual(size, tuple(expected["size"]))
                self.assertEqual(data, [tuple(p) for p in expected["data"]])

    def test_cached_image_members(self):
        image = self.image("RGB", (5, 3), gradient(5, 3), RasterCachedImage)
        with self.assertRaisesRegex(TypeError, "can't build RotateFlipType value from 'int'"):
            image.rotate_flip(1)
        self.assertIsNone(image.cache_data())
        self.assertIs(image.is_cached, True)
        with self.assertRaises(AttributeError):
            image.is_cached = False

    def test_rotate_quarter_turns_equal_rotate_flip(self):
        source = self.make("RGBA", (6, 4), [(x * 40, y * 60, 9, 200) for y in range(4) for x in range(6)])
        for angle, member in [(90, RotateFlipType.ROTATE_90_FLIP_NONE), (180, RotateFlipType.ROTATE_180_FLIP_NONE),
                              (-90, RotateFlipType.ROTATE_270_FLIP_NONE)]:
            with self.subTest(angle):
                turned, flipped = self.load(source), self.load(source)
                turned.rotate(angle, True, Color.red)
                flipped.rotate_flip(member)
                self.assertEqual(self.read(turned), self.read(flipped))

    def test_rotate_any_angle(self):
        w, h = 40, 30
        data = [(200, 100, 50)] * (w * h)
        image = self.image("RGB", (w, h), data)
        image.rotate(30.0, True, Color.from_argb(255, 0, 0, 255))
        # The bounding box of the turned rectangle.
        self.assertEqual((image.width, image.height),
                         (math.ceil(w * math.cos(math.pi / 6) + h / 2), math.ceil(w / 2 + h * math.cos(math.pi / 6))))
        mode, size, px = self.read(image)
        self.assertEqual(mode, "RGB")
        self.assertEqual(px[0], (0, 0, 255))  # a corner: background
        self.assertEqual(px[(size[1] // 2) * size[0] + size[0] // 2], (200, 100, 50))
        # One argument: the canvas grows and the corners are transparent.
        image = self.image("RGB", (w, h), data)
        self.assertFalse(image.has_alpha)
        image.rotate(45.0)
        self.assertEqual((image.width, image.height), (50, 50))  # ceil(70 / sqrt 2)
        self.assertTrue(image.has_alpha)
        # Keeping the canvas.
        image = self.image("RGB", (w, h), data)
        image.rotate(10.0, False, Color.white)
        self.assertEqual((image.width, image.height), (w, h))

    @unittest.skipUnless(HAVE_PILLOW, "needs Pillow")
    def test_rotate_agrees_with_pillow_inside(self):
        w, h = 48, 36
        source = self.make("RGB", (w, h), [(128 + int(90 * math.sin(x * 0.3) * math.cos(y * 0.25)),
                                            128 + int(60 * math.cos(x * 0.2 + y * 0.1)), 100)
                                           for y in range(h) for x in range(w)])
        # Pillow turns counter-clockwise for positive angles.
        expected = pillow("rotate", source, 17)
        image = self.load(source)
        image.rotate(17.0, False, Color.black)
        mode, size, px = self.read(image)
        self.assertEqual(size, tuple(expected["size"]))
        worst = 0
        for y in range(size[1] // 3, 2 * size[1] // 3):
            for x in range(size[0] // 3, 2 * size[0] // 3):
                a, b = px[y * size[0] + x], expected["data"][y * size[0] + x]
                worst = max(worst, max(abs(a[c] - b[c]) for c in range(3)))
        self.assertLessEqual(worst, 3)

    def test_resize_types_and_pillow(self):
        w, h = 24, 18
        source = self.make("RGB", (w, h), [(128 + int(80 * math.sin(x * 0.5 + y * 0.2)),
                                            128 + int(70 * math.cos(y * 0.4)), 90 + (x * 3) % 60)
                                           for y in range(h) for x in range(w)])
        cases = [(ResizeType.NEAREST_NEIGHBOUR_RESAMPLE, "NEAREST", 48, 36, 0),
                 (ResizeType.BILINEAR_RESAMPLE, "BILINEAR", 40, 30, 2),
                 (ResizeType.LANCZOS_RESAMPLE, "LANCZOS", 13, 10, 2),
                 (ResizeType.CATMULL_ROM, "BICUBIC", 37, 29, 2)]
        for member, pil_filter, nw, nh, tolerance in cases:
            with self.subTest(member.name):
                expected = pillow("resize", source, nw, nh, pil_filter)
                image = self.load(source)
                image.resize(nw, nh, member)
                px = self.pixels(image)
                self.assertEqual(len(px), nw * nh)
                worst = max(abs(a[c] - b[c]) for a, b in zip(px, expected) for c in range(3))
                self.assertLessEqual(worst, tolerance)

    def test_resize_with_settings(self):
        image = self.image("L", (5, 5), [255 if (x, y) == (2, 2) else 0 for y in range(5) for x in range(5)])
        settings = ImageResizeSettings()
        settings.mode = ResizeType.NEAREST_NEIGHBOUR_RESAMPLE
        settings.filter_type = ImageFilterType.SMALL_RECTANGULAR
        image.resize(5, 5, settings)
        px = self.pixels(image)
        # A 3 by 3 box average of the single bright pixel.
        self.assertEqual([px[y * 5 + x] for y in range(5) for x in range(5) if px[y * 5 + x]], [28] * 9)
        image.resize(new_width=10, new_height=10, settings=settings)
        self.assertEqual((image.width, image.height), (10, 10))

    def test_proportional_resizes_with_settings(self):
        settings = ImageResizeSettings()
        settings.mode = ResizeType.BILINEAR_RESAMPLE
        image = self.image("RGB", (40, 30), gradient(40, 30))
        image.resize_width_proportionally(20, settings)
        self.assertEqual((image.width, image.height), (20, 15))
        image.resize_height_proportionally(new_height=45, settings=settings)
        self.assertEqual((image.width, image.height), (60, 45))
        plain = Image.load(self.make("RGB", (40, 30), gradient(40, 30)))  # the base class's own attempt
        plain.resize(8, 6, settings)
        self.assertEqual((plain.width, plain.height), (8, 6))
        with self.assertRaisesRegex(RuntimeError, "settings"):
            plain.resize(8, 6, None)

    def test_resize_overloads(self):
        image = self.image("RGB", (8, 6), gradient(8, 6))
        image.resize(4, 3)  # the base image's two-argument form
        self.assertEqual((image.width, image.height), (4, 3))
        with self.assertRaises(TypeError) as e:
            image.resize(4, 3, "lanczos")
        self.assertEqual(len(e.exception.args[0]), 3)
        cached = self.image("RGB", (8, 6), gradient(8, 6), RasterCachedImage)
        for args in [(4, 3), (5, 4, ResizeType.BELL), (6, 5, ImageResizeSettings())]:
            with self.subTest(args=args):
                cached.resize(*args)
                self.assertEqual((cached.width, cached.height), args[:2])
        with self.assertRaises(TypeError) as e:
            cached.resize(4, 3, "lanczos")
        self.assertEqual(len(e.exception.args[0]), 3)


def text_page(angle, w=320, h=240):
    """Rows of dark "words" on light paper, turned clockwise by `angle`."""
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    data = []
    for y in range(h):
        for x in range(w):
            dx, dy = x + 0.5 - w / 2, y + 0.5 - h / 2
            u, v = dx * c + dy * s + w / 2, -dx * s + dy * c + h / 2
            ink = 30 < u < w - 30 and 30 < v < h - 30 and int(v) % 16 < 6 and int(u) % 23 < 17
            data.append(25 if ink else 230)
    return data


class DeskewTest(RasterTestCase):

    def test_skew_angle_and_normalize(self):
        for angle in [0.0, 4.0, -9.5]:
            with self.subTest(angle):
                image = self.image("L", (320, 240), text_page(angle))
                skew = image.get_skew_angle()
                self.assertIsInstance(skew, float)
                self.assertAlmostEqual(skew, angle, delta=0.2)
                image.normalize_angle()
                self.assertEqual((image.width, image.height), (320, 240))
                self.assertAlmostEqual(image.get_skew_angle(), 0.0, delta=0.2)
        image = self.image("L", (320, 240), text_page(6.0))
        image.normalize_angle(True, Color.white)
        self.assertGreater(image.width, 320)
        self.assertAlmostEqual(image.get_skew_angle(), 0.0, delta=0.2)
        with self.assertRaises(TypeError) as e:
            image.normalize_angle(True)
        self.assertEqual(len(e.exception.args[0]), 2)


class ColourReductionTest(RasterTestCase):

    def test_binarize(self):
        data = [10, 128, 129, 250, 60, 200]
        cases = [("fixed 128", lambda im: im.binarize_fixed(128), [0, 0, 255, 255, 0, 255]),
                 ("fixed 0", lambda im: im.binarize_fixed(0), [255] * 6),
                 # 10, 60, 128, 129 against 200, 250 separate best.
                 ("otsu", lambda im: im.binarize_otsu(), [0, 0, 0, 255, 0, 255])]
        for name, op, expected in cases:
            with self.subTest(name):
                image = self.image("L", (6, 1), data)
                op(image)
                self.assertEqual(self.pixels(image), expected)
        with self.assertRaisesRegex(OverflowError, "value '256' is out of the UINT8 range"):
            image.binarize_fixed(256)

    def test_otsu_on_a_bimodal_image(self):
        # Two humps around 50 and 190: every pixel goes to its own hump's side.
        data = [50 + (i % 7) - 3 if i % 3 else 190 + (i % 5) - 2 for i in range(300)]
        image = self.image("L", (30, 10), data)
        image.binarize_otsu()
        self.assertEqual(self.pixels(image), [0 if v < 120 else 255 for v in data])

    def test_bradley_follows_uneven_light(self):
        w, h = 120, 24
        stroke = lambda x, y: x % 12 < 2 and 6 < y < 18
        data = [(240 - x) // (2 if stroke(x, y) else 1) for y in range(h) for x in range(w)]
        expected = [0 if stroke(x, y) else 255 for y in range(h) for x in range(w)]
        for args in [(0.15, 9), (0.15,)]:
            with self.subTest(args=args):
                image = self.image("L", (w, h), data)
                image.binarize_bradley(*args)
                self.assertEqual(self.pixels(image), expected)
        cached = self.image("L", (w, h), data, RasterCachedImage)
        cached.binarize_bradley(0.15)  # the cached image's second attempt
        self.assertEqual(self.pixels(cached), expected)
        with self.assertRaisesRegex(RuntimeError, "between 0 and 1"):
            cached.binarize_bradley(1.5, 9)

    def test_grayscale_matches_pillow(self):
        data = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (200, 100, 50), (13, 77, 250), (255, 255, 255)]
        source = self.make("RGB", (6, 1), data)
        expected = pillow("grayscale", source)
        for cls in (RasterImage, RasterCachedImage):
            with self.subTest(cls.__name__):
                image = self.load(source, cls)
                image.grayscale()
                mode, size, px = self.read(image)
                self.assertEqual(mode, "RGB")  # the format stays
                self.assertEqual([p[0] for p in px], [76, 150, 29, 124, 78, 255])
                for p, e in zip(px, expected):
                    self.assertEqual(p[0], p[1])
                    self.assertEqual(p[1], p[2])
                    self.assertLessEqual(abs(p[0] - e), 1)

    def test_dither(self):
        source = self.make("RGB", (32, 16), gradient(32, 16))
        cases = [((DitheringMethod.THRESHOLD_DITHERING, 1), 2),
                 ((DitheringMethod.FLOYD_STEINBERG_DITHERING, 1), 2),
                 ((DitheringMethod.FLOYD_STEINBERG_DITHERING, 4), 16),
                 ((DitheringMethod.THRESHOLD_DITHERING, 8, None), 256)]
        for args, most in cases:
            for cls in (RasterImage, RasterCachedImage):
                with self.subTest(args=args, cls=cls.__name__):
                    image = self.load(source, cls)
                    image.dither(*args)
                    self.assertLessEqual(len(set(self.pixels(image))), most)
        palette = ColorPalette([argb(255, 0, 0, 0), argb(255, 255, 255, 255), argb(255, 255, 0, 0)])
        image = self.load(source)
        image.dither(DitheringMethod.FLOYD_STEINBERG_DITHERING, 8, palette)
        self.assertLessEqual(set(self.pixels(image)), {(0, 0, 0), (255, 255, 255), (255, 0, 0)})
        with self.assertRaises(TypeError):
            image.dither(0, 1)


class ToneTest(RasterTestCase):

    def test_known_levels(self):
        data = [0, 64, 100, 128, 200, 255]
        cases = [
            # v + b, clamped
            ("brightness", lambda im: im.adjust_brightness(20), [20, 84, 120, 148, 220, 255]),
            ("darker", lambda im: im.adjust_brightness(-70), [0, 0, 30, 58, 130, 185]),
            # (v - 127.5) * ((100 + c) / 100)^2 + 127.5
            ("contrast", lambda im: im.adjust_contrast(50.0), [0, 0, 66, 129, 255, 255]),
            ("flat", lambda im: im.adjust_contrast(-100.0), [128] * 6),
            # 255 * (v / 255)^(1 / gamma)
            ("gamma", lambda im: im.adjust_gamma(2.0), [0, 128, 160, 181, 226, 255]),
            ("gamma three", lambda im: im.adjust_gamma(0.5, 0.5, 0.5), [0, 16, 39, 64, 157, 255]),
        ]
        for name, op, expected in cases:
            for cls in (RasterImage, RasterCachedImage):
                with self.subTest(name, cls=cls.__name__):
                    image = self.image("L", (6, 1), data, cls)
                    self.assertIsNone(op(image))
                    self.assertEqual(self.pixels(image), expected)

    def test_gamma_per_channel(self):
        image = self.image("RGB", (1, 1), [(64, 64, 64)])
        image.adjust_gamma(gamma_red=2.0, gamma_green=1.0, gamma_blue=0.5)
        self.assertEqual(self.pixels(image), [(128, 64, 16)])
        with self.assertRaisesRegex(RuntimeError, "positive"):
            image.adjust_gamma(0.0)
        with self.assertRaisesRegex(RuntimeError, "between -100 and 100"):
            image.adjust_contrast(150.0)
        self.assertEqual(self.pixels(image), [(128, 64, 16)])

    @unittest.skipUnless(HAVE_MAGICK, "needs ImageMagick")
    def test_gamma_agrees_with_imagemagick(self):
        data = [(x * 9 % 256, x * 5 % 256, 255 - x * 4) for x in range(60)]
        source = self.make("RGB", (60, 1), data)
        for gammas in [(2.2, 2.2, 2.2), (1.8, 0.7, 1.3)]:
            with self.subTest(gammas=gammas):
                out = self.path()
                outside.run(["convert", source, "-gamma", "%g,%g,%g" % gammas, "PNG24:" + out])
                expected = pillow("read", out)["data"]
                image = self.load(source)
                image.adjust_gamma(*gammas)
                got = self.pixels(image)
                worst = max(abs(a[c] - b[c]) for a, b in zip(got, expected) for c in range(3))
                self.assertLessEqual(worst, 1)


class ReplaceColorTest(RasterTestCase):

    def test_replace_color(self):
        data = [(10, 20, 30, 255), (12, 22, 28, 254), (13, 20, 30, 255), (10, 20, 30, 200)]
        replaced = (1, 2, 3, 100)
        expected = [replaced, replaced, data[2], data[3]]
        cases = [("colors", lambda im: im.replace_color(Color.from_argb(255, 10, 20, 30), 2,
                                                        Color.from_argb(100, 1, 2, 3))),
                 ("argb", lambda im: im.replace_color(argb(255, 10, 20, 30), 2, argb(100, 1, 2, 3))),
                 ("keywords", lambda im: im.replace_color(old_color_argb=argb(255, 10, 20, 30), old_color_diff=2,
                                                          new_color_argb=argb(100, 1, 2, 3)))]
        for name, op in cases:
            with self.subTest(name):
                image = self.image("RGBA", (4, 1), data)
                op(image)
                self.assertEqual(self.pixels(image), expected)

    def test_replace_color_argb_range(self):
        image = self.image("RGB", (2, 1), [(0, 0, 0), (9, 9, 9)])
        # Opaque black written unsigned is out of the INT32 range; both attempts fail.
        with self.assertRaises(TypeError) as e:
            image.replace_color(2 ** 32 - 2 ** 24, 0, -1)
        self.assertEqual(len(e.exception.args[0]), 2)
        image.replace_color(-2 ** 24, 0, -1)
        self.assertEqual(self.pixels(image), [(255, 255, 255), (9, 9, 9)])

    def test_replace_non_transparent_colors(self):
        data = [(10, 20, 30, 0), (10, 20, 30, 128), (10, 20, 30, 255)]
        for name, colour in [("color", Color.from_argb(7, 200, 100, 50)), ("argb", argb(7, 200, 100, 50))]:
            with self.subTest(name):
                image = self.image("RGBA", (3, 1), data)
                image.replace_non_transparent_colors(colour)
                px = self.pixels(image)
                self.assertEqual(px[1:], [(200, 100, 50, 128), (200, 100, 50, 255)])
                self.assertEqual(px[0][3], 0)


class FilterAndBitmapTest(RasterTestCase):

    def test_filter_needs_options(self):
        image = self.image("RGB", (4, 4), gradient(4, 4))
        with self.assertRaisesRegex(RuntimeError, "options"):
            image.filter(Rectangle(0, 0, 4, 4), None)
        with self.assertRaises(TypeError):
            image.filter(Rectangle(0, 0, 4, 4), 5)


if __name__ == "__main__":
    unittest.main()


class ResizeTypesTest(unittest.TestCase):

    def test_members(self):
        self.assertEqual(len(ResizeType), 17)
        self.assertEqual(ResizeType.BELL, 16)
        self.assertEqual([m.name for m in ResizeType][:6],
                         ["NONE", "LEFT_TOP_TO_LEFT_TOP", "RIGHT_TOP_TO_RIGHT_TOP", "RIGHT_BOTTOM_TO_RIGHT_BOTTOM",
                          "LEFT_BOTTOM_TO_LEFT_BOTTOM", "CENTER_TO_CENTER"])
        with self.assertRaises(ValueError):
            ResizeType(17)
        self.assertEqual(len(RotateFlipType), 16)
        self.assertEqual(RotateFlipType.ROTATE_180_FLIP_XY, 14)
        self.assertNotEqual(RotateFlipType.ROTATE_180_FLIP_XY, RotateFlipType.ROTATE_NONE_FLIP_NONE)
        # Rotation index plus four times the flip index.
        for rotation, turn in enumerate(["NONE", "90", "180", "270"]):
            for flip, axis in enumerate(["NONE", "X", "Y", "XY"]):
                self.assertEqual(RotateFlipType["ROTATE_%s_FLIP_%s" % (turn, axis)], rotation + 4 * flip)


class ImageResizeSettingsTest(unittest.TestCase):

    def test_properties_read_back(self):
        s = ImageResizeSettings()
        # The defaults: Lanczos, no smoothing pass, median cut, 256 entries.
        self.assertEqual((s.mode, s.filter_type, s.color_quantization_method, s.color_compare_method,
                          s.entries_count),
                         (ResizeType.LANCZOS_RESAMPLE, ImageFilterType.NONE, ColorQuantizationMethod.NONE,
                          ColorCompareMethod.EUCLIDIAN, 256))
        s.mode = ResizeType.LANCZOS_RESAMPLE
        self.assertIs(s.mode, ResizeType.LANCZOS_RESAMPLE)
        self.assertEqual(s.mode, 6)
        cases = [("mode", ResizeType.MITCHELL), ("filter_type", ImageFilterType.SMALL_RECTANGULAR),
                 ("color_quantization_method", ColorQuantizationMethod.POPULARITY),
                 ("color_compare_method", ColorCompareMethod.EUCLIDIAN), ("entries_count", 16)]
        for name, value in cases:
            with self.subTest(name):
                setattr(s, name, value)
                self.assertEqual(getattr(s, name), value)
                self.assertIs(type(getattr(s, name)), type(value))

    def test_refused_values(self):
        s = ImageResizeSettings()
        with self.assertRaises(TypeError):
            ImageResizeSettings(1)
        with self.assertRaisesRegex(TypeError, "can't build ResizeType value from 'int'"):
            s.mode = 1
        with self.assertRaisesRegex(OverflowError, "out of the INT32 range"):
            s.entries_count = 2 ** 31
        with self.assertRaises(TypeError):
            del s.mode
        self.assertEqual(s.mode, ResizeType.LANCZOS_RESAMPLE)

