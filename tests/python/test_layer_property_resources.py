"""The typed layer resources of a layer's identity, appearance, metadata and
section divider: on every corpus layer that has one, the typed fields equal
what psd-tools parses for the block; edits saved and read back (and the
layer's own property agrees); resources made by their constructors saved
into a document that psd-tools reads; the enumerations."""

import datetime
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
layers = psd.fileformats.psd.layers
lr = layers.layerresources
Layer = layers.Layer
LayerResource = layers.LayerResource
BlendMode = psd.fileformats.core.blending.BlendMode
Rectangle = psd.Rectangle

CORPUS = support.CORPUS
HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS


def fourcc(key):
    return int.from_bytes(key, "big")


def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))


KINDS = {
    "lclr": lr.LclrResource, "luni": lr.LuniResource, "lyid": lr.LyidResource, "lyvr": lr.LyvrResource,
    "lnsr": lr.LnsrResource, "lspf": lr.LspfResource, "shmd": lr.ShmdResource, "fxrp": lr.FxrpResource,
    "lsct": lr.LayerSectionResource, "lsdk": lr.LsdkResource,
}

NAME_SOURCES = {"rend": lr.LnsrResourceType.REND, "cont": lr.LnsrResourceType.CONT,
                "bgnd": lr.LnsrResourceType.BGND, "layr": lr.LnsrResourceType.LAYR}

EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)


def typed(resource):
    """The resource as the class of its key (the resources come back as
    LayerResource)."""
    key = resource.key.to_bytes(4, "big").decode("latin1")
    cls = KINDS[key]
    cast = cls._cast_as(resource)
    return cast.value


def ours(resource, key):
    """The typed fields in psd-tools' terms."""
    r = typed(resource)
    if key == "luni":
        return r.name
    if key == "lyid":
        return r.value & 0xFFFFFFFF
    if key == "lyvr":
        return r.version
    if key == "lspf":
        return int(r.lock_type) & 0xFFFFFFFF
    if key == "lclr":
        return int(r.color)
    if key == "lnsr":
        return bytes(r.data).decode("latin1")
    if key == "fxrp":
        return [r.x, r.y]
    if key == "shmd":
        out = []
        for sub in r.sub_resources:
            time = None
            if sub.key == fourcc(b"cust"):
                t = lr.CustResource._cast_as(sub).value.layer_created_date_time
                time = (t - EPOCH).total_seconds()
            out.append([sub.signature.to_bytes(4, "big").decode("latin1"), sub.key.to_bytes(4, "big").decode("latin1"),
                        None, time])
        return out
    if key in ("lsct", "lsdk"):
        return [int(r.section_type), r.blend_mode_key, int(r.subtype)]
    raise AssertionError(key)


def psd_tools_blocks(path):
    return json.loads(outside.oracle("layer_property_resources/psd_tools_blocks", path).decode("utf-8"))


