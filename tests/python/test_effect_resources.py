"""Blending-option flags, effects descriptors, fills and filter-effect masks
as typed layer resources: on every corpus document and record that has
such a block, the typed fields equal what psd-tools reads from it; each
kind edited, saved and read back; resources made by their constructors
written into a document that psd-tools reads."""

import io
import json
import os
import tempfile
import unittest

import vemora.psd as psd
import outside
import support

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
lr = layers.layerresources
fillsettings = layers.fillsettings
GradientType = fillsettings.GradientType
InterpolationMethod = fillsettings.InterpolationMethod
GradientKind = layers.gradient.GradientKind
Color = psd.Color
Point = psd.Point

CORPUS = support.CORPUS


def fourcc(code):
    return int.from_bytes(code, "big")


HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS

KEYS = [b"clbl", b"infx", b"knko", b"iOpa", b"lfx2", b"lfxs", b"lmfx", b"SoCo", b"PtFl", b"GdFl", b"FXid", b"FEid"]

CLASSES = {
    b"clbl": lr.ClblResource, b"infx": lr.InfxResource, b"knko": lr.KnkoResource, b"iOpa": lr.IopaResource,
    b"lfx2": lr.Lfx2Resource, b"lfxs": lr.IfxsResource, b"lmfx": lr.ImfxResource, b"SoCo": lr.SoCoResource,
    b"PtFl": lr.PtFlResource, b"GdFl": lr.GdFlResource, b"FXid": lr.FXidResource, b"FEid": lr.FXidResource,
    b"grdm": lr.GrdmResource,
}


def corpus_files():
    """The corpus documents that hold at least one of the blocks."""
    return support.corpus_with_blocks(KEYS)


def cast(resource):
    key = resource.key.to_bytes(4, "big")
    cls = CLASSES.get(key)
    return key, (cls._cast_to(resource).value if cls else None)


def rgb(value):
    return (value.r, value.g, value.b)


def lab_to_srgb(l, a, b):
    """A D50 Lab colour as 8-bit sRGB (Bradford-adapted to D65)."""
    fy = (l + 16) / 116
    fx, fz = fy + a / 500, fy - b / 200
    f = lambda t: t ** 3 if t ** 3 > 216 / 24389 else (116 * t - 16) * 27 / 24389
    x, y, z = 0.96422 * f(fx), f(fy), 0.82521 * f(fz)
    m = ((3.1338561, -1.6168667, -0.4906146), (-0.9787684, 1.9161415, 0.0334540), (0.0719453, -0.2289914, 1.4052427))
    def gamma(v):
        v = min(max(v, 0.0), 1.0)
        return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
    return tuple(int(round(255 * gamma(row[0] * x + row[1] * y + row[2] * z))) for row in m)


