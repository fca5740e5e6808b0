"""The image filters as a Python program uses them: the option classes of
vemora.psd.imagefilters.filteroptions, and the filter operation of raster
images and documents, checked against exact small results, against
ImageMagick for the same parameters, and by what a deconvolution
restores."""

import json
import math
import os
import shutil
import subprocess
import tempfile
import unittest

import outside

import vemora.psd as psd
from vemora.psd import Image, RasterImage, Rectangle
PsdImage = psd.fileformats.psd.PsdImage
Layer = psd.fileformats.psd.layers.Layer
fo = psd.imagefilters.filteroptions

HAVE_PILLOW = outside.HAVE_PILLOW
HAVE_MAGICK = outside.HAVE_MAGICK

CONCRETE = [fo.BigRectangularFilterOptions, fo.SmallRectangularFilterOptions, fo.MedianFilterOptions,
            fo.BilateralSmoothingFilterOptions, fo.GaussianBlurFilterOptions, fo.SharpenFilterOptions,
            fo.GaussWienerFilterOptions, fo.MotionWienerFilterOptions]


def argb_of(rgba):
    r, g, b, a = rgba
    v = (a << 24) | (r << 16) | (g << 8) | b
    return v - (1 << 32) if v >= 1 << 31 else v


def rgba_of(v):
    v &= 0xFFFFFFFF
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24)


