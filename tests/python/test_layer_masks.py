"""Layer masks, channel information, blending ranges, layer hashes and
linked layers, used as a Python program uses them: on records made by
their constructors, on the layers of the corpus documents and on edits saved
and read back."""

import glob
import io
import json
import os
import struct
import unittest

import vemora.psd
from vemora.psd import Rectangle

import outside
import support

psd = vemora.psd.fileformats.psd
layers = psd.layers
PsdImage = psd.PsdImage
CompressionMethod = psd.CompressionMethod
LayerMaskData = layers.LayerMaskData
LayerMaskDataFull = layers.LayerMaskDataFull
LayerMaskDataShort = layers.LayerMaskDataShort
LayerMaskFlags = layers.LayerMaskFlags
GlobalLayerMaskInfo = layers.GlobalLayerMaskInfo
ChannelInformation = layers.ChannelInformation
LayerBlendingRangesData = layers.LayerBlendingRangesData
BlendRange = layers.BlendRange
LayerFlags = layers.LayerFlags
LayerHashCalculator = layers.LayerHashCalculator
LinkedLayersManager = layers.LinkedLayersManager

CORPUS = support.CORPUS


def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))


def read_bytes(path):
    with open(path, "rb") as fh:
        return fh.read()


def global_mask_of(data):
    """The global layer mask record of a PSD/PSB file, read from its bytes:
    None without one, else (length, colour space, four components,
    opacity, kind) with the fields None when the record is shorter."""
    version = struct.unpack(">H", data[4:6])[0]
    wide = 8 if version == 2 else 4
    at = 26
    at += 4 + struct.unpack(">I", data[at:at + 4])[0]  # colour mode data
    at += 4 + struct.unpack(">I", data[at:at + 4])[0]  # image resources
    section = int.from_bytes(data[at:at + wide], "big")
    end = at + wide + section
    at += wide
    if section == 0:
        return None
    at += wide + int.from_bytes(data[at:at + wide], "big")  # layer info
    if at + 4 > end:
        return None
    length = struct.unpack(">I", data[at:at + 4])[0]
    if length > end - at - 4:
        return None
    if length < 13:
        return (length, None, None, None, None)
    space, c0, c1, c2, c3, opacity, kind = struct.unpack(">HHHHHHB", data[at + 4:at + 17])
    return (length, space, (c0, c1, c2, c3), opacity, kind)


def signed16(v):
    return v - 0x10000 if v >= 0x8000 else v


def saved(image):
    out = io.BytesIO()
    image.save(out)
    return out.getvalue()


def reopened(image):
    return PsdImage(io.BytesIO(saved(image)))


