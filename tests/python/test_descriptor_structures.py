"""Descriptor structures: the typed tree of a descriptor, read from and
written to its bytes; the stroke resources over the 'vstk' and 'vscg'
blocks; class identifiers and the structure loaders."""

import glob
import io
import json
import os
import struct
import tempfile
import unittest

import vemora.psd as psd
import outside
import support

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
lr = layers.layerresources
tts = lr.typetoolinfostructures
sr = lr.strokeresources
ClassID = lr.ClassID
OSTypeStructure = lr.OSTypeStructure
OSTypeStructuresRegistry = lr.OSTypeStructuresRegistry
UnitTypes = tts.UnitTypes
BlendMode = psd.fileformats.core.blending.BlendMode
StrokePosition = layers.layereffects.StrokePosition
StreamContainer = psd.StreamContainer

CORPUS = support.CORPUS
HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS

# The blocks whose data is a versioned descriptor, after this many bytes.
DESCRIPTOR_BLOCKS = {b"lfx2": 4, b"SoCo": 0, b"GdFl": 0, b"PtFl": 0, b"vstk": 0, b"artb": 0, b"CgEd": 0,
                     b"vibA": 0, b"vscg": 4, b"cinf": 0, b"pths": 0}

# The structure kind of each type code (and reference form).
KINDS = {
    b"UntF": tts.UnitStructure, b"UnFl": tts.UnitArrayStructure, b"bool": tts.BooleanStructure,
    b"doub": tts.DoubleStructure, b"long": tts.IntegerStructure, b"TEXT": tts.StringStructure,
    b"tdta": tts.RawDataStructure, b"alis": tts.AliasStructure, b"Pth ": tts.PathStructure,
    b"type": tts.ClassStructure, b"GlbC": tts.ClassStructure, b"Clss": tts.ClassStructure,
    b"enum": tts.EnumeratedDescriptorStructure, b"Enmr": tts.EnumeratedReferenceStructure,
    b"Objc": tts.DescriptorStructure, b"GlbO": tts.DescriptorStructure, b"ObAr": tts.ObjectArrayStructure,
    b"VlLs": tts.ListStructure, b"obj ": tts.ReferenceStructure, b"prop": tts.PropertyStructure,
    b"rele": tts.OffsetStructure, b"name": tts.NameStructure, b"Idnt": tts.IntegerStructure,
    b"indx": tts.IntegerStructure,
}


def fourcc(key):
    return int.from_bytes(key, "big", signed=True)


def code(value):
    return (value & 0xFFFFFFFF).to_bytes(4, "big")


def saved(thing, *args):
    out = io.BytesIO()
    thing.save(StreamContainer(out), *args)
    return out.getvalue()


def saved_without_key(thing):
    out = io.BytesIO()
    thing.save_without_key_name(StreamContainer(out))
    return out.getvalue()


def concrete(structure):
    """The structure as its own kind, found by its key."""
    kind = KINDS.get(code(structure.key), tts.UnknownStructure)
    cast = kind._cast_to(structure)
    assert cast.value is not None, code(structure.key)
    return cast.value


def children(s):
    if isinstance(s, (tts.DescriptorStructure, tts.ObjectArrayStructure)):
        return s.structures
    if isinstance(s, tts.ListStructure):
        return s.types
    if isinstance(s, tts.ReferenceStructure):
        return s.items
    return []


def walk(structure, seen):
    """Reads every value of the tree; counts the kinds met."""
    s = concrete(structure)
    seen[type(s).__name__] = seen.get(type(s).__name__, 0) + 1
    if isinstance(s, (tts.UnitStructure, tts.DoubleStructure, tts.IntegerStructure, tts.BooleanStructure,
                      tts.StringStructure, tts.NameStructure, tts.OffsetStructure)):
        s.value
    if isinstance(s, tts.UnitArrayStructure):
        assert s.value_count == len(s.values)
    if isinstance(s, (tts.RawDataStructure, tts.UnknownStructure)):
        s.data
    if isinstance(s, tts.EnumeratedDescriptorStructure):
        s.type_id.class_name, s.enum_name.class_name
    if isinstance(s, (tts.ClassStructure, tts.DescriptorStructure, tts.PropertyStructure)):
        s.class_id.bytes
    assert s.length >= s.get_header_length()
    for child in children(s):
        walk(child, seen)
    return s


