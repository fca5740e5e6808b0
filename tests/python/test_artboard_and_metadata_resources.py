"""The artboard blocks (artb, artd, abdd), the descriptor item of a layer's
metadata (mlst) and the user-mask display (LMsk): read from the corpus as
their classes and equal to psd-tools' reading, edited and saved, made by
their constructors and read back by psd-tools."""

import glob
import io
import json
import os
import unittest

import vemora.psd as psd
import outside
import support
from test_layers import TmpDir

PsdImage = psd.fileformats.psd.PsdImage
lr = psd.fileformats.psd.layers.layerresources
ColorSpace = psd.fileformats.psd.resources.enums.ColorSpace
Color = psd.Color

CORPUS = support.CORPUS
HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS
ARTBOARD_CLASSES = {b"artb": lr.ArtBResource, b"artd": lr.ArtDResource, b"abdd": lr.AbddResource}


def fourcc(key):
    return int.from_bytes(key, "big")


def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))


def key_names(structures):
    return [s.key_name.class_name for s in structures]


def psd_tools_reading(path):
    return json.loads(outside.oracle("artboard_and_metadata_resources/psd_tools_reading", path).decode("utf-8"))


def artboards(layer):
    out = {}
    for r in layer.resources:
        key = r.key.to_bytes(4, "big")
        if key in ARTBOARD_CLASSES:
            out[key.decode("latin1")] = ARTBOARD_CLASSES[key]._cast_as(r).value
    return out


def mlst_items(layer):
    for r in layer.resources:
        if r.key == lr.ShmdResource.TYPE_TOOL_KEY:
            return [lr.MlstResource._cast_as(s).value for s in lr.ShmdResource._cast_as(r).value.sub_resources
                    if s.key == lr.MlstResource.TYPE_TOOL_KEY]
    return []


def user_mask(image):
    for r in image.global_layer_resources:
        if r.key == lr.LmskResource.TYPE_TOOL_KEY:
            return lr.LmskResource._cast_as(r).value
    return None


def saved(resource):
    out = io.BytesIO()
    resource.save(psd.StreamContainer(out), 1)
    return out.getvalue()


class CorpusTest(unittest.TestCase):
    """Every artboard, mlst and LMsk block of the corpus against psd-tools,
    and written back as read."""

    def setUp(self):
        if not corpus_files():
            self.skipTest("no corpus at " + CORPUS)
        if not HAVE_PSD_TOOLS:
            self.skipTest("no Debian interpreter with psd-tools")

    def test_every_block_equals_psd_tools(self):
        seen = {"artboard": 0, "mlst": 0, "mask": 0}
        for path in corpus_files():
            with open(path, "rb") as f:
                head = f.read()
            if not any(k in head for k in (b"8BIMartb", b"8BIMartd", b"8BIMabdd", b"mlst", b"8BIMLMsk")):
                continue
            try:
                want = psd_tools_reading(path)
            except Exception:
                continue  # psd-tools cannot open it
            with PsdImage(path) as image:
                layers = list(image.layers)
                for i, (layer, w) in enumerate(zip(layers, want["layers"])):
                    where = "%s layer %d" % (path, i)
                    got = artboards(layer)
                    self.assertEqual(sorted(got), sorted(k for k in w if k != "mlst"), where)
                    for key, r in got.items():
                        seen["artboard"] += 1
                        self.assertEqual(key_names(r.items), w[key]["keys"], where)
                        self.assertEqual(r.length, layer_block_length(layer, key), where)
                        if key == "artb":
                            if w[key]["type"] is not None:
                                self.assertEqual(r.artboard_background_type, w[key]["type"], where)
                            if w[key]["color"] is not None:
                                c = r.color
                                self.assertEqual([c.r, c.g, c.b], w[key]["color"], where)
                    items = mlst_items(layer)
                    self.assertEqual([key_names(m.items) for m in items], w["mlst"], where)
                    for m in items:
                        seen["mlst"] += 1
                        self.assertEqual(m.descriptor_version, 16, where)
                mask = user_mask(image)
                self.assertEqual(mask is None, want["mask"] is None, path)
                if mask is not None:
                    seen["mask"] += 1
                    space, values, opacity, flag = want["mask"]
                    self.assertEqual(int(mask.color_space), space, path)
                    got = [mask.color_component1, mask.color_component2, mask.color_component3,
                           mask.color_component4]
                    self.assertEqual(got[:len(values)], values, path)
                    self.assertEqual((mask.opacity, mask.flag), (opacity, flag), path)
        for kind, count in seen.items():
            self.assertGreater(count, 0, kind)


def layer_block_length(layer, key):
    for r in layer.resources:
        if r.key == fourcc(key.encode("latin1")):
            return r.length
    raise AssertionError(key)