class MaskRecordTest(unittest.TestCase):
    """The mask records on their own."""

    def test_construction(self):
        with self.assertRaises(TypeError) as caught:
            LayerMaskData()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        for cls in (LayerMaskDataFull, LayerMaskDataShort, GlobalLayerMaskInfo):
            with self.subTest(cls=cls.__name__):
                self.assertIsInstance(cls(), cls)
                with self.assertRaises(TypeError):
                    cls(1)
                with self.assertRaises(TypeError):
                    cls(x=1)
        self.assertIsInstance(LayerMaskDataFull(), LayerMaskData)

    def test_record_sizes_of_the_two_forms(self):
        short, full = LayerMaskDataShort(), LayerMaskDataFull()
        self.assertEqual(short.data_size, 20)
        self.assertEqual(full.data_size, 36)
        short.flags = LayerMaskFlags.USER_OR_VECTOR_MASKS_HAVE_PARAMETERS
        self.assertEqual(short.data_size, 20, "parameters without any of their four fields: one byte, padded")
        with self.assertRaises(AttributeError):
            short.data_size = 4

    def test_edges_colours_and_padding(self):
        m = LayerMaskDataFull()
        m.top, m.left, m.bottom, m.right = 1, 2, 11, 22
        self.assertEqual((m.top, m.left, m.bottom, m.right), (1, 2, 11, 22))
        self.assertEqual(m.mask_rectangle, Rectangle(2, 1, 20, 10))
        m.mask_rectangle = Rectangle(-5, -6, 3, 4)
        self.assertEqual((m.top, m.left, m.bottom, m.right), (-6, -5, -2, -2))
        m.user_mask_rectangle = Rectangle(1, 2, 3, 4)
        self.assertEqual((m.enclosing_top, m.enclosing_left, m.enclosing_bottom, m.enclosing_right), (2, 1, 6, 4))
        m.enclosing_right = 9
        self.assertEqual(m.user_mask_rectangle, Rectangle(1, 2, 8, 4))
        m.default_color, m.background_color = 255, 7
        self.assertEqual((m.default_color, m.background_color), (255, 7))
        s = LayerMaskDataShort()
        for v in (-32768, -1, 0, 0x1234, 32767):
            s.padding = v
            self.assertEqual(s.padding, v)

    def test_flags_cross_as_the_flag_set(self):
        m = LayerMaskDataShort()
        self.assertIs(m.flags, LayerMaskFlags.NONE)
        both = LayerMaskFlags.DISABLED | LayerMaskFlags.INVERTED_WHEN_BLENDING
        m.flags = both
        self.assertEqual(int(m.flags), 6)
        self.assertEqual(m.flags, both)
        self.assertIsInstance(m.flags, LayerMaskFlags)
        full = LayerMaskDataFull()
        full.real_flags = LayerMaskFlags.RELATIVE_TO_LAYER
        self.assertEqual(full.real_flags, LayerMaskFlags.RELATIVE_TO_LAYER)
        self.assertEqual(full.flags, LayerMaskFlags.NONE)
        with self.assertRaises(TypeError) as caught:
            m.flags = 2
        self.assertEqual(str(caught.exception), "can't build LayerMaskFlags value from 'int'")
        with self.assertRaises(TypeError) as caught:
            m.flags = LayerFlags.VISIBLE
        self.assertEqual(str(caught.exception), "can't build LayerMaskFlags value from 'LayerFlags'")
        self.assertEqual([(name, int(f)) for name, f in LayerMaskFlags.__members__.items()],
                         [("NONE", 0), ("RELATIVE_TO_LAYER", 1), ("DISABLED", 2), ("INVERTED_WHEN_BLENDING", 4),
                          ("USER_MASK_FROM_RENDERING_OTHER_DATA", 8), ("USER_OR_VECTOR_MASKS_HAVE_PARAMETERS", 16)])

    def test_scalar_conversions_refuse_before_the_record_changes(self):
        m = LayerMaskDataFull()
        cases = [("default_color", 256, OverflowError, "value '256' is out of the UINT8 range"),
                 ("top", 2147483648, OverflowError, "value '2147483648' is out of the INT32 range"),
                 ("top", True, TypeError, "integer argument expected, got 'bool'"),
                 ("mask_rectangle", None, TypeError, "can't build Rectangle value from 'NoneType'"),
                 ("image_data", "abc", TypeError, "can't build byte[] from 'str'")]
        for name, value, error, text in cases:
            with self.subTest(name=name, value=value):
                with self.assertRaises(error) as caught:
                    setattr(m, name, value)
                self.assertEqual(str(caught.exception), text)
        self.assertEqual((m.top, m.default_color), (0, 0))

    def test_image_data_follows_the_edges(self):
        m = LayerMaskDataShort()
        self.assertIsNone(m.image_data, "no plane yet")
        m.top, m.left, m.bottom, m.right = 0, 0, 2, 3
        m.image_data = bytes(range(6))
        first, second = m.image_data, m.image_data
        self.assertEqual(first, bytearray(range(6)))
        self.assertIsInstance(first, bytearray)
        self.assertIsNot(first, second)
        first[0] = 99
        self.assertEqual(m.image_data[0], 0, "a read is a copy")
        m.image_data = memoryview(bytearray(b"\x07" * 6))
        self.assertEqual(m.image_data, bytearray(b"\x07" * 6))
        with self.assertRaises(BufferError):
            m.image_data = memoryview(bytearray(12))[::2]
        # A plane that does not fit the edges is refused (and nothing changes).
        with self.assertRaises(RuntimeError) as caught:
            m.image_data = bytes(5)
        self.assertIn("ArgumentException", str(caught.exception))
        self.assertEqual(m.image_data, bytearray(b"\x07" * 6))
        # Moving an edge keeps the samples that stay inside.
        m.default_color = 255
        m.right = 4
        self.assertEqual(m.image_data, bytearray([7, 7, 7, 255, 7, 7, 7, 255]))
        m.image_data = None
        self.assertIsNone(m.image_data)

    def test_the_real_mask_has_its_own_plane(self):
        m = LayerMaskDataFull()
        m.user_mask_rectangle = Rectangle(0, 0, 2, 1)
        m.user_mask_data = b"\x01\x02"
        self.assertEqual(m.user_mask_data, bytearray(b"\x01\x02"))
        self.assertIsNone(m.image_data)
        with self.assertRaises(RuntimeError):
            m.user_mask_data = b"\x01"


