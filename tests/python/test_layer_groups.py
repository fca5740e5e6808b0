"""Groups, artboards, section dividers, shape and fill layers from Python:
the group nesting of every collected document against what the collecting
project read, groups made, filled and reordered through a save, artboard
fields, and the kinds of fill layers."""

import io
import json
import os
import struct
import unittest

import vemora.psd as psd
from test_layers import plane_layer, rgba_of_argb
from test_psd_document import CORPUS, agpsd_cases

layers = psd.fileformats.psd.layers
PsdImage = psd.fileformats.psd.PsdImage
Layer = layers.Layer
LayerGroup = layers.LayerGroup
ArtboardLayer = layers.ArtboardLayer
SectionDividerLayer = layers.SectionDividerLayer
ShapeLayer = layers.ShapeLayer
IShapeLayer = layers.IShapeLayer
FillLayer = layers.filllayers.FillLayer
FillType = layers.fillsettings.FillType
BlendMode = psd.fileformats.core.blending.BlendMode


def as_group(layer):
    return LayerGroup._cast_as(layer).value


def as_divider(layer):
    return SectionDividerLayer._cast_as(layer).value


def tree_of(records):
    """(name, children or None) bottom first, read from the flat records by
    their kinds alone: a divider opens a level, a group start closes it."""
    stack = [[]]
    for layer in records:
        if as_divider(layer) is not None:
            stack.append([])
        elif as_group(layer) is not None:
            children = stack.pop() if len(stack) > 1 else []
            stack[-1].append((layer.name, children))
        else:
            stack[-1].append((layer.name, None))
    while len(stack) > 1:
        top = stack.pop()
        stack[-1].extend(top)
    return stack[0]


def expected_tree(nodes):
    return [(n["name"], expected_tree(n["children"]) if "children" in n else None) for n in nodes]


def leaf_union(node):
    """The union of the non-empty rectangles of the leaves under a node of
    the collected data: (left, top, right, bottom) or None."""
    box = None
    for c in node.get("children", []):
        if "children" in c:
            r = leaf_union(c)
        elif c["right"] > c["left"] and c["bottom"] > c["top"]:
            r = (c["left"], c["top"], c["right"], c["bottom"])
        else:
            r = None
        if r is None:
            continue
        box = r if box is None else (min(box[0], r[0]), min(box[1], r[1]), max(box[2], r[2]), max(box[3], r[3]))
    return box


def groups_by_name(document):
    return {g.name: g for g in (as_group(l) for l in document.layers) if g is not None}


def saved(document):
    out = io.BytesIO()
    document.save(out)
    return PsdImage(io.BytesIO(out.getvalue()))


def nested_groups_psd(levels):
    """An 8x8 RGB document of `levels` groups, g1 outermost, nested around
    one empty layer."""
    def record(name, section=None):
        title = bytes([len(name)]) + name
        title += b"\0" * (-len(title) % 4)
        extra = struct.pack(">II", 0, 0) + title
        if section is not None:
            extra += b"8BIMlsct" + struct.pack(">II", 4, section)
        return struct.pack(">4iH", 0, 0, 0, 0, 0) + b"8BIMnorm" + bytes([255, 0, 8, 0]) + \
            struct.pack(">I", len(extra)) + extra
    records = [record(b"</g>", 3)] * levels + [record(b"inside")] + \
        [record(b"g%d" % i, 1) for i in range(levels, 0, -1)]
    info = struct.pack(">h", len(records)) + b"".join(records)
    info += b"\0" * (len(info) % 2)
    layers_and_masks = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    return b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, 8, 8, 8, 3) + struct.pack(">II", 0, 0) + \
        struct.pack(">I", len(layers_and_masks)) + layers_and_masks + struct.pack(">H", 0) + bytes(3 * 64)


def names(seq):
    return [l.name for l in seq]


