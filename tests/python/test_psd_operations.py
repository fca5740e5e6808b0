"""Document-wide operations of PsdImage as a Python program uses them:
rotate, flip, crop, resize, the colour edits, set_resolution, convert and
flatten_image on documents with layers and masks. Each operates, saves,
re-opens and checks the layers (bounds and pixels, read back by psd-tools),
the merged image and the composite."""

import io
import json
import os
import shutil
import tempfile
import unittest

import vemora.psd as psd
import outside
import support
from outside import HAVE_PILLOW

Color = psd.Color
Image = psd.Image
ImageResizeSettings = psd.ImageResizeSettings
Rectangle = psd.Rectangle
ResizeType = psd.ResizeType
RotateFlipType = psd.RotateFlipType
RasterImage = psd.RasterImage
ColorModes = psd.fileformats.psd.ColorModes
CompressionMethod = psd.fileformats.psd.CompressionMethod
PsdImage = psd.fileformats.psd.PsdImage
PsdOptions = psd.imageoptions.PsdOptions
PngOptions = psd.imageoptions.PngOptions

CORPUS = support.CORPUS
# Pixel layers under pixel masks, a fill layer and adjustments, 32 x 32.
LAYERED = os.path.join(CORPUS, "psdtools", "adjustments", "adjustment_nested_composition_4.psd")
# A background and three overlapping pixel layers, 100 x 100: no
# adjustments, whose curves would not commute with resampling.
PLAIN = os.path.join(CORPUS, "agpsd", "layer-comps", "src.psd")


HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS


def unsigned(v):
    return v & 0xFFFFFFFF


def composite(image):
    """The ARGB composite, rows top to bottom."""
    return [unsigned(p) for p in image.load_argb_32_pixels(Rectangle(0, 0, image.width, image.height))]


def rotated90(pixels, w, h):
    """A clockwise quarter turn of w x h pixels."""
    return [pixels[(h - 1 - x) * w + y] for y in range(w) for x in range(h)]


def channel_difference(a, b, where=None):
    worst = 0
    for i, (p, q) in enumerate(zip(a, b)):
        if where is not None and not where(i):
            continue
        if p >> 24 == 0 and q >> 24 == 0:
            continue
        worst = max(worst, max(abs(((p >> s) & 255) - ((q >> s) & 255)) for s in (0, 8, 16, 24)))
    return worst