class TypedFieldsAgainstPsdToolsTest(unittest.TestCase):
    """Every typed record of every corpus layer against psd-tools."""

    def setUp(self):
        if not corpus_files():
            self.skipTest("no corpus at " + CORPUS)
        if not HAVE_PSD_TOOLS:
            self.skipTest("no Debian interpreter with psd-tools")

    def compare(self, resource, key, want, where):
        got = ours(resource, key)
        if key == "shmd":
            self.assertEqual(len(got), len(want), where)
            for g, w in zip(got, want):
                self.assertEqual(g[:2], w[:2], where)
                if w[3] is not None:
                    self.assertAlmostEqual(g[3], w[3], delta=1e-3, msg=where)
        elif key == "fxrp":
            self.assertEqual(got, want, where)
        elif key in ("lsct", "lsdk"):
            kind, mode, sub = want
            self.assertEqual(got[0], kind, where)
            self.assertEqual(got[1], BlendMode(fourcc(mode.encode("latin1"))) if mode else BlendMode.NORMAL, where)
            self.assertEqual(got[2], sub if sub is not None else -1, where)
        elif key == "lnsr":
            self.assertEqual(got, want, where)
            self.assertEqual(typed(resource).value, NAME_SOURCES.get(want, lr.LnsrResourceType.UNKNOWN), where)
        else:
            self.assertEqual(got, want, where)

    def test_every_record_equals_psd_tools(self):
        counts = dict.fromkeys(KINDS, 0)
        for path in corpus_files():
            try:
                want = psd_tools_blocks(path)
            except AssertionError:
                continue  # psd-tools cannot read it
            name = os.path.relpath(path, CORPUS)
            with self.subTest(file=name):
                with PsdImage(path) as image:
                    records = image.layers if want["layers"] else []
                    self.assertEqual(len(records), len(want["layers"]))
                    for i, (layer, w) in enumerate(zip(records, want["layers"])):
                        seen = set()
                        for r in layer.resources:
                            key = r.key.to_bytes(4, "big").decode("latin1")
                            if key not in KINDS or key in seen or key not in w:
                                continue
                            seen.add(key)
                            self.assertIsInstance(typed(r), KINDS[key])
                            self.compare(r, key, w[key], "%s layer %d %s" % (name, i, key))
                            counts[key] += 1
                        # The layer's own properties read the same blocks.
                        if "lclr" in w:
                            self.assertEqual(int(layer.sheet_color_highlight), w["lclr"])
                        if "luni" in w:
                            self.assertEqual(layer.display_name, w["luni"])
                        if "lspf" in w:
                            self.assertEqual(int(layer.layer_lock) & 0xFFFFFFFF, w["lspf"])
                    for r in image.global_layer_resources:
                        key = r.key.to_bytes(4, "big").decode("latin1")
                        if key in KINDS and key in want["global"]:
                            self.compare(r, key, want["global"][key], "%s global %s" % (name, key))
        for key in ("lclr", "luni", "lyid", "lyvr", "lnsr", "lspf", "shmd", "fxrp", "lsct"):
            self.assertGreater(counts[key], 10, key)


def resource_of(layer, cls):
    for r in layer.resources:
        if r.key == cls.TYPE_TOOL_KEY:
            return cls._cast_as(r).value
    raise AssertionError("no %s" % cls.__name__)