def pattern(w, h):
    """Grey bars, wider further down, as (r, g, b, a)."""
    return [((220,) * 3 if (x // (3 + y // 16)) % 2 else (30,) * 3) + (255,) for y in range(h) for x in range(w)]


def noise(w, h, seed=1):
    out, s = [], seed
    for _ in range(w * h):
        px = []
        for _ in range(3):
            s = (s * 1103515245 + 12345) & 0x7FFFFFFF
            px.append((s >> 16) & 255)
        out.append(tuple(px) + (255,))
    return out


def psnr(a, b):
    se = sum((p[c] - q[c]) ** 2 for p, q in zip(a, b) for c in range(3))
    mse = se / (3.0 * len(a))
    return float("inf") if mse == 0 else 10 * math.log10(255.0 ** 2 / mse)


class OptionsTest(unittest.TestCase):

    def test_modules_and_types(self):
        imagefilters = psd.imagefilters
        self.assertEqual(imagefilters.__path__, [])
        self.assertEqual(imagefilters.__package__, "vemora.psd.imagefilters")
        self.assertEqual(fo.__package__, "vemora.psd.imagefilters")
        self.assertFalse(hasattr(fo, "__path__"))
        for cls in CONCRETE + [fo.ConvolutionFilterOptions, fo.DeconvolutionFilterOptions]:
            with self.subTest(cls.__name__):
                self.assertTrue(issubclass(cls, fo.FilterOptionsBase))
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})
        self.assertTrue(issubclass(fo.SharpenFilterOptions, fo.ConvolutionFilterOptions))
        self.assertTrue(issubclass(fo.MotionWienerFilterOptions, fo.DeconvolutionFilterOptions))

    def test_abstract_classes_have_no_constructor(self):
        for cls in (fo.FilterOptionsBase, fo.ConvolutionFilterOptions, fo.DeconvolutionFilterOptions):
            with self.subTest(cls.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    cls()

    def test_defaults(self):
        # The values the parameterless forms start from.
        cases = [(fo.BilateralSmoothingFilterOptions(), dict(size=5, spatial_factor=1.0, spatial_power=2.0,
                                                             color_factor=30.0, color_power=1.0)),
                 (fo.GaussianBlurFilterOptions(), dict(radius=2, sigma=1.0, factor=1.0, bias=0)),
                 (fo.SharpenFilterOptions(), dict(size=3, sigma=1.0, factor=1.0, bias=0)),
                 (fo.GaussWienerFilterOptions(), dict(radius=2, smooth=1.0, snr=100.0, brightness=1.0,
                                                      grayscale=False, is_partial_loaded=False))]
        for options, values in cases:
            for name, value in values.items():
                with self.subTest(type(options).__name__ + "." + name):
                    got = getattr(options, name)
                    self.assertEqual(got, value)
                    self.assertIs(type(got), type(value))

    def test_constructors_and_overloads(self):
        for args, kwargs in [((3, 1.5), {}), ((), dict(radius=3, sigma=1.5)), ((3,), dict(sigma=1.5))]:
            with self.subTest(args=args, kwargs=kwargs):
                g = fo.GaussianBlurFilterOptions(*args, **kwargs)
                self.assertEqual((g.radius, g.sigma), (3, 1.5))
        failures = [(fo.GaussianBlurFilterOptions, (3,), {}), (fo.GaussWienerFilterOptions, (), dict(radius=3, sigma=1)),
                    (fo.SharpenFilterOptions, (3.0, 1.0), {}), (fo.BilateralSmoothingFilterOptions, ("5",), {})]
        for cls, args, kwargs in failures:
            with self.subTest(cls.__name__):
                with self.assertRaises(TypeError) as e:
                    cls(*args, **kwargs)
                self.assertIsInstance(e.exception.args[0], list)
                self.assertEqual(len(e.exception.args[0]), 2)
        with self.assertRaises(TypeError) as e:
            fo.MotionWienerFilterOptions()
        self.assertNotIsInstance(e.exception.args[0], list)
        m = fo.MotionWienerFilterOptions(5, 1, 45)
        self.assertEqual((m.length, m.smooth, m.angle), (5, 1.0, 45.0))
        self.assertEqual(fo.MedianFilterOptions(size=7).size, 7)
        self.assertEqual(fo.BilateralSmoothingFilterOptions(9).size, 9)
        with self.assertRaises(OverflowError):
            fo.MedianFilterOptions(2147483648)
        with self.assertRaises(TypeError):
            fo.BigRectangularFilterOptions(1)
        with self.assertRaises(TypeError):
            fo.SmallRectangularFilterOptions(size=3)

    def test_properties_convert_and_keep_values(self):
        b = fo.BilateralSmoothingFilterOptions()
        b.spatial_factor = 2
        self.assertEqual(b.spatial_factor, 2.0)
        self.assertIs(type(b.spatial_factor), float)
        for bad in ("x", True):
            with self.assertRaisesRegex(TypeError, "numeric argument expected"):
                b.spatial_factor = bad
        g = fo.GaussWienerFilterOptions(3, 1.0)
        g.snr, g.brightness, g.grayscale = 50.0, 1.1, True
        self.assertEqual((g.snr, g.brightness, g.grayscale), (50.0, 1.1, True))
        with self.assertRaisesRegex(TypeError, "integer argument expected"):
            g.radius = True
        with self.assertRaises(OverflowError):
            g.radius = 2147483648
        with self.assertRaisesRegex(TypeError, "can't build bool"):
            g.grayscale = 1
        with self.assertRaises(AttributeError):
            g.is_partial_loaded = True
        self.assertEqual(g.radius, 3)
        s = fo.SharpenFilterOptions(5, 1.0)
        s.factor, s.bias = 0.5, 10
        self.assertEqual((s.factor, s.bias), (0.5, 10))
        with self.assertRaises(Exception):
            del s.size
        self.assertEqual(s.size, 5)

    def test_values_out_of_range_are_refused(self):
        # Nothing is kept of a refused value: the object stays as it was.
        cases = [(lambda: fo.MedianFilterOptions(0), None), (lambda: fo.MedianFilterOptions(-5), None),
                 (lambda: fo.MedianFilterOptions(46341), None), (lambda: fo.BilateralSmoothingFilterOptions(0), None),
                 (lambda: fo.GaussianBlurFilterOptions(0, 1.0), None),
                 (lambda: fo.GaussianBlurFilterOptions(3, 0.0), None),
                 (lambda: fo.GaussianBlurFilterOptions(3, -2.0), None),
                 (lambda: fo.GaussianBlurFilterOptions(3, float("nan")), None),
                 (lambda: fo.SharpenFilterOptions(-1, 1.0), None), (lambda: fo.SharpenFilterOptions(3, 0.0), None),
                 (lambda: fo.GaussWienerFilterOptions(0, 1.0), None),
                 (lambda: fo.MotionWienerFilterOptions(0, 1.0, 0.0), None),
                 (lambda: fo.MotionWienerFilterOptions(2147483647, 1.0, 0.0), None)]
        for make, _ in cases:
            with self.subTest(make):
                with self.assertRaisesRegex(RuntimeError, "Proxy error.*ArgumentOutOfRange"):
                    make()
        m = fo.MedianFilterOptions(5)
        for bad in (0, -1, 100000):
            with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRange"):
                m.size = bad
        self.assertEqual(m.size, 5)
        g = fo.GaussianBlurFilterOptions(3, 1.0)
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRange"):
            g.sigma = 0
        d = fo.GaussWienerFilterOptions()
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRange"):
            d.snr = -1
        self.assertEqual((g.sigma, d.snr), (1.0, 100.0))


class Images(unittest.TestCase):
    """In-memory documents of one opaque layer, read through their pixels."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-filters-")
        self.count = 0

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, suffix):
        self.count += 1
        return os.path.join(self.dir, "f%d%s" % (self.count, suffix))

    def png(self, w, h, pixels):
        """A PNG file of RGBA pixels (written by the module itself)."""
        image = self.document(w, h, pixels)
        path = self.path(".png")
        image.save(path, psd.imageoptions.PngOptions())
        return path

    def document(self, w, h, pixels):
        n = w * h
        layer = Layer(Rectangle(0, 0, w, h), bytes(p[0] for p in pixels), bytes(p[1] for p in pixels),
                      bytes(p[2] for p in pixels), "pixels")
        image = PsdImage(w, h)
        image.add_layer(layer)
        return image

    def raster(self, w, h, pixels):
        return RasterImage._cast_as(Image.load(self.png(w, h, pixels))).value

    @staticmethod
    def pixels_of(image, rect=None):
        rect = rect or Rectangle(0, 0, image.width, image.height)
        return [rgba_of(v) for v in image.load_argb_32_pixels(rect)]

    def magick(self, w, h, pixels, *operation):
        src, out = self.png(w, h, pixels), self.path(".png")
        outside.run(["convert", src] + list(operation) + ["-depth", "8", "PNG32:" + out])
        return self.pixels_of(RasterImage._cast_as(Image.load(out)).value)

    def assertClose(self, got, want, tolerance):
        worst = max(abs(p[c] - q[c]) for p, q in zip(got, want) for c in range(4))
        self.assertLessEqual(worst, tolerance)


class FilterTest(Images):

    def test_box_filters_exactly(self):
        # One bright pixel of 225 in black: its mean spreads over the window.
        w = h = 9
        src = [(0, 0, 0, 255)] * (w * h)
        src[4 * w + 4] = (225, 225, 225, 255)
        for options, side in [(fo.SmallRectangularFilterOptions(), 3), (fo.BigRectangularFilterOptions(), 5)]:
            with self.subTest(side):
                image = self.raster(w, h, src)
                image.filter(Rectangle(0, 0, w, h), options)
                got = self.pixels_of(image)
                level = round(225.0 / (side * side))
                for y in range(h):
                    for x in range(w):
                        inside = abs(x - 4) <= side // 2 and abs(y - 4) <= side // 2
                        self.assertEqual(got[y * w + x][:3], (level,) * 3 if inside else (0, 0, 0), (x, y))

    def test_convolution_factor_and_bias(self):
        src = [(100, 50, 0, 255)] * 16
        image = self.raster(4, 4, src)
        options = fo.GaussianBlurFilterOptions(1, 1.0)
        options.factor, options.bias = 0.5, 20
        image.filter(Rectangle(0, 0, 4, 4), options)
        self.assertEqual(set(self.pixels_of(image)), {(70, 45, 20, 255)})

    @unittest.skipUnless(HAVE_MAGICK, "needs ImageMagick")
    def test_against_imagemagick(self):
        w, h = 48, 40
        src = noise(w, h, 3)
        cases = [("median 3", fo.MedianFilterOptions(3), ["-median", "3"], 0),
                 ("median 7", fo.MedianFilterOptions(7), ["-median", "7"], 0),
                 ("blur 3x1.5", fo.GaussianBlurFilterOptions(3, 1.5), ["-blur", "3x1.5"], 2),
                 ("blur 6x2.5", fo.GaussianBlurFilterOptions(6, 2.5), ["-blur", "6x2.5"], 1),
                 ("sharpen 5 1.0", fo.SharpenFilterOptions(5, 1.0), ["-sharpen", "2x1.0"], 2)]
        for name, options, operation, tolerance in cases:
            with self.subTest(name):
                image = self.raster(w, h, src)
                image.filter(Rectangle(0, 0, w, h), options)
                self.assertClose(self.pixels_of(image), self.magick(w, h, src, *operation), tolerance)

    def test_rectangles_are_honoured(self):
        w, h = 30, 24
        src = noise(w, h, 5)
        rect = Rectangle(7, 5, 11, 9)
        for options in [fo.MedianFilterOptions(5), fo.GaussianBlurFilterOptions(3, 1.2),
                        fo.BilateralSmoothingFilterOptions(5), fo.SharpenFilterOptions(3, 1.0)]:
            with self.subTest(type(options).__name__):
                whole, part = self.raster(w, h, src), self.raster(w, h, src)
                whole.filter(Rectangle(0, 0, w, h), options)
                part.filter(rect, options)
                a, b = self.pixels_of(whole), self.pixels_of(part)
                for y in range(h):
                    for x in range(w):
                        inside = 7 <= x < 18 and 5 <= y < 14
                        want = a[y * w + x] if inside else src[y * w + x]
                        self.assertEqual(b[y * w + x], want, (x, y))
        # A deconvolution transforms the area with what lies around it, so
        # only what lies outside is known exactly: it stays as it was.
        part = self.raster(w, h, src)
        part.filter(rect, fo.GaussWienerFilterOptions(2, 1.0))
        b = self.pixels_of(part)
        changed = 0
        for y in range(h):
            for x in range(w):
                if 7 <= x < 18 and 5 <= y < 14:
                    changed += b[y * w + x] != src[y * w + x]
                else:
                    self.assertEqual(b[y * w + x], src[y * w + x], (x, y))
        self.assertGreater(changed, 50)

    def test_bilateral_keeps_edges_and_smooths(self):
        w, h = 20, 8
        src = [((40 if x < 10 else 200) + (x * 7 + y * 3) % 5 - 2,) * 3 + (255,) for y in range(h) for x in range(w)]
        image = self.raster(w, h, src)
        image.filter(Rectangle(0, 0, w, h), fo.BilateralSmoothingFilterOptions(7))
        got = self.pixels_of(image)
        for y in range(h):
            self.assertLessEqual(abs(got[y * w + 9][0] - 40), 3)
            self.assertLessEqual(abs(got[y * w + 10][0] - 200), 3)
        spread = max(p[0] for p in got[:10]) - min(p[0] for p in got[:10])
        self.assertLessEqual(spread, 3)

    def test_deconvolution_restores(self):
        w, h = 64, 64
        sharp = pattern(w, h)
        cases = [("gauss", fo.GaussianBlurFilterOptions(3, 1.0), fo.GaussWienerFilterOptions(3, 1.0), False),
                 ("gauss luminance", fo.GaussianBlurFilterOptions(3, 1.0), fo.GaussWienerFilterOptions(3, 1.0), True)]
        for name, blur, restore, luminance in cases:
            with self.subTest(name):
                image = self.raster(w, h, sharp)
                image.filter(Rectangle(0, 0, w, h), blur)
                blurred = self.pixels_of(image)
                restore.snr = 10000.0
                restore.grayscale = luminance
                image.filter(Rectangle(0, 0, w, h), restore)
                restored = self.pixels_of(image)
                self.assertGreaterEqual(psnr(restored, sharp) - psnr(blurred, sharp), 6.0)

    @unittest.skipUnless(HAVE_MAGICK, "needs ImageMagick")
    def test_motion_deconvolution_restores(self):
        # A horizontal motion of 9 pixels: the mean of 9 along each row.
        w, h = 64, 48
        sharp = pattern(w, h)
        kernel = "9x1:" + ",".join(["1"] * 9)
        blurred = self.magick(w, h, sharp, "-define", "convolve:scale=!", "-morphology", "Convolve", kernel)
        image = self.raster(w, h, blurred)
        options = fo.MotionWienerFilterOptions(9, 0.3, 0.0)
        options.snr = 1000.0
        image.filter(Rectangle(0, 0, w, h), options)
        self.assertGreaterEqual(psnr(self.pixels_of(image), sharp) - psnr(blurred, sharp), 6.0)

    def test_refusals(self):
        image = self.raster(4, 4, noise(4, 4))
        with self.assertRaisesRegex(RuntimeError, "options"):
            image.filter(Rectangle(0, 0, 4, 4), None)
        with self.assertRaisesRegex(TypeError, "can't build FilterOptionsBase value from 'int'"):
            image.filter(Rectangle(0, 0, 4, 4), 1)
        with self.assertRaisesRegex(TypeError, "can't build FilterOptionsBase value from"):
            image.filter(Rectangle(0, 0, 4, 4), image)
        with self.assertRaisesRegex(RuntimeError, "negative"):
            image.filter(Rectangle(0, 0, -2, 4), fo.MedianFilterOptions(3))

    def test_document_filters_layers_and_composite(self):
        w, h = 24, 16
        src = noise(w, h, 9)
        doc = self.document(w, h, src)
        rect = Rectangle(4, 3, 10, 8)
        doc.filter(rect, fo.MedianFilterOptions(3))
        alone = self.raster(w, h, src)
        alone.filter(rect, fo.MedianFilterOptions(3))
        want = self.pixels_of(alone)
        self.assertEqual(self.pixels_of(doc.layers[0]), want)
        self.assertEqual(self.pixels_of(doc), want)


def deep_noise(w, h, seed, clustered):
    """16-bit grey samples: spread over the whole range, or in a few clusters
    of close values (ties, and medians moving between histogram bins)."""
    out, s = [], seed
    for _ in range(w * h):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        v = s >> 8
        out.append((v % 4) * 9000 + (v >> 2) % 300 if clustered else v & 0xFFFF)
    return out


def median_by_sorting(w, h, values, size):
    """Each window's median, sorted on its own; beyond the edges the edge
    samples repeat."""
    r, out = size // 2, []
    for y in range(h):
        for x in range(w):
            window = sorted(values[min(max(y + j, 0), h - 1) * w + min(max(x + i, 0), w - 1)]
                            for j in range(-r, r + 1) for i in range(-r, r + 1))
            out.append(window[len(window) // 2])
    return out


@unittest.skipUnless(HAVE_PILLOW, "needs Pillow")
class DeepMedianTest(unittest.TestCase):
    """The median of 16-bit images, through RasterImage.filter."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-median16-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def gray16(self, name, w, h, values):
        path = os.path.join(self.dir, name)
        outside.oracle("pillow/save_gray16", path, str(w), str(h), input=json.dumps(values).encode())
        return path

    @staticmethod
    def samples(image, w, h):
        # Grey reaches every colour channel of the 64-bit pixels alike.
        return [v & 0xFFFF for v in image.load_argb_64_pixels(Rectangle(0, 0, w, h))]

    def test_median_of_16_bit_samples_is_the_window_median(self):
        w, h = 70, 23  # wider than one strip of columns
        for clustered in (False, True):
            values = deep_noise(w, h, 5, clustered)
            path = self.gray16("in%d.png" % clustered, w, h, values)
            for size in (3, 7, 15):
                with self.subTest(size=size, clustered=clustered):
                    image = RasterImage._cast_as(Image.load(path)).value
                    image.filter(Rectangle(0, 0, w, h), fo.MedianFilterOptions(size))
                    self.assertEqual(self.samples(image, w, h), median_by_sorting(w, h, values, size))

    @unittest.skipUnless(HAVE_MAGICK, "needs ImageMagick")
    def test_against_imagemagick_at_16_bits(self):
        w, h = 40, 30
        values = deep_noise(w, h, 9, False)
        path = self.gray16("in.png", w, h, values)
        out = os.path.join(self.dir, "magick.png")
        outside.run(["convert", path, "-median", "9", "-depth", "16", out])
        theirs = outside.oracle_json("pillow/values", out)
        image = RasterImage._cast_as(Image.load(path)).value
        image.filter(Rectangle(0, 0, w, h), fo.MedianFilterOptions(9))
        self.assertEqual(self.samples(image, w, h), theirs)


if __name__ == "__main__":
    unittest.main()
