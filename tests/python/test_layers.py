"""Layers of PSD documents from Python: every record of the collecting
project's cases against what it read (names, bounds, blend modes,
opacity, visibility, clipping) and every layer's pixels against its PNG;
edits of the record saved and read back; the constructors and their
checks; layers added, moved between documents, merged; saving a layer
alone; layer resources over the tagged blocks."""

import datetime
import glob
import io
import json
import os
import unittest

import vemora.psd as psd
import outside
import support
from support import TmpDir
from outside import HAVE_PILLOW

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
Layer = layers.Layer
LayerResource = layers.LayerResource
LayerResourcesRegistry = layers.LayerResourcesRegistry
LayerFlags = layers.LayerFlags
BlendMode = psd.fileformats.core.blending.BlendMode
LayerLockType = layers.layerresources.LayerLockType
SheetColorHighlightEnum = layers.layerresources.SheetColorHighlightEnum
PngOptions = psd.imageoptions.PngOptions
Rectangle = psd.Rectangle

CORPUS = support.CORPUS

# The collecting project's spelling of the blend keys.
BLEND_KEYS = {
    "pass through": b"pass", "normal": b"norm", "dissolve": b"diss", "darken": b"dark", "multiply": b"mul ",
    "color burn": b"idiv", "linear burn": b"lbrn", "darker color": b"dkCl", "lighten": b"lite", "screen": b"scrn",
    "color dodge": b"div ", "linear dodge": b"lddg", "lighter color": b"lgCl", "overlay": b"over",
    "soft light": b"sLit", "hard light": b"hLit", "vivid light": b"vLit", "linear light": b"lLit",
    "pin light": b"pLit", "hard mix": b"hMix", "difference": b"diff", "exclusion": b"smud", "subtract": b"fsub",
    "divide": b"fdiv", "hue": b"hue ", "saturation": b"sat ", "color": b"colr", "luminosity": b"lum ",
}


def agpsd_cases():
    out = []
    for d in sorted(glob.glob(os.path.join(CORPUS, "agpsd", "*"))):
        src = os.path.join(d, "src.psd")
        if os.path.exists(src) and os.path.exists(os.path.join(d, "data.json")):
            out.append((d, src))
    return out


def records_of(children):
    """The records the tree stands for, bottom first: (node, kind) with kind
    'layer', 'group' or 'divider'."""
    out = []
    for node in children:
        if "children" in node:
            out.append((node, "divider"))
            out.extend(records_of(node["children"]))
            out.append((node, "group"))
        else:
            out.append((node, "layer"))
    return out


def pixel_numbers(children, counter=None):
    """(node, N) of the layers that have a layer-N.png."""
    counter = counter if counter is not None else [0]
    out = []
    for node in children:
        if "children" in node:
            if "mask" in node:
                counter[0] += 1
            out.extend(pixel_numbers(node["children"], counter))
        else:
            out.append((node, counter[0]))
            counter[0] += 1
    return out


def rgba_of_argb(values):
    out = bytearray()
    for v in values:
        v &= 0xFFFFFFFF
        out += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24))
    return bytes(out)


def fourcc(key):
    return int.from_bytes(key, "big")


def blank(width=4, height=3):
    return PsdImage(width, height)


def plane_layer(rect, rgb, name="planes"):
    n = rect.width * rect.height
    return Layer(rect, bytes([rgb[0]]) * n, bytes([rgb[1]]) * n, bytes([rgb[2]]) * n, name)


