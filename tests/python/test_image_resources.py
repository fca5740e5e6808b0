"""Image resources from Python: every block of the corpus documents comes out
as the class of its id and reads as psd-tools reads it; blocks edited through
their classes (resolution, guides, thumbnail, background colour, alpha names)
are saved, re-read and read back by psd-tools; a save after layer edits keeps
the per-layer blocks consistent; new blocks, their enumerations and the
byte-array blocks; bad bytes are refused."""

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
from outside import HAVE_PILLOW

R = psd.fileformats.psd.resources
PsdImage = psd.fileformats.psd.PsdImage
ResourceBlock = psd.fileformats.psd.ResourceBlock
StreamContainer = psd.StreamContainer
Color = psd.Color
ResolutionUnit = R.resolutionenums.ResolutionUnit
PhysicalUnit = R.resolutionenums.PhysicalUnit

CORPUS = support.CORPUS
RICH = os.path.join(CORPUS, "agpsd", "16bits", "src.psd")  # resolution, guides, thumbnail, version, print ...
LAYERED = os.path.join(CORPUS, "agpsd", "layers", "src.psd")
INDEXED = os.path.join(CORPUS, "agpsd", "indexed", "src.psd")
ALPHA_NAMES = os.path.join(CORPUS, "agpsd", "artboards", "src.psd")
BACKGROUND = os.path.join(CORPUS, "agpsd", "32bits", "src.psd")

# The class each id comes out as.
CLASSES = {
    1005: "ResolutionInfoResource", 1009: "BorderInformationResource", 1010: "BackgroundColorResource",
    1013: "ColorHalftoneInformationResource", 1016: "ColorTransferFunctionsResource",
    1022: "QuickMaskInformationResource", 1024: "LayerStateInformationResource", 1025: "WorkingPathResource",
    1026: "LayerGroupInformationResource", 1032: "GridAndGuidesResouce", 1033: "Thumbnail4Resource",
    1036: "ThumbnailResource", 1037: "GlobalAngleResource", 1039: "IccProfileResource", 1040: "WatermarkResource",
    1041: "IccUntaggedResource", 1044: "DocumentSpecificIdsResource", 1045: "UnicodeAlphaNamesResource",
    1047: "TransparencyIndexResource", 1049: "GlobalAltitudeResource", 1054: "UrlListResource",
    1057: "VersionInfoResource", 1060: "XmpResource", 1061: "CaptionDigestResource", 1062: "PrintScaleResource",
    1064: "PixelAspectRatioResource", 1069: "LayerSelectionIdsResource", 1072: "LayerGroupsEnabledResource",
    10000: "PrintFlagsResource",
}


HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS


def typed(block):
    """The block as the class of its id (the array gives the declared class)."""
    cls = getattr(R, CLASSES.get(block.id & 0xFFFF, "UnknownResource"))
    return cls._cast_as(block).value


def blocks_by_id(image):
    return {b.id & 0xFFFF: typed(b) for b in image.image_resources}


def resource_data(document, rid):
    """The data of image resource `rid` in the bytes of a PSD file."""
    at = 26 + 4 + struct.unpack(">I", document[26:30])[0]
    end = at + 4 + struct.unpack(">I", document[at:at + 4])[0]
    at += 4
    while at < end:
        found = struct.unpack(">H", document[at + 4:at + 6])[0]
        at += 6
        at += (document[at] + 2) & ~1
        size = struct.unpack(">I", document[at:at + 4])[0]
        if found == rid:
            return document[at + 4:at + 4 + size]
        at += 4 + size + (size & 1)
    return None


def fixed(f):
    return ((f.integer & 0xFFFF) << 16) | (f.fraction & 0xFFFF)