class OutsideComparison(unittest.TestCase):
    """Every typed record of the corpus against psd-tools' parse."""

    @classmethod
    def setUpClass(cls):
        if not HAVE_PSD_TOOLS or not os.path.isdir(CORPUS):
            raise unittest.SkipTest("psd-tools or the corpus is missing")
        cls.files = corpus_files()
        cls.expected = outside.oracle_json("effect_resources/psd_tools_dump", json.dumps(KEYS_TEXT), *cls.files,
                                           timeout=600)

    def compare_color(self, r, c, where):
        """A fill's colour against psd-tools' colour descriptor: every colour
        space reads as the RGB colour it shows (CMYK without a profile as its
        plain complement, Lab through sRGB)."""
        if "Rd  " in c:
            self.assertEqual(rgb(r.color), tuple(int(round(c[k])) for k in ("Rd  ", "Grn ", "Bl  ")), where)
        elif "Gry " in c:
            # Grey is stored as the percentage of ink: 0 is white.
            grey = int(round((100 - c["Gry "]) * 255 / 100))
            self.assertEqual(rgb(r.color), (grey, grey, grey), where)
        elif "Cyn " in c:
            k = c["Blck"] / 100
            want = tuple(int(round(255 * (1 - c[x] / 100) * (1 - k))) for x in ("Cyn ", "Mgnt", "Ylw "))
            self.assertEqual(rgb(r.color), want, where)
        else:
            got, want = rgb(r.color), lab_to_srgb(c["Lmnc"], c["A   "], c["B   "])
            self.assertTrue(all(abs(a - b) <= 2 for a, b in zip(got, want)), "%s: %s, not %s" % (where, got, want))

    def compare(self, key, r, want, where):
        if key in (b"clbl",):
            self.assertEqual(r.blend_clipped_elements, bool(want), where)
        elif key == b"infx":
            self.assertEqual(r.blend_interior_elements, bool(want), where)
        elif key == b"knko":
            self.assertEqual(r.knockout, bool(want), where)
        elif key == b"iOpa":
            self.assertEqual(r.fill_opacity, want, where)
        elif key in (b"lfx2", b"lfxs", b"lmfx"):
            self.assertEqual(r.descriptor_version, want["descriptor_version"], where)
        elif key == b"SoCo":
            self.compare_color(r, want["Clr "], where)
        elif key == b"PtFl":
            self.assertEqual(r.pattern_name, want["Ptrn"]["Nm  "], where)
            self.assertEqual(r.pattern_id, want["Ptrn"]["Idnt"], where)
            self.assertEqual(r.scale, want.get("Scl ", 100.0), where)
            self.assertEqual(r.angle, want.get("Angl", 0.0), where)
            self.assertEqual(r.is_linked_with_layer, want.get("Lnkd", True), where)
        elif key == b"GdFl":
            self.assertEqual(r.angle, want.get("Angl", 0.0), where)
            types = {"Lnr ": GradientType.LINEAR, "Rdl ": GradientType.RADIAL, "Angl": GradientType.ANGLE,
                     "Rflc": GradientType.REFLECTED, "Dmnd": GradientType.DIAMOND,
                     "shapeburst": GradientType.SHAPE_BURST}
            self.assertEqual(r.gradient_type, types[want["Type"][1]], where)
            self.assertEqual(r.gradient_name, want["Grad"]["Nm  "], where)
            self.assertEqual(r.gradient_mode, want["Grad"]["GrdF"][1], where)
            self.assertEqual(r.gradient_interval, want["Grad"].get("Intr", 4096.0), where)
            self.assertEqual(r.dither, want.get("Dthr", False), where)
            self.assertEqual(r.reverse, want.get("Rvrs", False), where)
            self.assertEqual(r.align_with_layer, want.get("Algn", True), where)
            self.assertEqual(r.scale, want.get("Scl ", 100.0), where)
            offset = want.get("Ofst", {})
            self.assertEqual((r.horizontal_offset, r.vertical_offset),
                             (offset.get("Hrzn", 0.0), offset.get("Vrtc", 0.0)), where)
            method = want.get("gradientsInterpolationMethod")
            self.assertEqual(r.interpolation_method,
                             InterpolationMethod(fourcc(method[1].encode("latin-1"))) if method
                             else InterpolationMethod.CLASSIC, where)
            # The fill's colour is that of the stop nearest the start.
            stops = [s for s in want["Grad"].get("Clrs", []) if "Clr " in s]
            if want["Grad"]["GrdF"][1] == "ClNs" or not stops:
                with self.assertRaises(RuntimeError, msg=where):
                    r.color
            else:
                self.compare_color(r, min(stops, key=lambda s: s.get("Lctn", 0))["Clr "], where)
        elif key in (b"FXid", b"FEid"):
            self.assertEqual(r.version, want["version"], where)
            masks = r.filter_effect_masks
            self.assertEqual(len(masks), len(want["masks"]), where)
            for m, w in zip(masks, want["masks"]):
                top, left, bottom, right = w["rect"]
                rect = m.rectangle
                self.assertEqual((m.guid, m.pixels_depth, m.max_channels), (w["guid"], w["depth"], w["max_channels"]),
                                 where)
                self.assertEqual((rect.x, rect.y, rect.width, rect.height), (left, top, right - left, bottom - top),
                                 where)

    def test_every_record_matches_psd_tools(self):
        seen = {}
        for path in self.files:
            want = self.expected.get(path)
            if want is None:
                continue  # psd-tools does not open it
            name = os.path.relpath(path, CORPUS)
            with PsdImage(path) as image:
                records = list(image.layers)
                self.assertEqual(len(records), len(want["records"]), name)
                lists = [(i, layer.resources, want["records"][i]) for i, layer in enumerate(records)]
                lists.append(("global", image.global_layer_resources, want["global"]))
                for where, resources, blocks in lists:
                    for resource in resources:
                        key, r = cast(resource)
                        if r is None or key.decode("latin-1") not in blocks:
                            continue
                        with self.subTest(file=name, record=where, key=key):
                            self.compare(key, r, blocks[key.decode("latin-1")], "%s %s %s" % (name, where, key))
                            seen[key] = seen.get(key, 0) + 1
        for key in (b"clbl", b"infx", b"knko", b"iOpa", b"lfx2", b"SoCo", b"PtFl", b"GdFl", b"FEid"):
            self.assertGreater(seen.get(key, 0), 0, key)