class EditsTest(TmpDir):
    """Edits through the resources of a layer, saved and read back."""

    SOURCE = os.path.join(CORPUS, "agpsd", "effects", "src.psd")

    def setUp(self):
        super().setUp()
        if not os.path.exists(self.SOURCE):
            self.skipTest("no corpus at " + CORPUS)

    def test_untouched_resources_keep_their_bytes(self):
        with PsdImage(self.SOURCE) as image:
            for layer in image.layers:
                for r in layer.resources:
                    key = r.key.to_bytes(4, "big").decode("latin1")
                    if key not in KINDS:
                        continue
                    plain, as_typed = io.BytesIO(), io.BytesIO()
                    r.save(psd.StreamContainer(plain), 1)
                    typed(r).save(psd.StreamContainer(as_typed), 1)
                    self.assertEqual(plain.getvalue(), as_typed.getvalue(), key)
                    self.assertEqual(typed(r).length, r.length, key)

    def test_edits_are_saved_and_the_layer_agrees(self):
        out = self.path("edited.psd")
        when = datetime.datetime(2023, 4, 5, 6, 7, 8, tzinfo=datetime.timezone.utc)
        with PsdImage(self.SOURCE) as image:
            layer = image.layers[0]
            resource_of(layer, lr.LclrResource).color = lr.SheetColorHighlightEnum.VIOLET
            resource_of(layer, lr.LuniResource).name = "Nom \u00e9dit\u00e9 plus long que avant"
            resource_of(layer, lr.LspfResource).is_position_protected = True
            resource_of(layer, lr.FxrpResource).x = 12.5
            resource_of(layer, lr.FxrpResource).y = -3.25
            resource_of(layer, lr.ShmdResource).layer_created_date_time = when
            self.assertEqual(layer.sheet_color_highlight, lr.SheetColorHighlightEnum.VIOLET)
            self.assertEqual(layer.display_name, "Nom \u00e9dit\u00e9 plus long que avant")
            self.assertTrue(layer.layer_lock & lr.LayerLockType.LOCK_POSITION)
            self.assertEqual(layer.layer_creation_date_time, when)
            image.save(out)
        with PsdImage(out) as image:
            layer = image.layers[0]
            self.assertEqual(resource_of(layer, lr.LclrResource).color, lr.SheetColorHighlightEnum.VIOLET)
            self.assertEqual(resource_of(layer, lr.LuniResource).name, "Nom \u00e9dit\u00e9 plus long que avant")
            lspf = resource_of(layer, lr.LspfResource)
            self.assertTrue(lspf.is_position_protected)
            self.assertFalse(lspf.is_transparency_protected)
            self.assertEqual(lspf.lock_type, lr.LayerLockType.LOCK_POSITION)
            fxrp = resource_of(layer, lr.FxrpResource)
            self.assertEqual((fxrp.x, fxrp.y), (12.5, -3.25))
            self.assertEqual(resource_of(layer, lr.ShmdResource).layer_created_date_time, when)
            self.assertEqual(layer.layer_creation_date_time, when)
        if HAVE_PSD_TOOLS:
            w = psd_tools_blocks(out)["layers"][0]
            self.assertEqual(w["lclr"], 6)
            self.assertEqual(w["luni"], "Nom \u00e9dit\u00e9 plus long que avant")
            self.assertEqual(w["lspf"], 4)
            self.assertEqual(w["fxrp"], [12.5, -3.25])
            self.assertAlmostEqual([i for i in w["shmd"] if i[1] == "cust"][0][3], (when - EPOCH).total_seconds())

    def test_a_metadata_item_edit_goes_into_the_block(self):
        when = datetime.datetime(2001, 2, 3, 4, 5, 6, tzinfo=datetime.timezone.utc)
        with PsdImage(self.SOURCE) as image:
            layer = image.layers[0]
            shmd = resource_of(layer, lr.ShmdResource)
            self.assertEqual(lr.ShmdResource.SUB_RESOURCE_HEADER_LENGTH, 16)
            cust = [s for s in shmd.sub_resources if s.key == lr.CustResource.TYPE_TOOL_KEY]
            self.assertEqual(len(cust), 1)
            lr.CustResource._cast_as(cust[0]).value.layer_created_date_time = when
            self.assertEqual(shmd.layer_created_date_time, when)
            self.assertEqual(layer.layer_creation_date_time, when)

    def test_section_dividers(self):
        source = os.path.join(CORPUS, "agpsd", "groups", "src.psd")
        if not os.path.exists(source):
            self.skipTest("no groups case")
        out = self.path("groups.psd")
        with PsdImage(source) as image:
            dividers = [(i, lr.LayerSectionResource._cast_as(r).value) for i, l in enumerate(image.layers)
                        for r in l.resources if r.key == lr.LayerSectionResource.TYPE_TOOL_KEY]
            self.assertTrue(dividers)
            opened = [d for _, d in dividers if d.section_type in (lr.LayerSectionType.OPEN_FOLDER,
                                                                   lr.LayerSectionType.CLOSED_FOLDER)]
            self.assertTrue(opened)
            index = [i for i, d in dividers if d is opened[0]][0]
            opened[0].blend_mode_key = BlendMode.SCREEN
            opened[0].subtype = lr.LayerSectionSubtype.NORMAL
            opened[0].section_type = lr.LayerSectionType.CLOSED_FOLDER
            image.save(out)
        with PsdImage(out) as image:
            again = resource_of(image.layers[index], lr.LayerSectionResource)
            self.assertEqual(again.blend_mode_key, BlendMode.SCREEN)
            self.assertEqual(again.subtype, lr.LayerSectionSubtype.NORMAL)
            self.assertEqual(again.section_type, lr.LayerSectionType.CLOSED_FOLDER)
        if HAVE_PSD_TOOLS:
            self.assertEqual(psd_tools_blocks(out)["layers"][index]["lsct"], [2, "scrn", 0])


