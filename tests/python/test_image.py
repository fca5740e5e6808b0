"""Images from Python: Image.load from paths and every kind of Python
stream, formats told by their first bytes, what an image reports of
itself, saving back and with options, the overload decisions of save,
resizing and flipping, and what a disposed image still answers."""

import datetime
import glob
import io
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import outside
import support

import vemora.psd as psd

# A raw binary stream over bytes, as users write one.
from test_streams import Raw

CORPUS = support.CORPUS

# name, Pillow format, Pillow mode, the format the file is read as, bits
# per pixel as the file stores them
FIXTURES = [
    ("a.png", "PNG", "RGBA", psd.FileFormat.PNG, 32),
    ("a.jpg", "JPEG", "RGB", psd.FileFormat.JPEG, 24),
    ("a.tif", "TIFF", "RGBA", psd.FileFormat.TIFF, 32),
    ("a.bmp", "BMP", "RGB", psd.FileFormat.BMP, 24),
    ("a.gif", "GIF", "P", psd.FileFormat.GIF, 8),
    ("a.jp2", "JPEG2000", "RGB", psd.FileFormat.JPEG2000, 24),
]
WIDTH, HEIGHT = 37, 23


def make_fixtures(folder):
    if not outside.HAVE_PILLOW:
        return False
    outside.oracle("image/make_fixtures", folder, str(WIDTH), str(HEIGHT),
                   json.dumps([(n, f, m) for n, f, m, _, _ in FIXTURES]))
    return True


def small_psd():
    """A small document of the corpus, or None."""
    files = sorted(glob.glob(os.path.join(CORPUS, "psdtools", "**", "*.psd"), recursive=True))
    files = [f for f in files if os.path.getsize(f) < 100000]
    return files[0] if files else None


def psd_size(path):
    with open(path, "rb") as fh:
        head = fh.read(26)
    height, width = struct.unpack(">II", head[14:22])
    return width, height


def raster(image):
    return psd.RasterImage._cast_to(image).value


def png_options():
    return psd.imageoptions.PngOptions()


class ImageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        if not make_fixtures(cls.dir):
            shutil.rmtree(cls.dir)
            raise unittest.SkipTest("Pillow (python3-pil under /usr/bin/python3) is not installed")
        cls.fixtures = [f for f in FIXTURES if os.path.exists(os.path.join(cls.dir, f[0]))]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def bytes_of(self, name):
        with open(self.path(name), "rb") as fh:
            return fh.read()

    def copy(self, name, to):
        target = self.path(to)
        shutil.copy(self.path(name), target)
        self.addCleanup(lambda: os.path.exists(target) and os.remove(target))
        return target

    # ------------------------------------------------------------ loading

    def test_load_from_a_path_and_every_kind_of_python_stream(self):
        self.assertGreaterEqual(len(self.fixtures), 5)
        for name, _, _, fmt, bits in self.fixtures:
            data = self.bytes_of(name)
            sources = [("path", lambda: self.path(name)), ("BytesIO", lambda: io.BytesIO(data)),
                       ("file", lambda: open(self.path(name), "rb")), ("RawIOBase", lambda: Raw(data))]
            for kind, source in sources:
                with self.subTest(name=name, source=kind):
                    src = source()
                    with psd.Image.load(src) as image:
                        self.assertIs(type(image), psd.Image)
                        self.assertEqual((image.width, image.height), (WIDTH, HEIGHT))
                        self.assertEqual(image.file_format, fmt)
                        self.assertEqual(image.bits_per_pixel, bits)
                    if hasattr(src, "close"):
                        src.close()

    def test_format_detection_and_what_cannot_be_loaded(self):
        webp = b"RIFF\x10\x00\x00\x00WEBPVP8 " + bytes(8)
        unknown = b"not an image at all"
        cases = [(name, self.bytes_of(name), fmt, True) for name, _, _, fmt, _ in self.fixtures]
        cases += [("webp", webp, psd.FileFormat.WEBP, False), ("unknown", unknown, psd.FileFormat.UNDEFINED, False)]
        for name, data, fmt, loadable in cases:
            with self.subTest(name=name):
                self.assertEqual(psd.Image.get_file_format(io.BytesIO(data)), fmt)
                self.assertIs(psd.Image.can_load(io.BytesIO(data)), loadable)
                target = self.path("detect.bin")
                with open(target, "wb") as fh:
                    fh.write(data)
                self.assertEqual(psd.Image.get_file_format(target), fmt)
                self.assertIs(psd.Image.can_load(target), loadable)
                self.assertIs(psd.Image.can_load(target, None), loadable)
                if not loadable:
                    with self.assertRaises(RuntimeError) as cm:
                        psd.Image.load(io.BytesIO(data))
                    self.assertIn("ImageLoadException", str(cm.exception))
                    self.assertIn("Webp" if name == "webp" else "not a PSD, PSB or other image file",
                                  str(cm.exception))

    def test_load_decisions(self):
        path = self.path("a.png")
        self.assertEqual(psd.Image.load(path, None).width, WIDTH)                 # attempt 1, null options
        self.assertEqual(psd.Image.load(path, psd.LoadOptions()).width, WIDTH)    # attempt 1
        self.assertEqual(psd.Image.load(file_path=path).width, WIDTH)             # attempt 2
        self.assertEqual(psd.Image.load(io.BytesIO(self.bytes_of("a.png")), psd.LoadOptions()).width, WIDTH)
        for bad in ((path.encode(),), (os.fspath(path) and __import__("pathlib").Path(path),), (5,)):
            with self.subTest(argument=type(bad[0]).__name__):
                with self.assertRaises(TypeError) as cm:
                    psd.Image.load(*bad)
                self.assertEqual(len(cm.exception.args[0]), 4)
        with self.assertRaises(TypeError) as cm:
            psd.Image.load(path, stream=io.BytesIO())
        self.assertEqual(len(cm.exception.args[0]), 4)
        with self.assertRaises(RuntimeError) as cm:
            psd.Image.load(self.path("missing.png"))
        self.assertIn("FileNotFoundException", str(cm.exception))
        self.assertIsInstance(psd.Image.get_file_format(path), psd.FileFormat)
        for cls in (psd.Image, psd.RasterImage, psd.DataStreamSupporter, psd.VectorImage):
            with self.subTest(type=cls.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    cls()

    # ---------------------------------------------------------- reporting

    def test_what_an_image_reports(self):
        with psd.Image.load(self.path("a.png")) as image:
            self.assertEqual((image.size.width, image.size.height), (WIDTH, HEIGHT))
            self.assertEqual((image.bounds.x, image.bounds.y, image.bounds.width, image.bounds.height),
                             (0, 0, WIDTH, HEIGHT))
            self.assertFalse(image.use_palette)
            self.assertIsNone(image.palette)
            r = raster(image)
            self.assertTrue(r.has_alpha)
            self.assertAlmostEqual(r.horizontal_resolution, 300, delta=0.5)
            self.assertAlmostEqual(r.vertical_resolution, 150, delta=0.5)
            self.assertLess(r.image_opacity, 1.0)
            self.assertGreater(r.image_opacity, 0.5)
        with psd.Image.load(self.path("a.gif")) as gif:
            self.assertTrue(gif.use_palette)
            self.assertGreater(gif.palette.entries_count, 1)
            self.assertFalse(raster(gif).has_alpha and gif.bits_per_pixel != 8)
        with psd.Image.load(self.path("a.jpg")) as jpeg:
            self.assertFalse(raster(jpeg).has_alpha)
            self.assertAlmostEqual(raster(jpeg).image_opacity, 1.0)

    def test_settings_read_back(self):
        image = psd.Image.load(self.path("a.bmp"))
        r = raster(image)
        cases = [("buffer_size_hint", 4096), ("auto_adjust_palette", True), ("has_background_color", True),
                 ("premultiply_components", True), ("use_raw_data", True), ("update_xmp_data", True),
                 ("has_transparent_color", True), ("horizontal_resolution", 72.0), ("vertical_resolution", 96.0)]
        for name, value in cases:
            with self.subTest(name=name):
                target = image if hasattr(psd.Image, name) else r
                setattr(target, name, value)
                self.assertEqual(getattr(target, name), value)
        image.background_color = psd.Color.from_argb(255, 10, 20, 30)
        self.assertEqual(image.background_color.to_argb(), psd.Color.from_argb(255, 10, 20, 30).to_argb())
        r.transparent_color = psd.Color.from_argb(255, 1, 2, 3)
        self.assertEqual(r.transparent_color.b, 3)
        r.set_resolution(200.0, 100.0)
        self.assertEqual((r.horizontal_resolution, r.vertical_resolution), (200.0, 100.0))
        with self.assertRaises(RuntimeError):
            r.set_resolution(0.0, 100.0)
        with self.assertRaisesRegex(TypeError, "can't build Color value from 'NoneType'"):
            image.background_color = None
        with self.assertRaises(OverflowError):
            image.buffer_size_hint = 2 ** 31
        palette = psd.ColorPalette([-1, -16777216])
        image.palette = palette
        with self.assertRaises(TypeError):
            del image.palette
        self.assertEqual(image.palette.entries_count, 2)
        image.palette = None
        self.assertIsNone(image.palette)

    def test_modify_date(self):
        path = self.copy("a.png", "dated.png")
        os.utime(path, (1_500_000_000, 1_500_000_000))
        r = raster(psd.Image.load(path))
        self.assertEqual(r.get_modify_date(True), datetime.datetime.fromtimestamp(1_500_000_000, datetime.timezone.utc))
        self.assertEqual(r.get_modify_date(False), datetime.datetime(1, 1, 1))
        before = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(seconds=5)
        r.resize(5, 5)
        self.assertGreater(r.get_modify_date(False), before)

    # ----------------------------------------------------------- geometry

    def test_resize_rotate_and_proportions(self):
        image = psd.Image.load(self.path("a.png"))
        image.resize(10, 5)
        self.assertEqual((image.width, image.height), (10, 5))
        image.resize(20, 10, psd.ResizeType.BILINEAR_RESAMPLE)
        image.resize_width_proportionally(40)
        self.assertEqual((image.width, image.height), (40, 20))
        image.resize_height_proportionally(5, psd.ResizeType.LANCZOS_RESAMPLE)
        self.assertEqual((image.width, image.height), (10, 5))
        image.rotate_flip(psd.RotateFlipType.ROTATE_90_FLIP_X)
        self.assertEqual((image.width, image.height), (5, 10))
        with self.assertRaises(TypeError) as cm:
            image.resize(2, 2, 3)
        self.assertEqual(len(cm.exception.args[0]), 3)
        with self.assertRaisesRegex(TypeError, "can't build RotateFlipType value"):
            image.rotate_flip(1)
        self.assertEqual(psd.Image.get_proportional_width(40, 20, 5), 10)
        self.assertEqual(psd.Image.get_proportional_height(40, 20, 10), 5)
        with self.assertRaisesRegex(OverflowError, "INT32"):
            psd.Image.get_proportional_width(2 ** 31, 1, 1)
        fit = psd.Image.get_fitting_rectangle(psd.Rectangle(30, 20, 50, 50), WIDTH, HEIGHT)
        self.assertEqual((fit.x, fit.y, fit.width, fit.height), (30, 20, WIDTH - 30, HEIGHT - 20))
        whole = psd.Image.get_fitting_rectangle(psd.Rectangle(), [0] * (WIDTH * HEIGHT), WIDTH, HEIGHT)
        self.assertEqual((whole.width, whole.height), (WIDTH, HEIGHT))
        with self.assertRaises(RuntimeError):
            psd.Image.get_fitting_rectangle(psd.Rectangle(), [0] * 3, WIDTH, HEIGHT)

    # ------------------------------------------------------------- saving

    def load_back(self, source):
        if isinstance(source, io.BytesIO):
            source.seek(0)
        image = psd.Image.load(source)
        return image.file_format, image.width, image.height

    def test_save_decisions(self):
        """Each row is decided by the attempt the call's arguments select,
        seen by where and how the image was written."""
        rect = psd.Rectangle(0, 0, 5, 4)
        out = self.path("out.img")
        self.addCleanup(lambda: os.path.exists(out) and os.remove(out))
        png = psd.FileFormat.PNG
        bmp = psd.FileFormat.BMP
        rows = [
            # call, where the image goes, (format, width, height)
            ("path, options", lambda i, s: i.save(out, png_options()), "path", (png, WIDTH, HEIGHT)),
            ("path, options, bounds", lambda i, s: i.save(out, png_options(), rect), "path", (png, 5, 4)),
            ("stream, options", lambda i, s: i.save(s, png_options()), "stream", (png, WIDTH, HEIGHT)),
            ("stream, options, bounds", lambda i, s: i.save(s, png_options(), rect), "stream", (png, 5, 4)),
            ("stream", lambda i, s: i.save(s), "stream", (bmp, WIDTH, HEIGHT)),
            ("path", lambda i, s: i.save(out), "path", (bmp, WIDTH, HEIGHT)),
            ("path, True", lambda i, s: i.save(out, True), "path", (bmp, WIDTH, HEIGHT)),
            ("keywords file_path", lambda i, s: i.save(file_path=out), "path", (bmp, WIDTH, HEIGHT)),
            ("keywords file_path, over_write", lambda i, s: i.save(file_path=out, over_write=True), "path",
             (bmp, WIDTH, HEIGHT)),
            ("keywords stream, options_base", lambda i, s: i.save(stream=s, options_base=png_options()), "stream",
             (png, WIDTH, HEIGHT)),
            ("path, empty bounds", lambda i, s: i.save(out, png_options(), psd.Rectangle()), "path",
             (png, WIDTH, HEIGHT)),
        ]
        for wrap in ("Image", "RasterImage"):
            for what, call, where, expected in rows:
                with self.subTest(wrapper=wrap, call=what):
                    image = psd.Image.load(self.path("a.bmp"))
                    if wrap == "RasterImage":
                        image = raster(image)
                    stream = io.BytesIO()
                    call(image, stream)
                    self.assertEqual(self.load_back(out if where == "path" else stream), expected)
                    if where == "path":
                        os.remove(out)

    def test_save_refusals_list_every_attempt(self):
        image = psd.Image.load(self.path("a.bmp"))
        for target, count in ((image, 8), (raster(image), 8), (psd.DataStreamSupporter._cast_to(image).value, 4)):
            with self.subTest(type=type(target).__name__):
                with self.assertRaises(TypeError) as cm:
                    target.save(5)
                self.assertEqual(len(cm.exception.args[0]), count)
                self.assertTrue(all(isinstance(m, str) for m in cm.exception.args[0]))
        # None is a null stream for the stream attempt, a null options
        # object for the path-and-options attempt: .NET refuses both.
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException.*stream"):
            image.save(None)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException.*options"):
            image.save(self.path("never.png"), None)
        self.assertFalse(os.path.exists(self.path("never.png")))

    def test_save_without_arguments_writes_back_where_the_image_came_from(self):
        path = self.copy("a.bmp", "back.bmp")
        image = psd.Image.load(path)
        image.resize(7, 3)
        image.save()
        self.assertEqual(self.load_back(path), (psd.FileFormat.BMP, 7, 3))
        # A stream container is written from its start and cut to the image.
        stream = io.BytesIO(self.bytes_of("a.png") + b"trailing bytes")
        image = psd.Image.load(stream)
        image.resize(4, 4)
        psd.DataStreamSupporter._cast_to(image).value.save()
        self.assertEqual(self.load_back(stream), (psd.FileFormat.PNG, 4, 4))
        self.assertNotIn(b"trailing bytes", stream.getvalue())
        created = psd.Image.create(png_options(), 3, 2)
        with self.assertRaisesRegex(RuntimeError, "no container"):
            created.save()

    def test_a_refused_or_failed_save_leaves_the_file_as_it_was(self):
        path = self.copy("a.gif", "kept.gif")
        original = self.bytes_of("kept.gif")
        image = psd.Image.load(self.path("a.png"))
        with self.assertRaisesRegex(RuntimeError, "IOException"):
            image.save(path, False)
        self.assertEqual(self.bytes_of("kept.gif"), original)
        jpeg = psd.imageoptions.JpegOptions()
        jpeg.bits_per_channel = 12  # refused by the baseline encoder
        with self.assertRaises(RuntimeError):
            image.save(path, jpeg)
        self.assertEqual(self.bytes_of("kept.gif"), original)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(set(os.listdir(self.dir))))
        self.assertFalse([f for f in os.listdir(self.dir) if "vemora-tmp" in f])

    def test_create_and_can_save(self):
        image = psd.Image.create(png_options(), 6, 4)
        self.assertIs(type(image), psd.Image)
        self.assertEqual((image.width, image.height, image.file_format), (6, 4, psd.FileFormat.PNG))
        self.assertTrue(image.can_save(psd.imageoptions.JpegOptions()))
        stream = io.BytesIO()
        image.save(stream, psd.imageoptions.JpegOptions())
        self.assertEqual(stream.getvalue()[:3], b"\xff\xd8\xff")
        with self.assertRaises(RuntimeError):
            psd.Image.create(png_options(), 0, 4)

    def test_default_and_original_options(self):
        png = psd.Image.load(self.path("a.png"))
        original = png.get_original_options()
        self.assertIs(type(original), psd.ImageOptionsBase)
        cast = psd.imageoptions.PngOptions._cast_to(original).value
        self.assertEqual(cast.color_type, psd.fileformats.png.PngColorType.TRUECOLOR_WITH_ALPHA)
        self.assertEqual(cast.bit_depth, 8)
        self.assertAlmostEqual(cast.resolution_settings.horizontal_resolution, 300, delta=0.5)
        # Saving with them writes the format again.
        stream = io.BytesIO()
        png.save(stream, original)
        self.assertEqual(self.load_back(stream)[0], psd.FileFormat.PNG)
        jpeg = psd.Image.load(self.path("a.jpg"))
        default = jpeg.get_default_options(None)
        self.assertEqual(psd.imageoptions.JpegOptions._cast_to(default).code != 0, True)
        self.assertIsNotNone(psd.imageoptions.PngOptions._cast_to(png.get_default_options([])).value)
        jpeg_original = psd.imageoptions.JpegOptions._cast_to(jpeg.get_original_options()).value
        self.assertEqual(jpeg_original.color_type, psd.fileformats.jpeg.JpegCompressionColorMode.Y_CB_CR)
        bmp = psd.Image.load(self.path("a.bmp"))
        bmp_default = psd.imageoptions.BmpOptions._cast_to(bmp.get_default_options(None))
        self.assertEqual(bmp_default.value.bits_per_pixel, 24)

    def test_psd_opens_as_its_composite(self):
        path = small_psd()
        if path is None:
            self.skipTest("no corpus")
        with psd.Image.load(path) as image:
            self.assertIs(type(image), psd.Image)
            self.assertEqual((image.width, image.height), psd_size(path))
            self.assertEqual(image.file_format, psd.FileFormat.PSD)
            self.assertFalse(image.is_cached)
            stream = io.BytesIO()
            image.save(stream)
            with open(path, "rb") as fh:
                self.assertEqual(stream.getvalue(), fh.read())
            flat = io.BytesIO()
            image.save(flat, png_options())
            self.assertEqual(self.load_back(flat), (psd.FileFormat.PNG,) + psd_size(path))
            image.cache_data()
            self.assertTrue(image.is_cached)
            # The layers follow a resize, and a save still writes them.
            image.resize(2, 2)
            self.assertEqual((image.width, image.height), (2, 2))
            stream = io.BytesIO()
            image.save(stream)
            with psd.Image.load(io.BytesIO(stream.getvalue())) as back:
                self.assertEqual((back.width, back.height), (2, 2))

    def test_a_top_level_image_has_no_container(self):
        # Only a layer lies within another image; every image loaded or
        # created here is a whole one.
        images = [("png", lambda: psd.Image.load(self.path("a.png"))),
                  ("jpeg stream", lambda: psd.Image.load(io.BytesIO(self.bytes_of("a.jpg")))),
                  ("created", lambda: psd.Image.create(png_options(), 2, 2))]
        path = small_psd()
        if path is not None:
            images.append(("psd", lambda: psd.Image.load(path)))
        for name, make in images:
            with self.subTest(image=name):
                with make() as image:
                    self.assertIsNone(image.container)
                    self.assertIsNone(raster(image).container)

    def test_data_stream_container(self):
        image = psd.Image.load(io.BytesIO(self.bytes_of("a.png")))
        container = image.data_stream_container
        self.assertIsInstance(container, psd.StreamContainer)
        self.assertEqual(container.to_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        self.assertIsNone(psd.Image.create(png_options(), 2, 2).data_stream_container)

    # ---------------------------------------------------------- disposal

    def test_a_disposed_image_refuses_every_member_but_disposed(self):
        image = psd.Image.load(self.path("a.png"))
        r = raster(image)
        with image as same:
            self.assertIs(same, image)
        self.assertTrue(image.disposed)
        self.assertTrue(r.disposed)  # the same .NET object
        calls = [lambda: image.width, lambda: image.height, lambda: image.size, lambda: image.bounds,
                 lambda: image.file_format, lambda: image.palette, lambda: image.bits_per_pixel,
                 lambda: image.save(), lambda: image.save(io.BytesIO()), lambda: image.resize(2, 2),
                 lambda: image.rotate_flip(psd.RotateFlipType.ROTATE_90_FLIP_NONE), lambda: image.cache_data(),
                 lambda: image.is_cached, lambda: image.save(io.BytesIO(), png_options()),
                 lambda: r.get_modify_date(True), lambda: r.has_alpha, lambda: r.horizontal_resolution,
                 lambda: r.load_argb_32_pixels(psd.Rectangle(0, 0, 1, 1))]
        for i, call in enumerate(calls):
            with self.subTest(call=i):
                with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
                    call()
        image.dispose() if hasattr(image, "dispose") else image.__exit__(None, None, None)
        self.assertTrue(image.disposed)


if __name__ == "__main__":
    unittest.main()