KEYS_TEXT = [k.decode("latin-1") for k in KEYS]


def first_resource(image, key):
    for layer in image.layers:
        for r in layer.resources:
            if r.key == fourcc(key):
                return layer, CLASSES[key]._cast_to(r).value
    for r in image.global_layer_resources:
        if r.key == fourcc(key):
            return None, CLASSES[key]._cast_to(r).value
    raise AssertionError("no %r block" % key)


def saved(image):
    fd, path = tempfile.mkstemp(suffix=".psd")
    os.close(fd)
    image.save(path)
    return path


class EditsSaveAndReadBack(unittest.TestCase):
    """A record edited through its resource, the document saved, the record
    read again: the edit stands and the untouched blocks keep their bytes."""

    CASES = [
        ("psdtools/transparency/knockout-isolated-groups.psd", b"knko", "knockout", True),
        ("psdtools/transparency/knockout-isolated-groups.psd", b"clbl", "blend_clipped_elements", False),
        ("psdtools/transparency/knockout-isolated-groups.psd", b"infx", "blend_interior_elements", True),
        ("psdtools/transparency/knockout-isolated-groups.psd", b"SoCo", "color", None),
        ("psdtools/layers/pattern-fill.psd", b"PtFl", "pattern_name", "Renamed"),
        ("psdtools/layers/pattern-fill.psd", b"PtFl", "scale", 50.0),
        ("psdtools/layers/pattern-fill.psd", b"PtFl", "offset", None),
        ("psdtools/gradient-fill.psd", b"GdFl", "angle", 45.0),
        ("psdtools/gradient-fill.psd", b"GdFl", "gradient_type", GradientType.RADIAL),
        ("psdtools/gradient-fill.psd", b"GdFl", "reverse", True),
        ("psdtools/gradient-fill.psd", b"GdFl", "gradient_name", "Edited"),
        ("psdtools/gradient-fill.psd", b"GdFl", "interpolation_method", InterpolationMethod.PERCEPTUAL),
        ("psdtools/gradient-fill.psd", b"GdFl", "color", None),
    ]

    def setUp(self):
        if not os.path.isdir(CORPUS):
            self.skipTest("no corpus")

    def test_edits_stand_after_a_save(self):
        for rel, key, name, value in self.CASES:
            with self.subTest(file=rel, key=key, member=name):
                if name == "color":
                    value = Color.from_argb(255, 10, 200, 30)
                elif name == "offset":
                    value = Point(7, -3)
                with PsdImage(os.path.join(CORPUS, rel)) as image:
                    _, r = first_resource(image, key)
                    setattr(r, name, value)
                    path = saved(image)
                try:
                    with PsdImage(path) as again:
                        _, r = first_resource(again, key)
                        got = getattr(r, name)
                        if name == "color":
                            self.assertEqual(rgb(got), (10, 200, 30))
                        elif name == "offset":
                            self.assertEqual((got.x, got.y), (7, -3))
                        else:
                            self.assertEqual(got, value)
                finally:
                    os.unlink(path)

    def test_unedited_blocks_keep_their_bytes(self):
        getters = {b"SoCo": ["length"], b"PtFl": ["pattern_name", "scale", "offset"],
                   b"GdFl": ["angle", "gradient_type", "interpolation_method"], b"FEid": ["filter_effect_masks"],
                   b"lfx2": ["descriptor_version"], b"knko": ["knockout"], b"clbl": ["blend_clipped_elements"]}
        for rel in ("psdtools/gradient-fill.psd", "psdtools/layers/pattern-fill.psd",
                    "agpsd/smart-filter-blur/src.psd", "psdtools/transparency/knockout-isolated-groups.psd"):
            with self.subTest(file=rel):
                with open(os.path.join(CORPUS, rel), "rb") as f:
                    original = f.read()
                blocks = []
                with PsdImage(os.path.join(CORPUS, rel)) as image:
                    lists = [layer.resources for layer in image.layers] + [image.global_layer_resources]
                    for resources in lists:
                        for res in resources:
                            key, r = cast(res)
                            if r is None:
                                continue
                            for name in getters.get(key, []):
                                getattr(r, name)
                            stream = io.BytesIO()
                            r.save(psd.StreamContainer(stream), 1)
                            blocks.append((key, stream.getvalue()[12:12 + r.length]))
                    path = saved(image)
                try:
                    with open(path, "rb") as f:
                        written = f.read()
                finally:
                    os.unlink(path)
                self.assertTrue(blocks)
                for key, payload in blocks:
                    self.assertIn(payload, original, key)
                    self.assertIn(payload, written, key)

    def test_setters_refuse_bad_values(self):
        with PsdImage(os.path.join(CORPUS, "psdtools/gradient-fill.psd")) as image:
            _, r = first_resource(image, b"GdFl")
            with self.assertRaises(TypeError):
                r.gradient_type = 1
            with self.assertRaises(TypeError):
                r.reverse = 0
            with self.assertRaises(TypeError):
                r.color = None
            angle = r.angle
            with self.assertRaises(TypeError):
                r.angle = "45"
            self.assertEqual(r.angle, angle)
            r.angle = 45
            self.assertEqual(r.angle, 45.0)
            with self.assertRaises(Exception):
                del r.angle
        o = lr.IopaResource()
        for bad in (256, -1):
            with self.assertRaises(OverflowError):
                o.fill_opacity = bad
        self.assertEqual(o.fill_opacity, 255)