class EditsTest(TmpDir):
    SOURCE = os.path.join(CORPUS, "agpsd", "artboards", "src.psd")

    def setUp(self):
        super().setUp()
        if not os.path.exists(self.SOURCE):
            self.skipTest("no corpus at " + CORPUS)

    def test_untouched_blocks_keep_their_bytes(self):
        with PsdImage(self.SOURCE) as image:
            for layer in image.layers:
                for r in layer.resources:
                    key = r.key.to_bytes(4, "big")
                    if key in ARTBOARD_CLASSES:
                        self.assertEqual(saved(ARTBOARD_CLASSES[key]._cast_as(r).value), saved(r))

    def test_background_edits_are_saved(self):
        out = self.path("edited.psd")
        with PsdImage(self.SOURCE) as image:
            index = next(i for i, l in enumerate(image.layers) if "artb" in artboards(l))
            artb = artboards(image.layers[index])["artb"]
            names = key_names(artb.items)
            artb.color = Color.from_argb(255, 10, 200, 30)
            artb.artboard_background_type = 4
            self.assertEqual(key_names(artb.items), names)  # edited in place, nothing added
            image.save(out)
        with PsdImage(out) as image:
            artb = artboards(image.layers[index])["artb"]
            c = artb.color
            self.assertEqual(([c.r, c.g, c.b], artb.artboard_background_type), ([10, 200, 30], 4))
        if HAVE_PSD_TOOLS:
            w = psd_tools_reading(out)["layers"][index]["artb"]
            self.assertEqual((w["color"], w["type"]), ([10, 200, 30], 4))

    def test_items_replaced(self):
        with PsdImage(self.SOURCE) as image:
            layer = next(l for l in image.layers if "artb" in artboards(l))
            artb = artboards(layer)["artb"]
            kept = [s for s in artb.items if s.key_name.class_name != "guideIndeces"]
            artb.items = kept
            self.assertNotIn("guideIndeces", key_names(artboards(layer)["artb"].items))
            with self.assertRaises(RuntimeError):
                artb.items = None
            with self.assertRaises(TypeError):
                artb.items = 5


class FromScratchTest(TmpDir):
    def test_constructors_keys_and_defaults(self):
        for cls, key in ((lr.ArtBResource, b"artb"), (lr.ArtDResource, b"artd"), (lr.AbddResource, b"abdd"),
                         (lr.MlstResource, b"mlst"), (lr.LmskResource, b"LMsk")):
            with self.subTest(key=key):
                r = cls()
                self.assertEqual((r.key, cls.TYPE_TOOL_KEY), (fourcc(key), fourcc(key)))
                self.assertEqual(saved(r)[4:8], key)
                self.assertIsInstance(r, psd.fileformats.psd.layers.LayerResource)
        for cls in (lr.ArtBResource, lr.ArtDResource, lr.AbddResource):
            self.assertIsInstance(cls(), lr.BaseArtboardInfoResource)
            self.assertIn("artboardRect", key_names(cls().items))
        self.assertFalse(hasattr(lr.ArtDResource(), "color"))
        with self.assertRaises(TypeError):
            lr.BaseArtboardInfoResource()
        with self.assertRaises(TypeError):
            lr.ArtDResource(1)
        artb = lr.ArtBResource()
        self.assertEqual((artb.artboard_background_type, artb.color.r, artb.color.g), (1, 255, 255))
        mlst = lr.MlstResource()
        self.assertEqual((mlst.descriptor_version, len(mlst.items)), (16, 0))
        mask = lr.LmskResource()
        self.assertEqual((mask.color_space, mask.color_component1, mask.color_component2, mask.opacity, mask.flag),
                         (ColorSpace.RGB, 65535, 0, 50, 128))

    def test_background_type_stored_as_a_double(self):
        # Truncated when it is a 32-bit integer, refused naming the item
        # when it is not finite or lies outside them.
        tts = lr.typetoolinfostructures
        for stored, want in ((3.0, 3), (2.7, 2), (float("nan"), None), (float("inf"), None), (1e10, None)):
            with self.subTest(stored=stored):
                artb = lr.ArtBResource()
                number = tts.DoubleStructure(lr.ClassID("artboardBackgroundType"))
                number.value = stored
                artb.items = [s for s in artb.items if s.key_name.class_name != "artboardBackgroundType"] + [number]
                if want is None:
                    with self.assertRaisesRegex(RuntimeError, "FormatException.*'artboardBackgroundType'"):
                        artb.artboard_background_type
                else:
                    self.assertEqual(artb.artboard_background_type, want)

    def test_user_mask_edits_and_ranges(self):
        out = self.path("mask.psd")
        mask = lr.LmskResource()
        mask.color_space = ColorSpace.CMYK
        mask.color_component1, mask.color_component2 = 1000, 65535
        mask.color_component3, mask.color_component4 = 3, 4
        mask.opacity = 75
        for name, value, error in (("color_component1", 65536, OverflowError), ("color_component1", -1, OverflowError),
                                   ("opacity", 32768, OverflowError), ("color_space", 1, TypeError)):
            with self.subTest(name=name, value=value):
                with self.assertRaises(error):
                    setattr(mask, name, value)
        with self.assertRaises(AttributeError):
            mask.flag = 1
        with PsdImage(8, 8) as image:
            image.add_regular_layer()
            image.global_layer_resources = [r for r in image.global_layer_resources
                                            if r.key != lr.LmskResource.TYPE_TOOL_KEY] + [mask]
            layer = image.layers[0]
            layer.resources = list(layer.resources) + [lr.ArtBResource()]
            image.save(out)
        with PsdImage(out) as image:
            got = user_mask(image)
            self.assertEqual((got.color_space, got.color_component1, got.color_component2, got.color_component3,
                              got.color_component4, got.opacity), (ColorSpace.CMYK, 1000, 65535, 3, 4, 75))
            self.assertIn("artb", artboards(image.layers[0]))
        if HAVE_PSD_TOOLS:
            w = psd_tools_reading(out)
            self.assertEqual(w["mask"][0], 2)
            self.assertEqual(w["mask"][1][:4], [1000, 65535, 3, 4])
            self.assertEqual(w["mask"][2:], [75, 128])
            self.assertEqual(w["layers"][0]["artb"]["type"], 1)


if __name__ == "__main__":
    unittest.main()