def descriptor_item(body, key=b"null"):
    """A descriptor body as the item a loader reads: key, 'Objc', body."""
    return b"\0\0\0\0" + key + b"Objc" + body


def load_structure(item):
    return OSTypeStructuresRegistry.load_resource_by_first_supported_descriptor(io.BytesIO(item))


def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))


def block_data(resource):
    data = saved(resource, resource.psd_version)
    # Some blocks of a PSB document have an 8-byte length.
    header = 16 if resource.psd_version == 2 and int.from_bytes(data[8:16], "big") == resource.length else 12
    return data[header:header + resource.length]


class CorpusRoundTripTest(unittest.TestCase):
    """Every descriptor of the descriptor-bodied blocks of every file reads
    into the typed tree and writes back byte for byte."""

    def test_every_descriptor_writes_back(self):
        checked, seen = 0, {}
        for path in corpus_files():
            try:
                image = PsdImage(path)
            except RuntimeError:
                continue  # files that do not open are the reader's tests' concern
            with image:
                lists = [l.resources for l in image.layers] + [image.global_layer_resources or []]
                for resources in lists:
                    for r in resources:
                        key = code(r.key)
                        if key not in DESCRIPTOR_BLOCKS:
                            continue
                        data = block_data(r)
                        body = data[DESCRIPTOR_BLOCKS[key] + 4:]
                        item = descriptor_item(body)
                        with self.subTest(file=os.path.relpath(path, CORPUS), block=key):
                            tree = walk(load_structure(item), seen)
                            out = saved(tree)
                            self.assertEqual(out, item[:len(out)])
                            self.assertEqual(len(out), tree.length)
                            self.assertEqual(item[len(out):].strip(b"\0"), b"")
                            checked += 1
        self.assertGreater(checked, 100)
        # The corpus holds most kinds; each met is read through its own type.
        for kind in ("DescriptorStructure", "DoubleStructure", "UnitStructure", "EnumeratedDescriptorStructure",
                     "BooleanStructure", "ListStructure", "IntegerStructure", "StringStructure"):
            self.assertIn(kind, seen)