class TestCorpusRecords(unittest.TestCase):
    def test_every_record_as_the_collecting_project_read_it(self):
        cases = agpsd_cases()
        self.assertGreater(len(cases), 10)
        for case, src in cases:
            data = json.load(open(os.path.join(case, "data.json")))
            expected = records_of(data.get("children", []))
            with self.subTest(case=os.path.basename(case)):
                with PsdImage(src) as image:
                    got = list(image.layers)
                    self.assertEqual(len(got), len(expected))
                    for layer, (node, kind) in zip(got, expected):
                        if kind == "divider":
                            continue
                        self.assertEqual(layer.name, node.get("name", ""))
                        self.assertEqual(layer.is_visible, not node.get("hidden", False), node.get("name"))
                        self.assertEqual(layer.opacity, round(node.get("opacity", 1) * 255), node.get("name"))
                        if kind == "layer":
                            self.assertEqual((layer.top, layer.left, layer.bottom, layer.right),
                                             (node.get("top", 0), node.get("left", 0), node.get("bottom", 0),
                                              node.get("right", 0)), node.get("name"))
                            self.assertEqual(layer.width, node.get("right", 0) - node.get("left", 0))
                            self.assertEqual(bool(layer.clipping), node.get("clipping", False), node.get("name"))
                            mode = node.get("blendMode", "normal")
                            self.assertEqual(int(layer.blend_mode_key), fourcc(BLEND_KEYS[mode]), node.get("name"))

    @unittest.skipUnless(HAVE_PILLOW, "Pillow is not available")
    def test_every_layers_pixels_equal_its_png(self):
        checked = 0
        for case, src in agpsd_cases():
            data = json.load(open(os.path.join(case, "data.json")))
            if data.get("bitsPerChannel", 8) != 8 or data.get("colorMode", 3) not in (1, 3):
                continue
            with PsdImage(src) as image:
                leaves = [l for l, (node, kind) in zip(image.layers, records_of(data.get("children", [])))
                          if kind == "layer"]
                numbered = pixel_numbers(data.get("children", []))
                for layer, (node, n) in zip(leaves, numbered):
                    png = os.path.join(case, "layer-%d.png" % n)
                    if not os.path.exists(png) or layer.width == 0 or layer.height == 0:
                        continue
                    with self.subTest(case=os.path.basename(case), layer=node.get("name")):
                        w, h, want = outside.samples(png)
                        self.assertEqual((w, h), (layer.width, layer.height))
                        got = rgba_of_argb(layer.load_argb_32_pixels(Rectangle(0, 0, w, h)))
                        # The alpha everywhere; the colour where the pixel shows, within
                        # what the reference's premultiplied store rounds away.
                        diff = [i for i in range(0, len(want), 4)
                                if got[i + 3] != want[i + 3] or
                                (want[i + 3] and max(abs(got[i + c] - want[i + c]) for c in range(3)) >
                                 255 // want[i + 3] + 1)]
                        self.assertEqual(diff[:5], [])
                        checked += 1
        self.assertGreater(checked, 10)


class TestRecordEdits(TmpDir):
    def test_fields_saved_and_read_back(self):
        src = os.path.join(CORPUS, "agpsd", "layers", "src.psd")
        out = self.path("edited.psd")
        with PsdImage(src) as image:
            layer = image.layers[0]
            layer.name = "Renamed \u00e9"
            layer.opacity = 128
            layer.is_visible = False
            layer.blend_mode_key = BlendMode.MULTIPLY
            layer.fill_opacity = 77
            layer.clipping = 1
            layer.layer_lock = LayerLockType.LOCK_POSITION
            layer.sheet_color_highlight = SheetColorHighlightEnum.GREEN
            layer.blend_clipped_elements = False
            layer.filler = 0
            image.save(out)
        with PsdImage(out) as image:
            layer = image.layers[0]
            self.assertEqual(layer.name, "Renamed \u00e9")
            self.assertEqual(layer.display_name, "Renamed \u00e9")
            self.assertEqual(layer.opacity, 128)
            self.assertFalse(layer.is_visible)
            self.assertTrue(layer.flags & LayerFlags.VISIBLE)
            self.assertEqual(layer.blend_mode_key, BlendMode.MULTIPLY)
            self.assertEqual(layer.fill_opacity, 77)
            self.assertEqual(layer.clipping, 1)
            self.assertEqual(layer.layer_lock, LayerLockType.LOCK_POSITION)
            self.assertEqual(layer.sheet_color_highlight, SheetColorHighlightEnum.GREEN)
            self.assertFalse(layer.blend_clipped_elements)

    def test_creation_time_from_the_layer_metadata(self):
        # Photoshop stamps layers with the time they were made (seconds
        # since 1970, UTC); a layer without the stamp reads as the minimum.
        with PsdImage(os.path.join(CORPUS, "agpsd", "effects", "src.psd")) as image:
            stamped = [l.layer_creation_date_time for l in image.layers]
        self.assertTrue(any(t.year >= 2010 for t in stamped), stamped)
        out = self.path("stamped.psd")
        when = datetime.datetime(2024, 5, 6, 7, 8, 9, 500000)
        with PsdImage(16, 16) as image:
            layer = image.add_regular_layer()
            self.assertEqual(layer.layer_creation_date_time.year, 1)
            layer.layer_creation_date_time = when
            image.save(out)
        with PsdImage(out) as image:
            self.assertEqual(image.layers[-1].layer_creation_date_time.replace(tzinfo=None), when)

    def test_layers_stay_themselves_while_the_list_changes(self):
        with PsdImage(os.path.join(CORPUS, "agpsd", "layers", "src.psd")) as image:
            before = list(image.layers)
            names = [l.name for l in before]
            image.layers = list(reversed(before))
            self.assertEqual([l.name for l in image.layers], list(reversed(names)))
            before[0].name = "still live"
            self.assertEqual(image.layers[-1].name, "still live")

    def test_bounds_edits_keep_the_pixels_in_the_document(self):
        image = blank(6, 5)
        image.add_layer(plane_layer(Rectangle(0, 0, 2, 2), (200, 10, 30)))
        layer = image.layers[0]
        layer.right = 5
        self.assertEqual((layer.left, layer.right, layer.width), (0, 5, 5))
        px = layer.load_argb_32_pixels(Rectangle(0, 0, 5, 1))
        self.assertEqual([p & 0xFFFFFFFF for p in px[:2]], [0xFFC80A1E] * 2)
        self.assertEqual([(p >> 24) & 255 for p in px[2:]], [0, 0, 0])
        with self.assertRaises(RuntimeError):
            layer.left = 6

    def test_setters_refuse_what_the_record_cannot_hold(self):
        layer = plane_layer(Rectangle(0, 0, 2, 2), (1, 2, 3))
        with self.assertRaises(OverflowError):
            layer.opacity = 256
        with self.assertRaises(TypeError):
            layer.flags = 2
        with self.assertRaises(RuntimeError):
            layer.fill_opacity = 300
        with self.assertRaises(RuntimeError):
            layer.name = None
        for name in ("channels_count", "length", "width"):
            with self.assertRaises(AttributeError):
                setattr(layer, name, 1)

    def test_lengths_follow_the_record(self):
        layer = plane_layer(Rectangle(0, 0, 2, 2), (1, 2, 3), "abc")
        extra, length = layer.extra_length, layer.length
        layer.name = "a much longer name than before"
        self.assertGreater(layer.extra_length, extra)
        self.assertGreater(layer.length, length)
        self.assertEqual(layer.channels_count, 4)
        options = layer.layer_options
        self.assertEqual((options.channels_count, options.channel_bits_count, options.psd_version),
                         (4, 8, psd.fileformats.psd.PsdVersion.PSD))
        self.assertEqual(Layer.LAYER_HEADER_SIZE, 34)
        self.assertEqual(Layer.BLEND_SIGNATURE, fourcc(b"8BIM"))


class TestConstructors(TmpDir):
    def test_the_four_forms(self):
        self.assertEqual((Layer().width, Layer().height), (0, 0))
        raster = psd.RasterImage._cast_to(psd.Image.load(os.path.join(CORPUS, "agpsd", "layers", "canvas.png"))).value
        from_image = Layer(raster, False)
        self.assertEqual((from_image.width, from_image.height), (300, 200))
        with open(os.path.join(CORPUS, "agpsd", "layers", "canvas.png"), "rb") as f:
            from_stream = Layer(f)
        self.assertEqual(list(from_stream.load_argb_32_pixels(Rectangle(0, 0, 300, 200))),
                         list(from_image.load_argb_32_pixels(Rectangle(0, 0, 300, 200))))
        planes = plane_layer(Rectangle(1, 2, 3, 2), (10, 20, 30), "p")
        self.assertEqual((planes.left, planes.top, planes.width, planes.height, planes.name), (1, 2, 3, 2, "p"))
        self.assertEqual(planes.load_argb_32_pixels(Rectangle(0, 0, 1, 1))[0] & 0xFFFFFFFF, 0xFF0A141E)

    def test_bad_arguments_are_refused(self):
        for args in [(Rectangle(0, 0, 2, 2), b"\0" * 3, b"\0" * 4, b"\0" * 4, "x"),
                     (Rectangle(0, 0, 2, 2), None, b"\0" * 4, b"\0" * 4, "x")]:
            with self.subTest(args=args[1:2]):
                with self.assertRaises(RuntimeError):
                    Layer(*args)
        with self.assertRaises(RuntimeError):
            Layer(None)
        with self.assertRaises(TypeError):
            Layer(psd.RasterImage._cast_to(psd.Image.load(os.path.join(CORPUS, "agpsd", "layers", "canvas.png"))).value)


class TestLayerOperations(TmpDir):
    def test_save_alone_with_opacity(self):
        layer = plane_layer(Rectangle(0, 0, 3, 2), (255, 0, 0))
        layer.opacity = 128
        out = self.path("layer.png")
        layer.save(out, PngOptions())
        with self.assertRaises(RuntimeError):
            layer.save(out, False)
        if HAVE_PILLOW:
            w, h, data = outside.samples(out)
            self.assertEqual((w, h), (3, 2))
            self.assertEqual(tuple(data[0:4]), (255, 0, 0, 128))

    def test_shallow_copy_is_another_record(self):
        layer = plane_layer(Rectangle(0, 0, 2, 2), (5, 6, 7), "orig")
        copy = layer.shallow_copy()
        copy.name = "copy"
        self.assertEqual((layer.name, copy.name), ("orig", "copy"))

    def test_merge_layer_to_blends_into_the_target(self):
        image = blank(4, 4)
        image.add_layer(plane_layer(Rectangle(0, 0, 4, 4), (0, 0, 255), "below"))
        image.add_layer(plane_layer(Rectangle(0, 0, 2, 2), (255, 0, 0), "above"))
        below, above = image.layers
        above.opacity = 128
        above.merge_layer_to(below)
        px = below.load_argb_32_pixels(Rectangle(0, 0, 4, 4))
        r, b = (px[0] >> 16) & 255, px[0] & 255
        self.assertAlmostEqual(r, 128, delta=2)
        self.assertAlmostEqual(b, 127, delta=2)
        self.assertEqual(px[15] & 0xFFFFFFFF, 0xFF0000FF)

    def test_merge_layers_leaves_one(self):
        image = blank(4, 4)
        image.add_layer(plane_layer(Rectangle(0, 0, 4, 4), (0, 0, 255), "below"))
        image.add_layer(plane_layer(Rectangle(2, 2, 2, 2), (255, 0, 0), "above"))
        merged = image.merge_layers(image.layers[0], image.layers[1])
        self.assertEqual([l.name for l in image.layers], ["below"])
        self.assertEqual(merged.name, "below")
        self.assertEqual(merged.load_argb_32_pixels(Rectangle(3, 3, 1, 1))[0] & 0xFFFFFFFF, 0xFFFF0000)
        out = self.path("merged.psd")
        image.save(out)
        with PsdImage(out) as again:
            self.assertEqual(len(again.layers), 1)

    def test_draw_image_and_edit_pixels_reach_the_channels(self):
        image = blank(4, 4)
        image.add_layer(plane_layer(Rectangle(0, 0, 4, 4), (0, 0, 0), "target"))
        spot = plane_layer(Rectangle(0, 0, 1, 1), (9, 8, 7))
        image.layers[0].draw_image(psd.Point(2, 1), spot)
        out = self.path("drawn.psd")
        image.save(out)
        with PsdImage(out) as again:
            px = again.layers[0].load_argb_32_pixels(Rectangle(2, 1, 1, 1))[0] & 0xFFFFFFFF
            self.assertEqual(px, 0xFF090807)

    def test_a_layer_never_in_two_documents(self):
        first, second = blank(), blank()
        layer = plane_layer(Rectangle(0, 0, 2, 2), (1, 2, 3), "shared")
        first.add_layer(layer)
        second.add_layer(layer)
        layer.name = "first only"
        self.assertEqual(first.layers[0].name, "first only")
        self.assertEqual(second.layers[0].name, "shared")

    def test_add_regular_layer_and_active_layer(self):
        image = blank()
        added = image.add_regular_layer()
        self.assertEqual(added.name, "Layer 1")
        image.active_layer = added
        self.assertEqual(image.active_layer.name, "Layer 1")
        with self.assertRaises(RuntimeError):
            image.active_layer = plane_layer(Rectangle(0, 0, 1, 1), (0, 0, 0))


class TestLayerResources(unittest.TestCase):
    def test_resources_are_the_records_blocks(self):
        with PsdImage(os.path.join(CORPUS, "agpsd", "layers", "src.psd")) as image:
            layer = image.layers[0]
            resources = layer.resources
            keys = [r.key for r in resources]
            self.assertIn(fourcc(b"luni"), keys)
            for r in resources:
                self.assertIsInstance(r, LayerResource)
                self.assertIn(r.signature, (fourcc(b"8BIM"), fourcc(b"8B64")))
                self.assertEqual(r.psd_version, 1)
            layer.resources = [r for r in resources if r.key != fourcc(b"luni")]
            self.assertNotIn(fourcc(b"luni"), [r.key for r in layer.resources])
            with self.assertRaises(AttributeError):
                resources[0].key = 1

    def test_a_resource_saved_loads_back_through_the_registry(self):
        layer = plane_layer(Rectangle(0, 0, 1, 1), (0, 0, 0), "name")
        luni = [r for r in layer.resources if r.key == fourcc(b"luni")][0]
        stream = io.BytesIO()
        container = psd.StreamContainer(stream)
        luni.save(container, 1)
        data = stream.getvalue()
        self.assertEqual(data[:8], b"8BIMluni")
        self.assertEqual(int.from_bytes(data[8:12], "big"), luni.length)
        loaded = LayerResourcesRegistry.load_resource_by_first_supported_descriptor(io.BytesIO(data), 1)
        self.assertEqual((loaded.key, loaded.length), (luni.key, luni.length))
        loaders = LayerResourcesRegistry.registered_descriptors
        self.assertGreater(len(loaders), 5)
        self.assertIsNotNone(LayerResourcesRegistry.get_first_supported_descriptor_by_type_name("LuniResource"))
        self.assertIsNone(LayerResourcesRegistry.get_first_supported_descriptor(io.BytesIO(b"nothing here"), 1))
        with self.assertRaises(OverflowError):
            luni.save(container, 2 ** 31)

    def test_global_resources(self):
        with PsdImage(os.path.join(CORPUS, "agpsd", "layers", "src.psd")) as image:
            self.assertIsNotNone(image.global_layer_resources)


if __name__ == "__main__":
    unittest.main()