class CorpusGroupsTest(unittest.TestCase):

    def setUp(self):
        self.cases = agpsd_cases()
        if not self.cases:
            self.skipTest("no corpus at " + CORPUS)

    def test_group_nesting_of_every_case_equals_its_data(self):
        for folder, src in self.cases:
            with open(os.path.join(folder, "data.json"), encoding="utf-8") as fh:
                data = json.load(fh)
            with self.subTest(case=os.path.basename(folder)):
                with PsdImage(src) as document:
                    self.assertEqual(tree_of(document.layers), expected_tree(data.get("children", [])))
                    self._check_groups(groups_by_name(document), data.get("children", []))

    def _check_groups(self, groups, nodes):
        for node in nodes:
            if "children" not in node:
                continue
            group = groups.get(node["name"])
            self.assertIsNotNone(group, node["name"])
            # A group lists its direct children, bottom first.
            self.assertEqual(names(group.layers), [c["name"] for c in node["children"]], node["name"])
            if "opened" in node:
                self.assertEqual(group.is_open, node["opened"], node["name"])
            board = ArtboardLayer._cast_as(group).value
            self.assertEqual(board is not None, "artboard" in node, node["name"])
            if board is not None:
                # An artboard's size is its rectangle's, whatever it holds.
                rect = node["artboard"]["rect"]
                self.assertEqual((board.left, board.top, board.right, board.bottom),
                                 (rect["left"], rect["top"], rect["right"], rect["bottom"]), node["name"])
                self.assertEqual((group.width, group.height),
                                 (rect["right"] - rect["left"], rect["bottom"] - rect["top"]), node["name"])
            else:
                box = leaf_union(node)
                if box is not None:
                    self.assertEqual((group.width, group.height), (box[2] - box[0], box[3] - box[1]),
                                     node["name"])
            self._check_groups(groups, node["children"])

    def test_a_divider_names_its_group(self):
        folder = os.path.join(CORPUS, "agpsd", "groups")
        if not os.path.exists(folder):
            self.skipTest("no groups case")
        with PsdImage(os.path.join(folder, "src.psd")) as document:
            records = list(document.layers)
            dividers = [as_divider(l) for l in records]
            found = [d for d in dividers if d is not None]
            self.assertTrue(found)
            for d in found:
                group = d.get_related_layer_group()
                self.assertIsInstance(group, LayerGroup)
                self.assertIn(group.name, groups_by_name(document))
            with self.assertRaises(TypeError):
                found[0].get_related_layer_group(1)