class Constructors(unittest.TestCase):
    """Resources made from their constructors."""

    def test_flag_constructors_take_their_attempts(self):
        self.assertTrue(lr.ClblResource().blend_clipped_elements)
        self.assertFalse(lr.ClblResource(False).blend_clipped_elements)
        self.assertTrue(lr.KnkoResource(True).knockout)
        self.assertFalse(lr.KnkoResource(knockout=False).knockout)
        self.assertFalse(lr.KnkoResource().knockout)
        self.assertTrue(lr.InfxResource(blend_interior_elements=True).blend_interior_elements)
        self.assertEqual(lr.IopaResource().fill_opacity, 255)
        self.assertEqual(lr.IopaResource(bytes([128, 0, 0, 0])).fill_opacity, 128)
        self.assertTrue(lr.KnkoResource(data=b"\x01\x00\x00\x00").knockout)
        with self.assertRaises(TypeError):
            lr.KnkoResource(1)
        with self.assertRaises(TypeError):
            lr.IopaResource(True)
        with self.assertRaises(TypeError):
            lr.BooleanResource()
        for cls in (lr.ClblResource, lr.InfxResource, lr.KnkoResource, lr.IopaResource):
            with self.subTest(cls=cls.__name__):
                # The payload is the value and three bytes of padding.
                for bad in (b"", b"\x01", b"\x01\x00\x00\x00\x00"):
                    with self.assertRaises(RuntimeError):
                        cls(data=bad)
                with self.assertRaises(RuntimeError):
                    cls(None)

    def test_keys_and_lengths(self):
        cases = [(lr.ClblResource(), b"clbl", 4), (lr.InfxResource(), b"infx", 4), (lr.KnkoResource(), b"knko", 4),
                 (lr.IopaResource(), b"iOpa", 4), (lr.Lfx2Resource(), b"lfx2", None),
                 (lr.IfxsResource(), b"lfxs", None), (lr.ImfxResource(), b"lmfx", None),
                 (lr.SoCoResource(), b"SoCo", None), (lr.PtFlResource(), b"PtFl", None),
                 (lr.GdFlResource(), b"GdFl", None)]
        for r, key, length in cases:
            with self.subTest(key=key):
                self.assertEqual(r.key, fourcc(key))
                self.assertEqual(type(r).TYPE_TOOL_KEY, fourcc(key))
                if length is not None:
                    self.assertEqual(r.length, length)
                stream = io.BytesIO()
                r.save(psd.StreamContainer(stream), 1)
                data = stream.getvalue()
                self.assertEqual(data[4:8], key)
                self.assertEqual(int.from_bytes(data[8:12], "big"), r.length)
        self.assertEqual(lr.FXidResource.F_XID_TYPE_TOOL_KEY, fourcc(b"FXid"))
        self.assertEqual(lr.FXidResource.F_EID_TYPE_TOOL_KEY, fourcc(b"FEid"))
        self.assertEqual(lr.Lfx2Resource().descriptor_version, 16)

    def test_fills_from_scratch(self):
        s = lr.SoCoResource()
        self.assertEqual(rgb(s.color), (0, 0, 0))
        s.color = Color.from_argb(255, 1, 2, 3)
        self.assertEqual(rgb(s.color), (1, 2, 3))
        p = lr.PtFlResource("name", "id")
        self.assertEqual((p.pattern_name, p.pattern_id), ("name", "id"))
        self.assertEqual((p.scale, p.angle, p.is_linked_with_layer), (100.0, 0.0, True))
        with self.assertRaises(TypeError) as raised:
            lr.PtFlResource("name")
        self.assertEqual(len(raised.exception.args[0]), 2)
        g = lr.GdFlResource()
        self.assertEqual((g.angle, g.gradient_type, g.gradient_mode), (90.0, GradientType.LINEAR, "CstS"))
        with self.assertRaises(TypeError):
            lr.GdFlResource(1)
        # A new gradient runs from black to white; its colour is where it
        # starts, and setting it recolours that stop only.
        self.assertEqual(rgb(g.color), (0, 0, 0))
        g.color = Color.from_argb(255, 200, 10, 20)
        self.assertEqual(rgb(g.color), (200, 10, 20))
        points = list(g.color_points)
        self.assertEqual([(p.location, p.median_point_location) for p in points], [(0, 50), (4096, 50)])
        self.assertEqual(points[0].raw_color.get_as_int() & 0xFFFFFFFF, 0xFFC80A14)
        self.assertEqual(points[1].raw_color.get_as_int() & 0xFFFFFFFF, 0xFFFFFFFF)
        # The stop nearest the start counts, wherever it stands in the list.
        g.color_points = [points[1], points[0]]
        self.assertEqual(rgb(g.color), (200, 10, 20))
        g.color_points = []
        with self.assertRaises(RuntimeError):
            g.color
        g.gradient_mode = "ClNs"
        with self.assertRaises(RuntimeError):
            g.color = Color.from_argb(255, 1, 2, 3)
        f = lr.FXidResource(fourcc(b"FXid"), 3, [])
        self.assertEqual((f.version, len(f.filter_effect_masks)), (3, 0))
        with self.assertRaises(RuntimeError):
            lr.FXidResource(fourcc(b"abcd"), 3, [])

    @unittest.skipUnless(HAVE_PSD_TOOLS, "psd-tools is missing")
    def test_psd_tools_reads_records_made_from_scratch(self):
        made = [lr.KnkoResource(True), lr.IopaResource(bytes([77, 0, 0, 0])), lr.SoCoResource(),
                lr.PtFlResource("Pattern", "0123"), lr.GdFlResource(), lr.Lfx2Resource()]
        made[2].color = Color.from_argb(255, 12, 34, 56)
        with PsdImage(os.path.join(CORPUS, "agpsd", "layers", "src.psd")) as image:
            layer = image.layers[0]
            keys = {r.key for r in made}
            layer.resources = [r for r in layer.resources if r.key not in keys] + made
            path = saved(image)
        try:
            got = outside.oracle_json("effect_resources/psd_tools_dump", json.dumps(KEYS_TEXT), path)[path]
            blocks = got["records"][0]
            self.assertEqual(blocks["knko"], 1)
            self.assertEqual(blocks["iOpa"], 77)
            self.assertEqual([round(blocks["SoCo"]["Clr "][k]) for k in ("Rd  ", "Grn ", "Bl  ")], [12, 34, 56])
            self.assertEqual(blocks["PtFl"]["Ptrn"], {"Nm  ": "Pattern", "Idnt": "0123"})
            self.assertEqual(blocks["GdFl"]["Angl"], 90.0)
            self.assertEqual(blocks["GdFl"]["Type"], ["enum", "Lnr "])
            self.assertEqual(blocks["lfx2"], {"descriptor_version": 16})
        finally:
            os.unlink(path)