class GlobalMaskInfoTest(unittest.TestCase):

    def test_fields(self):
        g = GlobalLayerMaskInfo()
        self.assertEqual(g.length, 0)
        names = ["overlay_color_space", "alpha_mask", "red_mask", "green_mask", "blue_mask", "opacity"]
        for i, name in enumerate(names):
            setattr(g, name, -1 - i)
            self.assertEqual(getattr(g, name), -1 - i)
        g.kind = 128
        self.assertEqual(g.kind, 128)
        self.assertEqual(g.length, 13)
        with self.assertRaises(AttributeError):
            g.length = 1
        with self.assertRaises(OverflowError) as caught:
            g.opacity = 32768
        self.assertEqual(str(caught.exception), "value '32768' is out of the INT16 range")

    def test_documents_give_their_record(self):
        files = [p for p in corpus_files() if os.path.getsize(p) < 2000000]
        if not files:
            self.skipTest("no corpus at " + CORPUS)
        seen_fields = 0
        for path in files:
            data = read_bytes(path)
            expected = global_mask_of(data)
            with self.subTest(file=os.path.relpath(path, CORPUS)):
                with PsdImage(path) as image:
                    g = image.global_layer_mask_info
                    self.assertIsInstance(g, GlobalLayerMaskInfo)
                    if expected is None:
                        self.assertEqual(g.length, 0)
                        continue
                    self.assertEqual(g.length, expected[0])
                    if expected[1] is None:
                        continue
                    seen_fields += 1
                    self.assertEqual(g.overlay_color_space, signed16(expected[1]))
                    self.assertEqual((g.red_mask, g.green_mask, g.blue_mask, g.alpha_mask),
                                     tuple(signed16(c) for c in expected[2]))
                    self.assertEqual(g.opacity, signed16(expected[3]))
                    self.assertEqual(g.kind, expected[4])
        self.assertGreater(seen_fields, 0)

    def test_edits_are_saved(self):
        files = [p for p in corpus_files() if os.path.getsize(p) < 200000 and global_mask_of(read_bytes(p))]
        if not files:
            self.skipTest("no corpus at " + CORPUS)
        with PsdImage(files[0]) as image:
            g = image.global_layer_mask_info
            g.opacity = 50
            g.kind = 1
            g.red_mask = 0x1234
            with reopened(image) as back:
                b = back.global_layer_mask_info
                self.assertEqual((b.opacity, b.kind, b.red_mask), (50, 1, 0x1234))
                self.assertEqual(global_mask_of(saved(back))[3:], (50, 1))


class ChannelInformationTest(unittest.TestCase):

    def test_construction(self):
        c = ChannelInformation(CompressionMethod.RLE, 8, 1)
        self.assertEqual(c.compression_method, CompressionMethod.RLE)
        self.assertEqual(ChannelInformation(compression_method=CompressionMethod.RAW, bit_depth=16,
                                            psd_version=2).compression_method, CompressionMethod.RAW)
        cases = [((1, 8, 1), TypeError, "can't build CompressionMethod value from 'int'"),
                 ((CompressionMethod.RAW, 2147483648, 1), OverflowError,
                  "value '2147483648' is out of the INT32 range"),
                 ((CompressionMethod.RAW, 8, 2147483648), OverflowError,
                  "value '2147483648' is out of the INT32 range")]
        for args, error, text in cases:
            with self.subTest(args=args):
                with self.assertRaises(error) as caught:
                    ChannelInformation(*args)
                self.assertEqual(str(caught.exception), text)
        with self.assertRaises(TypeError):
            ChannelInformation(CompressionMethod.RAW, 8)
        # Depths and versions no document has are refused.
        for args in ((CompressionMethod.RAW, 7, 1), (CompressionMethod.RAW, 8, 3)):
            with self.subTest(args=args):
                with self.assertRaises(RuntimeError) as caught:
                    ChannelInformation(*args)
                self.assertIn("ArgumentOutOfRangeException", str(caught.exception))

    def test_fields(self):
        c = ChannelInformation(CompressionMethod.RAW, 8, 1)
        for v in (-32768, -1, 2):
            c.channel_id = v
            self.assertEqual(c.channel_id, v)
        with self.assertRaises(OverflowError) as caught:
            c.channel_id = 32768
        self.assertEqual(str(caught.exception), "value '32768' is out of the INT16 range")
        c.compression_method = CompressionMethod.ZIP_WITH_PREDICTION
        self.assertEqual(c.compression_method, CompressionMethod.ZIP_WITH_PREDICTION)
        self.assertEqual(c.length, 0, "no data of its own")
        with self.assertRaises(AttributeError):
            c.length = 3