class StructureKindsTest(unittest.TestCase):

    def test_constructed_tree_is_read_by_psd_tools(self):
        unit = tts.UnitStructure(ClassID("Wdth"))
        unit.unit_type = UnitTypes.PIXELS
        unit.value = 12.5
        flag = tts.BooleanStructure(ClassID("enab"))
        flag.value = True
        number = tts.IntegerStructure(ClassID("Cnt "))
        number.value = -7
        text = tts.StringStructure(ClassID("Nm  "), "h\u00e9llo")
        enum = tts.EnumeratedDescriptorStructure(ClassID("Md  "), ClassID("BlnM"), ClassID("Mltp"))
        double = tts.DoubleStructure(ClassID("Opct"))
        double.value = 0.25
        values = tts.UnitArrayStructure(ClassID("Hrzn"), UnitTypes.POINTS, [1.0, 2.0])
        lst = tts.ListStructure(ClassID("list"))
        lst.types = [tts.IntegerStructure(None), tts.StringStructure(None, "x")]
        raw = tts.RawDataStructure(ClassID("data"))
        raw.data = b"\x01\x02\x03"
        d = tts.DescriptorStructure(ClassID("null"), ClassID("myClass"), "Title",
                                    [unit, flag, number, text, enum, double, values, lst, raw])
        body = saved_without_key(d)[4:]
        self.assertEqual(len(saved(d)), d.length)
        self.assertEqual(d.get_header_length(), 8 + 4 + (4 + 2 * 6) + (4 + 7) + 4)
        if not HAVE_PSD_TOOLS:
            self.skipTest("psd-tools is not installed")
        got = outside.oracle_json("descriptor_structures/psd_tools_descriptor", input=body)
        self.assertEqual(got["class"], "myClass")
        self.assertEqual(got["name"], "Title")
        self.assertEqual(got["items"]["Wdth"], ["UntF", "#Pxl", 12.5])
        self.assertEqual(got["items"]["enab"], ["bool", True])
        self.assertEqual(got["items"]["Cnt "], ["long", -7])
        self.assertEqual(got["items"]["Nm  "], ["TEXT", "h\u00e9llo"])
        self.assertEqual(got["items"]["Md  "], ["enum", "BlnM", "Mltp"])
        self.assertEqual(got["items"]["Opct"], ["doub", 0.25])
        self.assertEqual(got["items"]["Hrzn"], ["UnFl", "#Pnt", [1.0, 2.0]])
        self.assertEqual(got["items"]["list"], ["VlLs", [["long", 0], ["TEXT", "x"]]])
        self.assertEqual(got["items"]["data"], ["tdta", "010203"])

    def test_array_items_come_back_as_their_kinds(self):
        lst = tts.ListStructure(ClassID("list"))
        lst.types = [tts.DoubleStructure(None), tts.BooleanStructure(None), tts.UnitStructure(None)]
        items = lst.types
        self.assertEqual(lst.items_count, 3)
        self.assertEqual([type(i) for i in items], [OSTypeStructure] * 3)
        self.assertIsInstance(tts.DoubleStructure._cast_to(items[0]).value, tts.DoubleStructure)
        self.assertIsInstance(tts.BooleanStructure._cast_as(items[1]).value, tts.BooleanStructure)
        self.assertIsNone(tts.BooleanStructure._cast_as(items[0]).value)
        self.assertTrue(tts.UnitStructure._is_assignable(items[2]))
        self.assertFalse(tts.UnitStructure._is_assignable(items[0]))
        # A structure handed out edits the tree it is a node of.
        tts.DoubleStructure._cast_to(items[0]).value.value = 3.5
        self.assertEqual(tts.DoubleStructure._cast_to(lst.types[0]).value.value, 3.5)
        # List elements have no key name and take none.
        self.assertIsNone(items[0].key_name)
        with self.assertRaises(RuntimeError):
            items[0].key_name = ClassID("Wdth")

    def test_reference_entries(self):
        ref = tts.ReferenceStructure(ClassID("null"))
        prop = tts.PropertyStructure(None, ClassID("Lyr "), ClassID("Nm  "))
        enum = tts.EnumeratedReferenceStructure(None, ClassID("Lyr "), ClassID("Ordn"), ClassID("Trgt"))
        offset = tts.OffsetStructure(None, ClassID("Lyr "))
        offset.value = 2
        cls = tts.ClassStructure(None, ClassID("Chnl"), tts.ClassStructure.STRUCTURE_KEY_CLSS)
        name = tts.NameStructure(None)
        name.value = "Layer 1"
        ref.items = [prop, enum, offset, cls, name]
        got = [concrete(i) for i in ref.items]
        self.assertEqual([code(i.key) for i in got], [b"prop", b"Enmr", b"rele", b"Clss", b"name"])
        self.assertEqual(got[0].key_id.class_name, "Nm  ")
        self.assertEqual((got[1].type_id.class_name, got[1].enum_name.class_name), ("Ordn", "Trgt"))
        self.assertEqual(got[2].value, 2)
        self.assertEqual(got[3].class_id.class_name, "Chnl")
        self.assertEqual(got[4].value, "Layer 1")
        body = saved(ref)
        entries = body[8 + 4 + 4:]
        self.assertEqual(struct.unpack(">I", body[12:16])[0], 5)
        self.assertEqual(entries[:4], b"prop")
        with self.assertRaises(RuntimeError):
            ref.items = [tts.IntegerStructure(ClassID("long"))]
        with self.assertRaises(RuntimeError):
            tts.DescriptorStructure(ClassID("null"), ClassID("null"), "", [prop])

    def test_static_keys_and_constructors(self):
        cases = [(tts.UnitStructure, b"UntF"), (tts.UnitArrayStructure, b"UnFl"), (tts.BooleanStructure, b"bool"),
                 (tts.DoubleStructure, b"doub"), (tts.IntegerStructure, b"long"), (tts.StringStructure, b"TEXT"),
                 (tts.NameStructure, b"name"), (tts.RawDataStructure, b"tdta"), (tts.AliasStructure, b"alis"),
                 (tts.PathStructure, b"Pth "), (tts.DescriptorStructure, b"Objc"),
                 (tts.EnumeratedDescriptorStructure, b"enum"), (tts.PropertyStructure, b"prop"),
                 (tts.OffsetStructure, b"rele"), (tts.ListStructure, b"VlLs"), (tts.ObjectArrayStructure, b"ObAr"),
                 (tts.ReferenceStructure, b"obj ")]
        for kind, key in cases:
            with self.subTest(kind=kind.__name__):
                self.assertEqual(code(kind.STRUCTURE_KEY), key)
        self.assertEqual(code(tts.EnumeratedReferenceStructure.ENUMERATED_STRUCTURE_KEY), b"Enmr")
        self.assertEqual(code(tts.ClassStructure.STRUCTURE_KEY_GLBC), b"GlbC")
        self.assertFalse(hasattr(tts.UnknownStructure, "STRUCTURE_KEY"))
        comp = tts.UnknownStructure(ClassID("big "), fourcc(b"comp"))
        comp.data = b"\0\0\0\0\0\0\1\0"
        self.assertEqual(saved(comp), b"\0\0\0\0big comp\0\0\0\0\0\0\1\0")
        with self.assertRaises(RuntimeError):
            comp.data = b"\1"
        with self.assertRaises(RuntimeError):
            tts.UnknownStructure(None, fourcc(b"long"))
        with self.assertRaises(RuntimeError):
            tts.ClassStructure(None, ClassID("Chnl"), fourcc(b"long"))
        array = tts.ObjectArrayStructure(
            "Pts ", "Pnt ", [tts.UnitArrayStructure(ClassID("Hrzn"), UnitTypes.PIXELS, [1.0, 2.0, 3.0])])
        self.assertEqual(array.structure_count, 3)
        self.assertEqual(array.class_id.class_name, "Pnt ")

    def test_faults_are_refused(self):
        unit = tts.UnitStructure(ClassID("Wdth"))
        for call in (lambda: unit.save(None), lambda: unit.save_without_key_name(None),
                     lambda: ClassID("abcd").save(None)):
            with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
                call()
        d = tts.DescriptorStructure(ClassID("null"), ClassID("null"), "", [unit])
        item = d.structures[0]
        with self.assertRaises(RuntimeError):
            item.key_name = None  # an item of a descriptor needs its key name
        item.key_name = ClassID("Hght")
        self.assertEqual(d.structures[0].key_name.class_name, "Hght")
        d.structures = [tts.BooleanStructure(ClassID("Hght"))]
        with self.assertRaisesRegex(RuntimeError, "no longer"):
            item.length  # its place holds a structure of another kind now
        d.structures = []
        with self.assertRaisesRegex(RuntimeError, "no longer"):
            item.length
        with self.assertRaises(RuntimeError):
            tts.RawDataStructure(None).data = None
        # Bytes no loader takes give None; bytes of a known type that end
        # early are refused.
        self.assertIsNone(load_structure(b""))
        self.assertIsNone(load_structure(b"\0\0\0\x09abc"))
        with self.assertRaises(RuntimeError):
            load_structure(b"\0\0\0\0nullVlLs\xff\xff\xff\xff")


