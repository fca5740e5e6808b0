"""Palettes made from an image's colours, the document's raw data format and
resource versions, the PSD save options that touch metadata and the merged
image, and vector paths that move with the pixels of a turned or cropped
document, checked against known answers and psd-tools / exiftool."""
import io
import json
import os
import shutil
import struct
import tempfile
import unittest
import zlib

import outside
import support
import vemora.psd as psd

Color = psd.Color
ColorPaletteHelper = psd.ColorPaletteHelper
Image = psd.Image
PixelDataFormat = psd.PixelDataFormat
Rectangle = psd.Rectangle
RotateFlipType = psd.RotateFlipType
ColorModes = psd.fileformats.psd.ColorModes
PsdImage = psd.fileformats.psd.PsdImage
PsdOptions = psd.imageoptions.PsdOptions
rawcolor = psd.fileformats.psd.core.rawcolor

CORPUS = support.CORPUS


def png(width, height, rows, color_type=6, palette=None):
    """A PNG of 8-bit samples: RGBA rows of (r, g, b, a) tuples, or palette
    indices with `palette` a list of (r, g, b)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + (bytes(rows[y]) if color_type == 3 else b"".join(bytes(p) for p in rows[y]))
                   for y in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


RED, BLUE, GREEN, CLEAR = (255, 0, 0, 255), (0, 0, 255, 255), (0, 255, 0, 255), (0, 0, 0, 0)
# 4 x 2: three red, three blue, one green, one fully transparent pixel.
COLOURS = png(4, 2, [[RED, RED, RED, BLUE], [BLUE, BLUE, GREEN, CLEAR]])


def load(data):
    return Image.load(io.BytesIO(data))


class ImagePaletteTest(unittest.TestCase):

    def entries(self, palette):
        return [e & 0xFFFFFFFF for e in palette.argb_32_entries]

    def test_close_palettes_by_overload(self):
        red, blue, green = 0xFFFF0000, 0xFF0000FF, 0xFF00FF00
        with load(COLOURS) as image:
            cases = [
                # (arguments, the colours expected, whether a transparent entry ends them)
                ((image, 8), {red, blue, green}, True),
                ((image, Rectangle(0, 0, 3, 1), 8), {red}, False),
                ((image, Rectangle(3, 0, 1, 2), 8), {blue}, True),
                ((image, Rectangle(0, 0, 4, 2), 8, True), {red, blue, green}, True),
            ]
            for args, colours, transparent in cases:
                with self.subTest(args=args[1:]):
                    got = self.entries(ColorPaletteHelper.get_close_image_palette(*args))
                    if transparent:
                        self.assertEqual(got[-1], 0)
                        got = got[:-1]
                    self.assertEqual(sorted(got), sorted(colours))
            # Fewer entries than colours: the transparent entry still takes
            # one place and the rest hold means of the colours.
            two = self.entries(ColorPaletteHelper.get_close_image_palette(image, 2))
            self.assertEqual(len(two), 2)
            self.assertEqual(two[-1], 0)
            self.assertEqual(two[0] >> 24, 0xFF)
            keywords = ColorPaletteHelper.get_close_image_palette(image=image, dest_bounds=Rectangle(0, 0, 1, 1),
                                                                  entries_count=4)
            self.assertEqual(self.entries(keywords), [red])

    def test_the_image_palette_is_taken_when_asked(self):
        palette = [(255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)]
        indexed = png(2, 2, [[0, 1], [1, 0]], color_type=3, palette=palette)
        whole = Rectangle(0, 0, 2, 2)
        with load(indexed) as image:
            own = self.entries(ColorPaletteHelper.get_close_image_palette(image, whole, 16, True))
            self.assertEqual(own, [0xFF000000 | r << 16 | g << 8 | b for r, g, b in palette])
            used = self.entries(ColorPaletteHelper.get_close_image_palette(image, whole, 16, False))
            self.assertEqual(sorted(used), [0xFF0000FF, 0xFFFF0000])
            # A palette larger than asked is not taken as it is.
            self.assertEqual(len(ColorPaletteHelper.get_close_image_palette(image, whole, 2, True).argb_32_entries), 2)

    def test_uniform_and_downscale_palettes(self):
        with load(COLOURS) as image:
            uniform = ColorPaletteHelper.get_uniform_color_palette(image)
            self.assertIsInstance(uniform, psd.ColorPalette)
            got = self.entries(uniform)
            self.assertEqual(len(got), 256)
            # 3 bits of red, 3 of green, 2 of blue, red slowest.
            self.assertEqual([got[0], got[0b00100000], got[0b00000100], got[0b00000001], got[255]],
                             [0xFF000000, 0xFF240000, 0xFF002400, 0xFF000055, 0xFFFFFFFF])
            down = self.entries(ColorPaletteHelper.get_downscale_palette(image))
            self.assertEqual(down[-1], 0)
            self.assertEqual(sorted(down[:-1]), sorted([0xFFFF0000, 0xFF0000FF, 0xFF00FF00]))
            self.assertEqual(down[2], 0xFF00FF00)  # the least used colour comes last
        grey = png(2, 1, [[(10, 10, 10, 255), (200, 200, 200, 255)]])
        with load(grey) as image:
            self.assertEqual(ColorPaletteHelper.get_uniform_color_palette(image).entries_count, 256)

    def test_bad_arguments_are_refused(self):
        with load(COLOURS) as image:
            cases = [
                (lambda: ColorPaletteHelper.get_uniform_color_palette(None), "ArgumentNullException"),
                (lambda: ColorPaletteHelper.get_downscale_palette(None), "ArgumentNullException"),
                (lambda: ColorPaletteHelper.get_close_image_palette(None, 4), "ArgumentNullException"),
                (lambda: ColorPaletteHelper.get_close_image_palette(image, 0), "ArgumentOutOfRangeException"),
                (lambda: ColorPaletteHelper.get_close_image_palette(image, Rectangle(10, 10, 2, 2), 4),
                 "ArgumentException"),
            ]
            for call, error in cases:
                with self.subTest(error=error), self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertIn(error, str(caught.exception))


@unittest.skipUnless(os.path.isdir(CORPUS), "needs the corpus")
class DocumentFormatTest(unittest.TestCase):

    def test_raw_data_format_follows_the_document(self):
        cases = [
            ("agpsd/bitmap/src.psd", PixelDataFormat.rgb_indexed_1_bpp),
            ("psdtools/colormodes/4x4_8bit_grayscale.psd", PixelDataFormat.grayscale),
            ("agpsd/grayscale-alpha/src.psd", PixelDataFormat.grayscale_alpha),
            ("agpsd/indexed/src.psd", PixelDataFormat.rgb_indexed_8_bpp),
            ("psdtools/1layer.psd", PixelDataFormat.rgb_24_bpp),
            ("psdtools/blend-modes/group-divider-blend-mode.psd", PixelDataFormat.rgba_32_bpp),
            ("psdtools/colormodes/4x4_16bit_rgb.psd", PixelDataFormat.get_bgr(16)),
            ("psdtools/colormodes/4x4_8bit_cmyk.psd", PixelDataFormat.cmyk),
            ("psdtools/colormodes/4x4_16bit_cmyk.psd", PixelDataFormat.get_cmyk(16)),
            ("psdtools/colormodes/4x4_8bit_lab.psd", PixelDataFormat.get_cie_lab(8, 8, 8)),
        ]
        for name, expected in cases:
            with self.subTest(file=name), PsdImage(os.path.join(CORPUS, name)) as image:
                got = image.raw_data_format
                self.assertEqual((got.pixel_format, got.bits_per_pixel, list(got.channel_bits)),
                                 (expected.pixel_format, expected.bits_per_pixel, list(expected.channel_bits)))

    def test_minimal_version_of_every_block(self):
        # The version that introduced each block, by id.
        known = {1005: 0, 1033: 4, 1036: 5, 1039: 5, 1044: 5, 1057: 6, 1060: 7, 1072: 9}
        seen = set()
        for name in ("psdtools/layers/curves-with-vectormask.psd", "psdtools/1layer.psd", "agpsd/indexed/src.psd"):
            with PsdImage(os.path.join(CORPUS, name)) as image:
                for block in image.image_resources:
                    if block.id in known:
                        seen.add(block.id)
                        with self.subTest(id=block.id):
                            self.assertEqual(block.minimal_version, known[block.id])
        self.assertIn(1005, seen)
        self.assertIn(1060, seen)


@unittest.skipUnless(outside.HAVE_PSD_TOOLS and os.path.isdir(CORPUS), "needs psd-tools and the corpus")
class PsdSaveOptionsTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-psdopts-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def saved(self, image, options, name, reader="document_members/read_xmp"):
        path = os.path.join(self.dir, name)
        image.save(path, options)
        return path, outside.oracle_json(reader, path)

    def test_background_contents_is_the_merged_matte(self):
        # Opaque red, half-transparent red, fully transparent.
        pixels = png(3, 1, [[(255, 0, 0, 255), (255, 0, 0, 128), (0, 0, 0, 0)]])
        helper = rawcolor.RawColorHelper
        cases = [
            ("white by default", None, [[255, 0, 0], [255, 127, 127], [255, 255, 255]]),
            ("rgb", helper.create_argb_8_bit_color(255, 0, 0, 255), [[255, 0, 0], [128, 0, 127], [0, 0, 255]]),
            ("16 bits", helper.create_argb_16_bit_color(65535, 0, 65535, 0), [[255, 0, 0], [128, 127, 0],
                                                                               [0, 255, 0]]),
        ]
        for name, colour, merged in cases:
            with self.subTest(case=name), load(pixels) as image:
                options = PsdOptions()
                if colour is not None:
                    options.background_contents = colour
                    self.assertIs(type(options.background_contents), rawcolor.RawColor)
                _, got = self.saved(image, options, name + ".psd", "document_members/read_merged")
                self.assertEqual([p[:3] for p in got["merged"]], merged)
        with load(pixels) as image:
            options = PsdOptions()
            options.background_contents = rawcolor.RawColor(PixelDataFormat.cmyk, int(ColorModes.CMYK))
            target = os.path.join(self.dir, "cmyk.psd")
            with self.assertRaises(RuntimeError) as caught:
                image.save(target, options)
            self.assertIn("BackgroundContents", str(caught.exception))

    def test_update_metadata_stamps_the_save_time(self):
        pixels = png(2, 1, [[RED, BLUE]])
        for update in (False, True):
            with self.subTest(update=update), load(pixels) as image:
                options = PsdOptions()
                self.assertFalse(options.update_metadata)
                options.update_metadata = update
                self.assertEqual(options.update_metadata, update)
                path, got = self.saved(image, options, "u%d.psd" % update)
                if not update:
                    self.assertIsNone(got["xmp"])
                    continue
                self.assertIn("ModifyDate", got["xmp"])
                dates = json.loads(outside.run(["exiftool", "-j", "-XMP:ModifyDate", "-XMP:MetadataDate", path])
                                   .decode("utf-8"))[0]
                self.assertRegex(dates["ModifyDate"], r"^\d{4}:\d\d:\d\d \d\d:\d\d:\d\d")
                self.assertEqual(dates["ModifyDate"], dates["MetadataDate"])
        # A document's own packet keeps what it holds and gets new dates.
        source = os.path.join(CORPUS, "psdtools/colormodes/4x4_8bit_grayscale.psd")
        with PsdImage(source) as image:
            options = PsdOptions(image)
            options.update_metadata = True
            _, got = self.saved(image, options, "doc.psd")
        self.assertIn("Adobe Photoshop CC 2018 (Macintosh)", got["xmp"])
        self.assertIn("2018-11-08T16:26:56+09:00", got["xmp"])  # the create date stays
        self.assertNotIn("<xmp:ModifyDate>2018-11-08T16:37:31+09:00", got["xmp"])  # the modify and metadata dates do not


@unittest.skipUnless(outside.HAVE_PSD_TOOLS and os.path.isdir(CORPUS), "needs psd-tools and the corpus")
class VectorPathsMoveTest(unittest.TestCase):
    SOURCE = os.path.join(CORPUS, "psdtools", "layers", "curves-with-vectormask.psd")

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-vectors-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_paths_follow_turns_flips_and_crops(self):
        before = outside.oracle_json("document_members/read_vector_masks", self.SOURCE)
        w, h = before["size"]
        self.assertTrue(any(any(paths) for paths in before["masks"]))
        # Each case maps a point (x, y) in pixels of the old canvas to the new.
        cases = [
            ("rotate 90", lambda im: im.rotate_flip(RotateFlipType.ROTATE_90_FLIP_NONE), (h, w),
             lambda x, y: (h - y, x)),
            ("flip x", lambda im: im.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_X), (w, h),
             lambda x, y: (w - x, y)),
            ("rotate 180", lambda im: im.rotate_flip(RotateFlipType.ROTATE_180_FLIP_NONE), (w, h),
             lambda x, y: (w - x, h - y)),
            ("crop", lambda im: im.crop(Rectangle(4, 2, 20, 24)), (20, 24), lambda x, y: (x - 4, y - 2)),
            ("resize", lambda im: im.resize(64, 48), (64, 48), lambda x, y: (x * 2, y * 1.5)),
        ]
        for name, edit, size, move in cases:
            with self.subTest(case=name), PsdImage(self.SOURCE) as image:
                edit(image)
                path = os.path.join(self.dir, name.replace(" ", "_") + ".psd")
                image.save(path, PsdOptions(image))
                after = outside.oracle_json("document_members/read_vector_masks", path)
                self.assertEqual(after["size"], list(size))
                nw, nh = size
                for old_paths, new_paths in zip(before["masks"], after["masks"]):
                    for old, new in zip(old_paths, new_paths):
                        self.assertEqual(len(old), len(new))
                        for (oy, ox), (ny, nx) in zip(old, new):
                            x, y = move(ox * w, oy * h)
                            self.assertAlmostEqual(nx * nw, x, places=3)
                            self.assertAlmostEqual(ny * nh, y, places=3)


@unittest.skipUnless(outside.HAVE_PSD_TOOLS and os.path.isdir(CORPUS), "needs psd-tools and the corpus")
class ShapeLayerTest(unittest.TestCase):

    def test_added_shape_layers_cover_the_canvas_and_are_read_as_shapes(self):
        with PsdImage(os.path.join(CORPUS, "psdtools", "1layer.psd")) as image:
            first = image.add_shape_layer()
            second = image.add_shape_layer()
            self.assertIsInstance(first, psd.fileformats.psd.layers.ShapeLayer)
            self.assertEqual([first.name, second.name], ["Shape 1", "Shape 2"])
            self.assertEqual(len(image.layers), 3)
            # The black fill within the canvas rectangle covers every pixel.
            w, h = image.width, image.height
            pixels = image.load_argb_32_pixels(Rectangle(0, 0, w, h))
            self.assertEqual(set(p & 0xFFFFFFFF for p in pixels), {0xFF000000})
            folder = tempfile.mkdtemp(prefix="vemora-shapes-")
            try:
                path = os.path.join(folder, "shapes.psd")
                image.save(path, PsdOptions(image))
                shapes = outside.oracle_json("document_members/read_shapes", path)
            finally:
                shutil.rmtree(folder, ignore_errors=True)
        self.assertEqual([(s["name"], s["kind"]) for s in shapes], [("Shape 1", "shape"), ("Shape 2", "shape")])
        for s in shapes:
            self.assertEqual(s["paths"], [[[0, 0], [0, 1], [1, 1], [1, 0]]])


@unittest.skipUnless(outside.HAVE_PSD_TOOLS and os.path.isdir(CORPUS), "needs psd-tools and the corpus")
class SlicesMoveTest(unittest.TestCase):
    # Four user slices (binary records only), and one slice with its own
    # descriptor on a canvas that is not square.
    SOURCES = [os.path.join(CORPUS, "agpsd", "slices", "src.psd"),
               os.path.join(CORPUS, "agpsd", "winding-non-zero", "src.psd")]

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-slices-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_slices_follow_the_canvas(self):
        for source in self.SOURCES:
            before = outside.oracle_json("document_members/read_slices", source)
            w, h = before["size"]
            # Each case maps a slice (left, top, right, bottom) to the new canvas.
            cases = [
                ("rotate 90", lambda im: im.rotate_flip(RotateFlipType.ROTATE_90_FLIP_NONE),
                 lambda l, t, r, b: [h - b, l, h - t, r]),
                ("flip y", lambda im: im.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_Y),
                 lambda l, t, r, b: [l, h - b, r, h - t]),
                ("crop", lambda im: im.crop(Rectangle(10, 20, 50, 60)),
                 lambda l, t, r, b: [min(max(v - o, 0), 50 if o == 10 else 60)
                                     for v, o in ((l, 10), (t, 20), (r, 10), (b, 20))]),
                ("resize", lambda im: im.resize(w * 2, h * 3), lambda l, t, r, b: [l * 2, t * 3, r * 2, b * 3]),
            ]
            for name, edit, move in cases:
                with self.subTest(file=os.path.basename(os.path.dirname(source)), case=name), \
                        PsdImage(source) as image:
                    edit(image)
                    path = os.path.join(self.dir, name.replace(" ", "_") + ".psd")
                    image.save(path, PsdOptions(image))
                    after = outside.oracle_json("document_members/read_slices", path)
                    nw, nh = after["size"]
                    self.assertEqual(after["bounds"], [0, 0, nh, nw])
                    self.assertEqual(len(after["slices"]), len(before["slices"]))
                    for (old, old_bounds), (new, new_bounds) in zip(before["slices"], after["slices"]):
                        self.assertEqual(new, move(*old))
                        if old_bounds is not None:
                            self.assertEqual(new_bounds, new)


if __name__ == "__main__":
    unittest.main()
