"""Vector masks, vector stroke masks, vector origination data and pattern
blocks as layer resources: on every corpus file and layer with the block,
the typed fields against what psd-tools parses (outside check); records
and patterns edited, saved, read back and composited again; resources
made from their constructors, saved in a document that psd-tools reads;
path shapes and vector paths on their own."""

import glob
import hashlib
import io
import json
import os
import unittest

import vemora.psd as psd
import outside
import support

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
lr = layers.layerresources
vp = psd.fileformats.core.vectorpaths
Rectangle = psd.Rectangle

CORPUS = support.CORPUS


def fourcc(b):
    return int.from_bytes(b, "big")


def signed(v):
    """A 32-bit ARGB value as the int32 that carries it."""
    return v - (1 << 32) if v >= 1 << 31 else v


def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))


def psd_tools_blocks(path):
    return outside.oracle_json("vector_pattern_resources/psd_tools_blocks", path)


def mask_resource(resource):
    for kind in (lr.VmskResource, lr.VsmsResource):
        got = kind._cast_as(resource).value
        if got is not None:
            return got
    return None


def resources_by_key(layer, keys):
    return {r.key: r for r in layer.resources if r.key in keys}


def argb_digest(pixels):
    """SHA-1 of the RGBA bytes of 32-bit ARGB values."""
    out = bytearray()
    for v in pixels:
        v &= 0xFFFFFFFF
        out += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255, v >> 24))
    return hashlib.sha1(bytes(out)).hexdigest()


def saved(image):
    out = io.BytesIO()
    image.save(out)
    return out.getvalue()


def composite(image):
    return list(image.load_argb_32_pixels(image.bounds))


def record_items(records):
    """Our records grouped as psd-tools groups them."""
    items = []
    current = None
    for r in records:
        t = int(r.type)
        if t in (0, 3):
            length = vp.LengthRecord._cast_as(r).value
            try:
                operation = int(length.path_operations)
            except ValueError:
                # Files hold -1 (no operation), which the enumeration lacks:
                # the record keeps it and the getter refuses it.
                operation = -1
            current = {"kind": "subpath", "closed": t == 0, "operation": operation,
                       "index": length.shape_index, "knots": []}
            items.append(current)
        elif t in (1, 2, 4, 5):
            knot = vp.BezierKnotRecord._cast_as(r).value
            pts = [[p.y, p.x] for p in knot.path_points]
            current["knots"].append([t] + pts)
        elif t == 6:
            items.append({"kind": "fill"})
        elif t == 7:
            items.append({"kind": "clipboard"})
        elif t == 8:
            fill = vp.InitialFillRuleRecord._cast_as(r).value
            items.append({"kind": "initial", "value": int(fill.is_fill_starts_with_all_pixels)})
    return items