class ClassIDTest(unittest.TestCase):

    def test_forms(self):
        cases = [
            (ClassID(b"Rd  "), b"Rd  ", 8),
            (ClassID(b"strokeStyle"), b"strokeStyle", 15),
            (ClassID(b"abcd", False), b"abcd", 8),
            (ClassID(fourcc(b"Grn ")), b"Grn ", 8),
            (ClassID(0x8BADF00D), b"\x8b\xad\xf0\x0d", 8),
            (ClassID("Bl  "), b"Bl  ", 8),
            (ClassID("caf\u00e9", False), b"caf\xe9", 8),
        ]
        for c, raw, length in cases:
            with self.subTest(raw=raw):
                self.assertEqual(bytes(c.bytes), raw)
                self.assertEqual(c.length, length)
        self.assertEqual(saved(ClassID("strokeStyle")), b"\0\0\0\x0bstrokeStyle")
        self.assertEqual(saved(ClassID("null")), b"\0\0\0\0null")
        self.assertEqual(saved(ClassID(b"abcd", False)), b"\0\0\0\x04abcd")
        self.assertEqual(saved(ClassID(b"abcd", True)), b"\0\0\0\0abcd")
        self.assertEqual(ClassID("caf\u00e9", False).class_name, "caf\u00e9")
        with self.assertRaises(RuntimeError):
            ClassID(b"toolong", True)
        with self.assertRaises(RuntimeError):
            ClassID(None)
        with self.assertRaises(RuntimeError):
            ClassID("\u4e2d")