class GroupEditingTest(unittest.TestCase):

    def test_groups_added_nested_and_filled_survive_a_save(self):
        with PsdImage(64, 48) as document:
            outer = document.add_layer_group("Outer", 0, True)
            self.assertIsInstance(outer, LayerGroup)
            self.assertTrue(outer.is_open)
            inner = outer.add_layer_group("Inner", 0)
            inner.is_open = False
            top = outer.add_layer_group(group_name="Top", index=1)
            self.assertEqual(names(outer.layers), ["Inner", "Top"])
            closed = document.add_layer_group("Closed", 0, False)
            self.assertFalse(closed.is_open)
            self.assertEqual(tree_of(document.layers),
                             [("Closed", []), ("Outer", [("Inner", []), ("Top", [])])])
            back = saved(document)
            self.assertEqual(tree_of(back.layers), [("Closed", []), ("Outer", [("Inner", []), ("Top", [])])])
            groups = groups_by_name(back)
            self.assertFalse(groups["Inner"].is_open)
            self.assertFalse(groups["Closed"].is_open)
            self.assertTrue(groups["Outer"].is_open)
            self.assertIsNotNone(top)

    def test_add_layer_moves_a_layer_or_group_into_a_group_and_the_tree_stays_whole(self):
        path = os.path.join(CORPUS, "agpsd", "groups", "src.psd")
        if not os.path.exists(path):
            self.skipTest("no groups case")
        with PsdImage(path) as document:
            before = tree_of(document.layers)
            plain = [l for l in document.layers if as_group(l) is None and as_divider(l) is None]
            target = document.add_layer_group("Target", len(list(document.layers)), True)
            moved = plain[0]
            target.add_layer(moved)
            self.assertEqual(names(target.layers), [moved.name])
            # A whole group moves with its contents and divider.
            other = next(g for g in groups_by_name(document).values() if g.name != "Target")
            inside = names(other.layers)
            target.add_layer(other)
            self.assertEqual(names(target.layers), [moved.name, other.name])
            back = saved(document)
            tree = tree_of(back.layers)
            self.assertEqual(tree[-1][0], "Target")
            self.assertEqual([n for n, _ in tree[-1][1]], [moved.name, other.name])
            self.assertEqual([n for n, _ in tree[-1][1][1][1]], inside)
            self.assertEqual(sum(1 for _ in back.layers), len(list(document.layers)))
            self.assertNotEqual(tree, before)

    def test_whole_groups_reordered_and_removed_through_the_layer_list(self):
        with PsdImage(32, 32) as document:
            a = document.add_layer_group("A", 0, True)
            document.add_layer_group("B", 2, True)
            a.add_layer_group("A1", 0)
            records = list(document.layers)
            # Bottom first: A's divider, A1's divider, A1, A, B's divider, B.
            self.assertEqual(tree_of(records), [("A", [("A1", [])]), ("B", [])])
            document.layers = records[4:] + records[:4]
            self.assertEqual(tree_of(saved(document).layers), [("B", []), ("A", [("A1", [])])])
            document.layers = records[4:]
            back = saved(document)
            self.assertEqual(tree_of(back.layers), [("B", [])])
            self.assertEqual(names(groups_by_name(back)["B"].layers), [])
            # A list that splits a group from its end record is refused, the
            # document unchanged.
            kept = list(document.layers)
            for broken in ([kept[0]], [kept[1]], [kept[1], kept[0]]):
                with self.subTest(broken=[l.name for l in broken]):
                    with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
                        document.layers = broken
                    self.assertEqual(tree_of(document.layers), [("B", [])])

    def test_a_group_cannot_go_into_itself_and_bad_arguments_are_refused(self):
        with PsdImage(16, 16) as document:
            outer = document.add_layer_group("Outer", 0, True)
            inner = outer.add_layer_group("Inner", 0)
            with self.assertRaises(RuntimeError):
                inner.add_layer(outer)
            with self.assertRaises(RuntimeError):
                outer.add_layer_group("Far", 5)
            with self.assertRaises(RuntimeError):
                outer.add_layer(None)
            with self.assertRaises(TypeError):
                outer.add_layer_group("G")
            with self.assertRaises(OverflowError):
                outer.add_layer_group("G", 2 ** 31)
            with self.assertRaises(TypeError):
                outer.is_open = 1
            with self.assertRaises(TypeError):
                outer.blend_mode_key = int(BlendMode.MULTIPLY)
            for name in ("layers", "width", "height"):
                with self.assertRaises(AttributeError):
                    setattr(outer, name, 1)
            self.assertEqual(tree_of(document.layers), [("Outer", [("Inner", [])])])

    def test_blend_mode_of_a_group_lives_through_a_save(self):
        with PsdImage(16, 16) as document:
            group = document.add_layer_group("G", 0, True)
            self.assertIs(group.blend_mode_key, BlendMode.PASS_THROUGH)
            group.blend_mode_key = BlendMode.MULTIPLY
            self.assertIs(group.blend_mode_key, BlendMode.MULTIPLY)
            self.assertIs(groups_by_name(saved(document))["G"].blend_mode_key, BlendMode.MULTIPLY)

    def test_the_pixels_of_a_group_are_its_layers_composited_alone(self):
        Rectangle = psd.Rectangle
        with PsdImage(6, 4) as document:
            group = document.add_layer_group("G", 0, True)
            group.add_layer(plane_layer(Rectangle(1, 1, 3, 2), (200, 10, 30), "red"))
            group.add_layer(plane_layer(Rectangle(2, 1, 3, 3), (0, 0, 250), "blue"))
            next(l for l in document.layers if l.name == "blue").opacity = 128
            self.assertEqual((group.width, group.height), (4, 3))

            def pixels():
                got = rgba_of_argb(group.load_argb_32_pixels(Rectangle(0, 0, group.width, group.height)))
                return [tuple(got[i:i + 4]) for i in range(0, len(got), 4)]

            red, both, blue, clear = (200, 10, 30, 255), (100, 5, 140, 255), (0, 0, 250, 128), (0, 0, 0, 0)
            self.assertEqual(pixels(), [red, both, both, blue, red, both, both, blue, clear, blue, blue, blue])
            # The group's own opacity and its layers' edits show at once.
            group.opacity = 128
            self.assertEqual(pixels()[:4], [(200, 10, 30, 128), (100, 5, 140, 128), (100, 5, 140, 128), (0, 0, 250, 64)])
            next(l for l in document.layers if l.name == "blue").is_visible = False
            self.assertEqual(pixels()[1], (200, 10, 30, 128))
            # Every loader reads the same pixels; they cannot be written.
            self.assertEqual(len(group.load_pixels(Rectangle(0, 0, 4, 3))), 12)
            with self.assertRaises(Exception) as caught:
                group.save_argb_32_pixels(Rectangle(0, 0, 1, 1), [0])
            self.assertIn("NotSupportedException", str(caught.exception))

    def test_deeply_nested_groups_open_save_and_composite_or_are_refused_by_name(self):
        for levels in (100, 101, 1000):
            with self.subTest(levels=levels), PsdImage(io.BytesIO(nested_groups_psd(levels))) as document:
                self.assertEqual(len(document.layers), 2 * levels + 1)
                self.assertTrue(document.layers[levels].is_visible_in_group)
                with saved(document) as back:
                    self.assertEqual(len(back.layers), 2 * levels + 1)
                out = io.BytesIO()
                if levels == 100:
                    document.save(out, psd.imageoptions.PngOptions())
                    continue
                with self.assertRaisesRegex(RuntimeError, "NotSupportedException.*'g101'.*deeper than 100"):
                    document.save(out, psd.imageoptions.PngOptions())

    def test_a_hidden_group_too_deep_leaves_the_document_to_composite(self):
        Rectangle = psd.Rectangle
        refused = "NotSupportedException.*'g101'.*deeper than 100"
        with PsdImage(io.BytesIO(nested_groups_psd(101))) as document:
            groups = groups_by_name(document)
            groups["g101"].add_layer(plane_layer(Rectangle(0, 0, 1, 1), (10, 20, 30), "pixel"))
            self.assertEqual([(groups[g].width, groups[g].height) for g in ("g1", "g101")], [(1, 1), (1, 1)])
            pixel = [10, 20, 30, 255]

            def composite():
                out = io.BytesIO()
                document.save(out, psd.imageoptions.PngOptions())
                return list(rgba_of_argb(document.load_argb_32_pixels(Rectangle(0, 0, 1, 1))))

            def own_pixels(name):
                return list(rgba_of_argb(groups[name].load_argb_32_pixels(Rectangle(0, 0, 1, 1))))

            # Hidden at the top: the document composites without it; the
            # groups whose own drawing reaches the one too deep refuse.
            groups["g1"].is_visible = False
            self.assertNotEqual(composite(), pixel)
            for name in ("g1", "g50", "g101"):
                with self.subTest(hidden="g1", drawn=name), self.assertRaisesRegex(RuntimeError, refused):
                    own_pixels(name)
            # Hidden itself: the group around it draws without it.
            groups["g1"].is_visible = True
            groups["g101"].is_visible = False
            self.assertNotEqual(composite(), pixel)
            self.assertEqual(own_pixels("g100"), [0, 0, 0, 0])
            with self.assertRaisesRegex(RuntimeError, refused):
                own_pixels("g101")
            # Shown again, the document is refused again.
            groups["g101"].is_visible = True
            with self.assertRaisesRegex(RuntimeError, refused):
                composite()

    def test_a_groups_size_follows_edits_of_its_layers(self):
        Rectangle = psd.Rectangle
        with PsdImage(40, 30) as document:
            outer = document.add_layer_group("Outer", 0, True)
            inner = outer.add_layer_group("Inner", 0)

            def sizes():
                return [(g.width, g.height) for g in (outer, inner)]

            self.assertEqual(sizes(), [(0, 0), (0, 0)])
            inner.add_layer(plane_layer(Rectangle(2, 3, 4, 5), (1, 2, 3), "a"))
            self.assertEqual(sizes(), [(4, 5), (4, 5)])
            outer.add_layer(plane_layer(Rectangle(10, 10, 2, 2), (1, 2, 3), "b"))
            self.assertEqual(sizes(), [(10, 9), (4, 5)])
            a = next(l for l in document.layers if l.name == "a")
            a.left = 0
            self.assertEqual(sizes(), [(12, 9), (6, 5)])
            a.is_visible = False
            self.assertEqual(sizes(), [(12, 9), (6, 5)])
            document.layers = [l for l in document.layers if l.name != "b"]
            self.assertEqual(sizes(), [(6, 5), (6, 5)])
            # Records added beneath move the groups' own.
            for i in range(20):
                document.add_layer(plane_layer(Rectangle(0, 0, 1, 1), (0, 0, 0), "under%d" % i))
            document.layers = list(document.layers)[-20:] + list(document.layers)[:-20]
            self.assertEqual(sizes(), [(6, 5), (6, 5)])
            inner.add_layer(plane_layer(Rectangle(30, 20, 5, 5), (1, 2, 3), "c"))
            self.assertEqual(sizes(), [(35, 22), (35, 22)])

    def test_no_constructors(self):
        for cls in (LayerGroup, ArtboardLayer, SectionDividerLayer, FillLayer, IShapeLayer):
            with self.subTest(type=cls.__name__):
                with self.assertRaises(TypeError):
                    cls()