class GradientMap(unittest.TestCase):
    """The gradient map's record against psd-tools, edited and made anew."""

    FILES = ["psdtools/layers/gradient-map-v3-classic.psd", "psdtools/layers/gradient-map-v3-perceptual.psd",
             "agpsd/gradient-overlay-2/src.psd"]

    def setUp(self):
        if not os.path.isdir(CORPUS):
            self.skipTest("no corpus")

    @unittest.skipUnless(HAVE_PSD_TOOLS, "psd-tools is missing")
    def test_fields_match_psd_tools(self):
        paths = [os.path.join(CORPUS, f) for f in self.FILES]
        want = outside.oracle_json("effect_resources/gradient_map_fields", *paths)
        for path in paths:
            with self.subTest(file=path), PsdImage(path) as image:
                _, g = first_resource(image, b"grdm")
                w = want[path]
                self.assertEqual((g.reverse, g.dither), (bool(w["reversed"]), bool(w["dithered"])))
                self.assertEqual(g.gradient_name, w["name"])
                self.assertEqual(g.interpolation_method, InterpolationMethod(fourcc(w["method"].encode("latin-1"))))
                self.assertEqual((g.expansion_count, g.interpolation, int(g.gradient_mode), g.rnd_number_seed),
                                 (w["expansion"], w["interpolation"], w["mode"], w["seed"]))
                self.assertEqual((g.show_transparency, g.use_vector_color, g.roughness, g.color_model),
                                 (w["show_transparency"], w["use_vector_color"], w["roughness"], w["color_model"]))

    def test_edit_save_and_read_back(self):
        with PsdImage(os.path.join(CORPUS, self.FILES[0])) as image:
            _, g = first_resource(image, b"grdm")
            g.gradient_name = "Mapped"
            g.reverse = True
            g.interpolation_method = InterpolationMethod.SMOOTH
            g.gradient_mode = GradientKind.NOISE
            g.expansion_count = 32767
            with self.assertRaises(OverflowError):
                g.expansion_count = 32768
            with self.assertRaises(TypeError):
                g.show_transparency = True
            g.show_transparency = 1
            path = saved(image)
        try:
            with PsdImage(path) as again:
                _, g = first_resource(again, b"grdm")
                self.assertEqual((g.gradient_name, g.reverse, g.interpolation_method, g.gradient_mode),
                                 ("Mapped", True, InterpolationMethod.SMOOTH, GradientKind.NOISE))
                self.assertEqual((g.expansion_count, g.show_transparency), (32767, 1))
        finally:
            os.unlink(path)

    def test_an_edit_is_drawn(self):
        # The record is the layer's settings: a change shows in the
        # composite at once, as one through the layer does.
        with PsdImage(os.path.join(CORPUS, self.FILES[0])) as image:
            whole = psd.Rectangle(0, 0, image.width, image.height)
            before = list(image.load_argb_32_pixels(whole))
            _, g = first_resource(image, b"grdm")
            g.reverse = not g.reverse
            self.assertNotEqual(list(image.load_argb_32_pixels(whole)), before)
            g.reverse = not g.reverse
            self.assertEqual(list(image.load_argb_32_pixels(whole)), before)

    def test_made_from_scratch(self):
        with self.assertRaises(TypeError):
            lr.GrdmResource()
        g = lr.GrdmResource(psd_version=1)
        self.assertEqual(g.psd_version, 1)
        self.assertEqual(g.key, fourcc(b"grdm"))
        self.assertEqual(lr.GrdmResource.TYPE_TOOL_KEY, fourcc(b"grdm"))
        self.assertEqual((g.gradient_name, g.gradient_mode, g.interpolation_method),
                         ("Custom", GradientKind.SOLID, InterpolationMethod.CLASSIC))
        # A new map runs from black at 0 to white at 4096, opaque.
        self.assertEqual([(p.location, p.median_point_location) for p in g.color_points], [(0, 50), (4096, 50)])
        self.assertEqual([(p.location, p.opacity) for p in g.transparency_points], [(0, 100.0), (4096, 100.0)])


if __name__ == "__main__":
    unittest.main()