class LoaderTest(unittest.TestCase):

    def test_registry(self):
        item = b"\0\0\0\0WdthUntF#Pxl" + struct.pack(">d", 4.0)
        loader = OSTypeStructuresRegistry.get_first_supported_descriptor(io.BytesIO(item))
        self.assertIsNotNone(loader)
        self.assertTrue(loader.can_load(StreamContainer(io.BytesIO(item))))
        s = tts.UnitStructure._cast_to(loader.load(StreamContainer(io.BytesIO(item)))).value
        self.assertEqual((s.value, s.unit_type, s.key_name.class_name), (4.0, UnitTypes.PIXELS, "Wdth"))
        self.assertIsNotNone(OSTypeStructuresRegistry.get_first_supported_descriptor_by_type_name("UnitStructure"))
        self.assertIsNotNone(OSTypeStructuresRegistry.get_first_supported_descriptor_by_type_name("VlLs"))
        self.assertIsNone(OSTypeStructuresRegistry.get_first_supported_descriptor_by_type_name("Nothing"))
        self.assertGreater(len(OSTypeStructuresRegistry.registered_descriptors), 15)
        with self.assertRaises(RuntimeError):
            OSTypeStructuresRegistry.register_opener(None)
        with self.assertRaises(RuntimeError):
            loader.load(StreamContainer(io.BytesIO(b"\0\0\0\0Wdthdoub")))


STROKE_FILE = os.path.join(CORPUS, "agpsd", "key-origin-shape-bbox", "src.psd")


def stroke_resources(image):
    for layer in image.layers:
        for r in layer.resources:
            if code(r.key) == b"vstk":
                return layer, sr.VstkResource._cast_to(r).value
    return None, None


