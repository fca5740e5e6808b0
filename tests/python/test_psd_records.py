"""The self-contained types of the PSD document: its enumerations, blend
modes, raw colours, vector path records, vector shape settings and the
document palette, used as a Python program uses them."""

import glob
import os
import struct
import unittest
import support

import vemora.psd
from vemora.psd import Color, PixelDataFormat, Point, PointF, Rectangle, RectangleF

fileformats = vemora.psd.fileformats
vectorpaths = fileformats.core.vectorpaths
blending = fileformats.core.blending
psd = fileformats.psd
rawcolor = fileformats.psd.core.rawcolor

BlendMode = blending.BlendMode
BezierKnotRecord = vectorpaths.BezierKnotRecord
ClipboardRecord = vectorpaths.ClipboardRecord
InitialFillRuleRecord = vectorpaths.InitialFillRuleRecord
LengthRecord = vectorpaths.LengthRecord
PathFillRuleRecord = vectorpaths.PathFillRuleRecord
PathOperations = vectorpaths.PathOperations
VectorPathRecord = vectorpaths.VectorPathRecord
VectorPathRecordFactory = vectorpaths.VectorPathRecordFactory
VectorPathType = vectorpaths.VectorPathType
PsdColorPalette = psd.PsdColorPalette
ColorComponent = rawcolor.ColorComponent
RawColor = rawcolor.RawColor
RawColorHelper = rawcolor.RawColorHelper

CORPUS = support.CORPUS
ONE = 1 << 24  # 1.0 in 8.24 fixed point


def record(selector, *words):
    """A 26-byte path record: the selector, then big-endian 32-bit words."""
    body = struct.pack(">H%di" % len(words), selector, *words)
    return body + bytes(26 - len(body))


def proxy_error(caught):
    return str(caught.exception)


def unsigned(value):
    return value & 0xFFFFFFFF


class ModulesTest(unittest.TestCase):

    def test_packages_and_leaves(self):
        packages = {fileformats: "vemora.psd.fileformats", fileformats.core: "vemora.psd.fileformats.core",
                    psd: "vemora.psd.fileformats.psd", fileformats.psd.core: "vemora.psd.fileformats.psd.core"}
        for module, name in packages.items():
            with self.subTest(name):
                self.assertEqual(module.__package__, name)
                self.assertEqual(module.__path__, [])
        leaves = {blending: "vemora.psd.fileformats.core", vectorpaths: "vemora.psd.fileformats.core",
                  rawcolor: "vemora.psd.fileformats.psd.core"}
        for module, parent in leaves.items():
            with self.subTest(module.__name__):
                self.assertEqual(module.__package__, parent)
                self.assertFalse(hasattr(module, "__path__"))

    def test_vector_paths_module_names(self):
        names = ["PathOperations", "VectorPathType", "BezierKnotRecord", "ClipboardRecord", "IVectorPathData",
                 "InitialFillRuleRecord", "LengthRecord", "PathFillRuleRecord", "VectorPathRecord",
                 "VectorPathRecordFactory", "VectorShapeBoundingBox", "VectorShapeOriginSettings",
                 "VectorShapeRadiiRectangle", "VectorShapeTransform"]
        for name in names:
            self.assertTrue(hasattr(vectorpaths, name), name)
        for name in names[2:]:
            cls = getattr(vectorpaths, name)
            self.assertIsNone(cls.__dict__["_vemora_clr_host"])
            self.assertIsNone(cls.__dict__["_vemora_clr_castable_obj"])
            self.assertNotIn("_additional_interfaces", cls.__dict__)
        for enum in (PathOperations, VectorPathType):
            self.assertIs(enum.__dict__["_vemora_clr_castable_obj"], Ellipsis)
            self.assertNotIn("_vemora_clr_host", enum.__dict__)

    def test_no_constructor(self):
        for cls in (VectorPathRecord, vectorpaths.IVectorPathData, VectorPathRecordFactory,
                    psd.SmartObjectProvider):
            with self.subTest(cls.__name__):
                with self.assertRaises(TypeError) as caught:
                    cls()
                self.assertEqual(str(caught.exception), "type has no available constructor")