class ArtboardTest(unittest.TestCase):

    def setUp(self):
        self.path = os.path.join(CORPUS, "agpsd", "artboards", "src.psd")
        if not os.path.exists(self.path):
            self.skipTest("no artboards case")

    def boards(self, document):
        out = {}
        for layer in document.layers:
            board = ArtboardLayer._cast_as(layer).value
            if board is not None:
                out[board.name] = board
        return out

    def test_fields_of_the_collected_artboards(self):
        cases = {
            # name: (left, top, right, bottom), has background, (r, g, b) where it has one
            "white board": ((0, 0, 1082, 722), True, (255, 255, 255)),
            "transparent board": ((1182, 0, 2264, 722), False, None),
            "custom board": ((279, 799, 877, 1257), True, (217, 117, 117)),
        }
        with PsdImage(self.path) as document:
            boards = self.boards(document)
            self.assertEqual(set(boards), set(cases))
            self.assertIsNone(ArtboardLayer._cast_as(groups_by_name(document)["Group 1"]).value)
            for name, (edges, has_background, rgb) in cases.items():
                with self.subTest(board=name):
                    board = boards[name]
                    self.assertEqual((board.left, board.top, board.right, board.bottom), edges)
                    self.assertEqual((board.width, board.height), (edges[2] - edges[0], edges[3] - edges[1]))
                    self.assertEqual(board.has_background_color, has_background)
                    if rgb is not None:
                        color = board.background_color
                        self.assertEqual((color.r, color.g, color.b, color.a), rgb + (255,))
                    self.assertIsInstance(board, LayerGroup)

    def test_every_view_of_an_artboard_has_its_rectangle(self):
        """As the layer list hands it out, as a group and as an artboard, a
        board's size, bounds and pixels are its rectangle's, whatever its
        layers cover (the transparent board's reach far past it, the custom
        board holds none)."""
        with PsdImage(self.path) as document:
            for layer in document.layers:
                board = ArtboardLayer._cast_as(layer).value
                if board is None:
                    continue
                size = (board.right - board.left, board.bottom - board.top)
                for view in (layer, as_group(layer), board):
                    with self.subTest(board=board.name, view=type(view).__name__):
                        bounds = view.bounds
                        self.assertEqual((view.width, view.height), size)
                        self.assertEqual((bounds.x, bounds.y, bounds.width, bounds.height), (0, 0) + size)
                        pixels = view.load_argb_32_pixels(psd.Rectangle(0, 0, size[0], size[1]))
                        self.assertEqual(len(pixels), size[0] * size[1])
            # The white board's pixels are its background where its layer
            # does not reach, and its layer where it does.
            white = self.boards(document)["white board"]
            corner = white.load_argb_32_pixels(psd.Rectangle(0, 0, 1, 1))[0] & 0xFFFFFFFF
            self.assertEqual(corner, 0xFFFFFFFF)

    def test_edits_survive_a_save(self):
        with PsdImage(self.path) as document:
            board = self.boards(document)["custom board"]
            board.left = 300
            board.bottom = 1300
            board.background_color = psd.Color.from_argb(255, 10, 20, 30)
            white = self.boards(document)["white board"]
            white.has_background_color = False
            with self.assertRaises(TypeError):
                board.left = 1.5
            with self.assertRaises(AttributeError):
                board.width = 3
            back = self.boards(saved(document))
            b = back["custom board"]
            self.assertEqual((b.left, b.top, b.right, b.bottom), (300, 799, 877, 1300))
            c = b.background_color
            self.assertEqual((c.r, c.g, c.b), (10, 20, 30))
            self.assertTrue(b.has_background_color)
            self.assertFalse(back["white board"].has_background_color)


