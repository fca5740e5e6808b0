"""What the PSD load options change in a loaded document: its extra
channels, its layer effects and whether saves may write it back."""

import os
import struct
import unittest

import vemora.psd as psd
import support

Image = psd.Image
PsdImage = psd.fileformats.psd.PsdImage
PsdOptions = psd.imageoptions.PsdOptions
PngOptions = psd.imageoptions.PngOptions
PsdLoadOptions = psd.imageloadoptions.PsdLoadOptions
ReadOnlyMode = psd.imageloadoptions.ReadOnlyMode
Rectangle = psd.Rectangle
layers = psd.fileformats.psd.layers

EFFECTS = os.path.join(support.CORPUS, "psdtools", "effects", "effects-enabled.psd")
TEXT = os.path.join(support.CORPUS, "agpsd", "text-simple2", "src.psd")
BOX_TEXT = os.path.join(support.CORPUS, "agpsd", "text-alternatives", "src.psd")
PATH_TEXT = os.path.join(support.CORPUS, "agpsd", "text-path", "src.psd")
TextLayer = layers.TextLayer
warp = layers.warp


def resource(rid, data):
    """An image resource block with an empty name."""
    pad = b"\0" if len(data) % 2 else b""
    return b"8BIM" + struct.pack(">H", rid) + b"\0\0" + struct.pack(">I", len(data)) + data + pad


def psd_with_extra_channels(width=4, height=3):
    """An RGB document without layers whose merged image has two alpha
    channels (named in resource 1006) after its colour planes; every plane
    raw, red 200, green 100, blue 50, the alphas 255 and 7."""
    names = b"".join(bytes([len(n)]) + n for n in (b"Alpha 1", b"Alpha 2"))
    planes = [200, 100, 50, 255, 7]
    out = b"8BPS" + struct.pack(">H", 1) + b"\0" * 6 + struct.pack(">HIIHH", len(planes), height, width, 8, 3)
    out += struct.pack(">I", 0)  # colour mode data
    resources = resource(1006, names)
    out += struct.pack(">I", len(resources)) + resources
    out += struct.pack(">I", 0)  # layer and mask information
    out += struct.pack(">H", 0) + b"".join(bytes([v]) * (width * height) for v in planes)
    return out


def header_channels(path):
    with open(path, "rb") as f:
        return struct.unpack(">H", f.read(14)[12:14])[0]


def resource_ids(path):
    """The image resource ids of a PSD file, in order."""
    with open(path, "rb") as f:
        data = f.read()
    at = 26
    at += 4 + struct.unpack(">I", data[at:at + 4])[0]
    end = at + 4 + struct.unpack(">I", data[at:at + 4])[0]
    at += 4
    ids = []
    while at < end:
        rid = struct.unpack(">H", data[at + 4:at + 6])[0]
        at += 6
        name = data[at] + 1
        at += name + (name % 2)
        size = struct.unpack(">I", data[at:at + 4])[0]
        at += 4 + size + (size % 2)
        ids.append(rid)
    return ids


def block_payloads(data, key):
    """The payloads of every tagged block of `key` in PSD file bytes."""
    out, at = [], data.find(b"8BIM" + key)
    while at >= 0:
        size = struct.unpack(">I", data[at + 8:at + 12])[0]
        out.append(data[at + 12:at + 12 + size])
        at = data.find(b"8BIM" + key, at + 12 + size)
    return out


def where(layer):
    """A layer's corner in the document and its size."""
    return (layer.left, layer.top, layer.width, layer.height)


def argb(image):
    raster = psd.RasterImage._cast_to(image).value
    return list(raster.load_argb_32_pixels(raster.bounds))