class CorpusAgainstPsdTools(unittest.TestCase):
    """Every block of these kinds in the corpus, typed, against psd-tools."""

    @classmethod
    def setUpClass(cls):
        cls.cases = []
        for path in corpus_files():
            with open(path, "rb") as f:
                data = f.read()
            if not any(k in data for k in (b"vmsk", b"vsms", b"vogk", b"Patt", b"Pat2", b"Pat3")):
                continue
            try:
                expected = psd_tools_blocks(path)
            except AssertionError:
                continue  # files psd-tools does not read are left to the other tests
            if expected["layers"] or expected["patterns"]:
                cls.cases.append((path, expected))

    def test_cases_found(self):
        self.assertGreater(len(self.cases), 20)

    def assert_items_equal(self, ours, theirs, where):
        self.assertEqual(len(ours), len(theirs), where)
        for a, b in zip(ours, theirs):
            self.assertEqual(a["kind"], b["kind"], where)
            if a["kind"] == "subpath":
                self.assertEqual((a["closed"], a["operation"], a["index"]),
                                 (b["closed"], b["operation"], b["index"]), where)
                self.assertEqual(len(a["knots"]), len(b["knots"]), where)
                for ka, kb in zip(a["knots"], b["knots"]):
                    self.assertEqual(ka[0], kb[0], where)
                    for pa, pb in zip(ka[1:], kb[1:]):
                        for x, y in zip(pa, pb):
                            self.assertAlmostEqual(x, y, places=6, msg=where)
            elif a["kind"] == "initial":
                self.assertEqual(a["value"], b["value"], where)

    def assert_origin_equal(self, settings, entries, where):
        self.assertEqual(len(settings), len(entries), where)
        for s, e in zip(settings, entries):
            self.assertEqual(s.is_origin_type_present, "keyOriginType" in e, where)
            if "keyOriginType" in e:
                self.assertEqual(s.origin_type, e["keyOriginType"], where)
            if "keyOriginResolution" in e:
                self.assertEqual(s.origin_resolution, e["keyOriginResolution"], where)
            self.assertEqual(s.is_origin_index_present, "keyOriginIndex" in e, where)
            if "keyOriginIndex" in e:
                self.assertEqual(s.origin_index, e["keyOriginIndex"], where)
            if "keyShapeInvalidated" in e:
                self.assertEqual(s.is_shape_invalidated, e["keyShapeInvalidated"], where)
            box = e.get("keyOriginShapeBBox")
            self.assertEqual(s.is_origin_shape_b_box_present, box is not None, where)
            if box is not None:
                b = s.origin_shape_box
                self.assertEqual((b.top, b.left, b.bottom, b.right),
                                 (box["Top "], box["Left"], box["Btom"], box["Rght"]), where)
            radii = e.get("keyOriginRRectRadii")
            self.assertEqual(s.is_origin_radii_rectangle_present, radii is not None, where)
            if radii is not None:
                r = s.origin_radii_rectangle
                self.assertEqual((r.top_left, r.top_right, r.bottom_right, r.bottom_left),
                                 (radii["topLeft"], radii["topRight"], radii["bottomRight"], radii["bottomLeft"]),
                                 where)
            t = e.get("Trnf")
            self.assertEqual(s.is_transform_present, t is not None, where)
            if t is not None:
                m = s.transform
                self.assertEqual((m.xx, m.xy, m.yx, m.yy, m.tx, m.ty),
                                 (t["xx"], t["xy"], t["yx"], t["yy"], t["tx"], t["ty"]), where)

    def test_vector_masks_and_origination(self):
        masks = origins = 0
        for path, expected in self.cases:
            if not expected["layers"]:
                continue
            with PsdImage(path) as image:
                records = image.layers
                for index, blocks in expected["layers"].items():
                    layer = records[int(index)]
                    found = resources_by_key(layer, [fourcc(k.encode()) for k in blocks])
                    for key, theirs in blocks.items():
                        where = "%s layer %s %s" % (path, index, key)
                        resource = found[fourcc(key.encode())]
                        if key == "vogk":
                            vogk = lr.VogkResource._cast_as(resource).value
                            self.assertIsNotNone(vogk, where)
                            self.assert_origin_equal(list(vogk.shape_origin_settings), theirs, where)
                            origins += 1
                            continue
                        m = mask_resource(resource)
                        self.assertIsNotNone(m, where)
                        self.assertIsInstance(m, lr.VectorPathDataResource)
                        self.assertEqual(m.version, theirs["version"], where)
                        flags = theirs["flags"]
                        self.assertEqual((m.is_inverted, m.is_not_linked, m.is_disabled),
                                         (bool(flags & 1), bool(flags & 2), bool(flags & 4)), where)
                        self.assert_items_equal(record_items(m.paths), theirs["items"], where)
                        self.assertGreaterEqual(m.length, 8 + 26 * len(m.paths), where)
                        masks += 1
        self.assertGreater(masks, 20)
        self.assertGreater(origins, 20)

    def test_patterns(self):
        decoded = 0
        for path, expected in self.cases:
            if not expected["patterns"]:
                continue
            with PsdImage(path) as image:
                found = resources_by_key_list(image.global_layer_resources)
                for key, theirs in expected["patterns"].items():
                    where = "%s %s" % (path, key)
                    resource = lr.PattResource._cast_as(found[fourcc(key.encode())]).value
                    self.assertIsNotNone(resource, where)
                    patterns = list(resource.patterns)
                    self.assertEqual(len(patterns), len(theirs), where)
                    for p, t in zip(patterns, theirs):
                        self.assertEqual((p.version, int(p.image_mode), p.width, p.height, p.name, p.pattern_id),
                                         (t["version"], t["mode"], t["width"], t["height"], t["name"], t["id"]),
                                         where)
                        self.assertEqual(argb_digest(p.pattern_data), t["rgba"], where)
                        decoded += 1
        self.assertGreaterEqual(decoded, 3)