def ours(k, b):
    """Our reading of a block in the form of the oracle image_resources/read_resources."""
    if k == 1005:
        return [fixed(b.h_dpi), int(b.h_res_display_unit), int(b.width_display_unit), fixed(b.v_dpi),
                int(b.v_res_display_unit), int(b.height_display_unit)]
    if k == 1032:
        return [b.header_version, b.grid_cycle_x, b.grid_cycle_y,
                [[g.location, int(g.direction)] for g in b.guides]]
    if k == 1036:
        return [int(b.format), b.width, b.height, b.width_bytes, b.total_size, b.bits_pixel, b.planes_count,
                b.size_after_compression]
    simple = {1024: "layer_index", 1037: "global_angle", 1041: "profile", 1047: "transparency_index",
              1049: "altitude"}
    if k in simple:
        return getattr(b, simple[k])
    if k == 1026:
        return list(b.groups)
    if k == 1069:
        return [x & 0xFFFFFFFF for x in b.layer_ids]
    if k == 1072:
        return list(b.ds)
    if k == 1045:
        return b.alpha_names.split("\x00") if b.alpha_names else []
    if k == 1057:
        return [b.version, b.has_real_merged_data, b.writer_name, b.reader_name, b.file_version]
    if k == 1062:
        return [b.style, b.x_location, b.y_location, b.scale]
    if k == 1064:
        return [b.version, b.aspect_ratio]
    if k == 10000:
        return [b.version, b.center_crop_mark, b.bleed_width, b.bleed_scale]
    raw = {1061: "digest", 1013: "halftone_data", 1016: "color_transfer_data"}
    if k in raw:
        return bytes(getattr(b, raw[k])).hex()
    if isinstance(b, R.UnknownResource):
        return bytes(b.data).hex()
    return None


def signed(v):
    return v - (1 << 32) if v >= (1 << 31) else v


def save_to(image, path):
    image.save(path)
    return path


def psd_tools_read(paths):
    return outside.oracle_json("image_resources/read_resources", *paths)


class ReadTest(unittest.TestCase):
    def test_blocks_come_out_as_the_class_of_their_id(self):
        with PsdImage(RICH) as image:
            for block in image.image_resources:
                k = block.id & 0xFFFF
                with self.subTest(id=k):
                    cls = getattr(R, CLASSES.get(k, "UnknownResource"))
                    self.assertTrue(cls._is_assignable(block))
                    cast = typed(block)
                    self.assertIsInstance(cast, cls)
                    self.assertEqual(cast.data_size, block.data_size)

    @unittest.skipUnless(HAVE_PSD_TOOLS, "no Debian interpreter with psd-tools")
    def test_every_block_reads_as_psd_tools_reads_it(self):
        files = [f for f in sorted(glob.glob(os.path.join(CORPUS, "**", "*.psd"), recursive=True))
                 if os.path.getsize(f) < 3000000]
        theirs = psd_tools_read(files)
        compared = set()
        for path, blocks in theirs.items():
            try:
                image = PsdImage(path)
            except RuntimeError:
                continue
            with image:
                mine = blocks_by_id(image)
                for key, want in blocks.items():
                    k = int(key)
                    if want is None or k not in mine:
                        continue
                    got = ours(k, mine[k])
                    if got is None:
                        continue
                    with self.subTest(path=os.path.relpath(path, CORPUS), id=k):
                        if k in (1062, 1064):
                            self.assertEqual(got[0], want[0])
                            for a, b in zip(got[1:], want[1:]):
                                self.assertAlmostEqual(a, b, places=5)
                        else:
                            self.assertEqual(got, want)
                        compared.add(k)
        for k in (1005, 1024, 1026, 1032, 1036, 1037, 1041, 1045, 1049, 1057, 1061, 1062, 1064, 1069, 1072, 10000):
            self.assertIn(k, compared)

    def test_background_colour_from_its_colour_space(self):
        with PsdImage(BACKGROUND) as image:
            self.assertEqual(blocks_by_id(image)[1010].color.to_argb() & 0xFFFFFFFF, 0xFFFFFFFF)
            path = os.path.join(self.tmp, "bg.psd")
            image.save(path)
        with open(path, "rb") as fh:
            doc = fh.read()
        at = doc.index(b"8BIM\x03\xf2")
        cases = [
            # space, four components, RGB, tolerance per channel
            (0, (0xFFFF, 0x8080, 0, 0), 0xFF8000, 0),
            (1, (0, 0xFFFF, 0xFFFF, 0), 0xFF0000, 0),  # HSB: hue 0, full saturation and brightness
            (1, (21845, 0xFFFF, 0xFFFF, 0), 0x00FF00, 0),  # hue 120 degrees
            (8, (0, 0, 0, 0), 0xFFFFFF, 0),  # grayscale: no black
            (8, (10000, 0, 0, 0), 0x000000, 0),
            (7, (10000, 0, 0, 0), 0xFFFFFF, 3),  # Lab white
            (7, (0, 0, 0, 0), 0x000000, 3),
            (2, (0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), 0xFFFFFF, 3),  # CMYK without ink
        ]
        for space, comps, want, tolerance in cases:
            with self.subTest(space=space, comps=comps):
                patched = os.path.join(self.tmp, "bg-%d.psd" % space)
                with open(patched, "wb") as fh:
                    fh.write(doc[:at + 12] + struct.pack(">H4H", space, *comps) + doc[at + 22:])
                with PsdImage(patched) as back:
                    got = blocks_by_id(back)[1010].color.to_argb() & 0xFFFFFF
                for shift in (16, 8, 0):
                    self.assertLessEqual(abs(((got >> shift) & 0xFF) - ((want >> shift) & 0xFF)), tolerance)

    @unittest.skipUnless(HAVE_PSD_TOOLS, "no Debian interpreter with psd-tools")
    def test_thumbnail_pixels_equal_psd_tools_thumbnail(self):
        size, theirs = outside.oracle_json("image_resources/psd_tools_thumbnail", RICH)
        with PsdImage(RICH) as image:
            block = blocks_by_id(image)[1036]
            self.assertEqual([block.width, block.height], size)
            argb = list(block.thumbnail_argb_32_data)
            colors = list(block.thumbnail_data)
        self.assertEqual(len(argb), size[0] * size[1])
        self.assertEqual([c.to_argb() for c in colors[:50]], argb[:50])
        worst = max(abs(((a >> s) & 0xFF) - p[i]) for a, p in zip(argb, theirs) for i, s in enumerate((16, 8, 0)))
        self.assertLessEqual(worst, 2)

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.tmp = self._dir.name

    def tearDown(self):
        self._dir.cleanup()


class EditTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.tmp = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    @unittest.skipUnless(HAVE_PSD_TOOLS, "no Debian interpreter with psd-tools")
    def test_edits_are_saved_and_read_back(self):
        path = os.path.join(self.tmp, "edited.psd")
        with PsdImage(RICH) as image:
            blocks = blocks_by_id(image)
            res = blocks[1005]
            res.h_dpi = R.FixedPointDecimal(300, 0x8000)
            res.v_dpi = R.FixedPointDecimal(150.25)
            res.h_res_display_unit = ResolutionUnit.PX_PER_CM
            self.assertAlmostEqual(image.horizontal_resolution, 300.5)
            self.assertAlmostEqual(image.vertical_resolution, 150.25)
            grid = blocks[1032]
            guides = []
            for loc, d in ((32 * 10, R.GuideDirection.VERTICAL), (-64, R.GuideDirection.HORIZONTAL)):
                g = R.GuideResource()
                g.location = loc
                g.direction = d
                guides.append(g)
            grid.guides = guides
            grid.grid_cycle_x = 320
            thumb = blocks[1036]
            thumb.width, thumb.height = 16, 8
            thumb.thumbnail_argb_32_data = [signed(0xFF2040C0)] * 128
            image.save(path)
        theirs = psd_tools_read([path])[path]
        self.assertEqual(theirs["1005"], [300 * 65536 + 0x8000, 2, 2, int(150.25 * 65536), 1, 2])
        self.assertEqual(theirs["1032"], [1, 320, 576, [[320, 0], [-64, 1]]])
        self.assertEqual(theirs["1036"][:5], [1, 16, 8, 48, 384])
        with PsdImage(path) as back:
            blocks = blocks_by_id(back)
            self.assertEqual(back.horizontal_resolution, 300.5)
            self.assertEqual(blocks[1032].guide_count, 2)
            px = [p & 0xFFFFFFFF for p in blocks[1036].thumbnail_argb_32_data]
            self.assertEqual(len(px), 128)
            for got in px:
                for s in (16, 8, 0):
                    self.assertLessEqual(abs(((got >> s) & 0xFF) - ((0xFF2040C0 >> s) & 0xFF)), 4)

    @unittest.skipUnless(HAVE_PSD_TOOLS, "no Debian interpreter with psd-tools")
    def test_new_blocks_of_background_and_alpha_names_are_saved(self):
        path = os.path.join(self.tmp, "added.psd")
        with PsdImage(RICH) as image:
            bg = R.BackgroundColorResource()
            bg.color = Color.from_argb(255, 10, 20, 30)
            names = R.UnicodeAlphaNamesResource()
            names.alpha_names = "Alpha 1\x00Ünïcode"
            kept = [b for b in image.image_resources if (b.id & 0xFFFF) not in (1010, 1045)]
            image.image_resources = kept + [bg, names]
            self.assertEqual(names.data_size, 4 + 8 * 2 + 4 + 8 * 2)
            image.save(path)
        theirs = psd_tools_read([path])[path]
        self.assertEqual(theirs["1010"], [0, 10 * 257, 20 * 257, 30 * 257, 0])
        self.assertEqual(theirs["1045"], ["Alpha 1", "Ünïcode"])
        with PsdImage(path) as back:
            blocks = blocks_by_id(back)
            self.assertEqual(blocks[1010].color.to_argb() & 0xFFFFFF, 0x0A141E)
            self.assertEqual(blocks[1045].alpha_names, "Alpha 1\x00Ünïcode")

    @unittest.skipUnless(HAVE_PSD_TOOLS, "no Debian interpreter with psd-tools")
    def test_layer_edits_keep_the_layer_blocks_consistent(self):
        for edit in ("add", "remove"):
            with self.subTest(edit=edit):
                path = os.path.join(self.tmp, edit + ".psd")
                with PsdImage(LAYERED) as image:
                    before = len(image.layers)
                    if edit == "add":
                        image.add_regular_layer()
                        image.add_regular_layer()
                    else:
                        image.layers = list(image.layers)[:1]
                    count = len(image.layers)
                    self.assertNotEqual(count, before)
                    image.save(path)
                records, groups, enabled, selected, target = outside.oracle_json(
                    "image_resources/psd_tools_layer_groups", path)
                self.assertEqual(records, count)
                self.assertEqual(len(groups), count)
                self.assertEqual(len(enabled), count)
                self.assertLess(target, count)
                with PsdImage(path) as back:
                    ids = {l.layer_id for l in back.layers} if hasattr(back.layers[0], "layer_id") else None
                    if ids is not None:
                        self.assertTrue(set(selected) <= ids)

    def test_an_unchanged_save_keeps_every_block(self):
        path = os.path.join(self.tmp, "same.psd")
        with PsdImage(RICH) as image:
            before = [(b.id, bytes(typed(b).data) if isinstance(typed(b), R.UnknownResource) else b.data_size)
                      for b in image.image_resources]
            image.save(path)
        with PsdImage(path) as back:
            after = [(b.id, bytes(typed(b).data) if isinstance(typed(b), R.UnknownResource) else b.data_size)
                     for b in back.image_resources]
        self.assertEqual(after, before)

    def test_icc_profile_is_kept_on_save(self):
        path = os.path.join(self.tmp, "icc.psd")
        with open(RICH, "rb") as fh:
            original = fh.read()
        with PsdImage(RICH) as image:
            icc = blocks_by_id(image)[1039]
            size = icc.data_size
            self.assertGreater(size, 128)
            image.horizontal_resolution = 96.0
            image.save(path)
        with open(path, "rb") as fh:
            saved = fh.read()
        # The profile's bytes, found by its length field, are the same.
        at = original.index(b"8BIM\x04\x0f")
        profile = original[at + 12:at + 12 + size]
        self.assertIn(profile, saved)
        with PsdImage(path) as back:
            self.assertEqual(blocks_by_id(back)[1039].data_size, size)


