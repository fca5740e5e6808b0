"""Smart objects: the linked-file blocks and their records, the placed and
smart-object records of layers, and the smart-object layers' contents, all
read from the corpus and equal to psd-tools' reading; edits written back
and read back by psd-tools; records made by the constructors."""

import io
import json
import math
import os
import unittest
import uuid

import vemora.psd as psd
import outside
import support
import tempfile

PsdImage = psd.fileformats.psd.PsdImage
lr = psd.fileformats.psd.layers.layerresources
so = psd.fileformats.psd.layers.smartobjects
HAVE_PSD_TOOLS = outside.HAVE_PSD_TOOLS
LINK_CLASSES = {b"lnk2": lr.Lnk2Resource, b"lnk3": lr.Lnk3Resource, b"lnkE": lr.LnkeResource}
LINK_KEYS = (b"lnk2", b"lnk3", b"lnkD", b"lnkE")


def fourcc(key):
    return int.from_bytes(key, "big")


def documents():
    return support.corpus_with_blocks(LINK_KEYS)


def psd_tools_reading(path):
    return outside.oracle_json("smart_objects/psd_tools_reading", path)


def link_resources(image):
    out = []
    for r in image.global_layer_resources:
        for key, cls in LINK_CLASSES.items():
            if r.key == fourcc(key):
                out.append((key, cls._cast_as(r).value))
    return out


def smart_resource(layer):
    for r in layer.resources:
        if r.key in (fourcc(b"SoLd"), fourcc(b"SoLE")):
            return lr.SmartObjectResource._cast_as(r).value
    return None


def placed_resource(layer):
    for r in layer.resources:
        if r.key in (fourcc(b"PlLd"), fourcc(b"plLd")):
            return lr.PlLdResource._cast_as(r).value
    return None