def resources_by_key_list(resources):
    return {r.key: r for r in resources}


def first_file_with(key):
    for path in corpus_files():
        with open(path, "rb") as f:
            if key in f.read():
                return path
    raise unittest.SkipTest("no corpus file has a %r block" % key)


class Edits(unittest.TestCase):
    """Records and patterns changed through the resources, saved and read
    back by us and by psd-tools; composites drawn from the edited paths."""

    # Colour fills shaped by their vector masks: the compositor draws each
    # mask from its records.
    MASKED = os.path.join(CORPUS, "psdtools", "note.psd")

    def masked_layer(self, image):
        for layer in image.layers:
            found = resources_by_key(layer, [fourcc(b"vmsk")])
            if found:
                return layer, lr.VmskResource._cast_as(found[fourcc(b"vmsk")]).value
        self.fail("no vector mask in " + self.MASKED)

    def test_moving_knots_redraws_and_saves(self):
        if not os.path.exists(self.MASKED):
            self.skipTest("no corpus")
        with PsdImage(self.MASKED) as image:
            layer, mask = self.masked_layer(image)
            before = composite(image)
            # The composite without the masked layer: what a path of no area
            # leaves.
            layer.is_visible = False
            hidden = composite(image)
            layer.is_visible = True
            self.assertTrue(composite(image) == before)
            self.assertTrue(hidden != before)
            records = list(mask.paths)
            for r in records:
                knot = vp.BezierKnotRecord._cast_as(r).value
                if knot is not None:
                    knot.path_points = [psd.PointF(0.0, 0.0)] * 3
            mask.paths = records
            self.assertTrue(composite(image) == hidden, "the collapsed path masks the whole layer")
            mask.is_inverted = True
            self.assertTrue(composite(image) == composite_with_visible(image, layer, True))
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as again:
            _, m = self.masked_layer(again)
            self.assertTrue(m.is_inverted)
            for r in m.paths:
                knot = vp.BezierKnotRecord._cast_as(r).value
                if knot is not None:
                    self.assertEqual([(p.x, p.y) for p in knot.path_points], [(0.0, 0.0)] * 3)
        path = self.write_temp(data)
        theirs = psd_tools_blocks(path)
        masks = [b["vmsk"] for b in theirs["layers"].values() if "vmsk" in b]
        self.assertEqual(masks[0]["flags"] & 1, 1)
        knots = [k for it in masks[0]["items"] if it["kind"] == "subpath" for k in it["knots"]]
        self.assertTrue(knots)
        self.assertTrue(all(k[1:] == [[0.0, 0.0]] * 3 for k in knots))

    def write_temp(self, data):
        import tempfile
        f = tempfile.NamedTemporaryFile(suffix=".psd", delete=False)
        f.write(data)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_unchanged_blocks_save_byte_exact(self):
        for key in (b"vmsk", b"vogk", b"Patt"):
            path = first_file_with(key)
            with PsdImage(path) as image:
                sources = [l.resources for l in image.layers] + [image.global_layer_resources]
                for resources in sources:
                    for r in resources:
                        if r.key != fourcc(key):
                            continue
                        typed = (mask_resource(r) or lr.VogkResource._cast_as(r).value or
                                 lr.PattResource._cast_as(r).value)
                        stream = io.BytesIO()
                        r.save(psd.StreamContainer(stream), 1)
                        before = stream.getvalue()
                        # Reading every field and writing the same values back
                        # leaves the bytes as they were.
                        if isinstance(typed, lr.VogkResource):
                            typed.shape_origin_settings = list(typed.shape_origin_settings)
                        elif isinstance(typed, lr.PattResource):
                            typed.patterns = list(typed.patterns)
                        else:
                            typed.paths = list(typed.paths)
                            typed.is_inverted = typed.is_inverted
                        stream = io.BytesIO()
                        typed.save(psd.StreamContainer(stream), 1)
                        self.assertEqual(stream.getvalue(), before, path)
                        self.assertEqual(before[4:8], key)

    def test_origin_settings_edited(self):
        path = first_file_with(b"vogk")
        with PsdImage(path) as image:
            for layer in image.layers:
                found = resources_by_key(layer, [fourcc(b"vogk")])
                if found:
                    break
            vogk = lr.VogkResource._cast_as(found[fourcc(b"vogk")]).value
            settings = list(vogk.shape_origin_settings)
            self.assertTrue(settings)
            settings[0].origin_resolution = 150.0
            settings[0].is_shape_invalidated = True
            vogk.shape_origin_settings = settings
            self.assertEqual(vogk.shape_origin_settings[0].origin_resolution, 150.0)
            data = saved(image)
        theirs = psd_tools_blocks(self.write_temp(data))
        entries = [b["vogk"] for b in theirs["layers"].values() if "vogk" in b][0]
        self.assertEqual(entries[0]["keyOriginResolution"], 150.0)
        self.assertEqual(entries[0]["keyShapeInvalidated"], True)

    def test_pattern_replaced(self):
        path = first_file_with(b"Patt")
        pixels = [signed(v) for v in (0xFF0000FF, 0x8000FF00, 0x7FFF0000, 0x01020304, 0xFFFFFFFF, 0x10203040)]
        with PsdImage(path) as image:
            found = resources_by_key_list(image.global_layer_resources)
            patt = lr.PattResource._cast_as(found[fourcc(b"Patt")]).value
            data = lr.PattResourceData()
            data.set_pattern(pixels, Rectangle(0, 0, 3, 2))
            data.name = "Made here"
            data.pattern_id = "0b36eb5c-0000-11de-a495-9c569d62453b"
            with self.assertRaises(RuntimeError):
                data.set_pattern(pixels, Rectangle(0, 0, 2, 2))
            with self.assertRaises(RuntimeError):
                data.set_pattern(None, Rectangle(0, 0, 3, 2))
            self.assertEqual((data.width, data.height), (3, 2), "a refused call changes nothing")
            patt.patterns = list(patt.patterns) + [data]
            saved_bytes = saved(image)
        with PsdImage(io.BytesIO(saved_bytes)) as again:
            found = resources_by_key_list(again.global_layer_resources)
            got = list(lr.PattResource._cast_as(found[fourcc(b"Patt")]).value.patterns)[-1]
            self.assertEqual((got.name, got.pattern_id, got.width, got.height, int(got.image_mode)),
                             ("Made here", "0b36eb5c-0000-11de-a495-9c569d62453b", 3, 2, 3))
            self.assertEqual([v & 0xFFFFFFFF for v in got.pattern_data], [v & 0xFFFFFFFF for v in pixels])
        theirs = psd_tools_blocks(self.write_temp(saved_bytes))["patterns"]["Patt"][-1]
        self.assertEqual((theirs["name"], theirs["width"], theirs["height"]), ("Made here", 3, 2))
        self.assertEqual(theirs["rgba"], argb_digest(pixels))