@unittest.skipUnless(HAVE_PSD_TOOLS and os.path.exists(LAYERED), "needs psd-tools and the corpus")
class DocumentOperationTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-docops-")
        self.count = 0

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, suffix=".psd"):
        self.count += 1
        return os.path.join(self.dir, "d%d%s" % (self.count, suffix))

    def open(self, path=LAYERED):
        return PsdImage(path)

    def saved(self, image):
        """Saves as PSD and opens the file again."""
        path = self.path()
        image.save(path, PsdOptions(image))
        return path, PsdImage(path)

    def saved_as(self, image, mode, depth, channels):
        """Saves as PSD in that mode, depth and channel count: the file's path."""
        options = PsdOptions(image)
        options.color_mode = mode
        options.channel_bits_count = depth
        options.channels_count = channels
        path = self.path()
        image.save(path, options)
        return path

    def read(self, path, queries=()):
        return outside.oracle_json("psd_operations/read_document", path, json.dumps(list(queries)))

    def pixel_layers(self, info):
        return [i for i, l in enumerate(info["layers"]) if l["kind"] == "pixel"]

    def test_quarter_turn_moves_layers_masks_and_merged_image(self):
        before = self.read(LAYERED, [])
        image = self.open()
        w, h = image.width, image.height
        start = composite(image)
        image.rotate_flip(RotateFlipType.ROTATE_90_FLIP_NONE)
        path, back = self.saved(image)
        after = self.read(path, [])
        self.assertEqual(after["size"], [h, w])
        # A rectangle (left, top, right, bottom) turned clockwise.
        def turned(r):
            return [h - r[3], r[0], h - r[1], r[2]]
        for i in self.pixel_layers(before):
            with self.subTest(layer=i):
                self.assertEqual(after["layers"][i]["bbox"], turned(before["layers"][i]["bbox"]))
                mask = before["layers"][i]["mask"]
                if mask is not None and mask[2] > mask[0]:
                    self.assertEqual(after["layers"][i]["mask"], turned(mask[:4]) + [mask[4]])
        self.assertEqual(composite(back), rotated90(start, w, h))
        merged = [tuple(p) for p in before["merged"]]
        self.assertEqual([tuple(p) for p in after["merged"]], rotated90(merged, w, h))

    def test_a_known_layer_pixel_lands_where_the_turn_puts_it(self):
        # A document of one layer made from a raster: pixel (3, 1) of 6 x 4.
        raster = self.raster([(x * 40, y * 60, 7, 255) for y in range(4) for x in range(6)], 6, 4)
        image = PsdImage(raster)
        for name, turn, place in [("90", lambda im: im.rotate_flip(RotateFlipType.ROTATE_90_FLIP_NONE), (2, 3)),
                                  ("flip x", lambda im: im.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_X), (2, 1)),
                                  ("rotate 90", lambda im: im.rotate(90.0), (2, 3)),
                                  ("rotate -90", lambda im: im.rotate(-90.0, True, Color.red), (1, 2))]:
            with self.subTest(name):
                doc = PsdImage(raster)
                turn(doc)
                path, back = self.saved(doc)
                got = self.read(path, [[0, place[0], place[1]]])
                self.assertEqual(got["pixels"][0][:3], [120, 60, 7])
                self.assertEqual(unsigned(back.get_argb_32_pixel(*place)), 0xFF783C07)
        self.assertEqual(image.width, 6)

    def raster(self, rgba, w, h):
        """A RasterImage of RGBA pixels, through a PNG that Pillow writes."""
        path = self.path(".png")
        outside.oracle("pillow/save_pixels", path, "RGBA", w, h, input=json.dumps(rgba).encode())
        return RasterImage._cast_as(Image.load(path)).value

    def test_crop_both_forms_move_and_cut_every_layer(self):
        before = self.read(LAYERED, [])
        cases = [("rectangle", lambda im: im.crop(Rectangle(4, 10, 20, 18))),
                 ("shifts", lambda im: im.crop(4, 8, 10, 4))]
        for name, cut in cases:
            with self.subTest(name):
                image = self.open()
                start = composite(image)
                cut(image)
                self.assertEqual((image.width, image.height), (20, 18))
                path, back = self.saved(image)
                after = self.read(path, [])
                for i in self.pixel_layers(before):
                    b = before["layers"][i]["bbox"]
                    want = [max(b[0], 4) - 4, max(b[1], 10) - 10, min(b[2], 24) - 4, min(b[3], 28) - 10]
                    self.assertEqual(after["layers"][i]["bbox"], want)
                self.assertEqual(composite(back), [start[(y + 10) * 32 + x + 4] for y in range(18) for x in range(20)])
        image = self.open()
        with self.assertRaises(RuntimeError):
            image.crop(Rectangle(20, 0, 20, 5))
        self.assertEqual(image.width, 32)

    def test_resize_scales_every_layer(self):
        before = self.read(LAYERED, [])
        cases = [("nearest", lambda im: im.resize(64, 48, ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)),
                 ("settings", lambda im: im.resize(64, 48, self.settings(ResizeType.NEAREST_NEIGHBOUR_RESAMPLE))),
                 ("width", lambda im: im.resize_width_proportionally(64, ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)),
                 ("height", lambda im: im.resize_height_proportionally(64)),
                 ("width settings", lambda im: im.resize_width_proportionally(
                     64, self.settings(ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)))]
        for name, scale in cases:
            with self.subTest(name):
                image = self.open()
                start = composite(image)
                scale(image)
                w, h = image.width, image.height
                self.assertEqual(w, 64)
                path, back = self.saved(image)
                after = self.read(path, [])
                for i in self.pixel_layers(before):
                    b = before["layers"][i]["bbox"]
                    self.assertEqual(after["layers"][i]["bbox"], [b[0] * 2, b[1] * h // 32, b[2] * 2, b[3] * h // 32])
                # The nearest source pixel of each new pixel's centre.
                want = [start[((2 * y + 1) * 32 // (2 * h)) * 32 + (2 * x + 1) * 32 // (2 * w)]
                        for y in range(h) for x in range(w)]
                self.assertEqual(composite(back), want)
        # Filters: the re-composite is the resampled composite within rounding.
        image = self.open(PLAIN)
        reference = RasterImage._cast_as(Image.load(self.png_of(image))).value
        image.resize(48, 40, ResizeType.BILINEAR_RESAMPLE)
        reference.resize(48, 40, ResizeType.BILINEAR_RESAMPLE)
        self.assertLessEqual(channel_difference(composite(self.saved(image)[1]), composite(reference)), 8)

    def settings(self, mode):
        s = ImageResizeSettings()
        s.mode = mode
        return s

    def png_of(self, image):
        path = self.path(".png")
        image.save(path, PngOptions())
        return path

    def test_rotation_by_any_angle_agrees_with_the_raster_rotation(self):
        for grow in (True, False):
            with self.subTest(grow=grow):
                image = self.open(PLAIN)
                reference = RasterImage._cast_as(Image.load(self.png_of(image))).value
                image.rotate(30.0, grow, Color.blue)
                reference.rotate(30.0, grow, Color.blue)
                self.assertEqual((image.width, image.height), (reference.width, reference.height))
                back = self.saved(image)[1]
                w, h = back.width, back.height
                # Away from the rim of the turned canvas, where each layer
                # meets the background colour on its own.
                inside = RasterImage._cast_as(Image.load(self.png_of(PsdImage(100, 100)))).value
                inside.rotate(30.0, grow, Color.transparent)
                solid = [p >> 24 == 255 for p in composite(inside)]
                self.assertLessEqual(channel_difference(composite(back), composite(reference), lambda i: solid[i]), 6)

    def test_colour_edits_reach_every_layer(self):
        cases = [("grayscale", lambda im: im.grayscale(),
                  lambda p: p[0] == p[1] == p[2]),
                 ("binarize fixed", lambda im: im.binarize_fixed(100), lambda p: set(p[:3]) <= {0, 255}),
                 ("binarize otsu", lambda im: im.binarize_otsu(), lambda p: set(p[:3]) <= {0, 255}),
                 ("binarize bradley", lambda im: im.binarize_bradley(0.1), lambda p: set(p[:3]) <= {0, 255}),
                 ("bradley window", lambda im: im.binarize_bradley(0.1, 5), lambda p: set(p[:3]) <= {0, 255}),
                 ("replace non-transparent", lambda im: im.replace_non_transparent_colors(Color.from_argb(255, 1, 2, 3)),
                  lambda p: p[:3] == [1, 2, 3] or p[3:] == [0]),
                 ("replace non-transparent argb", lambda im: im.replace_non_transparent_colors(0x00010203),
                  lambda p: p[:3] == [1, 2, 3] or p[3:] == [0])]
        info = self.read(LAYERED, [])
        queries = [[i, x, y] for i in self.pixel_layers(info) for x, y in [(1, 1), (20, 3), (30, 30), (10, 25)]]
        for name, edit, holds in cases:
            with self.subTest(name):
                image = self.open()
                edit(image)
                path, back = self.saved(image)
                after = self.read(path, queries)
                for q, p in zip(queries, after["pixels"]):
                    self.assertTrue(holds(p), "%s: %r at %r" % (name, p, q))
                for p in after["merged"]:
                    self.assertTrue(holds(p) or name.startswith("replace"), "%s merged %r" % (name, p))

    def test_a_flat_document_edits_as_the_raster_does(self):
        pixels = [((x * 37) % 256, (y * 53) % 256, (x * y * 11) % 256, 255) for y in range(6) for x in range(8)]
        cases = [("gamma", lambda im: im.adjust_gamma(1.8)),
                 ("gamma per channel", lambda im: im.adjust_gamma(0.5, 1.0, 2.2)),
                 ("brightness", lambda im: im.adjust_brightness(40)),
                 ("contrast", lambda im: im.adjust_contrast(35.0)),
                 ("grayscale", lambda im: im.grayscale()),
                 ("binarize fixed", lambda im: im.binarize_fixed(90)),
                 ("binarize otsu", lambda im: im.binarize_otsu()),
                 ("bradley", lambda im: im.binarize_bradley(0.2, 3)),
                 ("replace color", lambda im: im.replace_color(Color.from_argb(255, 37, 53, 0), 40, Color.lime)),
                 ("dither", lambda im: im.dither(psd.DitheringMethod.FLOYD_STEINBERG_DITHERING, 2)),
                 ("dither palette", lambda im: im.dither(psd.DitheringMethod.THRESHOLD_DITHERING, 1, None))]
        png = self.path(".png")
        outside.oracle("pillow/save_pixels", png, "RGB", 8, 6, input=json.dumps(pixels).encode())
        for name, edit in cases:
            with self.subTest(name):
                flat = PsdImage._cast_as(Image.load(self.flat_psd(png))).value
                self.assertTrue(flat.is_flatten)
                reference = RasterImage._cast_as(Image.load(png)).value
                edit(flat)
                edit(reference)
                self.assertEqual(composite(self.saved(flat)[1]), composite(reference))

    def flat_psd(self, png):
        """A document without layers, of the PNG's pixels (Pillow writes it)."""
        path = self.path()
        outside.oracle("psd_operations/flat_psd", png, path)
        return path

    def test_set_resolution_updates_the_resolution_resource(self):
        image = self.open()
        image.set_resolution(150.0, 300.0)
        self.assertEqual((image.horizontal_resolution, image.vertical_resolution), (150.0, 300.0))
        path, back = self.saved(image)
        self.assertEqual(self.read(path)["dpi"], [150.0, 300.0])
        self.assertEqual(back.vertical_resolution, 300.0)
        with self.assertRaises(RuntimeError):
            image.set_resolution(0.0, 72.0)

    def test_convert_changes_mode_depth_and_channels_in_place(self):
        cases = [(ColorModes.CMYK, 8, 5, 4), (ColorModes.GRAYSCALE, 16, 2, 1), (ColorModes.RGB, 16, 3, 3),
                 (ColorModes.LAB, 8, 4, 9)]
        for mode, depth, channels, file_mode in cases:
            with self.subTest(mode=mode, depth=depth):
                image = self.open()
                options = PsdOptions()
                options.color_mode = mode
                options.channel_bits_count = depth
                options.channels_count = channels
                options.compression_method = CompressionMethod.RAW
                image.convert(options)
                self.assertEqual((image.color_mode, image.bits_per_channel, image.channels_count),
                                 (mode, depth, channels))
                self.assertEqual(image.compression, CompressionMethod.RAW)
                path = self.path()
                image.save(path)  # the document's own settings
                info = self.read(path, [])
                self.assertEqual((info["mode"], info["depth"], info["channels"]), (file_mode, depth, channels))
                self.assertEqual(len(self.pixel_layers(info)), 4)
                back = PsdImage(path)
                self.assertEqual(back.color_mode, mode)
        image = self.open()
        options = PsdOptions()
        options.color_mode = ColorModes.BITMAP
        options.channel_bits_count = 1
        options.channels_count = 1
        with self.assertRaises(RuntimeError) as caught:
            image.convert(options)
        self.assertIn("flatten", str(caught.exception))
        self.assertEqual(image.color_mode, ColorModes.RGB)
        # The colour mode alone converts too, keeping the depth. The profile
        # of the old mode goes; blocks handed out before keep what they were.
        blocks = list(image.image_resources)
        ids = [b.id for b in blocks]
        self.assertIn(1039, ids)
        image.color_mode = ColorModes.GRAYSCALE
        self.assertEqual((image.color_mode, image.channels_count, image.bits_per_channel),
                         (ColorModes.GRAYSCALE, 1, 8))
        self.assertEqual([b.id for b in blocks], ids)
        self.assertEqual([b.id for b in image.image_resources], [i for i in ids if i != 1039])

    def test_a_save_in_another_mode_or_depth_converts_the_layers_for_that_file(self):
        # What convert does in place, a save with such options does to the
        # file alone: the layers stay, and the document keeps its settings.
        image = self.open()
        names = [l.name for l in image.layers]
        start = composite(image)
        cases = [(ColorModes.GRAYSCALE, 16, 2, 1), (ColorModes.RGB, 16, 3, 3), (ColorModes.CMYK, 8, 5, 4)]
        for mode, depth, channels, file_mode in cases:
            with self.subTest(mode=mode, depth=depth):
                path = self.saved_as(image, mode, depth, channels)
                info = self.read(path, [])
                self.assertEqual((info["mode"], info["depth"], info["channels"]), (file_mode, depth, channels))
                self.assertEqual(len(self.pixel_layers(info)), 4)
                back = PsdImage(path)
                self.assertEqual([l.name for l in back.layers], names)
                self.assertEqual((back.color_mode, back.bits_per_channel), (mode, depth))
        self.assertEqual((image.color_mode, image.bits_per_channel, image.channels_count), (ColorModes.RGB, 8, 3))
        self.assertEqual(composite(image), start)

    def test_a_document_without_layers_saved_in_another_mode_or_depth_keeps_its_resources(self):
        # A flat document converts as one with layers does: its image
        # resources go into the file, all but the profile of a mode it left.
        flat = os.path.join(CORPUS, "psdtools", "0layers_tblocks.psd")
        with PsdImage(flat) as image:
            ids = [b.id for b in image.image_resources]
            self.assertEqual(len(image.layers), 0)
            self.assertGreater(len(ids), 20)
            cases = [(ColorModes.RGB, 16, 3), (ColorModes.RGB, 32, 3), (ColorModes.GRAYSCALE, 16, 1),
                     (ColorModes.CMYK, 16, 4)]
            for mode, depth, channels in cases:
                with self.subTest(mode=mode, depth=depth):
                    path = self.saved_as(image, mode, depth, channels)
                    with PsdImage(path) as back:
                        self.assertEqual((back.color_mode, back.bits_per_channel, back.channels_count),
                                         (mode, depth, channels))
                        kept = ids if mode == image.color_mode else [i for i in ids if i != 1039]
                        self.assertEqual([b.id for b in back.image_resources], kept)
            self.assertEqual((image.color_mode, image.bits_per_channel), (ColorModes.RGB, 8))

    def test_colour_profiles_embedded_and_taken_by_conversions(self):
        icc = "/usr/share/color/icc/ghostscript/"
        if not all(os.path.exists(icc + n) for n in ("default_cmyk.icc", "default_gray.icc")):
            self.skipTest("Ghostscript's colour profiles are not installed")
        with open(icc + "default_cmyk.icc", "rb") as f:
            press = f.read()
        with open(icc + "default_gray.icc", "rb") as f:
            gray = f.read()

        def profile(source):
            return None if source is None else source.stream.read()

        image = self.open()
        # Adjustment layers act on the document's own channels, so that
        # curves over CMYK inks look other than over RGB: the colours
        # compared are the pixel layers'.
        for layer in image.layers:
            if psd.fileformats.psd.layers.adjustmentlayers.AdjustmentLayer._cast_as(layer).value is not None:
                layer.is_visible = False
        before = composite(image)
        embedded = profile(image.rgb_color_profile)
        self.assertEqual(embedded[36:40], b"acsp")
        self.assertEqual((image.cmyk_color_profile, image.gray_color_profile), (None, None))
        # A profile of another model, or bytes that are none, are refused.
        for prop, data in [("rgb_color_profile", press), ("cmyk_color_profile", gray), ("gray_color_profile", b"x" * 200)]:
            with self.subTest(prop=prop), self.assertRaisesRegex(RuntimeError, "ArgumentException.*colour profile"):
                setattr(image, prop, psd.sources.StreamSource(io.BytesIO(data)))
        self.assertEqual(profile(image.rgb_color_profile), embedded)

        # Into CMYK through the press profile, which the document then embeds.
        image.cmyk_color_profile = psd.sources.StreamSource(io.BytesIO(press))
        image.color_mode = ColorModes.CMYK
        self.assertEqual(profile(image.cmyk_color_profile), press)
        self.assertEqual(profile(image.rgb_color_profile), embedded)  # kept for a way back
        path, back = self.saved(image)
        self.assertEqual(profile(back.cmyk_color_profile), press)
        managed = composite(back)
        # The composite is drawn through the profile the document embeds:
        # the colours come back near what they were (the press's perceptual
        # mapping moves the saturated ones of this document most).
        mean = sum(abs(((p >> s) & 255) - ((q >> s) & 255)) for p, q in zip(before, managed)
                   for s in (0, 8, 16)) / (3 * len(before))
        self.assertLess(mean, 20)
        # Without its profile the same inks are plain ink: other colours.
        back.cmyk_color_profile = None
        self.assertNotIn(1039, [b.id for b in back.image_resources])
        self.assertIsNone(back.cmyk_color_profile)
        self.assertNotEqual(composite(back), managed)

        # Into gray without a profile: none is embedded.
        image.color_mode = ColorModes.GRAYSCALE
        self.assertIsNone(image.gray_color_profile)
        self.assertNotIn(1039, [b.id for b in image.image_resources])

    def test_guides_move_with_the_canvas(self):
        # A vertical guide at x = 50 and a horizontal one at y = 20.25 of a
        # 200 x 200 document, after each operation (a turn by another angle
        # than a quarter leaves them: no guide runs aslant).
        R = psd.fileformats.psd.resources
        source = os.path.join(CORPUS, "psdtools", "layer_comps.psd")
        V, H = R.GuideDirection.VERTICAL, R.GuideDirection.HORIZONTAL
        cases = [
            ("crop", lambda im: im.crop(Rectangle(10, 5, 100, 100)), [(40.0, V), (15.25, H)]),
            ("resize", lambda im: im.resize(100, 50), [(25.0, V), (5.0625, H)]),
            ("canvas", lambda im: im.resize(300, 300, ResizeType.CENTER_TO_CENTER), [(100.0, V), (70.25, H)]),
            ("turn right", lambda im: im.rotate_flip(RotateFlipType.ROTATE_90_FLIP_NONE), [(50.0, H), (179.75, V)]),
            ("turn left", lambda im: im.rotate_flip(RotateFlipType.ROTATE_270_FLIP_NONE), [(150.0, H), (20.25, V)]),
            ("mirror", lambda im: im.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_X), [(150.0, V), (20.25, H)]),
            ("upside down", lambda im: im.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_Y), [(50.0, V), (179.75, H)]),
            ("rotate 90", lambda im: im.rotate(90.0), [(50.0, H), (179.75, V)]),
            ("rotate 30", lambda im: im.rotate(30.0), [(50.0, V), (20.25, H)]),
        ]

        def grid_of(image):
            return next(R.GridAndGuidesResouce._cast_as(b).value for b in image.image_resources if b.id == 1032)

        for name, operate, expected in cases:
            with self.subTest(operation=name), PsdImage(source) as image:
                guides = []
                for location, direction in ((50 * 32, V), (20 * 32 + 8, H)):
                    g = R.GuideResource()
                    g.location, g.direction = location, direction
                    guides.append(g)
                grid_of(image).guides = guides
                operate(image)
                out = io.BytesIO()
                image.save(out)
                with PsdImage(io.BytesIO(out.getvalue())) as back:
                    self.assertEqual([(g.location / 32, g.direction) for g in grid_of(back).guides], expected)

    def test_a_conversion_restates_the_colour_mode_and_profile_of_the_metadata(self):
        # The packet of an Adobe RGB document states mode 3 and that profile;
        # after a conversion it states the new mode, and the profile the
        # document embeds then (none here: the name goes). What else it holds
        # stays.
        import re
        source = os.path.join(CORPUS, "psdtools", "layer_comps.psd")

        def stated(data):
            modes = re.findall(rb'photoshop:ColorMode(?:="|>)(\d+)', data)
            return [int(m) for m in modes], b"photoshop:ICCProfile" in data, b"xmpMM:History" in data

        with open(source, "rb") as f:
            self.assertEqual(stated(f.read()), ([3], True, True))

        def by_property(image, mode):
            image.color_mode = mode
            return image.save, ()

        def by_convert(image, mode):
            options = PsdOptions(image)
            options.color_mode = mode
            options.channels_count = 4 if mode == ColorModes.CMYK else 3 if mode == ColorModes.LAB else 1
            image.convert(options)
            return image.save, ()

        def by_options(make):
            def save_with(image, mode):
                options = make(image)
                options.color_mode = mode
                options.channels_count = 4 if mode == ColorModes.CMYK else 3 if mode == ColorModes.LAB else 1
                return image.save, (options,)
            return save_with

        ways = [("property", by_property), ("convert", by_convert),
                ("options of the document", by_options(PsdOptions)), ("new options", by_options(lambda i: PsdOptions()))]
        for name, way in ways:
            for mode in (ColorModes.GRAYSCALE, ColorModes.CMYK, ColorModes.LAB):
                with self.subTest(way=name, mode=mode.name), PsdImage(source) as image:
                    save, extra = way(image, mode)
                    out = io.BytesIO()
                    save(out, *extra)
                    self.assertEqual(stated(out.getvalue()), ([int(mode)], False, True))
                    with PsdImage(io.BytesIO(out.getvalue())) as back:
                        self.assertEqual(back.color_mode, mode)
        # Converted through a profile the document then embeds: its name.
        with PsdImage(source) as image:
            with PsdImage(os.path.join(CORPUS, "psdtools", "colormodes", "4x4_8bit_cmyk.psd")) as press:
                image.cmyk_color_profile = press.cmyk_color_profile
            image.color_mode = ColorModes.CMYK
            out = io.BytesIO()
            image.save(out)
            self.assertEqual(stated(out.getvalue())[0], [int(ColorModes.CMYK)])
            self.assertIn(b"Japan Color 2001 Coated", re.search(rb"photoshop:ICCProfile.{0,80}", out.getvalue()).group())

    def test_the_merged_image_follows_the_layers(self):
        # Three pixel layers, all of which the compositor draws.
        simple = os.path.join(CORPUS, "agpsd", "layers", "src.psd")
        stored = self.read(simple)["merged"]
        image = self.open(simple)
        path, _ = self.saved(image)
        self.assertEqual(self.read(path)["merged"], stored)  # unchanged: as stored
        image.layers[-1].is_visible = False
        ours = composite(image)
        path, _ = self.saved(image)
        merged = self.read(path)["merged"]
        self.assertNotEqual(merged, stored)
        self.assertLessEqual(channel_difference([(255 << 24) | (p[0] << 16) | (p[1] << 8) | p[2] for p in merged],
                                                [p | 0xFF000000 for p in ours]), 1)
        # Layers the compositor does not draw yet (adjustments, fills) keep
        # the stored picture, unless the options ask for it anew.
        stored = self.read(LAYERED)["merged"]
        image = self.open()
        image.layers[1].is_visible = False
        path, _ = self.saved(image)
        self.assertEqual(self.read(path)["merged"], stored)
        options = PsdOptions(image)
        options.refresh_image_preview_data = True
        path = self.path()
        image.save(path, options)
        self.assertNotEqual(self.read(path)["merged"], stored)

    def test_options_leave_out_or_replace_what_one_file_holds(self):
        text = os.path.join(CORPUS, "agpsd", "text-layer", "src.psd")
        image = self.open(text)
        before = outside.oracle_json("psd_operations/psd_tools_keys", text)
        self.assertIn("Txt2", before["global"])
        options = PsdOptions(image)
        options.remove_global_text_engine_resource = True
        options.resources = [b for b in image.image_resources if b.id != 1036]
        self.assertEqual([b.id for b in options.resources], [b.id for b in image.image_resources if b.id != 1036])
        path = self.path()
        image.save(path, options)
        after = outside.oracle_json("psd_operations/psd_tools_keys", path)
        self.assertEqual(after["global"], [k for k in before["global"] if k != "Txt2"])
        self.assertEqual(after["resources"], [i for i in before["resources"] if i != 1036])
        # The document itself keeps both.
        path, _ = self.saved(image)
        self.assertEqual(outside.oracle_json("psd_operations/psd_tools_keys", path), before)

    def test_flatten_leaves_one_layer_of_the_composite(self):
        image = self.open()
        start = composite(image)
        self.assertFalse(image.is_flatten)
        image.flatten_image()
        self.assertTrue(image.is_flatten)
        path, back = self.saved(image)
        self.assertTrue(back.is_flatten)
        info = self.read(path, [])
        self.assertEqual([l["bbox"] for l in info["layers"]], [[0, 0, 32, 32]])
        self.assertEqual(composite(back), start)
        flat = [tuple(p) for p in info["merged"]]
        self.assertEqual(flat[0][:3], tuple((start[0] >> s) & 255 for s in (16, 8, 0)))

    def test_colour_edits_reach_what_effects_and_fills_paint(self):
        # Effects of every kind (a noise gradient among them), strokes of a
        # gradient and a pattern, a pattern fill: after grayscale() nothing
        # the document shows is coloured, in its composite, in a PNG export
        # or in the saved document, whose effect and fill colours psd-tools
        # reads as greys; the effects are still drawn, as the grey of what
        # they drew before.
        def coloured(pixels):
            return sum(1 for p in pixels if p >> 24 and
                       max((p >> 16) & 255, (p >> 8) & 255, p & 255) - min((p >> 16) & 255, (p >> 8) & 255, p & 255) > 2)
        def grey(p):
            return 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255)
        for name in ("agpsd/effects/src.psd", "psdtools/effect-stroke-gradient.psd",
                     "psdtools/effects/stroke-effects.psd", "psdtools/layers/pattern-fill.psd"):
            with self.subTest(document=name):
                image = self.open(os.path.join(CORPUS, name))
                before = composite(image)
                self.assertGreater(coloured(before), 0)
                image.grayscale()
                after = composite(image)
                self.assertEqual(coloured(after), 0)
                shown = [(grey(a), b & 255) for a, b in zip(before, after) if a >> 24]
                self.assertLess(sum(abs(x - y) for x, y in shown) / len(shown), 1.5)
                png = self.path(".png")
                image.save(png, PngOptions())
                self.assertEqual(int(outside.oracle("psd_operations/coloured_pixels", png)), 0)
                path, back = self.saved(image)
                self.assertEqual(composite(back), after)
                for r, g, b in outside.oracle_json("psd_operations/psd_tools_rgb_colours", path):
                    self.assertAlmostEqual(r, g, delta=0.5)
                    self.assertAlmostEqual(g, b, delta=0.5)


def edges(rectangle):
    return rectangle.x, rectangle.y, rectangle.width, rectangle.height


class EditedPixelsTest(unittest.TestCase):
    """Pixels written over a document (drawn with Graphics, set one by one)
    are what it shows and saves: document-wide edits and new layers keep
    them, instead of computing the composite anew from layers that never
    held them."""

    EDITS = [("resize", lambda im: im.resize(19, 13, ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)),
             ("resize bilinear", lambda im: im.resize(17, 11, ResizeType.BILINEAR_RESAMPLE)),
             ("crop rectangle", lambda im: im.crop(Rectangle(2, 1, 7, 5))),
             ("crop shifts", lambda im: im.crop(1, 2, 3, 1)),
             ("rotate", lambda im: im.rotate(30.0, True, Color.blue)),
             ("quarter turn", lambda im: im.rotate_flip(RotateFlipType.ROTATE_90_FLIP_X)),
             ("no turn", lambda im: im.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_NONE)),
             ("grayscale", lambda im: im.grayscale()),
             ("brightness", lambda im: im.adjust_brightness(30)),
             ("gamma", lambda im: im.adjust_gamma(1.6)),
             ("binarize", lambda im: im.binarize_fixed(100)),
             ("dither", lambda im: im.dither(psd.DitheringMethod.FLOYD_STEINBERG_DITHERING, 1)),
             ("filter", lambda im: im.filter(Rectangle(1, 1, 8, 6),
                                             psd.imagefilters.filteroptions.MedianFilterOptions(3)))]

    def drawn(self, layered):
        image = PsdImage(12, 9)
        if layered:
            image.add_regular_layer()
        graphics = psd.Graphics(image)
        graphics.clear(Color.white)
        graphics.fill_rectangle(psd.brushes.SolidBrush(Color.red), Rectangle(2, 2, 5, 4))
        image.set_argb_32_pixel(10, 7, 0xFF00FF00 - (1 << 32))  # opaque lime, signed as .NET takes it
        return image

    def raster_of(self, image):
        """A plain raster image of the document's pixels as they are now."""
        data = io.BytesIO()
        image.save(data, PngOptions())
        data.seek(0)
        return RasterImage._cast_as(Image.load(data)).value

    def saved_and_read(self, image):
        data = io.BytesIO()
        image.save(data, PsdOptions(image))
        data.seek(0)
        return PsdImage(data)

    def test_document_wide_edits_keep_the_written_pixels(self):
        # Without layers the document takes them in and edits as the one
        # its save writes; with layers the edit works on them as on a plain
        # raster of the same pixels.
        for layered in (False, True):
            for name, edit in self.EDITS:
                with self.subTest(name, layered=layered):
                    image = self.drawn(layered)
                    reference = self.raster_of(image) if layered else self.saved_and_read(image)
                    self.assertEqual(composite(image), composite(reference))
                    edit(image)
                    edit(reference)
                    self.assertEqual((image.width, image.height), (reference.width, reference.height))
                    self.assertEqual(edges(image.bounds), edges(reference.bounds))
                    self.assertEqual(composite(image), composite(reference))
                    if layered:
                        # A layered document cannot take them back into its
                        # layers: its PSD save says so, as before the edit.
                        with self.assertRaisesRegex(RuntimeError, "NotImplementedException"):
                            image.save(io.BytesIO(), PsdOptions(image))
                    else:
                        self.assertEqual(composite(self.saved_and_read(image)), composite(reference))

    def test_a_refused_edit_leaves_the_written_pixels_where_they_were(self):
        # Arguments are checked before the document takes the pixels in:
        # a refused edit leaves it without layers, saving the same bytes.
        refused = [("crop outside", lambda im: im.crop(Rectangle(100, 100, 5, 5))),
                   ("crop empty", lambda im: im.crop(Rectangle(2, 2, 0, 3))),
                   ("crop negative shifts", lambda im: im.crop(-5, -5, -5, -5)),
                   ("crop shifts past the image", lambda im: im.crop(6, 6, 0, 0)),
                   ("resize to nothing", lambda im: im.resize(0, 0)),
                   ("resize negative", lambda im: im.resize(-3, 4, ResizeType.BILINEAR_RESAMPLE)),
                   ("rotate by nan", lambda im: im.rotate(float("nan"), True, Color.blue)),
                   ("rotate by infinity", lambda im: im.rotate(float("inf")))]
        for name, edit in refused:
            with self.subTest(name):
                image = self.drawn(False)
                before = io.BytesIO()
                image.save(before, PsdOptions(image))
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    edit(image)
                self.assertEqual(len(image.layers), 0)
                after = io.BytesIO()
                image.save(after, PsdOptions(image))
                self.assertEqual(after.getvalue(), before.getvalue())

    def test_a_document_without_layers_takes_its_written_pixels_into_edits(self):
        # Converted, flattened, given layers: the document edits as the one
        # its PSD save writes would, read back.
        def converted(mode, depth, channels):
            def edit(image):
                options = PsdOptions(image)
                options.color_mode, options.channel_bits_count, options.channels_count = mode, depth, channels
                image.convert(options)
            return edit

        def mode_set(image):
            image.color_mode = ColorModes.GRAYSCALE

        def layer_added(image):
            image.add_regular_layer()

        def layers_assigned(image):
            black = bytes(4 * 3)
            image.layers = list(image.layers) + [psd.fileformats.psd.layers.Layer(
                Rectangle(8, 6, 4, 3), black, black, black, "Over")]

        cases = [("grey", converted(ColorModes.GRAYSCALE, 8, 1)), ("cmyk", converted(ColorModes.CMYK, 8, 5)),
                 ("lab", converted(ColorModes.LAB, 8, 3)), ("16 bits", converted(ColorModes.RGB, 16, 4)),
                 ("32 bits", converted(ColorModes.RGB, 32, 4)), ("mode set", mode_set),
                 ("flattened", lambda im: im.flatten_image()), ("layer added", layer_added),
                 ("layers assigned", layers_assigned),
                 ("layer object added", lambda im: im.add_layer(psd.fileformats.psd.layers.Layer(
                     Rectangle(8, 6, 4, 3), bytes(12), bytes(12), bytes(12), "Over"))),
                 ("group added on top", lambda im: im.add_layer_group("G", len(im.layers), True)),
                 ("adjustment added", lambda im: im.add_invert_adjustment_layer()),
                 ("shape added", lambda im: im.add_shape_layer()),
                 ("text added", lambda im: im.add_text_layer("Hi", Rectangle(0, 0, 8, 8)))]
        for name, edit in cases:
            with self.subTest(name):
                image = self.drawn(False)
                reference = self.saved_and_read(image)
                edit(image)
                edit(reference)
                self.assertEqual([l.name for l in image.layers], [l.name for l in reference.layers])
                self.assertEqual(composite(image), composite(reference))
                if name not in ("adjustment added", "shape added", "text added"):  # these paint over it
                    self.assertIn(unsigned(image.get_argb_32_pixel(3, 3)) >> 16 & 255, range(120, 256))

    def test_a_flat_file_keeps_its_image_under_new_layers(self):
        # A document read without layers shows its merged image; a layer
        # added over it leaves that image below, as the background.
        for made in ("written", "read"):
            with self.subTest(made):
                image = PsdImage(12, 9, None, ColorModes.RGB, 8, 3, 1, CompressionMethod.RLE)
                psd.Graphics(image).clear(Color.red)
                if made == "read":
                    image = self.saved_and_read(image)
                self.assertEqual(len(image.layers), 0)
                image.add_layer(psd.fileformats.psd.layers.Layer(Rectangle(8, 6, 4, 3), bytes(12), bytes(12),
                                                                 bytes(12), "Over"))
                self.assertEqual(len(image.layers), 2)
                self.assertEqual(unsigned(image.get_argb_32_pixel(3, 3)), 0xFFFF0000)
                self.assertEqual(unsigned(image.get_argb_32_pixel(9, 7)), 0xFF000000)
                self.assertEqual(unsigned(self.saved_and_read(image).get_argb_32_pixel(3, 3)), 0xFFFF0000)

    def test_a_pixel_written_leaves_what_else_a_flat_file_holds(self):
        # Samples of 32 bits and channels beyond one alpha stay as the file
        # stores them through a document-wide edit after a write.
        import struct
        width, height = 6, 4

        def flat(depth, channels):
            sample = {8: lambda v: struct.pack(">B", round(v * 255)), 32: lambda v: struct.pack(">f", v)}[depth]
            planes = b"".join(sample(0.3 if c < 3 else (1.0 if x < 3 else 0.0))
                              for c in range(channels) for y in range(height) for x in range(width))
            return io.BytesIO(b"8BPS" + struct.pack(">H6xHIIHH", 1, channels, height, width, depth, 3) +
                              bytes(12) + struct.pack(">H", 0) + planes)

        for depth, channels in ((32, 3), (8, 5)):
            with self.subTest(depth=depth, channels=channels):
                image = PsdImage(flat(depth, channels))
                shown = [image.get_argb_32_pixel(x, 0) for x in range(width - 1)]
                image.set_argb_32_pixel(width - 1, height - 1, -1)
                image.rotate_flip(RotateFlipType.ROTATE_NONE_FLIP_NONE)
                self.assertEqual([image.get_argb_32_pixel(x, 0) for x in range(width - 1)], shown)
                # A layer added over them keeps the picture below it.
                image.add_regular_layer()
                back = self.saved_and_read(image)
                self.assertEqual(unsigned(back.get_argb_32_pixel(width - 1, height - 1)), 0xFFFFFFFF)
                self.assertEqual(unsigned(back.get_argb_32_pixel(0, 0)) >> 24, 0xFF)

    def test_an_opaque_document_keeps_its_written_pixels_under_new_layers(self):
        # Without an alpha channel they go into the merged image alone
        # first (here by a crop), and into a layer once layers come.
        image = PsdImage(12, 9, None, ColorModes.RGB, 8, 3, 1, CompressionMethod.RLE)
        psd.Graphics(image).clear(Color.red)
        image.crop(Rectangle(1, 1, 10, 7))
        image.add_regular_layer()
        self.assertEqual([l.name for l in image.layers], ["Layer 1", "Layer 2"])
        self.assertEqual(set(composite(image)), {0xFFFF0000})
        self.assertEqual(set(composite(self.saved_and_read(image))), {0xFFFF0000})


if __name__ == "__main__":
    unittest.main()