class BlendingRangesTest(unittest.TestCase):

    def test_blend_range(self):
        r = BlendRange()
        self.assertEqual((r.source, r.destination), (0x0000FFFF, 0x0000FFFF), "the neutral range")
        r.source = 0x0A14C8F0
        r.destination = -1
        self.assertEqual((r.source, r.destination), (0x0A14C8F0, -1))
        with self.assertRaises(TypeError):
            r.source = 1.5

    def test_ranges(self):
        data = LayerBlendingRangesData()
        self.assertEqual(data.length, 8, "the composite pair alone")
        self.assertEqual(len(data.channel_blend_ranges), 0)
        a, b = BlendRange(), BlendRange()
        a.source, b.destination = 0x01020304, 0x05060708
        data.channel_blend_ranges = [a, b, BlendRange()]
        self.assertEqual(data.length, 32)
        back = data.channel_blend_ranges
        self.assertEqual(type(back).__name__, "_ArrayWrapper_404E5618")
        self.assertEqual([(r.source, r.destination) for r in back],
                         [(0x01020304, 0xFFFF), (0xFFFF, 0x05060708), (0xFFFF, 0xFFFF)])
        # Items read from the record edit it.
        back[2].source = 0x11223344
        self.assertEqual(data.channel_blend_ranges[2].source, 0x11223344)
        data.composite_blend_range = a
        first, second = data.composite_blend_range, data.composite_blend_range
        self.assertIsNot(first, second)
        self.assertEqual(first.source, 0x01020304)
        second.destination = 0x00000001
        self.assertEqual(data.composite_blend_range.destination, 1)
        self.assertEqual(a.destination, 0xFFFF, "the record took a copy")
        with self.assertRaises(TypeError) as caught:
            data.channel_blend_ranges = 3
        self.assertEqual(str(caught.exception), "can't build Array value from 'int'")
        for name in ("composite_blend_range", "channel_blend_ranges"):
            with self.subTest(name=name):
                with self.assertRaises(RuntimeError) as caught:
                    setattr(data, name, None)
                self.assertIn("ArgumentNullException", str(caught.exception))
        with self.assertRaises(AttributeError):
            data.length = 0

    def test_layer_flags(self):
        self.assertEqual([(name, int(f)) for name, f in LayerFlags.__members__.items()],
                         [("TRANSPARENCY_PROTECTED", 1), ("VISIBLE", 2), ("OBSOLETE", 4),
                          ("HAS_USEFUL_INFORMATION", 8), ("PIXEL_DATA_IRRELEVANT_TO_APPEARENCE_IN_DOCUMENT", 16),
                          ("UNDOCUMENTED", 32)])


def agpsd_cases():
    return sorted(d for d in glob.glob(os.path.join(CORPUS, "agpsd", "*")) if os.path.isdir(d))


def agpsd_source(case):
    for name in ("src.psd", "src.psb"):
        if os.path.exists(os.path.join(case, name)):
            return os.path.join(case, name)
    return None


def layers_of_tree(children):
    """(node, record index, N) for every node of a data.json layer tree:
    records run bottom first, a group's closing record below its children
    and its own above them; N numbers the layers without children and the
    groups with masks, as the case's layer-N files do."""
    out = []
    state = {"record": 0, "n": 0}

    def walk(nodes):
        for node in nodes:
            if "children" in node:
                state["record"] += 1  # the record that ends the group
                walk(node["children"])
                n = None
                if "mask" in node:
                    n = state["n"]
                    state["n"] += 1
                out.append((node, state["record"], n))
            else:
                out.append((node, state["record"], state["n"]))
                state["n"] += 1
            state["record"] += 1

    walk(children)
    return out