class FromScratchTest(TmpDir):
    """Resources made by their constructors."""

    def made(self):
        return [
            lr.LclrResource(lr.SheetColorHighlightEnum.ORANGE),
            lr.LyidResource(4242),
            lr.LyvrResource(),
            lr.LnsrResource(lr.LnsrResourceType.CONT),
            lr.LspfResource(True, False, True),
            lr.FxrpResource(1.5, 2.5),
            lr.ShmdResource(),
        ]

    def test_constructed_resources_are_read_by_psd_tools(self):
        out = self.path("made.psd")
        when = datetime.datetime(2020, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc)
        with PsdImage(8, 8) as image:
            layer = image.add_regular_layer()
            made = self.made()
            made[2].version = 120
            made[-1].layer_created_date_time = when
            luni = lr.LuniResource()
            luni.name = "Fait main"
            keep = [r for r in layer.resources if r.key not in {x.key for x in made + [luni]}]
            layer.resources = keep + made + [luni]
            image.save(out)
        with PsdImage(out) as image:
            layer = image.layers[-1]
            self.assertEqual(layer.sheet_color_highlight, lr.SheetColorHighlightEnum.ORANGE)
            self.assertEqual(layer.display_name, "Fait main")
            self.assertEqual(layer.layer_creation_date_time, when)
            self.assertEqual(resource_of(layer, lr.LyidResource).value, 4242)
        if HAVE_PSD_TOOLS:
            w = psd_tools_blocks(out)["layers"][-1]
            self.assertEqual(w["lclr"], 2)
            self.assertEqual(w["lyid"], 4242)
            self.assertEqual(w["lyvr"], 120)
            self.assertEqual(w["lnsr"], "cont")
            self.assertEqual(w["lspf"], 5)
            self.assertEqual(w["fxrp"], [1.5, 2.5])
            self.assertEqual(w["luni"], "Fait main")
            self.assertEqual(w["shmd"][0][:2], ["8BIM", "cust"])
            self.assertAlmostEqual(w["shmd"][0][3], (when - EPOCH).total_seconds())

    def test_new_layers_have_ids_of_their_own(self):
        out = self.path("ids.psd")
        with PsdImage(8, 8) as image:
            for _ in range(3):
                image.add_regular_layer()
            ids = [resource_of(l, lr.LyidResource).value for l in image.layers]
            self.assertEqual(len(set(ids)), 3, ids)
            image.save(out)
        if HAVE_PSD_TOOLS:
            self.assertEqual(sorted(w["lyid"] for w in psd_tools_blocks(out)["layers"]), sorted(ids))

    def test_layers_copied_from_another_document_get_free_ids(self):
        with PsdImage(8, 8) as source, PsdImage(8, 8) as target:
            for _ in range(2):
                source.add_regular_layer()
            target.add_regular_layer()
            target.add_layer(source.layers[0])  # both documents' first layer has id 1
            target.layers = list(target.layers) + [source.layers[1]]
            ids = [resource_of(l, lr.LyidResource).value for l in target.layers]
            self.assertEqual(len(set(ids)), 3, ids)
            self.assertEqual([resource_of(l, lr.LyidResource).value for l in source.layers], [1, 2])

    def test_defaults_and_keys(self):
        cases = [
            (lr.LclrResource(), b"lclr", 8), (lr.LuniResource(), b"luni", 4), (lr.LyidResource(7), b"lyid", 4),
            (lr.LyvrResource(), b"lyvr", 4), (lr.LnsrResource(lr.LnsrResourceType.LAYR), b"lnsr", 4),
            (lr.LspfResource(), b"lspf", 4), (lr.FxrpResource(), b"fxrp", 16), (lr.ShmdResource(), b"shmd", 4),
            (lr.LayerSectionResource(), b"lsct", 4), (lr.LsdkResource(), b"lsdk", 4),
            (lr.CustResource(), b"cust", None), (lr.CmlsResource(b"\x00\x00\x00\x10"), b"cmls", 4),
        ]
        for resource, key, length in cases:
            with self.subTest(key=key):
                self.assertEqual(resource.key, fourcc(key))
                self.assertEqual(type(resource).TYPE_TOOL_KEY, fourcc(key))
                self.assertEqual(resource.signature, fourcc(b"8BIM"))
                if length is not None:
                    self.assertEqual(resource.length, length)
                stream = io.BytesIO()
                resource.save(psd.StreamContainer(stream), 1)
                self.assertEqual(stream.getvalue()[4:8], key)
        self.assertEqual(lr.LclrResource().color, lr.SheetColorHighlightEnum.NO_COLOR)
        self.assertEqual(lr.LuniResource().name, "")
        self.assertEqual(lr.LspfResource().lock_type, lr.LayerLockType.NONE)
        self.assertEqual(lr.LayerSectionResource().section_type, lr.LayerSectionType.LAYER)
        self.assertEqual(lr.LayerSectionResource().subtype, lr.LayerSectionSubtype.NOT_USED)
        self.assertEqual(lr.LayerSectionResource().blend_mode_key, BlendMode.NORMAL)
        self.assertEqual(bytes(lr.LnsrResource(lr.LnsrResourceType.BGND).data), b"bgnd")
        self.assertEqual(lr.LyidResource(-1).value, -1)
        self.assertEqual(lr.LyidResource(b"\x00\x00\x01\x00").value, 256)
        self.assertEqual(lr.LclrResource(b"\x00\x05" + bytes(6)).color, lr.SheetColorHighlightEnum.BLUE)
        self.assertEqual(lr.FxrpResource(b"\x3f\xf0" + bytes(6) + b"\x40\x00" + bytes(6)).y, 2.0)
        made = lr.CustResource().layer_created_date_time
        self.assertLess(abs((made - datetime.datetime.now(datetime.timezone.utc)).total_seconds()), 60)

    def test_raw_data_constructors_check_their_bytes(self):
        bad = [
            (lr.LclrResource, b"\x00\x01"), (lr.LclrResource, bytes(9) + b"\x01"), (lr.LyidResource, b"\x00"),
            (lr.LspfResource, b""), (lr.LnsrResource, b"ab"), (lr.FxrpResource, bytes(15)),
            (lr.ShmdResource, b"\x00\x00\x00\x05"), (lr.CustResource, b"\x00\x00\x00\x10\x00"),
        ]
        for cls, data in bad:
            with self.subTest(cls=cls.__name__, data=data):
                with self.assertRaises(RuntimeError):
                    cls(data)
        for cls in (lr.LclrResource, lr.LyidResource, lr.LspfResource, lr.LnsrResource, lr.FxrpResource,
                    lr.ShmdResource, lr.CustResource, lr.CmlsResource):
            with self.subTest(cls=cls.__name__, data=None):
                with self.assertRaises(RuntimeError):
                    cls(None)
        # Zero padding after the record is accepted.
        self.assertEqual(lr.LyidResource(b"\x00\x00\x00\x09\x00\x00").value, 9)
        with self.assertRaises(RuntimeError):
            lr.LuniResource().name = None
        with self.assertRaises(RuntimeError):
            lr.LnsrResource(lr.LnsrResourceType.UNKNOWN)

    def test_protection_flags_and_lock_all(self):
        lspf = lr.LspfResource(False, True, False)
        self.assertEqual(lspf.lock_type, lr.LayerLockType.LOCK_IMAGE_PIXELS)
        lspf.is_transparency_protected = True
        self.assertEqual(lspf.lock_type, lr.LayerLockType.LOCK_TRANSPARENT_PIXELS | lr.LayerLockType.LOCK_IMAGE_PIXELS)
        lspf.lock_type = lr.LayerLockType.LOCK_ALL
        self.assertTrue(lspf.is_position_protected and lspf.is_composite_protected)
        # Photoshop's lock-all bit stands for the three locks; clearing one
        # keeps the other two.
        all_bit = lr.LspfResource(b"\x80\x00\x00\x00")
        self.assertTrue(all_bit.is_transparency_protected and all_bit.is_position_protected)
        all_bit.is_position_protected = False
        self.assertEqual(all_bit.lock_type, lr.LayerLockType.LOCK_TRANSPARENT_PIXELS | lr.LayerLockType.LOCK_IMAGE_PIXELS)
        # Bits the enumeration lacks are kept.
        other = lr.LspfResource(b"\x00\x00\x00\x0d")
        self.assertEqual(int(other.lock_type), 13)
        other.is_transparency_protected = False
        self.assertEqual(int(other.lock_type), 12)

    def test_unknown_and_metadata_items(self):
        u = lr.UnknownResource(fourcc(b"8BIM"), fourcc(b"zzzz"))
        self.assertEqual(u.signature, fourcc(b"8BIM"))
        self.assertEqual(bytes(u.data), b"")
        u.data = b"\x01\x02\x03"
        self.assertEqual(bytes(u.data), b"\x01\x02\x03")
        self.assertEqual(u.length, 3)
        stream = io.BytesIO()
        u.save(psd.StreamContainer(stream), 1)
        self.assertEqual(stream.getvalue()[:12], b"8BIMzzzz\x00\x00\x00\x04")
        with self.assertRaises(RuntimeError):
            u.data = None
        shmd = lr.ShmdResource()
        self.assertEqual(len(shmd.sub_resources), 0)
        when = datetime.datetime(2010, 10, 10, tzinfo=datetime.timezone.utc)
        shmd.layer_created_date_time = when
        subs = shmd.sub_resources
        self.assertEqual(len(subs), 1)
        self.assertEqual(lr.CustResource._cast_as(subs[0]).value.layer_created_date_time, when)