class NewBlockTest(unittest.TestCase):
    def test_new_blocks_have_their_ids_and_sizes(self):
        # class, id, data size, minimal version
        cases = [
            ("ResolutionInfoResource", 1005, 16, 0), ("PixelAspectRatioResource", 1064, 12, 8),
            ("ThumbnailResource", 1036, 28, 5), ("Thumbnail4Resource", 1033, 28, 4),
            ("GridAndGuidesResouce", 1032, 16, 4), ("PrintFlagsResource", 10000, 10, 0),
            ("PrintScaleResource", 1062, 14, 7), ("BorderInformationResource", 1009, 6, 0),
            ("BackgroundColorResource", 1010, 10, 0), ("GlobalAngleResource", 1037, 4, 5),
            ("GlobalAltitudeResource", 1049, 4, 6), ("LayerGroupInformationResource", 1026, 0, 0),
            ("LayerGroupsEnabledResource", 1072, 0, 9), ("LayerSelectionIdsResource", 1069, 2, 9),
            ("LayerStateInformationResource", 1024, 2, 0), ("DocumentSpecificIdsResource", 1044, 4, 5),
            ("UnicodeAlphaNamesResource", 1045, 0, 5), ("QuickMaskInformationResource", 1022, 3, 0),
            ("TransparencyIndexResource", 1047, 2, 6), ("UrlListResource", 1054, 4, 6),
            ("CaptionDigestResource", 1061, 16, 7), ("ColorHalftoneInformationResource", 1013, 0, 0),
            ("ColorTransferFunctionsResource", 1016, 0, 0), ("IccProfileResource", 1039, 0, 5),
            ("IccUntaggedResource", 1041, 1, 5), ("VersionInfoResource", 1057, 17, 6),
            ("WatermarkResource", 1040, 1, 5), ("XmpResource", 1060, 0, 7),
        ]
        for name, rid, size, version in cases:
            with self.subTest(name=name):
                block = getattr(R, name)()
                self.assertIsInstance(block, ResourceBlock)
                self.assertEqual(block.id & 0xFFFF, rid)
                self.assertEqual(block.data_size, size)
                self.assertEqual(block.minimal_version, version)
                self.assertEqual(block.size, 12 + size + (size & 1))
                with self.assertRaises(TypeError):
                    getattr(R, name)(1)
        for name in ("UnknownResource",):
            with self.assertRaisesRegex(TypeError, "no available constructor"):
                getattr(R, name)()

    def test_saved_block_bytes(self):
        block = R.GlobalAngleResource()
        block.global_angle = -30
        stream = io.BytesIO()
        block.save(StreamContainer(stream))
        self.assertEqual(stream.getvalue(), b"8BIM\x04\x0d\x00\x00\x00\x00\x00\x04\xff\xff\xff\xe2")
        with self.assertRaises(RuntimeError):
            block.save(None)

    def test_a_name_is_refused_where_it_is_set_when_its_length_byte_cannot_hold_it(self):
        block = R.GlobalAngleResource()
        block.global_angle = -30
        longest = "\u00e9" + "n" * 254  # Latin-1, one byte each
        block.name = longest
        self.assertEqual((block.name, block.size), (longest, 4 + 2 + 256 + 4 + 4))
        stream = io.BytesIO()
        block.save(StreamContainer(stream))
        self.assertEqual(stream.getvalue()[:8], b"8BIM\x04\x0d\xff\xe9")
        self.assertEqual(len(stream.getvalue()), block.size)
        for bad, message in (("n" * 256, "at most 255"), ("\u0100", "Latin-1")):
            with self.subTest(bad=bad[:3]):
                with self.assertRaises(RuntimeError) as cm:
                    block.name = bad
                self.assertIn("ArgumentException", str(cm.exception))
                self.assertIn(message, str(cm.exception))
                self.assertEqual(block.name, longest)  # a refused name leaves the block as it was

    def test_values_round_trip(self):
        flags = R.PrintFlagsResource()
        flags.center_crop_mark = 200
        flags.version = -1
        self.assertEqual((flags.center_crop_mark, flags.version), (200, -1))
        scale = R.PrintScaleResource()
        scale.x_location = 0.1
        self.assertEqual(scale.x_location, 0.10000000149011612)
        border = R.BorderInformationResource()
        border.width = 2.5
        border.unit = PhysicalUnit.CENTIMETERS
        self.assertEqual((border.width, border.unit), (2.5, PhysicalUnit.CENTIMETERS))
        with self.assertRaises(TypeError):
            border.unit = 1
        quick = R.QuickMaskInformationResource()
        quick.channel_id = -32768
        quick.is_mask_empty = True
        self.assertEqual((quick.channel_id, quick.is_mask_empty), (-32768, True))
        version = R.VersionInfoResource()
        version.writer_name = "Writer"
        version.has_real_merged_data = False
        version.version = 4294967295
        self.assertEqual((version.writer_name, version.has_real_merged_data, version.version),
                         ("Writer", False, 4294967295))
        self.assertEqual(version.data_size, 4 + 1 + 4 + 12 + 4 + 0 + 4)
        urls = R.UrlListResource()
        urls.count = 2
        urls.texts = ["http://a", "http://b"]
        urls.ids = [1, 2]
        self.assertEqual((list(urls.texts), list(urls.ids), urls.count), (["http://a", "http://b"], [1, 2], 2))
        with self.assertRaises(RuntimeError):
            urls.ids = [1]
        selection = R.LayerSelectionIdsResource()
        selection.layer_ids = [7, 9]
        self.assertEqual((selection.count, selection.data_size), (2, 10))
        groups = R.LayerGroupsEnabledResource()
        groups.ds = b"\x01\x00"
        self.assertEqual(groups.ds, bytearray(b"\x01\x00"))
        digest = R.CaptionDigestResource()
        digest.digest = bytes(range(16))
        self.assertEqual(bytes(digest.digest), bytes(range(16)))
        with self.assertRaises(TypeError):
            digest.digest = "text"
        untagged = R.IccUntaggedResource()
        untagged.profile = 255
        self.assertEqual(untagged.profile, 255)
        water = R.WatermarkResource()
        water.is_watermark = True
        self.assertTrue(water.is_watermark)

    def test_fixed_point_decimal(self):
        cases = [((1, 2), 1 + 2 / 65536), ((5 << 16,), 5.0), ((2.5,), 2.5), ((-1.5,), -1.5)]
        for args, value in cases:
            with self.subTest(args=args):
                self.assertEqual(R.FixedPointDecimal(*args).to_double(), value)
        self.assertEqual(R.FixedPointDecimal(72.0), R.FixedPointDecimal(72, 0))
        for bad in ((True,), (), (2 ** 64,), (2 ** 31, 0)):
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError) as e:
                    R.FixedPointDecimal(*bad)
                self.assertEqual(len(e.exception.args[0]), 3)
        res = R.ResolutionInfoResource()
        self.assertEqual(res.h_dpi.to_double(), 72.0)
        with self.assertRaises(RuntimeError):
            res.h_dpi = R.FixedPointDecimal(70000, 0)
        with self.assertRaises(TypeError):
            res.h_res_display_unit = 1

    def test_enumerations(self):
        self.assertEqual((R.GuideDirection.VERTICAL, R.GuideDirection.HORIZONTAL), (0, 1))
        self.assertEqual(R.ThumbnailFormat.K_JPEG_RGB, 1)
        self.assertEqual(PhysicalUnit.COLUMNS, 5)
        self.assertEqual(ResolutionUnit.PX_PER_CM, 2)
        self.assertEqual(R.enums.ColorSpace.GRAY_SCALE, 8)
        for enum in (PhysicalUnit, ResolutionUnit):
            with self.assertRaises(ValueError):
                enum(0)
        self.assertIsNot(ResolutionUnit, psd.ResolutionUnit)
        self.assertEqual(R.GuideResource.GUIDE_RESOURCE_SIZE, 5)

    def test_raw_thumbnail_pixels(self):
        thumb = R.ThumbnailResource()
        thumb.format = R.ThumbnailFormat.K_RAW_RGB
        thumb.width, thumb.height = 3, 1
        thumb.thumbnail_data = [Color.from_argb(255, 1, 2, 3), Color.from_argb(255, 4, 5, 6),
                                Color.from_argb(255, 7, 8, 9)]
        self.assertEqual((thumb.width_bytes, thumb.total_size, thumb.size_after_compression), (12, 12, 12))
        self.assertEqual([p & 0xFFFFFF for p in thumb.thumbnail_argb_32_data], [0x010203, 0x040506, 0x070809])
        thumb.validate_values()
        with self.assertRaises(RuntimeError):
            thumb.thumbnail_argb_32_data = [0, 0]  # not width x height

    def test_a_new_format_encodes_the_pixels_held_again(self):
        raw, jpeg = R.ThumbnailFormat.K_RAW_RGB, R.ThumbnailFormat.K_JPEG_RGB
        flat = [signed(0xFF2040C0)] * 16  # 8x2, one colour: JPEG keeps it within a few levels
        with PsdImage(RICH) as image:
            stored = blocks_by_id(image)[1036]
            read = [p & 0xFFFFFFFF for p in stored.thumbnail_argb_32_data]
            stored.format = raw
            self.assertEqual([p & 0xFFFFFFFF for p in stored.thumbnail_argb_32_data], read)
            self.assertEqual(stored.size_after_compression, stored.total_size)
            stored.validate_values()
        for cls, start, to in ((R.ThumbnailResource, jpeg, raw), (R.ThumbnailResource, raw, jpeg),
                               (R.Thumbnail4Resource, jpeg, raw), (R.Thumbnail4Resource, raw, jpeg)):
            with self.subTest(cls=cls.__name__, start=start.name, to=to.name):
                thumb = cls()
                thumb.format = start
                thumb.width, thumb.height = 8, 2
                thumb.thumbnail_argb_32_data = flat
                before = [p & 0xFFFFFFFF for p in thumb.thumbnail_argb_32_data]
                thumb.format = to
                self.assertEqual(thumb.format, to)
                thumb.validate_values()
                after = [p & 0xFFFFFFFF for p in thumb.thumbnail_argb_32_data]
                self.assertEqual(len(after), 16)
                for a, b in zip(before, after):
                    for s in (16, 8, 0):
                        self.assertLessEqual(abs(((a >> s) & 0xFF) - ((b >> s) & 0xFF)), 4)
                stream = io.BytesIO()
                thumb.save(StreamContainer(stream))
                data = stream.getvalue()[12:]  # past the block header and its empty name
                self.assertEqual(struct.unpack(">I", data[:4])[0], int(to))
                self.assertEqual(data[28:30] == b"\xff\xd8", to == jpeg)  # the pixels past the 28-byte header

    def test_working_path_bytes(self):
        record = bytearray(26)
        record[1] = 6  # a path fill rule record
        knot = bytearray(26)
        knot[1] = 3  # an open subpath length record
        knot[3] = 0
        block = R.WorkingPathResource(bytes(record + knot))
        self.assertEqual([int(p.type) for p in block.paths], [6, 3])
        self.assertEqual(block.data_size, 52)
        self.assertIn(psd.fileformats.core.vectorpaths.IVectorPathData, R.WorkingPathResource._additional_interfaces)
        block.paths = list(block.paths)[:1]
        self.assertEqual(block.data_size, 26)
        for bad in (b"\x00" * 25, bytes(record) + b"\x00"):
            with self.subTest(length=len(bad)):
                with self.assertRaises(RuntimeError):
                    R.WorkingPathResource(bad)
        with self.assertRaises(RuntimeError):
            R.WorkingPathResource(None)

    def test_working_path_version_and_flags_are_the_objects_own(self):
        # Block 1025 holds path records and nothing else: the version and
        # the flags start as a vector mask's, are kept on the object and
        # are not written.
        fresh = R.WorkingPathResource(bytes(26))
        self.assertEqual((fresh.version, fresh.is_disabled, fresh.is_not_linked, fresh.is_inverted),
                         (3, False, False, False))
        for name in ("is_disabled", "is_not_linked", "is_inverted"):
            with self.subTest(flag=name):
                for bad in (0, 1, None):
                    with self.assertRaises(TypeError):
                        setattr(fresh, name, bad)
        for v in (-2147483648, 0, 2147483647):
            fresh.version = v
            self.assertEqual(fresh.version, v)
        with self.assertRaises(OverflowError):
            fresh.version = 2147483648
        with self.assertRaises(TypeError):
            fresh.version = True
        tmp = support.temp_folder(self)
        for name in ("psdtools/layers/curves-with-vectormask.psd", "psdtools/mask-vector-density.psd",
                     "agpsd/gradient-overlay-2/src.psd"):
            with self.subTest(document=name):
                path = os.path.join(tmp, "out.psd")
                with PsdImage(os.path.join(CORPUS, name)) as image:
                    block = blocks_by_id(image)[1025]
                    self.assertEqual((block.version, block.is_disabled, block.is_not_linked, block.is_inverted),
                                     (3, False, False, False))
                    size, records = block.data_size, [int(p.type) for p in block.paths]
                    block.version, block.is_disabled, block.is_not_linked, block.is_inverted = 7, True, True, True
                    # The document hands out the same block while it is held.
                    again = blocks_by_id(image)[1025]
                    self.assertEqual((again.version, again.is_disabled, again.is_not_linked, again.is_inverted),
                                     (7, True, True, True))
                    self.assertEqual((block.data_size, [int(p.type) for p in block.paths]), (size, records))
                    image.save(path)
                with PsdImage(path) as back:
                    saved = blocks_by_id(back)[1025]
                    self.assertEqual((saved.version, saved.is_disabled, saved.is_not_linked, saved.is_inverted),
                                     (3, False, False, False))
                    self.assertEqual((saved.data_size, [int(p.type) for p in saved.paths]), (size, records))
                with open(os.path.join(CORPUS, name), "rb") as a, open(path, "rb") as b:
                    self.assertEqual(resource_data(a.read(), 1025), resource_data(b.read(), 1025))

    def test_truncated_blocks_are_refused_when_read(self):
        path = os.path.join(support.temp_folder(self), "short.psd")
        with PsdImage(RICH) as image:
            image.save(path)
        with open(path, "rb") as fh:
            doc = bytearray(fh.read())
        # The print scale block claims 14 bytes; make it claim and hold 6.
        at = doc.index(b"8BIM\x04\x26")
        doc[at + 8:at + 12] = struct.pack(">I", 6)
        doc = doc[:at + 12 + 6] + doc[at + 12 + 14:]
        length_at = 26 + 4 + struct.unpack(">I", doc[26:30])[0]
        total = struct.unpack(">I", doc[length_at:length_at + 4])[0]
        doc[length_at:length_at + 4] = struct.pack(">I", total - 8)
        with open(path, "wb") as fh:
            fh.write(doc)
        with PsdImage(path) as image:
            block = blocks_by_id(image)[1062]
            self.assertEqual(block.data_size, 6)
            with self.assertRaisesRegex(RuntimeError, "image resource 1062"):
                block.scale

    def test_a_short_resolution_block_leaves_the_document_readable(self):
        # The resolution block claims and holds 6 of its 16 bytes: the
        # document opens, reading its resolution names the block, and a
        # save keeps the block's bytes.
        folder = support.temp_folder(self)
        path = os.path.join(folder, "short.psd")
        with PsdImage(RICH) as image:
            image.save(path)
        with open(path, "rb") as fh:
            doc = bytearray(fh.read())
        at = doc.index(b"8BIM\x03\xed")
        size_at = at + 6 + ((doc[at + 6] + 2) & ~1)
        size = struct.unpack(">I", doc[size_at:size_at + 4])[0]
        kept = bytes(doc[size_at + 4:size_at + 4 + 6])
        doc = doc[:size_at] + struct.pack(">I", 6) + kept + doc[size_at + 4 + size:]
        length_at = 26 + 4 + struct.unpack(">I", doc[26:30])[0]
        total = struct.unpack(">I", doc[length_at:length_at + 4])[0]
        doc[length_at:length_at + 4] = struct.pack(">I", total - (size - 6))
        with open(path, "wb") as fh:
            fh.write(doc)
        out = os.path.join(folder, "again.psd")
        with PsdImage(path) as image:
            self.assertEqual((image.width, image.height), (500, 500))
            for name in ("horizontal_resolution", "vertical_resolution"):
                with self.subTest(member=name):
                    with self.assertRaisesRegex(RuntimeError, "image resource 1005"):
                        getattr(image, name)
            image.save(out)
        with open(out, "rb") as fh:
            written = fh.read()
        self.assertIn(b"8BIM\x03\xed" + bytes(doc[at + 6:size_at]) + struct.pack(">I", 6) + kept, written)


if __name__ == "__main__":
    unittest.main()