def packed(pair):
    """psd-tools reads a range as two 16-bit words; ours is one int."""
    v = (pair[0] << 16) | pair[1]
    return v - (1 << 32) if v >= 1 << 31 else v


class LayerRecordsCorpusTest(unittest.TestCase):
    """Masks, channels and blending ranges of the corpus layers."""

    def setUp(self):
        if not agpsd_cases():
            self.skipTest("no corpus at " + CORPUS)

    def test_a_mask_brought_into_a_deeper_document_takes_its_depth(self):
        source = os.path.join(CORPUS, "agpsd", "layer-mask", "src.psd")
        for target, to_8bit in (("16bits", lambda d: d[0::2]),
                                ("32bits", lambda d: bytes(round(v * 255) for v in
                                                           struct.unpack("<%df" % (len(d) // 4), d)))):
            with self.subTest(into=target):
                with PsdImage(source) as other, PsdImage(os.path.join(CORPUS, "agpsd", target, "src.psd")) as image:
                    layer = other.layers[-1]
                    m = layer.layer_mask_data
                    want = ((m.left, m.top, m.right, m.bottom), bytes(m.image_data))
                    image.add_layer(layer)
                    data = saved(image)  # refused before: the mask kept 8 bits
                with PsdImage(io.BytesIO(data)) as back:
                    b = back.layers[-1].layer_mask_data
                    got = bytes(b.image_data)
                    self.assertEqual((b.left, b.top, b.right, b.bottom), want[0])
                    self.assertTrue(to_8bit(got) == want[1], "the mask's samples differ")

    def test_masks_equal_what_the_collecting_project_read(self):
        checked = planes = 0
        for case in agpsd_cases():
            source = agpsd_source(case)
            with open(os.path.join(case, "data.json")) as fh:
                data = json.load(fh)
            with PsdImage(source) as image:
                records = image.layers
                for node, index, n in layers_of_tree(data.get("children", [])):
                    with self.subTest(case=os.path.basename(case), layer=node.get("name"), record=index):
                        m = records[index].layer_mask_data
                        want = node.get("mask")
                        if want is None or "top" not in want:
                            continue
                        self.assertIs(type(m), LayerMaskData)
                        self.assertEqual((m.top, m.left, m.bottom, m.right),
                                         (want["top"], want["left"], want["bottom"], want["right"]))
                        self.assertEqual(m.default_color, want["defaultColor"])
                        flags = m.flags
                        self.assertEqual(bool(flags & LayerMaskFlags.DISABLED), want.get("disabled", False))
                        self.assertEqual(bool(flags & LayerMaskFlags.RELATIVE_TO_LAYER),
                                         want.get("positionRelativeToLayer", False))
                        self.assertEqual(bool(flags & LayerMaskFlags.USER_MASK_FROM_RENDERING_OTHER_DATA),
                                         want.get("fromVectorData", False))
                        self.assertIn(m.data_size, (20, 36) if not flags & 16 else range(20, 80))
                        checked += 1
                        for suffix, full in (("mask", False), ("real-mask", True)):
                            png = os.path.join(case, "layer-%d-%s.png" % (n, suffix))
                            if n is None or not os.path.exists(png) or not outside.HAVE_PILLOW:
                                continue
                            w, h, gray = outside.samples(png, "L")
                            if full:
                                got = LayerMaskDataFull._cast_to(m).value.user_mask_data
                            else:
                                self.assertEqual((w, h), (m.right - m.left, m.bottom - m.top))
                                got = m.image_data
                            self.assertEqual(bytes(got), gray, png)
                            planes += 1
        self.assertGreaterEqual(checked, 4)
        if outside.HAVE_PILLOW:
            self.assertGreaterEqual(planes, 3)

    def test_channels_and_blending_ranges_equal_psd_tools(self):
        if not outside.HAVE_PILLOW:
            self.skipTest("no Debian interpreter with psd-tools")
        files = [p for p in corpus_files() if os.path.getsize(p) < 1500000][:40]
        for path in files:
            try:
                want = json.loads(outside.oracle("layer_masks/psd_tools_channels", path).decode("utf-8"))
            except AssertionError:
                continue  # psd-tools cannot read it
            if not want:
                continue  # psd-tools finds no records (16 and 32-bit documents keep them in a block)
            with self.subTest(file=os.path.relpath(path, CORPUS)):
                with PsdImage(path) as image:
                    records = image.layers
                    self.assertEqual(len(records), len(want))
                    for layer, w in zip(records, want):
                        info = layer.channel_information
                        self.assertEqual(type(info).__name__, "_ArrayWrapper_E90A8A3E")
                        self.assertEqual([[c.channel_id, c.length] for c in info], w["channels"])
                        ranges = layer.layer_blending_ranges_data
                        composite = ranges.composite_blend_range
                        self.assertEqual([composite.source, composite.destination],
                                         [packed(p) for p in w["composite"]])
                        self.assertEqual([[r.source, r.destination] for r in ranges.channel_blend_ranges],
                                         [[packed(p) for p in ch] for ch in w["ranges"]])
                        self.assertEqual(ranges.length, 8 * (1 + len(w["ranges"])) if w["composite"] else 0)


class LayerRecordEditsTest(unittest.TestCase):
    """Edits through the layer's records, saved and read back."""

    def setUp(self):
        self.path = os.path.join(CORPUS, "agpsd", "layer-mask", "src.psd")
        if not os.path.exists(self.path):
            self.skipTest("no corpus at " + CORPUS)

    def test_mask_edits_are_live_and_saved(self):
        with PsdImage(self.path) as image:
            layer = image.layers[0]
            m = layer.layer_mask_data
            before = m.image_data
            m.default_color = 255
            m.flags = LayerMaskFlags.DISABLED
            self.assertEqual(layer.layer_mask_data.default_color, 255, "the record read edits the layer")
            m.left = m.left + 1
            plane = layer.layer_mask_data.image_data
            w, h = m.right - m.left, m.bottom - m.top
            self.assertEqual(len(plane), w * h)
            self.assertEqual(plane[:w], before[1:w + 1], "samples keep their place in the document")
            with reopened(image) as back:
                b = back.layers[0].layer_mask_data
                self.assertEqual((b.left, b.default_color, b.flags), (m.left, 255, LayerMaskFlags.DISABLED))
                self.assertEqual(b.image_data, plane)

    def test_adding_removing_and_applying_masks(self):
        with PsdImage(self.path) as image:
            layer = image.layers[0]
            hashes = LayerHashCalculator(layer)
            channels = hashes.get_channels_hash()
            layer.layer_mask_data = None
            self.assertIsNone(layer.layer_mask_data)
            self.assertNotIn(-2, [c.channel_id for c in layer.channel_information])
            with self.assertRaises(RuntimeError) as caught:
                layer.add_layer_mask(None)
            self.assertIn("ArgumentNullException", str(caught.exception))
            mask = LayerMaskDataShort()
            mask.top, mask.left, mask.bottom, mask.right = layer.top, layer.left, layer.top + 2, layer.left + 2
            mask.image_data = bytes([0, 255, 255, 0])
            mask.default_color = 255
            layer.add_layer_mask(mask)
            got = layer.layer_mask_data
            self.assertEqual(got.image_data, bytearray([0, 255, 255, 0]))
            self.assertIn(-2, [c.channel_id for c in layer.channel_information])
            self.assertEqual(LayerMaskDataFull._cast_as(got).value, None, "a short record is no full one")
            mask.default_color = 0
            self.assertEqual(layer.layer_mask_data.default_color, 255, "the layer took a copy")
            with reopened(image) as back:
                self.assertEqual(back.layers[0].layer_mask_data.image_data, bytearray([0, 255, 255, 0]))
            layer.apply_layer_mask()
            self.assertIsNone(layer.layer_mask_data)
            self.assertNotEqual(hashes.get_channels_hash(), channels)
            alpha = [c for c in layer.channel_information if c.channel_id == -1]
            self.assertEqual(len(alpha), 1)
            with reopened(image) as back:
                self.assertIsNone(back.layers[0].layer_mask_data)
                self.assertEqual(LayerHashCalculator(back.layers[0]).get_channels_hash(), hashes.get_channels_hash())

    def test_blending_range_edits_are_saved(self):
        with PsdImage(self.path) as image:
            layer = image.layers[0]
            data = layer.layer_blending_ranges_data
            blending = LayerHashCalculator(layer).get_blending_hash()
            content = LayerHashCalculator(layer).get_content_hash()
            data.composite_blend_range.source = 0x1020C0F0
            data.channel_blend_ranges[0].destination = 0x00408080
            self.assertNotEqual(LayerHashCalculator(layer).get_blending_hash(), blending)
            self.assertEqual(LayerHashCalculator(layer).get_content_hash(), content)
            fresh = LayerBlendingRangesData()
            with reopened(image) as back:
                b = back.layers[0].layer_blending_ranges_data
                self.assertEqual(b.composite_blend_range.source, 0x1020C0F0)
                self.assertEqual(b.channel_blend_ranges[0].destination, 0x00408080)
                back.layers[0].layer_blending_ranges_data = fresh
                self.assertEqual(back.layers[0].layer_blending_ranges_data.length, 8)

    def test_channel_edits_keep_the_record_consistent(self):
        with PsdImage(self.path) as image:
            layer = image.layers[0]
            w, h = layer.right - layer.left, layer.bottom - layer.top
            info = layer.channel_information
            red = [c for c in info if c.channel_id == 0][0]
            red.compression_method = CompressionMethod.RAW
            self.assertEqual(red.length, 2 + w * h)
            with self.assertRaises(RuntimeError):
                red.channel_id = 1  # taken
            # Keep all but the user mask's channel, in a new order.
            kept = [c for c in info if c.channel_id != -2][::-1]
            order = [c.channel_id for c in kept]
            layer.channel_information = kept
            self.assertEqual([c.channel_id for c in layer.channel_information], order)
            with self.assertRaises(RuntimeError) as caught:
                layer.channel_information = [kept[0], kept[0]]
            self.assertIn("ArgumentException", str(caught.exception))
            with reopened(image) as back:
                got = back.layers[0].channel_information
                self.assertEqual([c.channel_id for c in got], order)
                self.assertEqual([c for c in got if c.channel_id == 0][0].compression_method, CompressionMethod.RAW)
                self.assertEqual([c for c in got if c.channel_id == 0][0].length, 2 + w * h)

    def test_hashes_are_stable(self):
        with PsdImage(self.path) as image:
            h = LayerHashCalculator(layer=image.layers[0])
            values = (h.get_channels_hash(), h.get_blending_hash(), h.get_content_hash())
            for v in values:
                self.assertTrue(-2 ** 31 <= v < 2 ** 31)
            with reopened(image) as back:
                b = LayerHashCalculator(back.layers[0])
                self.assertEqual((b.get_channels_hash(), b.get_blending_hash(), b.get_content_hash()), values)
            with self.assertRaises(TypeError):
                h.get_channels_hash(0)
            with self.assertRaises(RuntimeError) as caught:
                LayerHashCalculator(None)
            self.assertIn("ArgumentNullException", str(caught.exception))


class ApplyMaskTest(unittest.TestCase):
    """Applying a mask takes it into the layer's own pixels; a layer that
    keeps none refuses, and keeps its mask and its look."""

    @staticmethod
    def left_half_mask():
        mask = LayerMaskDataShort()
        mask.left, mask.top, mask.right, mask.bottom = 0, 0, 2, 1
        mask.image_data = bytes([255, 255])
        mask.default_color = 0
        return mask

    @staticmethod
    def composite(image):
        return [p & 0xFFFFFFFF for p in image.load_argb_32_pixels(image.bounds)]

    def check_refused(self, image, layer):
        """Applying a mask given to the layer is refused; mask and look stay."""
        layer.add_layer_mask(self.left_half_mask())
        shown = self.composite(image)
        with self.assertRaisesRegex(RuntimeError, "InvalidOperationException"):
            layer.apply_layer_mask()
        self.assertEqual(layer.layer_mask_data.image_data, bytearray([255, 255]))
        self.assertEqual(self.composite(image), shown)

    def test_layers_without_pixels_of_their_own_keep_their_mask(self):
        def group(image):
            made = image.add_layer_group("group", len(image.layers), True)
            made.add_layer(layers.Layer(Rectangle(0, 0, 4, 1), bytes([255] * 4), bytes(4), bytes(4), "red"))
            return made

        def fill(image):
            made = layers.filllayers.FillLayer.create_instance(layers.fillsettings.FillType.COLOR)
            made.fill_settings.color = vemora.psd.Color.red
            image.add_layer(made)
            return made

        kinds = [("group", group), ("adjustment", lambda image: image.add_invert_adjustment_layer()), ("fill", fill)]
        for kind, make in kinds:
            with self.subTest(kind=kind), PsdImage(4, 1) as image:
                image.add_layer(layers.Layer(Rectangle(0, 0, 4, 1), bytes([32] * 4), bytes([64] * 4),
                                             bytes([96] * 4), "base"))
                layer = make(image)
                self.check_refused(image, layer)

    def test_layers_drawn_from_their_settings_keep_their_mask(self):
        """A fill, a text layer or a smart object as a file keeps it holds
        pixels, but an edit of its settings or contents draws it anew: the
        applied mask would be lost, so applying is refused."""
        # (kind, the document, the class of its layer)
        cases = [
            ("fill", os.path.join(CORPUS, "psdtools", "passthrough_blendmodes1.psd"), layers.filllayers.FillLayer),
            ("text", os.path.join(CORPUS, "agpsd", "text-simple2", "src.psd"), layers.TextLayer),
            ("smart object", os.path.join(CORPUS, "psdtools", "smart-object-slice.psd"),
             layers.smartobjects.SmartObjectLayer),
        ]
        for kind, source, cls in cases:
            with self.subTest(kind=kind):
                if not os.path.exists(source):
                    self.skipTest("no corpus at " + CORPUS)
                with PsdImage(source) as image:
                    layer = next(l for l in image.layers if cls._is_assignable(l))
                    self.assertGreater(layer.width * layer.height, 0, "the file keeps its pixels")
                    self.check_refused(image, layer)

    def test_a_pixel_layer_takes_its_mask_in(self):
        with PsdImage(4, 1) as image:
            layer = layers.Layer(Rectangle(0, 0, 4, 1), bytes([255] * 4), bytes(4), bytes(4), "red")
            image.add_layer(layer)
            layer.add_layer_mask(self.left_half_mask())
            shown = self.composite(image)
            layer.apply_layer_mask()
            self.assertIsNone(layer.layer_mask_data)
            self.assertEqual(self.composite(image), shown)
            self.assertEqual(shown, [0xFFFF0000, 0xFFFF0000, 0, 0])


class LinkedLayersTest(unittest.TestCase):

    def setUp(self):
        self.path = os.path.join(CORPUS, "agpsd", "groups", "src.psd")
        if not os.path.exists(self.path):
            self.skipTest("no corpus at " + CORPUS)

    def test_links_are_saved_and_untouched_documents_keep_their_bytes(self):
        data = read_bytes(self.path)
        with PsdImage(io.BytesIO(data)) as image:
            manager = image.linked_layers_manager
            self.assertIsInstance(manager, LinkedLayersManager)
            records = image.layers
            self.assertEqual([manager.get_link_group_id(l) for l in records], [0] * len(records))
            self.assertEqual(len(manager.get_layers_by_link_group_id(-1)), 0)
            with self.assertRaises(OverflowError):
                manager.get_layers_by_link_group_id(32768)
            self.assertEqual(saved(image), data, "reading links changes nothing")
            group = manager.link_layers([records[0], records[len(records) - 1]])
            self.assertEqual(group, 1)
            linked = manager.get_layers_by_link_group_id(group)
            self.assertEqual(type(linked).__name__, "_ArrayWrapper_0D30925B")
            self.assertEqual([l.name for l in linked], [records[0].name, records[len(records) - 1].name])
            with reopened(image) as back:
                m = back.linked_layers_manager
                self.assertEqual(m.get_link_group_id(back.layers[0]), group)
                m.unlink_layer(back.layers[0])
                self.assertEqual(m.get_link_group_id(back.layers[len(records) - 1]), 0,
                                 "a group of one is no group")
            with PsdImage(io.BytesIO(data)) as other:
                with self.assertRaises(RuntimeError) as caught:
                    manager.get_link_group_id(other.layers[0])
                self.assertIn("ArgumentException", str(caught.exception))
            with self.assertRaises(TypeError) as caught:
                manager.link_layers(3)
            self.assertEqual(str(caught.exception), "can't build Array value from 'int'")


class ManagerShapeTest(unittest.TestCase):

    def test_construction(self):
        with self.assertRaises(TypeError) as caught:
            LinkedLayersManager()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        with self.assertRaises(TypeError):
            LayerHashCalculator()
        with self.assertRaises(TypeError) as caught:
            LayerHashCalculator(3)
        self.assertEqual(str(caught.exception), "can't build Layer value from 'int'")


if __name__ == "__main__":
    unittest.main()