class ContainersTest(TmpDir):
    """The layer blocks of 16- and 32-bit documents."""

    def test_a_documents_layer_block_is_its_layers(self):
        cases = [("agpsd/16bits/src.psd", lr.Lr16Resource), ("agpsd/32bits/src.psd", lr.Lr32Resource)]
        checked = 0
        for name, cls in cases:
            path = os.path.join(CORPUS, *name.split("/"))
            if not os.path.exists(path):
                continue
            with open(path, "rb") as fh:
                file = fh.read()
            out = self.path("reordered.psd")
            with self.subTest(file=name):
                with PsdImage(path) as image:
                    blocks = [r for r in image.global_layer_resources if r.key == cls.TYPE_TOOL_KEY]
                    self.assertEqual(len(blocks), 1)
                    block = cls._cast_as(blocks[0]).value
                    self.assertIsInstance(block, lr.LrXxResource)
                    names = [l.name for l in image.layers]
                    self.assertEqual([l.name for l in block.layers], names)
                    # The block's bytes are the file's, made anew from the records.
                    stream = io.BytesIO()
                    block.save(psd.StreamContainer(stream), 1)
                    data = stream.getvalue()
                    self.assertEqual(data[4:8], cls.TYPE_TOOL_KEY.to_bytes(4, "big"))
                    # The length counts the padding to four bytes, if any.
                    self.assertIn(int.from_bytes(data[8:12], "big") - block.length, (0, 1, 2, 3))
                    self.assertIn(data[12:12 + block.length], file)
                    block.layers = list(reversed(list(block.layers)))
                    self.assertEqual([l.name for l in image.layers], names[::-1])
                    image.save(out)
                with PsdImage(out) as image:
                    self.assertEqual([l.name for l in image.layers], names[::-1])
                checked += 1
        if not checked:
            self.skipTest("no corpus at " + CORPUS)

    def test_new_layer_blocks(self):
        for cls, key in ((lr.Lr16Resource, b"Lr16"), (lr.Lr32Resource, b"Lr32")):
            with self.subTest(key=key):
                block = cls()
                self.assertIsInstance(block, lr.LrXxResource)
                self.assertEqual((block.key, cls.TYPE_TOOL_KEY), (fourcc(key), fourcc(key)))
                self.assertEqual(len(block.layers), 0)
                self.assertEqual(block.length, 4)
                # A block of no document cannot take layers.
                with self.assertRaises(RuntimeError):
                    block.layers = []
        with self.assertRaises(TypeError):
            lr.LrXxResource()