class PsdLoadOptionsTest(unittest.TestCase):

    def setUp(self):
        self.folder = support.temp_folder(self)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_properties_read_back_what_is_set(self):
        options = PsdLoadOptions()
        defaults = [("load_effects_resource", True), ("read_only_mode", False),
                    ("read_only_type", ReadOnlyMode.NONE), ("ignore_alpha_channel", False),
                    ("allow_warp_repaint", True), ("allow_non_changed_layer_repaint", False),
                    ("ignore_text_layer_width_on_update", False), ("use_disk_for_load_effects_resource", False)]
        for name, value in defaults:
            with self.subTest(name=name):
                self.assertEqual(getattr(options, name), value)
        for name, value in [("load_effects_resource", False), ("read_only_mode", True),
                            ("read_only_type", ReadOnlyMode.METADATA_EDIT), ("ignore_alpha_channel", True),
                            ("allow_warp_repaint", False), ("allow_non_changed_layer_repaint", True),
                            ("ignore_text_layer_width_on_update", True),
                            ("use_disk_for_load_effects_resource", True)]:
            with self.subTest(name=name, value=value):
                setattr(options, name, value)
                self.assertEqual(getattr(options, name), value)
        self.assertIsInstance(options.read_only_type, ReadOnlyMode)
        for name in ("load_effects_resource", "ignore_alpha_channel", "ignore_text_layer_width_on_update"):
            with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
                setattr(options, name, 1)

    def test_ignore_alpha_channel_drops_the_extra_channels(self):
        source = self.path("alpha.psd")
        with open(source, "wb") as f:
            f.write(psd_with_extra_channels())
        # (ignore, channels and resource 1006 after a save)
        for ignore, channels, names in [(False, 5, True), (True, 3, False)]:
            with self.subTest(ignore=ignore):
                options = PsdLoadOptions()
                options.ignore_alpha_channel = ignore
                out = self.path("saved-%s.psd" % ignore)
                with Image.load(source, options) as image:
                    self.assertEqual((image.width, image.height), (4, 3))
                    image.save(out, PsdOptions())
                self.assertEqual(header_channels(out), channels)
                self.assertEqual(1006 in resource_ids(out), names)
                # The colour planes are kept as they were.
                with Image.load(out) as saved:
                    red, green, blue = [(p >> s) & 255 for p in argb(saved)[:1] for s in (16, 8, 0)]
                    self.assertEqual((red, green, blue), (200, 100, 50))

    @unittest.skipUnless(os.path.exists(EFFECTS), "corpus file missing")
    def test_effects_not_loaded_stay_bytes_and_are_not_drawn(self):
        with open(EFFECTS, "rb") as f:
            original = f.read()
        self.assertTrue(block_payloads(original, b"lfx2"))
        lfx2 = struct.unpack(">i", b"lfx2")[0]
        composites = {}
        for load in (True, False):
            with self.subTest(load_effects_resource=load):
                options = PsdLoadOptions()
                options.load_effects_resource = load
                out = self.path("effects-%s.psd" % load)
                with Image.load(EFFECTS, options) as loaded:
                    image = PsdImage._cast_to(loaded).value
                    blocks = [r for l in image.layers for r in l.resources if r.key == lfx2]
                    self.assertEqual(len(blocks), len(block_payloads(original, b"lfx2")))
                    typed = [layers.layerresources.Lfx2Resource._cast_as(r).value for r in blocks]
                    self.assertEqual([t is not None for t in typed], [load] * len(blocks))
                    with_effects = [l for l in image.layers if any(r.key == lfx2 for r in l.resources)]
                    if load:
                        self.assertIsNotNone(with_effects[0].blending_options)
                    else:
                        with self.assertRaisesRegex(RuntimeError, "InvalidOperationException"):
                            with_effects[0].blending_options
                    composites[load] = argb(image)
                    image.save(out, PsdOptions())
                # The blocks are written back as they were read.
                with open(out, "rb") as f:
                    self.assertEqual(block_payloads(f.read(), b"lfx2"), block_payloads(original, b"lfx2"))
        # Without them the composite leaves the effects out.
        self.assertNotEqual(composites[True], composites[False])

    @unittest.skipUnless(os.path.exists(EFFECTS), "corpus file missing")
    def test_effects_kept_on_disk_draw_edit_and_save_as_in_memory(self):
        lfx2 = struct.unpack(">i", b"lfx2")[0]
        results = {}
        for disk in (False, True):
            with self.subTest(use_disk_for_load_effects_resource=disk):
                options = PsdLoadOptions()
                options.use_disk_for_load_effects_resource = disk
                with Image.load(EFFECTS, options) as loaded:
                    image = PsdImage._cast_to(loaded).value
                    composite = argb(image)
                    unedited = self.path("unedited-%s.psd" % disk)
                    image.save(unedited, PsdOptions())
                    layer = next(l for l in image.layers if any(r.key == lfx2 for r in l.resources))
                    shadow = layer.blending_options.add_drop_shadow()
                    shadow.distance = 9
                    edited = self.path("edited-%s.psd" % disk)
                    image.save(edited, PsdOptions())
                    results[disk] = [composite, argb(image)]
                for path in (unedited, edited):
                    with open(path, "rb") as f:
                        results[disk].append(f.read())
        # The document reads, draws and saves the same either way.
        for kept, spilled, what in zip(results[False], results[True], ["composite", "edited composite",
                                                                       "save", "edited save"]):
            with self.subTest(what=what):
                self.assertTrue(kept == spilled)
        with open(EFFECTS, "rb") as f:
            self.assertEqual(block_payloads(results[True][2], b"lfx2"), block_payloads(f.read(), b"lfx2"))

    @unittest.skipUnless(os.path.exists(TEXT), "corpus file missing")
    def test_warped_text_keeps_its_pixels_without_warp_repaints(self):
        words = "Other words here"

        def first_text_layer(image):
            return next(TextLayer._cast_as(l).value for l in image.layers if TextLayer._cast_as(l).value is not None)

        # The new text drawn flat, and its ink box.
        with Image.load(TEXT) as loaded:
            layer = first_text_layer(PsdImage._cast_to(loaded).value)
            layer.update_text(words)
            flat = (where(layer), argb(layer))
        left, top, width, height = flat[0]
        # A custom mesh over the ink box (document pixels), moved: the text
        # is drawn through it.
        mesh = [psd.PointF(left + 20 + width * i / 3.0, top + 10 + height * j / 3.0)
                for j in range(4) for i in range(4)]
        # (allow_warp_repaint, warp, drawn anew by an edit)
        for allow, kind, repainted in [(True, "flag", True), (False, "flag", False), (False, None, True),
                                       (True, "mesh", True), (False, "mesh", False)]:
            with self.subTest(allow_warp_repaint=allow, warp=kind):
                options = PsdLoadOptions()
                options.allow_warp_repaint = allow
                self.assertEqual(options.allow_warp_repaint, allow)
                with Image.load(TEXT, options) as loaded:
                    image = PsdImage._cast_to(loaded).value
                    layer = first_text_layer(image)
                    if kind == "flag":
                        settings = layer.warp_settings
                        settings.style = warp.WarpStyles.FLAG
                        settings.value = 30
                        layer.warp_settings = settings
                    elif kind == "mesh":
                        layer.warp_settings = warp.WarpSettings(mesh, Rectangle(left, top, width, height),
                                                                warp.WarpStyles.CUSTOM)
                    before = (where(layer), argb(layer))
                    layer.update_text(words)
                    after = (where(layer), argb(layer))
                    self.assertEqual(before != after, repainted)
                    if kind == "flag" and repainted:
                        # The flag waves the new words: not their flat drawing.
                        self.assertNotEqual(after[1], flat[1])
                    if kind == "mesh" and repainted:
                        self.assertEqual(after[0], (left + 20, top + 10, width, height))
                        self.assertEqual(len(after[1]), len(flat[1]))
                        self.assertLessEqual(max(abs(((p >> 24) & 255) - ((q >> 24) & 255))
                                                 for p, q in zip(after[1], flat[1])), 1)

    @unittest.skipUnless(os.path.exists(BOX_TEXT), "corpus file missing")
    def test_box_text_grows_past_its_width_when_ignored(self):
        words = "a sentence long enough to run past the width of the box it was typed in"
        sizes = {}
        for ignore in (False, True):
            with self.subTest(ignore_text_layer_width_on_update=ignore):
                options = PsdLoadOptions()
                options.ignore_text_layer_width_on_update = ignore
                with Image.load(BOX_TEXT, options) as loaded:
                    image = PsdImage._cast_to(loaded).value
                    layer = next(TextLayer._cast_as(l).value for l in image.layers
                                 if TextLayer._cast_as(l).value is not None)
                    layer.update_text(words)
                    sizes[ignore] = (layer.bounds.width, layer.bounds.height)
                    image.save(self.path("box-%s.psd" % ignore), PsdOptions())
                # The box took the width of the line: the text drawn anew
                # from the saved record, wrapped at its box, stays as drawn.
                options = PsdLoadOptions()
                options.allow_non_changed_layer_repaint = True
                with Image.load(self.path("box-%s.psd" % ignore), options) as loaded:
                    image = PsdImage._cast_to(loaded).value
                    layer = next(TextLayer._cast_as(l).value for l in image.layers
                                 if TextLayer._cast_as(l).value is not None)
                    self.assertEqual((layer.bounds.width, layer.bounds.height), sizes[ignore])
        # Wrapped at the box's width the text takes several lines; without
        # the width it keeps to one line, wider than the box.
        self.assertGreater(sizes[True][0], sizes[False][0])
        self.assertLess(sizes[True][1], sizes[False][1])

    @unittest.skipUnless(os.path.exists(TEXT), "corpus file missing")
    def test_unchanged_text_layers_repainted_at_load(self):
        def text_pixels(options):
            with Image.load(TEXT, options) as loaded:
                image = PsdImage._cast_to(loaded).value
                return [(l.bounds, argb(l)) for l in image.layers if TextLayer._cast_as(l).value is not None]
        stored = text_pixels(PsdLoadOptions())
        self.assertTrue(stored)
        # (allow_non_changed_layer_repaint, allow_warp_repaint, drawn anew)
        for repaint, warps, drawn in [(False, True, False), (True, True, True), (True, False, True)]:
            with self.subTest(allow_non_changed_layer_repaint=repaint, allow_warp_repaint=warps):
                options = PsdLoadOptions()
                self.assertIs(options.allow_non_changed_layer_repaint, False)
                options.allow_non_changed_layer_repaint = repaint
                options.allow_warp_repaint = warps
                self.assertIs(options.allow_non_changed_layer_repaint, repaint)
                self.assertEqual(text_pixels(options) != stored, drawn)

    @unittest.skipUnless(os.path.exists(PATH_TEXT), "corpus file missing")
    def test_text_on_a_path_repainted_at_load_runs_along_its_path(self):
        # Drawn anew along the path the document's text engine data gives
        # it, the text lands where Photoshop drew it (another font stands
        # in for its own: each side within 3 pixels).
        def text_layer(options):
            loaded = Image.load(PATH_TEXT, options)
            image = PsdImage._cast_to(loaded).value
            return loaded, next(TextLayer._cast_as(l).value for l in image.layers
                                if TextLayer._cast_as(l).value is not None)
        loaded, layer = text_layer(PsdLoadOptions())
        with loaded:
            stored = where(layer)
        options = PsdLoadOptions()
        options.allow_non_changed_layer_repaint = True
        loaded, layer = text_layer(options)
        with loaded:
            drawn = where(layer)
            self.assertTrue(any(v >> 24 for v in argb(layer)))
        left, top, width, height = stored
        for got, want in zip((drawn[0], drawn[1], drawn[0] + drawn[2], drawn[1] + drawn[3]),
                             (left, top, left + width, top + height)):
            self.assertLessEqual(abs(got - want), 3, (drawn, stored))

    @unittest.skipUnless(os.path.exists(TEXT), "corpus file missing")
    def test_text_whose_warp_cannot_be_drawn_keeps_its_pixels_at_load(self):
        source = self.path("flag.psd")
        with Image.load(TEXT) as loaded:
            image = PsdImage._cast_to(loaded).value
            layer = next(TextLayer._cast_as(l).value for l in image.layers if TextLayer._cast_as(l).value is not None)
            settings = layer.warp_settings
            settings.style = warp.WarpStyles.FLAG
            settings.value = 30
            layer.warp_settings = settings
            stored = (where(layer), argb(layer))
            image.save(source, PsdOptions())
        # A style of no name the engine knows, in place of the flag's.
        with open(source, "rb") as f:
            data = f.read()
        self.assertIn(b"warpFlag", data)
        with open(source, "wb") as f:
            f.write(data.replace(b"warpFlag", b"warpZzzz"))
        options = PsdLoadOptions()
        options.allow_non_changed_layer_repaint = True
        with Image.load(source, options) as loaded:
            image = PsdImage._cast_to(loaded).value
            layer = next(TextLayer._cast_as(l).value for l in image.layers if TextLayer._cast_as(l).value is not None)
            self.assertEqual((where(layer), argb(layer)), stored)

    def test_read_only_documents_refuse_psd_saves(self):
        source = self.path("plain.psd")
        with PsdImage(20, 10) as image:
            image.save(source, PsdOptions())
        N, D, M = ReadOnlyMode.NONE, ReadOnlyMode.DEFAULT, ReadOnlyMode.METADATA_EDIT
        # (read_only_mode, read_only_type, edit the layers first, saved)
        cases = [(False, N, False, True), (False, N, True, True), (True, N, False, False), (False, D, False, False),
                 (True, D, False, False), (True, M, False, True), (False, M, False, True), (True, M, True, False)]
        for mode, kind, edit, saved in cases:
            with self.subTest(read_only_mode=mode, read_only_type=kind, edit=edit):
                options = PsdLoadOptions()
                options.read_only_mode = mode
                options.read_only_type = kind
                out = self.path("out.psd")
                if os.path.exists(out):
                    os.remove(out)
                with Image.load(source, options) as image:
                    if edit:
                        image.resize(10, 5)
                    if saved:
                        image.save(out, PsdOptions())
                    else:
                        with self.assertRaisesRegex(RuntimeError, "InvalidOperationException"):
                            image.save(out, PsdOptions())
                    # Exporting to another format reads the document only.
                    image.save(self.path("out.png"), PngOptions())
                self.assertEqual(os.path.exists(out), saved)


if __name__ == "__main__":
    unittest.main()