class FillAndShapeLayerTest(unittest.TestCase):

    def test_fill_layers_made_by_kind(self):
        for kind in (FillType.COLOR, FillType.GRADIENT, FillType.PATTERN):
            with self.subTest(kind=kind):
                layer = FillLayer.create_instance(fill_type=kind)
                self.assertIsInstance(layer, FillLayer)
                self.assertIs(layer.fill_type, kind)
        with self.assertRaises(TypeError):
            FillLayer.create_instance()
        with self.assertRaises(TypeError):
            FillLayer.create_instance(0)

    def test_fill_type_of_a_collected_gradient_fill(self):
        path = os.path.join(CORPUS, "psdtools", "gradient-fill.psd")
        if not os.path.exists(path):
            self.skipTest("no gradient-fill case")
        with PsdImage(path) as document:
            kinds = [FillLayer._cast_as(l).value for l in document.layers]
            fills = [k for k in kinds if k is not None]
            self.assertTrue(fills)
            self.assertTrue(all(f.fill_type is FillType.GRADIENT for f in fills))

    def test_replace_non_transparent_colors_takes_argb_first_then_a_color(self):
        black = -16777216  # 0xFF000000 as a signed 32-bit value
        fill = FillLayer.create_instance(FillType.COLOR)
        fill.replace_non_transparent_colors(black)
        fill.replace_non_transparent_colors(psd.Color.from_argb(black))
        fill.replace_non_transparent_colors(new_color=psd.Color.from_argb(black))
        with self.assertRaises(TypeError) as caught:
            fill.replace_non_transparent_colors(0xFF000000)
        self.assertEqual(len(caught.exception.args[0]), 2)

    def test_shape_layers_are_made_and_cast(self):
        for make in (ShapeLayer, ShapeLayer.create_instance):
            with self.subTest(make=make.__name__):
                shape = make()
                self.assertIsInstance(shape, ShapeLayer)
                self.assertIsNotNone(IShapeLayer._cast_as(shape).value)
        with self.assertRaises(TypeError):
            ShapeLayer(1)
        with self.assertRaises(TypeError):
            ShapeLayer.create_instance(1)
        with self.assertRaises(TypeError):
            IShapeLayer._reinterpret_obj(ShapeLayer())
        with self.assertRaises(TypeError):
            ShapeLayer().fill = 5
        with self.assertRaises(AttributeError):
            ShapeLayer().path = None

    def test_a_new_shape_has_no_stroke(self):
        shape = ShapeLayer()
        self.assertIsNone(shape.stroke)
        self.assertIsNone(IShapeLayer._cast_as(shape).value.stroke)

    def test_update_draws_the_shape_from_its_fill_instead_of_its_stored_pixels(self):
        path = os.path.join(CORPUS, "psdtools", "empty-layer.psd")
        if not os.path.exists(path):
            self.skipTest("no empty-layer case")

        def rendered(document):
            out = io.BytesIO()
            document.save(out, psd.imageoptions.PngOptions())
            image = psd.RasterImage._cast_as(psd.Image.load(io.BytesIO(out.getvalue()))).value
            return [p & 0xFFFFFFFF for p in image.load_argb_32_pixels(psd.Rectangle(0, 0, image.width, image.height))]

        with PsdImage(path) as document:
            # A black square of 16 pixels at (36, 57), stored as pixels.
            shape = next(s for s in (ShapeLayer._cast_as(l).value for l in document.layers) if s is not None)
            self.assertEqual((shape.left, shape.top, shape.width, shape.height), (36, 57, 16, 16))
            inside, outside = (57 + 8) * 100 + 36 + 8, 0
            before = rendered(document)
            self.assertEqual(before[inside], 0xFF000000)
            red = FillLayer.create_instance(FillType.COLOR).fill_settings
            red.color = psd.Color.red
            shape.fill = red
            # The stored pixels still show what the old fill painted.
            self.assertEqual(rendered(document)[inside], 0xFF000000)
            shape.update()
            after = rendered(document)
            self.assertEqual(after[inside], 0xFFFF0000)
            self.assertEqual(after[outside], before[outside])
            # The drawn fill is what the saved file shows too.
            self.assertEqual(rendered(saved(document)), after)
        # A fill layer made here keeps no pixels: it is drawn from its fill already.
        fill = FillLayer.create_instance(FillType.COLOR)
        fill.update()
        self.assertEqual((fill.width, fill.height), (0, 0))

    def test_fills_are_the_records_fill_blocks(self):
        # A new shape is painted with a colour; a new fill layer with a
        # fill of the kind it was made for.
        self.assertEqual(ShapeLayer().fill.fill_type, FillType.COLOR)
        for kind in FillType:
            with self.subTest(kind=kind):
                self.assertEqual(FillLayer.create_instance(kind).fill_settings.fill_type, kind)