class EnumerationsTest(unittest.TestCase):

    def test_document_and_text_enumerations(self):
        table = {
            psd.AutoKerning: [("MANUAL", 0), ("METRIC", 1), ("OPTICAL", 2)],
            psd.ColorModes: [("BITMAP", 0), ("GRAYSCALE", 1), ("INDEXED", 2), ("RGB", 3), ("CMYK", 4),
                             ("MULTICHANNEL", 7), ("DUOTONE", 8), ("LAB", 9)],
            psd.CompressionMethod: [("RAW", 0), ("RLE", 1), ("ZIP_WITHOUT_PREDICTION", 2),
                                    ("ZIP_WITH_PREDICTION", 3)],
            psd.FontBaseline: [("NONE", 0), ("SUPERSCRIPT", 1), ("SUBSCRIPT", 2)],
            psd.FontCaps: [("NONE", 0), ("SMALL_CAPS", 1), ("ALL_CAPS", 2)],
            psd.JustificationMode: [("LEFT", 0), ("RIGHT", 1), ("CENTER", 2)],
            psd.LeadingType: [("BOTTOM_TO_BOTTOM", 0), ("TOP_TO_TOP", 1)],
            psd.PsdVersion: [("PSD", 1), ("PSB", 2)],
            psd.TextOrientation: [("HORIZONTAL", 0), ("VERTICAL", 2)],
            VectorPathType: [("CLOSED_SUBPATH_LENGTH_RECORD", 0), ("CLOSED_SUBPATH_BEZIER_KNOT_LINKED", 1),
                             ("CLOSED_SUBPATH_BEZIER_KNOT_UNLINKED", 2), ("OPEN_SUBPATH_LENGTH_RECORD", 3),
                             ("OPEN_SUBPATH_BEZIER_KNOT_LINKED", 4), ("OPEN_SUBPATH_BEZIER_KNOT_UNLINKED", 5),
                             ("PATH_FILL_RULE_RECORD", 6), ("CLIPBOARD_RECORD", 7), ("INITIAL_FILL_RULE_RECORD", 8)],
            PathOperations: [("EXCLUDE_OVERLAPPING_SHAPES", 0), ("COMBINE_SHAPES", 1), ("SUBTRACT_FRONT_SHAPE", 2),
                             ("INTERSECT_SHAPE_AREAS", 3)],
        }
        for enum, members in table.items():
            with self.subTest(enum.__name__):
                self.assertEqual([(m.name, m.value) for m in enum], members)
        for enum, missing in ((psd.ColorModes, 5), (psd.PsdVersion, 0), (psd.TextOrientation, 1)):
            with self.assertRaises(ValueError):
                enum(missing)

    def test_blend_modes_are_their_keys(self):
        keys = [("NORMAL", b"norm"), ("DARKEN", b"dark"), ("LIGHTEN", b"lite"), ("HUE", b"hue "),
                ("SATURATION", b"sat "), ("COLOR", b"colr"), ("LUMINOSITY", b"lum "), ("MULTIPLY", b"mul "),
                ("SCREEN", b"scrn"), ("DISSOLVE", b"diss"), ("OVERLAY", b"over"), ("HARD_LIGHT", b"hLit"),
                ("SOFT_LIGHT", b"sLit"), ("DIFFERENCE", b"diff"), ("EXCLUSION", b"smud"), ("COLOR_DODGE", b"div "),
                ("COLOR_BURN", b"idiv"), ("LINEAR_BURN", b"lbrn"), ("LINEAR_DODGE", b"lddg"),
                ("VIVID_LIGHT", b"vLit"), ("LINEAR_LIGHT", b"lLit"), ("PIN_LIGHT", b"pLit"), ("HARD_MIX", b"hMix"),
                ("PASS_THROUGH", b"pass"), ("DARKER_COLOR", b"dkCl"), ("LIGHTER_COLOR", b"lgCl"),
                ("SUBTRACT", b"fsub"), ("DIVIDE", b"fdiv"), ("ABSENT", b"\0\0\0\0")]
        self.assertEqual([m.name for m in BlendMode], [name for name, _ in keys])
        for name, key in keys:
            with self.subTest(name):
                self.assertEqual(BlendMode[name], struct.unpack(">I", key)[0])
                self.assertEqual(BlendMode(struct.unpack(">I", key)[0]).name, name)
        self.assertEqual(BlendMode.NORMAL, 1852797549)
        self.assertIs(BlendMode.__dict__["_vemora_clr_castable_obj"], Ellipsis)
        # A key the table does not hold has no member.
        with self.assertRaises(ValueError):
            BlendMode(1)
        cast = BlendMode.NORMAL._cast_from(None)
        self.assertEqual((cast.code, cast.value), (0, None))

    def test_unit_types(self):
        UnitTypes = psd.layers.layerresources.typetoolinfostructures.UnitTypes
        self.assertEqual(UnitTypes.ANGLE, struct.unpack(">i", b"#Ang")[0])
        self.assertIs(UnitTypes(0x2350786C), UnitTypes.PIXELS)
        self.assertEqual(len(UnitTypes), 8)