def composite_with_visible(image, layer, inverted):
    """The composite the inverted collapsed mask gives: the layer as if it
    had no mask, since the inverse of an empty area is everything."""
    mask = lr.VmskResource._cast_as(resources_by_key(layer, [fourcc(b"vmsk")])[fourcc(b"vmsk")]).value
    mask.is_disabled = True
    unmasked = composite(image)
    mask.is_disabled = False
    return unmasked


class FromScratch(unittest.TestCase):
    """Resources made from their constructors."""

    def test_vector_mask_from_scratch(self):
        for kind, key in ((lr.VmskResource, b"vmsk"), (lr.VsmsResource, b"vsms")):
            r = kind()
            self.assertEqual((r.key, r.version, list(r.paths), r.length), (fourcc(key), 3, [], 8))
            self.assertEqual(kind.TYPE_TOOL_KEY, fourcc(key))
            self.assertIsInstance(r, lr.VectorPathDataResource)
            self.assertIsInstance(r, layers.LayerResource)
            shape = lr.PathShape()
            knots = []
            for x, y in ((0.25, 0.25), (0.75, 0.25), (0.75, 0.75)):
                k = vp.BezierKnotRecord()
                k.path_points = [psd.PointF(x, y)] * 3
                knots.append(k)
            shape.set_items(knots)
            shape.path_operations = vp.PathOperations.COMBINE_SHAPES
            records = [vp.PathFillRuleRecord(), vp.InitialFillRuleRecord(False)] + list(shape.to_vector_path_records())
            r.paths = records
            r.is_not_linked = True
            self.assertEqual(r.length, 8 + 26 * 6)
            stream = io.BytesIO()
            r.save(psd.StreamContainer(stream), 1)
            data = stream.getvalue()
            self.assertEqual(data[:12], b"8BIM" + key + (8 + 26 * 6).to_bytes(4, "big"))
            again = kind(data[12:])
            self.assertEqual(record_items(again.paths), record_items(r.paths))
            self.assertTrue(again.is_not_linked)
        self.assertEqual(len(lr.VmskResource(b"\0\0\0\3\0\0\0\0").paths), 0)
        for bad in (b"", b"\0\0\0\3\0\0\0\0\0", b"\0" * 33):
            with self.assertRaises(RuntimeError):
                lr.VmskResource(bad)
        with self.assertRaises(RuntimeError):
            lr.VmskResource(None)
        with self.assertRaises(TypeError):
            lr.VsmsResource(5)

    def test_vogk_and_patterns_from_scratch(self):
        v = lr.VogkResource()
        self.assertEqual((v.key, v.version, list(v.shape_origin_settings)), (fourcc(b"vogk"), 1, []))
        s = vp.VectorShapeOriginSettings(False, 0)
        s.origin_type = 1
        s.origin_resolution = 72.0
        box = vp.VectorShapeBoundingBox()
        box.left, box.top, box.right, box.bottom = 1.0, 2.0, 30.0, 40.0
        s.origin_shape_box = box
        v.shape_origin_settings = [s]
        got = v.shape_origin_settings[0]
        self.assertEqual((got.origin_type, got.origin_resolution, got.origin_shape_box.right), (1, 72.0, 30.0))
        with self.assertRaises(RuntimeError):
            v.shape_origin_settings = [None]
        p = lr.PattResource()
        self.assertEqual((p.key, list(p.patterns), p.length), (fourcc(b"Patt"), [], 0))
        self.assertEqual((lr.PattResource.TYPE_TOOL_KEY, lr.PattResource.TYPE_TOOL_KEY2, lr.PattResource.TYPE_TOOL_KEY3),
                         (fourcc(b"Patt"), fourcc(b"Pat2"), fourcc(b"Pat3")))
        d = lr.PattResourceData()
        self.assertEqual((d.version, int(d.image_mode), d.width, d.height, d.name, d.pattern_id), (1, 3, 0, 0, "", ""))
        self.assertEqual(list(d.pattern_data), [])
        d.set_pattern([signed(0xFF112233)] * 4, Rectangle(5, 5, 2, 2))
        p2 = lr.PattResource(fourcc(b"Pat2"), [d])
        self.assertEqual(p2.key, fourcc(b"Pat2"))
        self.assertEqual(len(p2.patterns), 1)
        stream = io.BytesIO()
        d.save(psd.StreamContainer(stream))
        self.assertEqual(len(stream.getvalue()), (4 + d.length + 3) // 4 * 4)
        with self.assertRaises(RuntimeError):
            lr.PattResource(fourcc(b"luni"), [d])
        with self.assertRaises(RuntimeError):
            lr.PattResource(fourcc(b"Patt"), [None])

    def test_made_resources_in_a_document_psd_tools_reads(self):
        path = os.path.join(CORPUS, "psdtools", "masks3.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus")
        with PsdImage(path) as image:
            layer = image.layers[0]
            mask = lr.VmskResource()
            shape = lr.PathShape()
            knots = []
            for x, y in ((0.0, 0.0), (0.5, 0.0), (0.5, 0.5), (0.0, 0.5)):
                k = vp.BezierKnotRecord()
                k.path_points = [psd.PointF(x, y)] * 3
                knots.append(k)
            shape.set_items(knots)
            mask.paths = [vp.PathFillRuleRecord(), vp.InitialFillRuleRecord(False)] + \
                list(shape.to_vector_path_records())
            d = lr.PattResourceData()
            d.set_pattern([signed(0xFF336699)] * 6, Rectangle(0, 0, 2, 3))
            d.name = "scratch"
            pat3 = lr.PattResource(fourcc(b"Pat3"), [d])
            layer.resources = list(layer.resources) + [mask]
            image.global_layer_resources = list(image.global_layer_resources) + [pat3]
            data = saved(image)
        f = Edits.write_temp(self, data)
        theirs = psd_tools_blocks(f)
        self.assertIn("vmsk", theirs["layers"]["0"])
        subpaths = [it for it in theirs["layers"]["0"]["vmsk"]["items"] if it["kind"] == "subpath"]
        self.assertEqual(len(subpaths), 1)
        self.assertEqual((subpaths[0]["closed"], subpaths[0]["operation"], len(subpaths[0]["knots"])),
                         (True, 1, 4))
        self.assertEqual(subpaths[0]["knots"][2][2], [0.5, 0.5])
        self.assertEqual(theirs["patterns"]["Pat3"][0]["name"], "scratch")
        self.assertEqual(theirs["patterns"]["Pat3"][0]["rgba"], argb_digest([0xFF336699] * 6))


class PathShapesAndVectorPaths(unittest.TestCase):
    def test_path_shape(self):
        knot = vp.BezierKnotRecord()
        knot.path_points = [psd.PointF(0.1, 0.2), psd.PointF(0.3, 0.4), psd.PointF(0.5, 0.6)]
        length = vp.LengthRecord()
        length.is_closed = False
        length.path_operations = vp.PathOperations.SUBTRACT_FRONT_SHAPE
        length.shape_index = 7
        shape = lr.PathShape(length, [knot, vp.BezierKnotRecord()])
        self.assertEqual((shape.is_closed, shape.path_operations, shape.shape_index),
                         (False, vp.PathOperations.SUBTRACT_FRONT_SHAPE, 7))
        self.assertIsInstance(shape.path_operations, vp.PathOperations)
        records = list(shape.to_vector_path_records())
        self.assertEqual([int(r.type) for r in records], [3, 4, 4])
        self.assertEqual(vp.LengthRecord._cast_as(records[0]).value.record_count, 2)
        shape.is_closed = True
        self.assertEqual([int(r.type) for r in shape.to_vector_path_records()], [0, 1, 1])
        # The shape holds its knots: an edit of one shows in its records.
        items = shape.get_items()
        items[0].path_points = [psd.PointF(0.9, 0.9)] * 3
        first = vp.BezierKnotRecord._cast_as(list(shape.to_vector_path_records())[1]).value
        self.assertAlmostEqual(first.path_points[1].x, 0.9, places=6)
        with self.assertRaises(TypeError):
            shape.path_operations = 1
        with self.assertRaises(OverflowError):
            shape.shape_index = 65536
        with self.assertRaises(TypeError):
            lr.PathShape(1)
        empty = lr.PathShape(None, None)
        self.assertEqual((len(empty.get_items()), empty.is_closed), (0, True))
        with self.assertRaises(RuntimeError):
            shape.set_items(None)
        with self.assertRaises(TypeError):
            del shape.is_closed

    def test_vector_path(self):
        path = lr.VectorPath()
        self.assertEqual((len(path.get_items()), path.version, path.is_inverted, path.is_not_linked,
                          path.is_disabled, path.is_fill_starts_with_all_pixels), (0, 3, False, False, False, False))
        a, b = lr.PathShape(), lr.PathShape()
        path.set_items([a, b])
        items = path.get_items()
        self.assertEqual(len(items), 2)
        self.assertIsInstance(items[0], lr.PathShape)
        items[0].is_closed = False
        self.assertFalse(a.is_closed, "the path holds its shapes")
        path.is_inverted = True
        path.version = 6
        self.assertEqual((path.is_inverted, path.version), (True, 6))
        with self.assertRaises((TypeError, RuntimeError)):
            path.set_items([1])
        with self.assertRaises(TypeError):
            path.is_inverted = 0


if __name__ == "__main__":
    unittest.main()