# Newer shape layers keep their fill in the vector stroke content block
# ('vscg': the fill's key, then its descriptor) instead of a fill block.
VSCG_SHAPES = [
    # (file, layer name, kind of the fill kept in vscg)
    (("psdtools", "path-operations", "combine.psd"), "Ellipses", FillType.COLOR),
    (("psdtools", "descriptors", "stroke-color-descriptors-gray.psd"), "Rectangle 2", FillType.COLOR),
    (("agpsd", "gradient", "src.psd"), "Rectangle 1", FillType.GRADIENT),
]


def color_of(shape):
    return layers.fillsettings.ColorFillSettings._cast_as(shape.fill).value


def rgb(fill):
    return (fill.color.r, fill.color.g, fill.color.b)


def rendered_pixel(document, y, x):
    out = io.BytesIO()
    document.save(out, psd.imageoptions.PngOptions())
    image = psd.RasterImage._cast_as(psd.Image.load(io.BytesIO(out.getvalue()))).value
    return image.load_argb_32_pixels(psd.Rectangle(x, y, 1, 1))[0] & 0xFFFFFFFF


def vscg_content_keys(data):
    """The content keys of the vscg blocks of a file's bytes."""
    keys, at = [], data.find(b"8BIMvscg")
    while at >= 0:
        keys.append(data[at + 12:at + 16])
        at = data.find(b"8BIMvscg", at + 1)
    return keys