class StrokeResourcesTest(unittest.TestCase):

    def test_corpus_stroke_style(self):
        with PsdImage(STROKE_FILE) as image:
            layer, vstk = stroke_resources(image)
            self.assertEqual(vstk.stroke_style_line_width, 12.76)
            self.assertEqual(vstk.stroke_style_line_cap_type, sr.LineCapType.BUTT_CAP)
            self.assertEqual(vstk.stroke_style_line_join_type, sr.LineJoinType.MITER_JOIN)
            self.assertEqual(vstk.stroke_style_line_alignment, StrokePosition.CENTER)
            self.assertEqual(vstk.stroke_style_blend_mode, BlendMode.NORMAL)
            self.assertEqual(vstk.stroke_style_opacity, 100)
            self.assertEqual(vstk.stroke_style_version, 2)
            self.assertTrue(vstk.stroke_enabled)
            self.assertEqual(list(vstk.stroke_style_line_dash_set), [])
            self.assertEqual(vstk.stroke_style_content.class_id.class_name, "solidColorLayer")
            self.assertEqual(code(vstk.TYPE_TOOL_KEY), b"vstk")
            vscg = [sr.VscgResource._cast_to(r).value for r in layer.resources if code(r.key) == b"vscg"][0]
            self.assertEqual(code(vscg.key_for_data), b"SoCo")
            self.assertEqual([s.key_name.class_name for s in vscg.items], ["Clr "])

    def test_edits_are_read_by_psd_tools(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "edited.psd")
            with PsdImage(STROKE_FILE) as image:
                layer, vstk = stroke_resources(image)
                vstk.stroke_style_line_width = 3.0
                vstk.stroke_style_line_cap_type = sr.LineCapType.ROUND_CAP
                vstk.stroke_style_line_join_type = sr.LineJoinType.BEVEL_JOIN
                vstk.stroke_style_line_alignment = StrokePosition.OUTSIDE
                vstk.stroke_style_blend_mode = BlendMode.MULTIPLY
                vstk.stroke_style_opacity = 40
                vstk.stroke_style_line_dash_set = [4.0, 2.0]
                color = tts.DescriptorStructure._cast_to(vstk.stroke_style_content.structures[0]).value
                red = tts.DoubleStructure._cast_to(color.structures[0]).value
                red.value = 10.0
                self.assertEqual(vstk.stroke_style_line_width, 3.0)
                with self.assertRaises(RuntimeError):
                    vstk.stroke_style_opacity = 101
                image.save(out)
            with PsdImage(out) as image:
                _, vstk = stroke_resources(image)
                self.assertEqual(vstk.stroke_style_line_cap_type, sr.LineCapType.ROUND_CAP)
                self.assertEqual(list(vstk.stroke_style_line_dash_set), [4.0, 2.0])
            if not HAVE_PSD_TOOLS:
                self.skipTest("psd-tools is not installed")
            got = outside.oracle_json("descriptor_structures/psd_tools_stroke", out)
            self.assertEqual(got["strokeStyleLineWidth"], 3.0)
            self.assertEqual(got["strokeStyleLineCapType"], "strokeStyleRoundCap")
            self.assertEqual(got["strokeStyleLineJoinType"], "strokeStyleBevelJoin")
            self.assertEqual(got["strokeStyleLineAlignment"], "strokeStyleAlignOutside")
            self.assertEqual(got["strokeStyleBlendMode"], "Mltp")
            self.assertEqual(got["strokeStyleOpacity"], 40.0)
            self.assertEqual(got["strokeStyleLineDashSet"], [4.0, 2.0])
            self.assertEqual(got["red"], 10.0)

    def test_structures_follow_their_block(self):
        # Two resources of one block, and a structure handed out before the
        # other resource edits the block: each sees the block as it is now,
        # and an edit through one keeps the other's.
        with PsdImage(STROKE_FILE) as image:
            _, vstk = stroke_resources(image)
            color = tts.DescriptorStructure._cast_to(vstk.stroke_style_content.structures[0]).value
            _, other = stroke_resources(image)
            other.stroke_style_line_width = 7.0
            red = tts.DoubleStructure._cast_to(color.structures[0]).value
            red.value = 1.0
            self.assertEqual(vstk.stroke_style_line_width, 7.0)
            again = tts.DescriptorStructure._cast_to(other.stroke_style_content.structures[0]).value
            self.assertEqual(tts.DoubleStructure._cast_to(again.structures[0]).value.value, 1.0)
            # A structure of its own put in is copied: later edits of it stay its own.
            mine = tts.DescriptorStructure(ClassID("null"), ClassID("solidColorLayer"), "", [])
            other.stroke_style_content = mine
            mine.class_name = "changed"
            self.assertEqual(other.stroke_style_content.class_name, "")
            self.assertEqual(other.stroke_style_content.class_id.class_name, "solidColorLayer")

    def test_new_resources_are_read_by_psd_tools(self):
        vstk = sr.VstkResource()
        self.assertEqual(vstk.stroke_style_line_width, 1.0)
        self.assertEqual(vstk.stroke_style_blend_mode, BlendMode.NORMAL)
        vstk.stroke_style_line_width = 5.0
        vscg = sr.VscgResource()
        self.assertEqual(code(vscg.key_for_data), b"SoCo")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "new.psd")
            with PsdImage(STROKE_FILE) as image:
                layer, _ = stroke_resources(image)
                layer.resources = [r for r in layer.resources if code(r.key) not in (b"vstk", b"vscg")] + [vstk,
                                                                                                         vscg]
                image.save(out)
            if not HAVE_PSD_TOOLS:
                self.skipTest("psd-tools is not installed")
            got = outside.oracle_json("descriptor_structures/psd_tools_stroke", out)
            self.assertEqual(got["strokeStyleLineWidth"], 5.0)
            self.assertEqual(got["strokeStyleLineCapType"], "strokeStyleButtCap")
            self.assertEqual(got["strokeStyleOpacity"], 100.0)
            self.assertEqual(got["red"], 0.0)

    def test_stroke_settings(self):
        s = sr.StrokeSettings()
        self.assertEqual(s.line_cap, sr.LineCapType.BUTT_CAP)
        s.line_cap = sr.LineCapType.ROUND_CAP
        s.line_join = sr.LineJoinType.ROUND_JOIN
        s.size = 3
        s.line_dash_set = [1.0, 2.0]
        s.line_alignment = StrokePosition.CENTER
        s.enabled = False
        self.assertEqual((s.line_cap, s.line_join, s.size, list(s.line_dash_set), s.line_alignment, s.enabled),
                         (sr.LineCapType.ROUND_CAP, sr.LineJoinType.ROUND_JOIN, 3.0, [1.0, 2.0],
                          StrokePosition.CENTER, False))
        self.assertIsNone(s.fill)
        self.assertEqual((sr.LineCapType.ROUND_CAP, sr.LineCapType.BUTT_CAP), (0, 2))
        self.assertEqual((sr.LineJoinType.BEVEL_JOIN, sr.LineJoinType.MITER_JOIN), (0, 2))
        with self.assertRaisesRegex(TypeError, "can't build LineCapType value from 'int'"):
            s.line_cap = 2


if __name__ == "__main__":
    unittest.main()