class PathRecordsTest(unittest.TestCase):

    # A closed linked knot: before (y 0.5, x 1.0), anchor (y 0.25, x 0.125),
    # after (y 0, x -1.0).
    KNOT = record(1, ONE // 2, ONE, ONE // 4, ONE // 8, 0, -ONE)

    def test_knot_points_from_fixed_point(self):
        knot = BezierKnotRecord(self.KNOT)
        self.assertEqual([(p.x, p.y) for p in knot.path_points], [(1.0, 0.5), (0.125, 0.25), (-1.0, 0.0)])
        self.assertEqual((knot.is_closed, knot.is_open, knot.is_linked), (True, False, True))
        self.assertIs(knot.type, VectorPathType.CLOSED_SUBPATH_BEZIER_KNOT_LINKED)
        # Pixels need the image the record belongs to.
        with self.assertRaises(RuntimeError) as caught:
            knot.points
        self.assertIn("System.InvalidOperationException", proxy_error(caught))

    def test_knot_edits(self):
        knot = BezierKnotRecord()
        self.assertIs(knot.type, VectorPathType.CLOSED_SUBPATH_BEZIER_KNOT_LINKED)
        knot.is_open = True
        knot.is_linked = False
        self.assertIs(knot.type, VectorPathType.OPEN_SUBPATH_BEZIER_KNOT_UNLINKED)
        knot.path_points = [PointF(0.25, 0.5), PointF(0.5, 0.75), PointF(1.5, -2.0)]
        self.assertEqual([(p.x, p.y) for p in knot.path_points], [(0.25, 0.5), (0.5, 0.75), (1.5, -2.0)])
        for bad in ([PointF(0, 0)] * 2, [PointF(0, 0), PointF(200.0, 0), PointF(0, 0)]):
            with self.assertRaises(RuntimeError):
                knot.path_points = bad
        self.assertEqual(knot.path_points[2].x, 1.5)  # unchanged
        with self.assertRaises(TypeError):
            knot.is_closed = 1
        with self.assertRaises(AttributeError):
            knot.type = VectorPathType.CLIPBOARD_RECORD

    def test_factory_makes_the_kind_of_the_selector(self):
        kinds = {0: LengthRecord, 1: BezierKnotRecord, 2: BezierKnotRecord, 3: LengthRecord, 4: BezierKnotRecord,
                 5: BezierKnotRecord, 6: PathFillRuleRecord, 7: ClipboardRecord, 8: InitialFillRuleRecord}
        for selector, kind in kinds.items():
            with self.subTest(selector=selector):
                r = VectorPathRecordFactory.produce_path_record(record(selector))
                self.assertIs(type(r), VectorPathRecord)
                self.assertEqual(r.type, selector)
                self.assertIsInstance(kind._cast_as(r).value, kind)
                others = [k for k in set(kinds.values()) if k is not kind]
                self.assertEqual(others[0]._cast_as(r).value, None)
        for data in (bytearray(record(7)), memoryview(record(7))):
            self.assertIs(VectorPathRecordFactory.produce_path_record(data=data).type, VectorPathType.CLIPBOARD_RECORD)
        with self.assertRaises(TypeError) as caught:
            VectorPathRecordFactory.produce_path_record("not bytes")
        self.assertEqual(str(caught.exception), "can't build byte[] from 'str'")

    def test_raw_bytes_are_checked(self):
        # Every constructor from bytes and the factory refuse a length other
        # than 26 and never read past the buffer; null is refused as null.
        makers = [VectorPathRecordFactory.produce_path_record, BezierKnotRecord, ClipboardRecord,
                  InitialFillRuleRecord, LengthRecord, PathFillRuleRecord]
        selectors = {BezierKnotRecord: 1, ClipboardRecord: 7, InitialFillRuleRecord: 8, LengthRecord: 0,
                     PathFillRuleRecord: 6}
        for make in makers:
            good = record(selectors.get(make, 1))
            for data in (b"", good[:2], good[:25], good + b"\0", good * 2):
                with self.subTest(make=getattr(make, "__name__", make), length=len(data)):
                    with self.assertRaises(RuntimeError) as caught:
                        make(data)
                    self.assertIn("System.ArgumentException", proxy_error(caught))
                    self.assertIn("26 bytes", proxy_error(caught))
            with self.assertRaises(RuntimeError) as caught:
                make(None)
            self.assertIn("System.ArgumentNullException", proxy_error(caught))
        # A record of another kind, and a selector that names none.
        for make, data in ((LengthRecord, self.KNOT), (BezierKnotRecord, record(0)), (ClipboardRecord, record(8)),
                           (VectorPathRecordFactory.produce_path_record, record(9))):
            with self.assertRaises(RuntimeError) as caught:
                make(data)
            self.assertIn("System.ArgumentException", proxy_error(caught))

    def test_length_record(self):
        # Open subpath of 5 knots, operation 2 (subtract), shape index 7.
        length = LengthRecord(record(3, 0x00050002, 0x00010000, 0, 0x00070000))
        self.assertEqual((length.is_closed, length.is_open), (False, True))
        self.assertEqual((length.record_count, length.bezier_knot_records_count), (5, 5))
        self.assertIs(length.path_operations, PathOperations.SUBTRACT_FRONT_SHAPE)
        self.assertEqual(length.shape_index, 7)
        self.assertIs(length.type, VectorPathType.OPEN_SUBPATH_LENGTH_RECORD)
        length.record_count = 65535
        with self.assertRaises(OverflowError):
            length.record_count = 65536
        self.assertEqual(length.record_count, 65535)
        with self.assertRaises(RuntimeError):
            length.bezier_knot_records_count = 70000
        with self.assertRaises(TypeError):
            length.path_operations = 2
        length.path_operations = PathOperations.INTERSECT_SHAPE_AREAS
        self.assertIs(length.path_operations, PathOperations.INTERSECT_SHAPE_AREAS)
        # The constructor attempts: bytes first, then none.
        self.assertIs(LengthRecord().type, VectorPathType.CLOSED_SUBPATH_LENGTH_RECORD)
        self.assertEqual(LengthRecord(data=record(0, 0x00020000)).record_count, 2)

    def test_clipboard_and_fill_rules(self):
        # Top 0.25, left 0.5, bottom 0.75, right 1.0; resolution 72.
        clip = ClipboardRecord(record(7, ONE // 4, ONE // 2, 3 * ONE // 4, ONE, 72 * ONE))
        r = clip.bounding_rect
        self.assertEqual((r.x, r.y, r.width, r.height), (0.5, 0.25, 0.5, 0.5))
        self.assertEqual(clip.resolution, 72.0)
        clip.resolution = 100
        self.assertEqual(clip.resolution, 100.0)
        # The record holds 8.24 fixed point: 128 and above do not fit, and
        # are refused rather than wrapped.
        with self.assertRaises(RuntimeError) as caught:
            clip.resolution = 300
        self.assertIn("System.ArgumentOutOfRangeException", proxy_error(caught))
        self.assertEqual(clip.resolution, 100.0)
        clip.bounding_rect = RectangleF(0, 0, 1, 2)
        r = clip.bounding_rect
        self.assertEqual((r.x, r.y, r.width, r.height), (0.0, 0.0, 1.0, 2.0))
        with self.assertRaises(TypeError):
            clip.bounding_rect = None

        self.assertTrue(InitialFillRuleRecord(True).is_fill_starts_with_all_pixels)
        self.assertFalse(InitialFillRuleRecord().is_fill_starts_with_all_pixels)
        self.assertTrue(InitialFillRuleRecord(record(8, 0x00010000)).is_fill_starts_with_all_pixels)
        self.assertTrue(InitialFillRuleRecord(is_fill_starts_with_all_pixels=True).is_fill_starts_with_all_pixels)
        with self.assertRaises(TypeError) as caught:
            InitialFillRuleRecord(1)
        self.assertEqual(len(caught.exception.args[0]), 3)
        self.assertIs(PathFillRuleRecord().type, VectorPathType.PATH_FILL_RULE_RECORD)
        for kind in (BezierKnotRecord, ClipboardRecord, InitialFillRuleRecord, LengthRecord, PathFillRuleRecord):
            self.assertIsInstance(kind(), VectorPathRecord)

    def test_corpus_records(self):
        """Every path record of the corpus's saved and working paths reads
        as the record the format's fixed-point layout says."""
        files = sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))
        if not files:
            self.skipTest("no corpus at %s" % CORPUS)
        seen = 0
        for path in files:
            for data in _path_resources(path):
                for at in range(0, len(data) - 25, 26):
                    raw = data[at:at + 26]
                    with self.subTest(path=os.path.basename(path), at=at):
                        self._check(raw)
                    seen += 1
        self.assertGreater(seen, 50)

    def _check(self, raw):
        selector = struct.unpack(">H", raw[:2])[0]
        r = VectorPathRecordFactory.produce_path_record(raw)
        self.assertEqual(r.type, selector)
        words = struct.unpack(">6i", raw[2:])
        if selector in (1, 2, 4, 5):
            knot = BezierKnotRecord._cast_as(r).value
            expected = [(words[i + 1] / ONE, words[i] / ONE) for i in (0, 2, 4)]
            got = [(p.x, p.y) for p in knot.path_points]
            for (gx, gy), (ex, ey) in zip(got, expected):
                self.assertAlmostEqual(gx, ex, places=6)
                self.assertAlmostEqual(gy, ey, places=6)
            self.assertEqual(knot.is_closed, selector in (1, 2))
            self.assertEqual(knot.is_linked, selector in (1, 4))
        elif selector in (0, 3):
            length = LengthRecord(raw)
            self.assertEqual(length.record_count, struct.unpack(">H", raw[2:4])[0])
            self.assertEqual(length.path_operations, struct.unpack(">h", raw[4:6])[0])
        elif selector == 8:
            self.assertEqual(InitialFillRuleRecord(raw).is_fill_starts_with_all_pixels, raw[2:4] != b"\0\0")


def _path_resources(path):
    """The data of the saved and working path resources of a document."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"8BPS":
        return
    at = 26
    at += 4 + struct.unpack(">I", data[at:at + 4])[0]
    size = struct.unpack(">I", data[at:at + 4])[0]
    at += 4
    end = at + size
    while at + 12 <= end:
        rid = struct.unpack(">H", data[at + 4:at + 6])[0]
        name = 1 + data[at + 6]
        at += 6 + name + name % 2
        length = struct.unpack(">I", data[at:at + 4])[0]
        at += 4
        if rid == 1025 or 2000 <= rid <= 2997:
            yield data[at:at + length]
        at += length + length % 2


class VectorShapeSettingsTest(unittest.TestCase):

    def test_origin_settings(self):
        s = vectorpaths.VectorShapeOriginSettings()
        self.assertEqual([s.is_shape_invalidated_present, s.is_origin_index_present, s.is_origin_type_present,
                          s.is_origin_resolution_present, s.is_origin_radii_rectangle_present,
                          s.is_origin_shape_b_box_present, s.is_origin_box_corners_present,
                          s.is_transform_present], [False] * 8)
        self.assertIsNone(s.origin_shape_box)
        self.assertIsNone(s.origin_box_corners)
        s = vectorpaths.VectorShapeOriginSettings(is_shape_invalidated=True, origin_index=3)
        self.assertEqual((s.is_shape_invalidated, s.origin_index), (True, 3))
        self.assertTrue(s.is_origin_index_present and s.is_shape_invalidated_present)
        with self.assertRaises(TypeError) as caught:
            vectorpaths.VectorShapeOriginSettings(1, 3)
        self.assertEqual(len(caught.exception.args[0]), 2)
        s.origin_type = 5
        s.origin_resolution = 72
        self.assertEqual((s.origin_type, s.origin_resolution), (5, 72.0))
        with self.assertRaises(AttributeError):
            s.is_transform_present = True

    def test_items_are_held_by_reference(self):
        s = vectorpaths.VectorShapeOriginSettings()
        box = vectorpaths.VectorShapeBoundingBox()
        s.origin_shape_box = box
        box.left, box.top, box.right, box.bottom = 3, 4.5, 13.5, 20
        self.assertEqual(s.origin_shape_box.right, 13.5)
        self.assertTrue(s.is_origin_shape_b_box_present)
        b = s.origin_shape_box.bounds
        self.assertEqual((b.x, b.y, b.width, b.height), (3, 4, 11, 16))  # 4.5 and 13.5 round to even
        box.bounds = Rectangle(1, 2, 3, 4)
        self.assertEqual((box.left, box.top, box.right, box.bottom), (1.0, 2.0, 4.0, 6.0))
        UnitTypes = psd.layers.layerresources.typetoolinfostructures.UnitTypes
        self.assertIs(box.points_unit_type, UnitTypes.PIXELS)
        box.points_unit_type = UnitTypes.POINTS
        self.assertIs(s.origin_shape_box.points_unit_type, UnitTypes.POINTS)
        with self.assertRaises(TypeError):
            box.points_unit_type = int(UnitTypes.POINTS)
        with self.assertRaises(TypeError):
            box.left = True
        with self.assertRaises(OverflowError):
            box.quad_version = 2 ** 31
        s.origin_shape_box = None
        self.assertFalse(s.is_origin_shape_b_box_present)

        t = vectorpaths.VectorShapeTransform()
        self.assertEqual((t.xx, t.xy, t.yx, t.yy, t.tx, t.ty), (1.0, 0.0, 0.0, 1.0, 0.0, 0.0))
        s.transform = t
        t.tx = 12
        self.assertEqual(s.transform.tx, 12.0)
        radii = vectorpaths.VectorShapeRadiiRectangle()
        radii.top_left = 4
        s.origin_radii_rectangle = radii
        self.assertEqual(s.origin_radii_rectangle.top_left, 4.0)
        self.assertTrue(s.is_origin_radii_rectangle_present)

        s.origin_box_corners = [0, 0, 10, 0, 10, 5, 0, 5]
        self.assertEqual(list(s.origin_box_corners), [0, 0, 10, 0, 10, 5, 0, 5])
        with self.assertRaises(RuntimeError):
            s.origin_box_corners = [1, 2, 3]
        s.origin_box_corners = None
        self.assertFalse(s.is_origin_box_corners_present)


class RawColorTest(unittest.TestCase):

    def components(self, color):
        return [(c.full_name, c.bit_depth, c.value) for c in color.components]

    def test_modes_and_depths(self):
        # (format, colour mode, value set as long, components, int or None).
        cases = [
            (PixelDataFormat.get_rgb(8), 3, 0x123456, [("Red", 8, 0x12), ("Green", 8, 0x34), ("Blue", 8, 0x56)],
             0x123456),
            (PixelDataFormat.get_rgb(16), 3, 0x111122223333,
             [("Red", 16, 0x1111), ("Green", 16, 0x2222), ("Blue", 16, 0x3333)], None),
            (PixelDataFormat.get_cmyk(8), 4, 0xC0300FFF,
             [("Cyan", 8, 0xC0), ("Magenta", 8, 0x30), ("Yellow", 8, 0x0F), ("Black", 8, 0xFF)], -0x3FCFF001),
            (PixelDataFormat.get_cmyk(16), 4, 0x0001000200030004,
             [("Cyan", 16, 1), ("Magenta", 16, 2), ("Yellow", 16, 3), ("Black", 16, 4)], None),
            (PixelDataFormat.get_cie_lab(8, 8, 8), 9, 0xFF8080, [("Lightness", 8, 255), ("A", 8, 128), ("B", 8, 128)],
             0xFF8080),
            (PixelDataFormat.get_cie_lab(16, 16, 16), 9, 0xFFFF80007FFF,
             [("Lightness", 16, 0xFFFF), ("A", 16, 0x8000), ("B", 16, 0x7FFF)], None),
            (PixelDataFormat.get_grayscale(8), 1, 0x7F, [("Gray", 8, 0x7F)], 0x7F),
            (PixelDataFormat.get_grayscale(16), 1, 0xBEEF, [("Gray", 16, 0xBEEF)], 0xBEEF),
        ]
        for fmt, mode, value, components, as_int in cases:
            with self.subTest(fmt.caption):
                color = RawColor(fmt, mode)
                self.assertEqual(color.color_mode, mode)
                color.set_as_long(value)
                self.assertEqual(self.components(color), components)
                self.assertEqual(color.get_as_long(), value)
                self.assertEqual(color.get_bit_depth(), sum(c[1] for c in components))
                if as_int is None:
                    with self.assertRaises(RuntimeError):
                        color.get_as_int()
                else:
                    self.assertEqual(color.get_as_int(), as_int)
                    color.set_as_int(0)
                    color.set_as_int(as_int)
                    self.assertEqual(color.get_as_long(), value)
        self.assertEqual([RawColor(PixelDataFormat.get_rgb(8), m).get_color_mode_name() for m in (3,)], ["RGB"])

    def test_helper_colours(self):
        argb = RawColorHelper.create_argb_8_bit_color(0x11, 0x22, 0x33, 0x44)
        self.assertEqual(self.components(argb), [("Alpha", 8, 0x11), ("Red", 8, 0x22), ("Green", 8, 0x33),
                                                 ("Blue", 8, 0x44)])
        self.assertEqual((unsigned(argb.get_as_int()), argb.color_mode, argb.get_color_mode_name()),
                         (0x11223344, 3, "RGB"))
        red = RawColorHelper.create_argb_8_bit_color(Color.from_argb(0x80, 255, 0, 0))
        self.assertEqual(unsigned(red.get_as_int()), 0x80FF0000)
        wide = RawColorHelper.create_argb_16_bit_color(0xFFFF, 1, 2, 3)
        self.assertEqual(wide.get_as_long(), -0x0000FFFEFFFDFFFD)  # 0xFFFF000100020003 as int64
        cmyk = RawColorHelper.create_cmyk_8_bit_color(1, 2, 3, 4)
        self.assertEqual((cmyk.get_as_int(), cmyk.get_color_mode_name()), (0x01020304, "CMYK"))
        cmyk16 = RawColorHelper.create_cmyk_16_bit_bit_color(65535, 65535, 65535, 65535)
        self.assertEqual(cmyk16.get_as_long(), -1)
        with self.assertRaises(OverflowError):
            RawColorHelper.create_cmyk_16_bit_bit_color(65536, 0, 0, 0)
        with self.assertRaises(TypeError) as caught:
            RawColorHelper.create_argb_8_bit_color(256, 0, 0, 0)
        self.assertEqual(len(caught.exception.args[0]), 2)
        self.assertIsInstance(RawColorHelper(), RawColorHelper)

    def test_components(self):
        names = list(ColorComponent.permitted_full_names)
        self.assertIn("Red", names)
        self.assertIn("Lightness", names)
        parts = [ColorComponent(8, n) for n in ("Cyan", "Magenta", "Yellow", "Black")]
        color = RawColor(parts)
        self.assertEqual(color.color_mode, 4)
        parts[0].value = 0xFF  # the colour shares its components
        self.assertEqual(unsigned(color.get_as_int()), 0xFF000000)
        color.components[3].value = 9
        self.assertEqual(parts[3].value, 9)
        self.assertEqual((parts[0].name, parts[0].full_name, parts[0].bit_depth), ("C", "Cyan", 8))
        with self.assertRaises(RuntimeError):
            parts[0].value = 256
        with self.assertRaises(OverflowError):
            parts[0].value = -1
        with self.assertRaises(RuntimeError):
            ColorComponent(8, "Purple")
        with self.assertRaises(RuntimeError):
            ColorComponent(8, None)
        with self.assertRaises(TypeError):
            ColorComponent(8, 5)
        rgb = RawColor(PixelDataFormat.get_rgb(8), 3)
        with self.assertRaises(RuntimeError):
            rgb.set_as_int(0x01000000)  # above the 24 bits
        with self.assertRaises(RuntimeError):
            RawColor(PixelDataFormat.get_rgb(8), 4)  # three channels are no CMYK colour
        with self.assertRaises(TypeError) as caught:
            RawColor(PixelDataFormat.get_rgb(8), 40000)
        self.assertEqual(len(caught.exception.args[0]), 2)


class PsdColorPaletteTest(unittest.TestCase):

    RAW = bytes([10, 20, 30, 11, 21, 31, 12, 22, 32])  # red, green, blue planes
    ARGB = [0xFF0A0B0C, 0xFF141516, 0xFF1E1F20]

    def entries(self, palette):
        return [unsigned(v) for v in palette.argb_32_entries]

    def test_constructors(self):
        base = vemora.psd.ColorPalette([int(v - (1 << 32)) for v in self.ARGB])
        colors = [Color.from_argb(int(v - (1 << 32))) for v in self.ARGB]
        ints = [int(v - (1 << 32)) for v in self.ARGB]
        transparent = [0xFF0A0B0C, 0xFF141516, 0x001E1F20]
        cases = [
            ("palette", lambda: PsdColorPalette(base), self.ARGB, -1),
            ("palette, index", lambda: PsdColorPalette(base, 2), transparent, 2),
            ("raw, compact", lambda: PsdColorPalette(self.RAW, True), self.ARGB, -1),
            ("raw", lambda: PsdColorPalette(self.RAW), self.ARGB, -1),
            ("raw, index, compact", lambda: PsdColorPalette(self.RAW, 2, False), transparent, 2),
            ("raw, index", lambda: PsdColorPalette(self.RAW, 2), transparent, 2),
            ("ints, compact", lambda: PsdColorPalette(ints, False), self.ARGB, -1),
            ("colours, compact", lambda: PsdColorPalette(color_palette_entries=colors, is_compact_palette=False),
             self.ARGB, -1),
            ("colours", lambda: PsdColorPalette(colors), self.ARGB, -1),
            ("colours, index, compact", lambda: PsdColorPalette(colors, 2, False), transparent, 2),
            ("colours, index", lambda: PsdColorPalette(colors, 2), transparent, 2),
        ]
        for name, make, entries, index in cases:
            with self.subTest(name):
                p = make()
                self.assertEqual(self.entries(p), entries)
                self.assertEqual(p.transparent_index, index)
                self.assertEqual(p.has_transparent_color, index >= 0)
                self.assertEqual(bytes(p.raw_entries), self.RAW)
                self.assertEqual((p.raw_entries_count, p.entries_count), (3, 3))
        p = PsdColorPalette(self.RAW, 2)
        self.assertEqual(unsigned(p.transparent_color.to_argb()), 0x001E1F20)
        self.assertEqual(p.get_nearest_color_index(Color.from_argb(255, 20, 21, 22)), 1)
        self.assertEqual(p.get_color(1).r, 20)
        self.assertTrue(PsdColorPalette(self.RAW).transparent_color.is_empty)

    def test_compact_and_copies(self):
        raw = bytes([1, 2, 1, 1, 2, 1, 1, 2, 1])  # entries 0 and 2 alike
        compact = PsdColorPalette(raw, True)
        self.assertEqual((compact.entries_count, compact.raw_entries_count, compact.is_compact_palette), (2, 3, True))
        self.assertEqual(bytes(compact.raw_entries), raw)
        copy = PsdColorPalette.copy_palette(compact)
        self.assertIs(type(copy), PsdColorPalette)
        self.assertEqual((copy.entries_count, copy.is_compact_palette), (2, True))
        full = PsdColorPalette.copy_palette(compact, False)
        self.assertEqual(full.entries_count, 3)
        # A PSD palette passes wherever a palette is expected.
        plain = vemora.psd.ColorPalette.copy_palette(PsdColorPalette(self.RAW, 1))
        self.assertEqual([unsigned(v) for v in plain.argb_32_entries], [0xFF0A0B0C, 0x00141516, 0xFF1E1F20])

    def test_raw_entries_are_checked(self):
        # Three planes of equal length, or the constructor refuses the bytes
        # instead of reading one plane into the next or past the end.
        for raw in (b"\1", b"\1\2", bytes(4), bytes(767)):
            for make in (lambda: PsdColorPalette(raw), lambda: PsdColorPalette(raw, True),
                         lambda: PsdColorPalette(raw, 0), lambda: PsdColorPalette(raw, 0, True)):
                with self.subTest(length=len(raw)):
                    with self.assertRaises(RuntimeError) as caught:
                        make()
                    self.assertIn("System.ArgumentException", proxy_error(caught))
        with self.assertRaises(RuntimeError) as caught:
            PsdColorPalette(None)
        self.assertIn("System.ArgumentNullException", proxy_error(caught))
        self.assertEqual(PsdColorPalette(bytes(768)).entries_count, 256)
        self.assertEqual(PsdColorPalette(b"").entries_count, 0)


if __name__ == "__main__":
    unittest.main()