class VscgShapeLayerTest(unittest.TestCase):

    def open_case(self, parts):
        path = os.path.join(CORPUS, *parts)
        if not os.path.exists(path):
            self.skipTest("no corpus file " + path)
        with open(path, "rb") as fh:
            original = fh.read()
        return original, PsdImage(io.BytesIO(original))

    def shape_named(self, document, name):
        layer = next(l for l in document.layers if l.name == name)
        return ShapeLayer._cast_as(layer).value

    def test_read_as_shapes_with_their_fill_outline_and_stroke(self):
        for parts, name, kind in VSCG_SHAPES:
            with self.subTest(file="/".join(parts)):
                original, document = self.open_case(parts)
                with document:
                    shape = self.shape_named(document, name)
                    self.assertIsInstance(shape, ShapeLayer)
                    self.assertIs(shape.fill.fill_type, kind)
                    self.assertIsNotNone(shape.path)
                    self.assertTrue(len(shape.path.get_items()))
                    self.assertIsNotNone(shape.stroke)
                    self.assertIsNotNone(IShapeLayer._cast_as(shape).value.fill)
                    out = io.BytesIO()
                    document.save(out)
                    self.assertEqual(out.getvalue(), original)

    def test_fill_edits_are_written_to_the_vscg_block(self):
        original, document = self.open_case(VSCG_SHAPES[0][0])
        with document:
            shape = self.shape_named(document, "Ellipses")
            color_of(shape).color = psd.Color.red
            self.assertEqual(rgb(color_of(shape)), (255, 0, 0))
            with saved(document) as back:
                out = io.BytesIO()
                back.save(out)
                data = out.getvalue()
                again = self.shape_named(back, "Ellipses")
                self.assertEqual(rgb(color_of(again)), (255, 0, 0))
            self.assertEqual(vscg_content_keys(data), [b"SoCo"])
            self.assertNotIn(b"8BIMSoCo", data)
            # Drawn from its settings, the shape shows the new colour.
            centre = (shape.top + shape.height // 2, shape.left + shape.width // 2)
            self.assertEqual(rendered_pixel(document, *centre), 0xFF009944)
            shape.update()
            self.assertEqual(rendered_pixel(document, *centre), 0xFFFF0000)
            # A fill of another kind takes the content key of the block.
            shape.fill = FillLayer.create_instance(FillType.GRADIENT).fill_settings
            self.assertIs(shape.fill.fill_type, FillType.GRADIENT)
            out = io.BytesIO()
            document.save(out)
            data = out.getvalue()
            self.assertEqual(vscg_content_keys(data), [b"GdFl"])
            self.assertNotIn(b"8BIMGdFl", data)
            with PsdImage(io.BytesIO(data)) as back:
                again = self.shape_named(back, "Ellipses")
                self.assertIsInstance(again, ShapeLayer)
                self.assertIs(again.fill.fill_type, FillType.GRADIENT)
                self.assertIsNotNone(again.path)


if __name__ == "__main__":
    unittest.main()