def layer_pixels(layer):
    """(left, top, width, height, premultiplied RGBA per pixel) of a layer."""
    w, h = layer.width, layer.height
    if w <= 0 or h <= 0:
        return layer.left, layer.top, 0, 0, []
    out = []
    for v in layer.load_argb_32_pixels(psd.Rectangle(0, 0, w, h)):
        v &= 0xFFFFFFFF
        a = v >> 24
        out.append((((v >> 16) & 255) * a // 255, ((v >> 8) & 255) * a // 255, (v & 255) * a // 255, a))
    return layer.left, layer.top, w, h, out


def mean_error(a, b):
    """The mean difference of two layers' pixels over the union of their
    rectangles (what one has and the other lacks counts as transparent)."""
    def at(p, x, y):
        left, top, w, h, px = p
        if left <= x < left + w and top <= y < top + h:
            return px[(y - top) * w + (x - left)]
        return (0, 0, 0, 0)
    x0, y0 = min(a[0], b[0]), min(a[1], b[1])
    x1, y1 = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    total = count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            pa, pb = at(a, x, y), at(b, x, y)
            if pa[3] == 0 and pb[3] == 0:
                continue
            total += sum(abs(p - q) for p, q in zip(pa, pb)) / 4.0
            count += 1
    return total / count if count else 0.0


def text(v):
    return v.rstrip("\x00") if isinstance(v, str) else v


class LinkedFilesTest(unittest.TestCase):
    """Every linked-file record of the corpus against psd-tools."""

    def setUp(self):
        if not documents():
            self.skipTest("no corpus with linked files at " + support.CORPUS)
        if not HAVE_PSD_TOOLS:
            self.skipTest("no Debian interpreter with psd-tools")

    def test_every_record_equals_psd_tools(self):
        seen = 0
        for path in documents():
            want = psd_tools_reading(path)["files"]
            with PsdImage(path) as image:
                got = []
                for key, r in link_resources(image):
                    items = list(r)  # iteration stops at the real count
                    self.assertEqual(len(items), r.data_source_count, path)
                    self.assertEqual(r.is_empty, not items)
                    got += items
                self.assertEqual(len(got), len(want), path)
                for g, w in zip(got, want):
                    with self.subTest(path=path, id=w["uuid"]):
                        seen += 1
                        self.assertEqual(g.unique_id, uuid.UUID(w["uuid"]))
                        self.assertEqual(g.version, w["version"])
                        self.assertEqual(g.original_file_name, text(w["filename"]))
                        self.assertEqual(g.file_type, w["filetype"].replace("\x00", ""))
                        self.assertEqual(g.file_creator, w["creator"].replace("\x00", ""))
                        self.assertEqual(g.type, lr.LinkDataSourceType.LI_FD if w["kind"] == "liFD"
                                         else lr.LinkDataSourceType.LI_FE)
                        self.assertEqual(g.has_file_open_descriptor, w["open"])
                        self.assertEqual(bytes(g.data), bytes.fromhex(w["data"]))
                        self.assertEqual(g.length, len(bytes.fromhex(w["data"])))
                        if w["child_id"] is not None:
                            self.assertEqual(g.child_doc_id, text(w["child_id"]))
                        if w["mod_time"] is not None:
                            self.assertEqual(g.asset_mod_time, w["mod_time"])
                        if w["lock_state"] is not None:
                            self.assertEqual(g.asset_locked_state, bool(w["lock_state"]))
        self.assertGreaterEqual(seen, 9)

    def test_indices_past_either_end_end_the_sequence(self):
        with PsdImage(documents()[0]) as image:
            key, r = link_resources(image)[0]
            n = r.data_source_count
            for index in (n, n + 5, -1, -n - 1):
                with self.subTest(index=index):
                    with self.assertRaises(IndexError):
                        r[index]
            with self.assertRaises(OverflowError):
                r[2 ** 31]
            with self.assertRaises(TypeError):
                len(r)
            self.assertIsInstance(r[0], lr.LiFdDataSource)

    def test_an_edited_record_is_saved_and_the_rest_kept(self):
        path = [p for p in documents() if p.endswith("smartobject-layer.psd")][0]
        before = psd_tools_reading(path)["files"]
        with tempfile.TemporaryDirectory() as tmp, PsdImage(path) as image:
            key, r = link_resources(image)[0]
            item = r[0]
            item.file_type = "TIFF"
            item.file_creator = None
            self.assertEqual(r[0].file_type, "TIFF")  # written into the block
            out = os.path.join(tmp, "edited.psd")
            image.save(out)
            after = psd_tools_reading(out)["files"]
        self.assertEqual(after[0]["filetype"], "TIFF")
        self.assertEqual(after[0]["creator"], "\x00\x00\x00\x00")
        for field in ("uuid", "filename", "data", "version", "child_id", "mod_time"):
            self.assertEqual(after[0][field], before[0][field], field)

    def test_constructed_records(self):
        guid = uuid.UUID("12345678-1234-5678-9abc-def012345678")
        fd = lr.LiFdDataSource(7, guid, "a.png", "png ", None)
        self.assertEqual((fd.unique_id, fd.version, fd.original_file_name, fd.file_type, fd.file_creator),
                         (guid, 7, "a.png", "png ", ""))
        fd.data = b"\x89PNG"
        self.assertEqual(bytes(fd.data), b"\x89PNG")
        self.assertEqual(fd.length, 4)
        with self.assertRaises(RuntimeError):
            fd.data = None  # a null array is refused
        with self.assertRaises(RuntimeError):
            lr.LiFdDataSource(9, guid, None, None, None)
        fe = lr.LiFeDataSource(7, guid, "b.psd", "8BPS", "8BIM")
        fe.full_path = "/art/b.psd"
        fe.relative_path = "art/b.psd"
        fe.file_size = 2 ** 33
        import datetime
        fe.date = datetime.datetime(2024, 3, 15, 10, 30, 12)
        self.assertEqual((fe.element_ref, fe.adobe_stock_id, fe.adobe_stock_license_state), (None, None, None))
        fe.adobe_stock_id = "123"
        lnke = lr.LnkeResource([fe, lr.LiFeDataSource()])
        self.assertEqual(lnke.data_source_count, 2)
        back = lnke[0]
        self.assertEqual((back.full_path, back.relative_path, back.file_size), ("/art/b.psd", "art/b.psd", 2 ** 33))
        self.assertEqual(back.date, datetime.datetime(2024, 3, 15, 10, 30, 12))
        self.assertEqual((back.adobe_stock_id, back.element_name), ("123", None))
        self.assertIsNone(lnke[1].adobe_stock_id)
        self.assertNotEqual(lnke[1].unique_id, lr.LiFeDataSource().unique_id)  # fresh ids
        self.assertEqual(list(lr.Lnk2Resource()), [])
        self.assertEqual(lr.Lnk3Resource.TYPE_TOOL_KEY, fourcc(b"lnk3"))


class PlacedRecordsTest(unittest.TestCase):
    """The placed and smart-object records of the corpus' layers against
    psd-tools, and the smart-object layers' contents."""

    def setUp(self):
        if not documents():
            self.skipTest("no corpus with linked files at " + support.CORPUS)
        if not HAVE_PSD_TOOLS:
            self.skipTest("no Debian interpreter with psd-tools")

    def test_every_field_equals_psd_tools(self):
        placed_seen = smart_seen = 0
        for path in documents():
            want = psd_tools_reading(path)
            with PsdImage(path) as image:
                for layer, w in zip(list(image.layers), want["layers"]):
                    p = placed_resource(layer)
                    self.assertEqual(p is not None, "placed" in w, path)
                    if p is not None:
                        placed_seen += 1
                        wp = w["placed"]
                        with self.subTest(path=path, layer=layer.name, record="PlLd"):
                            self.assertEqual(p.unique_id, uuid.UUID(wp["uuid"]))
                            self.assertEqual((p.page_number, p.total_pages, p.anti_alias_policy),
                                             (wp["page"], wp["total_pages"], wp["anti_alias"]))
                            self.assertEqual(int(p.placed_layer_type), wp["layer_type"])
                            self.assertEqual(list(p.transform_matrix), wp["transform"])
                    s = smart_resource(layer)
                    self.assertEqual(s is not None, "smart" in w, path)
                    if s is None:
                        continue
                    smart_seen += 1
                    d = w["smart"]["data"]
                    with self.subTest(path=path, layer=layer.name, record="SoLd"):
                        self.assertEqual(s.version, w["smart"]["version"])
                        self.assertEqual(s.unique_id, uuid.UUID(text(d["Idnt"])))
                        self.assertEqual(s.placed_id, uuid.UUID(text(d["placed"])))
                        self.assertEqual(s.page_number, d["PgNm"])
                        self.assertEqual(s.total_pages, d["totalPages"])
                        self.assertEqual(s.anti_alias_policy, d["Annt"])
                        self.assertEqual(int(s.placed_layer_type), d["Type"])
                        self.assertEqual(list(s.transform_matrix), d["Trnf"])
                        if "nonAffineTransform" in d:
                            self.assertEqual(list(s.non_affine_transform_matrix), d["nonAffineTransform"])
                        else:
                            self.assertIsNone(s.non_affine_transform_matrix)
                        self.assertEqual((s.width, s.height), (d["Sz  "]["Wdth"], d["Sz  "]["Hght"]))
                        self.assertEqual(s.resolution, d["Rslt"])
                        if "frameCount" in d:
                            self.assertEqual(s.frame_count, d["frameCount"])
                        if "frameStep" in d:
                            self.assertEqual((s.frame_step_numerator, s.frame_step_denominator),
                                             (d["frameStep"]["numerator"], d["frameStep"]["denominator"]))
                            self.assertEqual((s.duration_numerator, s.duration_denominator),
                                             (d["duration"]["numerator"], d["duration"]["denominator"]))
                        if "Crop" in d:
                            self.assertEqual(s.crop, d["Crop"])
                        warp = d.get("warp", {})
                        if "uOrder" in warp:
                            self.assertEqual((s.u_order, s.v_order), (warp["uOrder"], warp["vOrder"]))
                        if "warpValue" in warp:
                            self.assertEqual(s.value, warp["warpValue"])
        self.assertGreaterEqual(placed_seen, 5)
        self.assertGreaterEqual(smart_seen, 5)

    def test_contents_equal_the_embedded_files_and_decode(self):
        seen = 0
        for path in documents():
            want = {f["uuid"]: bytes.fromhex(f["data"]) for f in psd_tools_reading(path)["files"]}
            with tempfile.TemporaryDirectory() as tmp, PsdImage(path) as image:
                for layer in list(image.layers):
                    s = smart_resource(layer)
                    if s is None:
                        continue
                    seen += 1
                    with self.subTest(path=path, layer=layer.name):
                        layer = so.SmartObjectLayer._cast_as(layer).value
                        contents = bytes(layer.contents)
                        self.assertEqual(contents, want[str(s.unique_id)])
                        self.assertEqual(layer.content_type, so.SmartObjectType.EMBEDDED)
                        source = lr.LiFdDataSource._cast_as(layer.contents_source).value
                        self.assertEqual(source.unique_id, s.unique_id)
                        out = os.path.join(tmp, "contents.bin")
                        layer.export_contents(out)
                        with open(out, "rb") as f:
                            self.assertEqual(f.read(), contents)
                        with layer.load_contents(None) as loaded:
                            self.assertEqual((loaded.width, loaded.height), (round(s.width), round(s.height)))
        self.assertGreaterEqual(seen, 5)

    def test_rendering_unchanged_contents_gives_the_stored_pixels(self):
        # Per layer: the mean error of the pixels drawn anew against the
        # pixels the file stores (affine placements within 2 levels, warped
        # ones within 6); layers whose warp the engine cannot shape are listed.
        results, unshaped = {}, []
        for path in documents():
            want = psd_tools_reading(path)["layers"]
            with PsdImage(path) as image:
                for layer, w in zip(list(image.layers), want):
                    s = smart_resource(layer)
                    if s is None:
                        continue
                    style = w["smart"]["data"].get("warp", {}).get("warpStyle", "warpNone")
                    name = "%s: %s" % (os.path.relpath(path, support.CORPUS), layer.name)
                    layer = so.SmartObjectLayer._cast_as(layer).value
                    before = layer_pixels(layer)
                    try:
                        layer.update_modified_content()
                    except RuntimeError as e:
                        if "NotImplementedException" not in str(e):
                            raise
                        unshaped.append(name)
                        continue
                    warped = "warpNone" not in str(style) or "quiltWarp" in w["smart"]["data"]
                    results[name] = (mean_error(before, layer_pixels(layer)), warped)
        print("\nsmart-object renderings (mean error, warped):")
        for name, (err, warped) in sorted(results.items()):
            print("  %-60s %6.2f %s" % (name, err, "warped" if warped else "affine"))
        for name in unshaped:
            print("  %-60s  not shaped" % name)
        self.assertGreaterEqual(len(results), 3)
        for name, (err, warped) in results.items():
            with self.subTest(layer=name):
                self.assertLessEqual(err, 6 if warped else 2)

    def test_replaced_contents_fill_the_same_frame_and_are_saved(self):
        path = [p for p in documents() if p.endswith("smartobject-layer.psd")][0]
        other = os.path.join(support.CORPUS, "agpsd", "placed-transform", "canvas.png")
        with open(other, "rb") as f:
            other_bytes = f.read()
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "replaced.psd")
            with PsdImage(path) as image:
                layer = [l for l in image.layers if smart_resource(l) is not None][0]
                frame = list(smart_resource(layer).transform_matrix)
                layer = so.SmartObjectLayer._cast_as(layer).value
                with self.assertRaises(RuntimeError):
                    layer.replace_contents(None)  # a null image is refused
                layer.replace_contents(other)
                xs, ys = frame[0::2], frame[1::2]
                self.assertLessEqual(abs(layer.left - min(xs)), 1)
                self.assertLessEqual(abs(layer.top - min(ys)), 1)
                self.assertLessEqual(abs(layer.left + layer.width - max(xs)), 1)
                self.assertLessEqual(abs(layer.top + layer.height - max(ys)), 1)
                self.assertEqual(bytes(layer.contents), other_bytes)
                image.save(out)
            with PsdImage(out) as again:
                layer = [l for l in again.layers if smart_resource(l) is not None][0]
                s = smart_resource(layer)
                self.assertEqual(list(s.transform_matrix), frame)
                layer = so.SmartObjectLayer._cast_as(layer).value
                self.assertEqual(bytes(layer.contents), other_bytes)
                with layer.load_contents(None) as loaded:
                    self.assertEqual((loaded.width, loaded.height), (round(s.width), round(s.height)))
            files = psd_tools_reading(out)["files"]
            self.assertIn(other_bytes.hex(), [f["data"] for f in files])

    def test_edits_of_the_records_are_kept(self):
        path = [p for p in documents() if p.endswith("smartobject-layer.psd")][0]
        with PsdImage(path) as image:
            layer = [l for l in image.layers if smart_resource(l) is not None][0]
            s = smart_resource(layer)
            corners = [1.0, 2.0, 11.0, 2.0, 11.0, 12.0, 1.0, 12.0]
            s.transform_matrix = corners
            s.page_number = 3
            s.width = 10.0
            again = smart_resource(layer)
            self.assertEqual(list(again.transform_matrix), corners)
            # The placement was affine: its non-affine corners follow.
            self.assertEqual(list(again.non_affine_transform_matrix), corners)
            self.assertEqual((again.page_number, again.width), (3, 10.0))
            with self.assertRaises(RuntimeError):
                s.transform_matrix = [1.0, 2.0]  # eight numbers or none

    def test_constructed_records(self):
        guid = uuid.UUID("12345678-1234-5678-9abc-def012345678")
        sold = lr.SoLdResource(guid, False, True)
        self.assertEqual(sold.unique_id, guid)
        self.assertEqual(sold.comp_id, -1)
        self.assertEqual(lr.SoLeResource().key, fourcc(b"SoLE"))
        creator = lr.SmartResourceCreator()
        a = creator.generate_smart_embedded_resource()
        b = creator.generate_smart_embedded_resource()
        self.assertIsInstance(a, lr.SoLdResource)
        self.assertNotEqual(a.unique_id, b.unique_id)
        self.assertNotEqual(a.placed_id, b.placed_id)
        placed = lr.SmartResourceCreator(template=a).generate_placed_resource()
        self.assertIsInstance(placed, lr.PlLdResource)
        self.assertNotEqual(placed.unique_id, a.unique_id)
        self.assertEqual(list(placed.transform_matrix), list(a.transform_matrix))


class StoredIntegersTest(unittest.TestCase):
    """Integer fields of a smart-object record that the file stores as
    doubles: read with their fraction dropped, and refused, naming the item,
    when they are not finite or lie outside the 32-bit integers."""

    KEYS = ("PgNm", "Crop", "frameCount")

    @staticmethod
    def number(key, v):
        d = lr.typetoolinfostructures.DoubleStructure(lr.ClassID(key))
        d.value = v
        return d

    def record(self, v):
        """A smart-object record whose integer items, the counts of its warp
        grid and the ids of its composition all hold `v`."""
        tts = lr.typetoolinfostructures
        s = lr.SoLdResource(uuid.UUID("12345678-1234-5678-9abc-def012345678"), False, True)
        items = [i for i in s.items if i.key_name.class_name not in self.KEYS + ("compInfo", "warp")]
        items += [self.number(k, v) for k in self.KEYS]
        items.append(tts.DescriptorStructure(lr.ClassID("compInfo"), lr.ClassID("null"), "",
                                             [self.number("compID", v), self.number("originalCompID", v)]))
        items.append(tts.DescriptorStructure(lr.ClassID("warp"), lr.ClassID("warp"), "",
                                             [self.number("deformNumCols", v), self.number("deformNumRows", v)]))
        s.items = items
        return s

    @staticmethod
    def reads(s):
        """Each field's reading, by the item it reads."""
        def grid():
            size = psd.fileformats.psd.layers.warp.WarpSettings(s).grid_size
            return size.width, size.height
        return {"PgNm": lambda: s.page_number, "Crop": lambda: s.crop, "frameCount": lambda: s.frame_count,
                "compID": lambda: s.comp_id, "originalCompID": lambda: s.original_comp_id, "deformNumCols": grid}

    def test_numbers_in_range_read_truncated(self):
        for stored, want in ((7.9, 7), (-2.5, -2), (2147483647.0, 2147483647), (-2147483648.9, -2147483648)):
            with self.subTest(stored=stored):
                got = {key: read() for key, read in self.reads(self.record(stored)).items()}
                self.assertEqual(got.pop("deformNumCols"), (want, want))
                self.assertEqual(set(got.values()), {want}, got)

    def test_numbers_past_the_range_are_refused(self):
        for stored in (float("nan"), float("inf"), -float("inf"), 1e300, 2147483648.0, -2147483649.0):
            for key, read in self.reads(self.record(stored)).items():
                with self.subTest(stored=stored, item=key):
                    with self.assertRaisesRegex(RuntimeError, "FormatException.*'%s'" % key):
                        read()


WARPED = os.path.join(support.CORPUS, "agpsd", "mesh-transform", "src.psd")
PLAIN = os.path.join(support.CORPUS, "psdtools", "layers", "smartobject-layer.psd")
CANVAS = os.path.join(support.CORPUS, "agpsd", "placed-transform", "canvas.png")


def smart_layers(image):
    return [so.SmartObjectLayer._cast_as(l).value for l in image.layers if smart_resource(l) is not None]


def box(corners):
    xs, ys = corners[0::2], corners[1::2]
    return min(xs), min(ys), max(xs), max(ys)


@unittest.skipUnless(os.path.exists(WARPED) and os.path.exists(PLAIN), "no corpus")
class PlacedMeshTest(unittest.TestCase):
    """The mesh, bounds and items of the placed records against psd-tools,
    and warp settings over a placed record."""

    def test_mesh_bounds_and_items_equal_psd_tools(self):
        if not HAVE_PSD_TOOLS:
            self.skipTest("no Debian interpreter with psd-tools")
        seen = custom = 0
        for path in (WARPED, PLAIN):
            want = outside.oracle_json("smart_objects/psd_tools_warp", path)
            with PsdImage(path) as image:
                for layer, w in zip(list(image.layers), want):
                    s = smart_resource(layer)
                    self.assertEqual(s is None, w is None)
                    if s is None:
                        continue
                    seen += 1
                    with self.subTest(path=path, layer=layer.name):
                        b = s.bounds
                        self.assertEqual([b.x, b.y, b.x + b.width, b.y + b.height], [round(v) for v in w["bounds"]])
                        self.assertEqual((s.left, s.top, s.right, s.bottom), tuple(w["bounds"]))
                        self.assertEqual(s.is_custom, w["style"] == "warpCustom")
                        self.assertEqual([text(i.key_name.class_name) for i in s.items], w["keys"])
                        if "h" in w:
                            custom += 1
                            self.assertEqual(list(s.horizontal_mesh_points), w["h"])
                            self.assertEqual(list(s.vertical_mesh_points), w["v"])
                            self.assertEqual(s.horizontal_mesh_point_unit, lr.typetoolinfostructures.UnitTypes.PIXELS)
                            self.assertEqual(s.vertical_mesh_point_unit, lr.typetoolinfostructures.UnitTypes.PIXELS)
                        else:
                            self.assertIsNone(s.horizontal_mesh_points)
                        self.assertEqual(s.resolution_unit, lr.typetoolinfostructures.UnitTypes.DENSITY)
        self.assertGreaterEqual(seen, 2)
        self.assertEqual(custom, 1)

    def test_mesh_edits_and_warp_settings_over_the_record(self):
        warp = psd.fileformats.psd.layers.warp
        with PsdImage(WARPED) as image:
            layer = smart_layers(image)[0]
            s = smart_resource(layer)
            h = list(s.horizontal_mesh_points)
            h[5] += 10.0
            s.horizontal_mesh_points = h
            self.assertEqual(list(smart_resource(layer).horizontal_mesh_points), h)
            with self.assertRaises(RuntimeError):
                s.vertical_mesh_points = [1.0, 2.0]  # one count for both axes
            settings = warp.WarpSettings(s)
            self.assertEqual(settings.style, warp.WarpStyles.CUSTOM)
            self.assertEqual(layer.warp_settings.style, warp.WarpStyles.CUSTOM)
            settings.style = warp.WarpStyles.NONE  # written into the record
            self.assertFalse(smart_resource(layer).is_custom)
            s.is_custom = True
            self.assertTrue(smart_resource(layer).is_custom)
            s.bounds = psd.Rectangle(1, 2, 30, 40)
            self.assertEqual((s.left, s.top, s.right, s.bottom), (1.0, 2.0, 31.0, 42.0))


@unittest.skipUnless(os.path.exists(PLAIN) and os.path.exists(CANVAS), "no corpus")
class SmartObjectEditsTest(unittest.TestCase):
    """Contents, source, frame and warp of a smart-object layer set from
    Python, linked and embedded again, and copies of the layer."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        with open(CANVAS, "rb") as f:
            self.canvas = f.read()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_contents_set_as_bytes_fill_the_same_frame(self):
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            frame = list(smart_resource(layer).transform_matrix)
            for bad, error in (("abc", TypeError), (None, RuntimeError), (b"abc", RuntimeError)):
                with self.subTest(value=bad):
                    with self.assertRaises(error):
                        layer.contents = bad
            layer.contents = memoryview(self.canvas)
            self.assertEqual(bytes(layer.contents), self.canvas)
            left, top, right, bottom = box(frame)
            self.assertLessEqual(abs(layer.left - left), 1)
            self.assertLessEqual(abs(layer.left + layer.width - right), 1)
            self.assertEqual(lr.LiFdDataSource._cast_as(layer.contents_source).value.file_type, "png ")

    def test_contents_bounds_place_the_contents(self):
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            left, top, right, bottom = box(list(smart_resource(layer).transform_matrix))
            b = layer.contents_bounds
            self.assertEqual((b.x, b.y, b.x + b.width, b.y + b.height),
                             (math.floor(left), math.floor(top), math.ceil(right), math.ceil(bottom)))
            layer.contents_bounds = psd.Rectangle(10, 20, 30, 40)
            self.assertEqual(list(smart_resource(layer).transform_matrix),
                             [10.0, 20.0, 40.0, 20.0, 40.0, 60.0, 10.0, 60.0])
            for got, want in zip((layer.left, layer.top, layer.width, layer.height), (10, 20, 30, 40)):
                self.assertLessEqual(abs(got - want), 1)
            with self.assertRaises(RuntimeError):
                layer.contents_bounds = psd.Rectangle(0, 0, 0, 5)

    def test_warp_settings_assigned_draw_the_layer(self):
        warp = psd.fileformats.psd.layers.warp
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            self.assertEqual(layer.warp_settings.style, warp.WarpStyles.NONE)
            before = layer_pixels(layer)
            frame = layer.contents_bounds
            s = smart_resource(layer)
            w, h = round(s.width), round(s.height)
            # A custom mesh whose top edge dips in the middle: the corners,
            # and so the frame, stay.
            points = [psd.PointF(w * i / 3.0, h * j / 3.0) for j in range(4) for i in range(4)]
            points[1] = psd.PointF(points[1].x, h / 2.0)
            points[2] = psd.PointF(points[2].x, h / 2.0)
            layer.warp_settings = warp.WarpSettings(points, psd.Rectangle(0, 0, w, h))
            self.assertEqual(layer.warp_settings.style, warp.WarpStyles.CUSTOM)
            self.assertGreater(mean_error(before, layer_pixels(layer)), 5)
            self.assertLessEqual(abs(layer.top - frame.y), 1)
            self.assertLessEqual(abs(layer.height - frame.height), 1)
            layer.warp_settings = None
            self.assertEqual(layer.warp_settings.style, warp.WarpStyles.NONE)
            self.assertLessEqual(mean_error(before, layer_pixels(layer)), 2)

    def test_bent_warp_styles_draw_the_layer(self):
        warp = psd.fileformats.psd.layers.warp
        out = self.path("bent.psd")
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            before = layer_pixels(layer)
            frame = layer.contents_bounds
            s = smart_resource(layer)
            w, h = round(s.width), round(s.height)
            for style in (warp.WarpStyles.BULGE, warp.WarpStyles.TWIST, warp.WarpStyles.ARC):
                with self.subTest(style=style):
                    settings = warp.WarpSettings([], psd.Rectangle(0, 0, w, h), style)
                    settings.value = 60
                    layer.warp_settings = settings
                    self.assertEqual((layer.warp_settings.style, layer.warp_settings.value), (style, 60))
                    self.assertGreater(mean_error(before, layer_pixels(layer)), 5)
                    # The placement frames the warped contents' patch: they
                    # lie within it.
                    self.assertGreaterEqual(layer.left, frame.x - 1)
                    self.assertGreaterEqual(layer.top, frame.y - 1)
                    self.assertLessEqual(layer.left + layer.width, frame.x + frame.width + 1)
                    self.assertLessEqual(layer.top + layer.height, frame.y + frame.height + 1)
            drawn = layer_pixels(layer)
            # The quality cuts the patch into cells: turbo's few cells
            # show, excellent's many draw what normal draws, within a level.
            quality = {}
            for q in (warp.RenderQuality.TURBO, warp.RenderQuality.NORMAL, warp.RenderQuality.EXCELLENT):
                settings = layer.warp_settings
                settings.render_quality = q
                layer.warp_settings = settings
                quality[q] = layer_pixels(layer)
            self.assertEqual(quality[warp.RenderQuality.NORMAL], drawn)
            self.assertGreater(mean_error(quality[warp.RenderQuality.TURBO], drawn), 5)
            self.assertLessEqual(mean_error(quality[warp.RenderQuality.EXCELLENT], drawn), 1)
            # Files keep no quality: a redraw cuts the patch as its size asks.
            layer.update_modified_content()
            drawn = layer_pixels(layer)
            image.save(out)
        with PsdImage(out) as again:
            layer = smart_layers(again)[0]
            self.assertEqual(layer.warp_settings.style, warp.WarpStyles.ARC)
            layer.update_modified_content()
            self.assertLessEqual(mean_error(drawn, layer_pixels(layer)), 0.5)

    def test_contents_go_to_a_path_as_a_save_goes(self):
        # A folder that does not exist, and a file its owner made read-only
        # (root included), are refused before anything is written.
        kept = self.path("kept.png")
        with open(kept, "wb") as f:
            f.write(b"kept")
        os.chmod(kept, 0o444)
        missing = os.path.join(self.path("missing"), "contents.png")
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            for name in ("export_contents", "convert_to_linked"):
                call = getattr(layer, name)
                with self.subTest(call=name):
                    with self.assertRaisesRegex(RuntimeError, r"DirectoryNotFoundException.*missing' does not exist"):
                        call(missing)
                    with self.assertRaisesRegex(RuntimeError, "UnauthorizedAccessException"):
                        call(kept)
                    self.assertEqual(layer.content_type, so.SmartObjectType.EMBEDDED)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), b"kept")
        self.assertEqual(os.listdir(self.tmp.name), ["kept.png"])

    def test_linked_and_embedded_again(self):
        out = self.path("linked.psd")
        target = self.path("contents.png")
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            before = bytes(layer.contents)
            with self.assertRaises(RuntimeError):
                layer.convert_to_linked(None)
            layer.convert_to_linked(target)
            with open(target, "rb") as f:
                self.assertEqual(f.read(), before)
            self.assertEqual(layer.content_type, so.SmartObjectType.AVAILABLE_LINKED)
            source = lr.LiFeDataSource._cast_as(layer.contents_source).value
            self.assertEqual(source.full_path, os.path.abspath(target))
            self.assertEqual(source.file_size, len(before))
            self.assertEqual(bytes(layer.contents), before)  # read from the file
            with self.assertRaises(RuntimeError):
                layer.convert_to_linked(target)  # linked already
            image.save(out)
        if HAVE_PSD_TOOLS:
            files = psd_tools_reading(out)["files"]
            self.assertEqual([f["kind"] for f in files], ["liFE"])
        with PsdImage(out) as image:
            layer = smart_layers(image)[0]
            self.assertEqual(layer.content_type, so.SmartObjectType.AVAILABLE_LINKED)
            layer.embed_linked()
            self.assertEqual(layer.content_type, so.SmartObjectType.EMBEDDED)
            self.assertEqual(bytes(layer.contents), before)
            image.save(out)
        if HAVE_PSD_TOOLS:
            files = psd_tools_reading(out)["files"]
            self.assertEqual([(f["kind"], f["data"]) for f in files], [("liFD", before.hex())])

    def test_library_element_and_stock_fields_of_a_linked_file(self):
        out = self.path("stock.psd")
        fields = ("element_ref", "element_name", "adobe_stock_id", "adobe_stock_license_state")
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            before = bytes(layer.contents)
            layer.convert_to_linked(self.path("contents.png"))
            source = lr.LiFeDataSource._cast_as(layer.contents_source).value
            self.assertEqual([getattr(source, f) for f in fields], [None] * 4)
            source.element_ref = "cloud-asset://library/7f3e"
            source.element_name = "Logo \u00e9"
            source.adobe_stock_id = "123456789"
            source.element_name = None  # removed again
            source.element_name = None  # nothing left to remove
            source.adobe_stock_id = "987654321"  # replaced
            with self.assertRaises(AttributeError):
                source.adobe_stock_license_state = "Licensed"
            again = lr.LiFeDataSource._cast_as(layer.contents_source).value
            self.assertEqual([getattr(again, f) for f in fields],
                             ["cloud-asset://library/7f3e", None, "987654321", None])
            image.save(out)
        with PsdImage(out) as image:
            layer = smart_layers(image)[0]
            source = lr.LiFeDataSource._cast_as(layer.contents_source).value
            self.assertEqual([getattr(source, f) for f in fields],
                             ["cloud-asset://library/7f3e", None, "987654321", None])
            self.assertEqual(source.full_path, self.path("contents.png"))
            self.assertEqual(bytes(layer.contents), before)
            source.element_name = "Logo \u00e9"
            image.save(out)
        if not HAVE_PSD_TOOLS:
            return
        licensed = self.path("licensed.psd")
        items = outside.oracle_json("smart_objects/psd_tools_linked_items", out, licensed)
        self.assertEqual(len(items), 1)
        self.assertEqual({k: text(items[0].get(k)) for k in ("elementRef", "elementName", "adobeStockId", "fullPath")},
                         {"elementRef": "cloud-asset://library/7f3e", "elementName": "Logo \u00e9",
                          "adobeStockId": "987654321", "fullPath": self.path("contents.png")})
        self.assertNotIn("adobeStockLicenseState", items[0])
        # An enumerated licence state reads as its value.
        with PsdImage(licensed) as image:
            source = lr.LiFeDataSource._cast_as(smart_layers(image)[0].contents_source).value
            self.assertEqual(source.adobe_stock_license_state, "Licensed")
            self.assertEqual(source.element_name, "Logo \u00e9")

    def test_linked_files_resolve_from_the_document_folder(self):
        first = self.path("first")
        os.makedirs(os.path.join(first, "art"))
        doc = os.path.join(first, "doc.psd")
        with PsdImage(PLAIN) as image:
            image.save(doc)
        with PsdImage(doc) as image:
            layer = smart_layers(image)[0]
            before = bytes(layer.contents)
            layer.convert_to_linked(os.path.join(first, "art", "contents.png"))
            source = lr.LiFeDataSource._cast_as(layer.contents_source).value
            self.assertEqual(source.relative_path, os.path.join("art", "contents.png"))
            image.save(doc)
        # The folder moves: the full path is stale, the relative one holds
        # from the document's folder (not from the working folder).
        moved = self.path("moved")
        os.rename(first, moved)
        self.assertFalse(os.path.exists(os.path.join("art", "contents.png")))
        with PsdImage(os.path.join(moved, "doc.psd")) as image:
            layer = smart_layers(image)[0]
            self.assertEqual(layer.content_type, so.SmartObjectType.AVAILABLE_LINKED)
            self.assertEqual(bytes(layer.contents), before)
        os.remove(os.path.join(moved, "art", "contents.png"))
        with PsdImage(os.path.join(moved, "doc.psd")) as image:
            layer = smart_layers(image)[0]
            self.assertEqual(layer.content_type, so.SmartObjectType.UNAVAILABLE_LINKED)
            with self.assertRaisesRegex(RuntimeError, "FileNotFoundException"):
                layer.contents

    def test_relinked_to_another_file(self):
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            frame = list(smart_resource(layer).transform_matrix)
            with self.assertRaises(RuntimeError):
                layer.relink_to_file(self.path("missing.png"))
            layer.relink_to_file(CANVAS)
            self.assertEqual(layer.content_type, so.SmartObjectType.AVAILABLE_LINKED)
            self.assertEqual(bytes(layer.contents), self.canvas)
            s = smart_resource(layer)
            self.assertEqual(list(s.transform_matrix), frame)
            with layer.load_contents(None) as loaded:
                self.assertEqual((round(s.width), round(s.height)), (loaded.width, loaded.height))

    def test_replaced_with_a_resolution(self):
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            layer.replace_contents(CANVAS, psd.ResolutionSetting(150.0, 150.0))
            self.assertEqual(smart_resource(layer).resolution, 150.0)
            self.assertEqual(bytes(layer.contents), self.canvas)
            layer.replace_contents(CANVAS, None)  # no resolution: as it was
            self.assertEqual(smart_resource(layer).resolution, 150.0)
            with self.assertRaises(RuntimeError):
                layer.replace_contents(CANVAS, psd.ResolutionSetting(0.0, 0.0))

    def test_copies_share_or_own_their_contents(self):
        out = self.path("copies.psd")
        with PsdImage(PLAIN) as image:
            count = len(image.layers)
            layer = smart_layers(image)[0]
            source_id = smart_resource(layer).unique_id
            shared = layer.duplicate_layer()
            own = layer.new_smart_object_via_copy()
            self.assertEqual(len(image.layers), count + 2)
            self.assertEqual(smart_resource(shared).unique_id, source_id)
            self.assertNotEqual(smart_resource(own).unique_id, source_id)
            self.assertEqual(bytes(own.contents), bytes(layer.contents))
            self.assertEqual(shared.name, layer.name + " copy")
            own.contents = self.canvas  # the copy alone changes
            self.assertNotEqual(bytes(layer.contents), self.canvas)
            provider = image.smart_object_provider
            third = provider.new_smart_object_via_copy(layer)
            self.assertEqual(len(image.layers), count + 3)
            self.assertIsInstance(third, so.SmartObjectLayer)
            image.save(out)
        with PsdImage(out) as image:
            self.assertEqual(len(smart_layers(image)), 4)
        if HAVE_PSD_TOOLS:
            ids = [str(p["smart"]["data"]["Idnt"]).rstrip("\x00") for p in psd_tools_reading(out)["layers"] if "smart" in p]
            self.assertEqual(len(ids), 4)
            self.assertEqual(len(set(ids)), 3)

    def test_a_moved_layer_is_drawn_anew_where_it_was_moved(self):
        # The layer moved by the offset of the frame made active carries its
        # placement along: drawn anew from its contents, it stays where it
        # was moved, also once saved and reopened.
        animation = psd.fileformats.psd.layers.animation
        out = self.path("moved.psd")
        with PsdImage(PLAIN) as image:
            layer = smart_layers(image)[0]
            layer.update_modified_content()
            left, top = layer.left, layer.top
            frame = list(smart_resource(layer).transform_matrix)
            moved = [v + (40 if i % 2 == 0 else -3) for i, v in enumerate(frame)]
            layer_id = [lr.LyidResource._cast_as(r).value.value for r in layer.resources
                        if r.key == lr.LyidResource.TYPE_TOOL_KEY][0]
            frames = []
            for frame_id, offset in ((1, psd.Point(0, 0)), (2, psd.Point(40, -3))):
                state = animation.LayerState()
                state.id = layer_id
                state.position_offset = offset
                f = animation.Frame()
                f.id = frame_id
                f.layer_states = [state]
                frames.append(f)
            image.timeline.frames = frames
            image.timeline.switch_active_frame(1)
            self.assertEqual((layer.left, layer.top), (left + 40, top - 3))
            self.assertEqual(list(smart_resource(layer).transform_matrix), moved)
            layer.update_modified_content()
            self.assertEqual((layer.left, layer.top), (left + 40, top - 3))
            image.save(out)
        with PsdImage(out) as image:
            layer = smart_layers(image)[0]
            self.assertEqual((layer.left, layer.top), (left + 40, top - 3))
            self.assertEqual(list(smart_resource(layer).transform_matrix), moved)
            layer.update_modified_content()
            self.assertEqual((layer.left, layer.top), (left + 40, top - 3))
            # Back at the first frame, it is drawn where it was before.
            image.timeline.switch_active_frame(0)
            layer.update_modified_content()
            self.assertEqual((layer.left, layer.top), (left, top))

    def test_provider_makes_layers_into_a_smart_object(self):
        with PsdImage(PLAIN) as image:
            provider = image.smart_object_provider
            self.assertIsInstance(smart_layers(image)[0].smart_object_provider, psd.fileformats.psd.SmartObjectProvider)
            provider.update_all_modified_content()
            provider.embed_all_linked()
            # The top layer (a smart object itself) made into a new one.
            index = len(image.layers) - 1
            before = layer_pixels(image.layers[index])
            count = len(image.layers)
            made = provider.convert_to_smart_object([index])
            self.assertEqual(len(image.layers), count)
            self.assertIsInstance(made, so.SmartObjectLayer)
            self.assertEqual(made.content_type, so.SmartObjectType.EMBEDDED)
            self.assertLessEqual(mean_error(before, layer_pixels(made)), 1)
            with made.load_contents(None) as loaded:
                self.assertEqual((loaded.width, loaded.height), (made.width, made.height))
            with self.assertRaises(RuntimeError):
                provider.convert_to_smart_object([len(image.layers)])
            with self.assertRaises(RuntimeError):
                provider.convert_to_smart_object([])


@unittest.skipUnless(os.path.exists(PLAIN) and os.path.exists(CANVAS), "no corpus")
class NewSmartObjectLayerTest(unittest.TestCase):
    """SmartObjectLayer(stream): a layer of no document whose embedded
    contents are the stream's file, and its linked-file record going with it
    into the documents it is added to."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        with open(CANVAS, "rb") as f:
            self.canvas = f.read()

    def ids(self, image):
        return [f.unique_id for _, r in link_resources(image) for f in r]

    def test_contents_of_any_format_drawn_at_their_size(self):
        with open(PLAIN, "rb") as f:
            document = f.read()
        with PsdImage(PLAIN) as inner:
            inner_size = (inner.width, inner.height)
        for data, size in ((self.canvas, None), (document, inner_size)):
            with self.subTest(signature=data[:4]):
                with so.SmartObjectLayer(io.BytesIO(data)) as layer:
                    self.assertEqual(layer.content_type, so.SmartObjectType.EMBEDDED)
                    self.assertEqual(bytes(layer.contents), data)
                    with layer.load_contents(None) as loaded:
                        want = size or (loaded.width, loaded.height)
                        self.assertEqual((loaded.width, loaded.height), want)
                    self.assertEqual((layer.left, layer.top, layer.width, layer.height), (0, 0) + want)
                    s = smart_resource(layer)
                    self.assertEqual((round(s.width), round(s.height)), want)
                    self.assertEqual(list(s.transform_matrix), [0, 0, want[0], 0, want[0], want[1], 0, want[1]])
                    # The layer shows its contents: drawn anew, nothing moves.
                    whole = psd.Rectangle(0, 0, layer.width, layer.height)
                    before = list(layer.load_argb_32_pixels(whole))
                    self.assertTrue(any(p & 0xFF000000 for p in before[:5000]))
                    layer.update_modified_content()
                    self.assertEqual(list(layer.load_argb_32_pixels(whole)), before)

    def test_bad_streams_are_refused(self):
        for bad, error in ((None, RuntimeError), (io.BytesIO(b"abc"), RuntimeError), (io.BytesIO(b""), RuntimeError),
                           (CANVAS, TypeError)):
            with self.subTest(stream=bad):
                with self.assertRaises(error):
                    so.SmartObjectLayer(bad)
        with self.assertRaises(TypeError):
            so.SmartObjectLayer()

    def test_added_layers_bring_their_contents_under_fresh_ids(self):
        with PsdImage(PLAIN) as image:
            self.small = bytes(smart_layers(image)[0].contents)  # a small PNG
        out = os.path.join(self.tmp.name, "added.psd")
        with PsdImage(PLAIN) as image:
            before = self.ids(image)
            first = so.SmartObjectLayer(io.BytesIO(self.small))
            second = so.SmartObjectLayer(io.BytesIO(self.small))
            own_id = smart_resource(first).unique_id
            image.add_layer(first)
            group = image.add_layer_group("Group", 0, True)
            group.add_layer(second)
            third = so.SmartObjectLayer(io.BytesIO(self.small))
            image.layers = [third] + list(image.layers)
            ids = self.ids(image)
            self.assertEqual(ids[:len(before)], before)
            self.assertEqual(len(ids), len(before) + 3)
            self.assertEqual(len(set(ids)), len(ids))
            self.assertNotIn(own_id, ids)
            for layer in (first, second, third):
                self.assertIn(smart_resource(layer).unique_id, ids[len(before):])
                self.assertEqual(bytes(layer.contents), self.small)
                self.assertEqual(layer.content_type, so.SmartObjectType.EMBEDDED)
            image.save(out)
            # A copy into another document takes the contents along too.
            with PsdImage(PLAIN) as other:
                other.add_layer(first)
                copied = so.SmartObjectLayer._cast_as(other.layers[-1]).value
                self.assertEqual(bytes(copied.contents), self.small)
                self.assertEqual(len(self.ids(other)), len(before) + 1)
        with PsdImage(out) as again:
            made = [so.SmartObjectLayer._cast_as(l).value for l in again.layers if smart_resource(l) is not None]
            # The document's own smart object shows the same file.
            self.assertEqual(sum(bytes(l.contents) == self.small for l in made), 1 + 3)
        if HAVE_PSD_TOOLS:
            read = outside.oracle_json("smart_objects/psd_tools_smart", out)
            added = [r for r in read if uuid.UUID(r["id"]) not in before]
            self.assertEqual(len(added), 3)
            with so.SmartObjectLayer(io.BytesIO(self.small)) as probe:
                size = [probe.width, probe.height]
            for r in added:
                self.assertEqual(r["data"], self.small.hex())
                self.assertEqual((r["kind"], r["type"], r["filename"]), ("data", "png", "contents.png"))
                self.assertEqual(r["bbox"][2:], size)
                self.assertIn(uuid.UUID(r["id"]), ids)


if __name__ == "__main__":
    unittest.main()