class EnumerationsTest(unittest.TestCase):
    def test_members(self):
        self.assertEqual([(m.name, m.value) for m in lr.LayerSectionSubtype],
                         [("NOT_USED", -1), ("NORMAL", 0), ("SCENE_GROUP", 1)])
        self.assertEqual([m.value for m in lr.LayerSectionType], [0, 1, 2, 3])
        self.assertEqual([m.name for m in lr.LinkDataSourceType], ["NONE", "LI_FD", "LI_FE", "LI_FA"])
        self.assertEqual(lr.LnsrResourceType.LAYR, 3)
        self.assertEqual([m.name for m in lr.PlacedLayerType], ["UNKNOWN", "VECTOR", "RASTER", "IMAGE_STACK"])

    def test_setters_take_members_only(self):
        divider = lr.LayerSectionResource()
        with self.assertRaises(TypeError):
            divider.section_type = 1
        with self.assertRaises(TypeError):
            divider.blend_mode_key = lr.LayerSectionType.LAYER
        divider.subtype = lr.LayerSectionSubtype.NOT_USED
        self.assertEqual(divider.subtype, lr.LayerSectionSubtype.NOT_USED)
        with self.assertRaises(TypeError):
            lr.LspfResource().lock_type = 7


if __name__ == "__main__":
    unittest.main()
