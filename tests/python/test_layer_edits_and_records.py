"""Layer edits that carry the layer's masks, pixels written into CMYK and
Lab documents, links that follow reordered layers, resource edits that
redraw a layer, and the records a program builds or reads: filter-effect
masks, a shape layer's path, the stroke style's cap width, path and alias
structures and the document's animation block."""

import io
import os
import unittest
import outside
import support

import vemora.psd as psd
from test_layer_masks import reopened, saved

PsdImage = psd.fileformats.psd.PsdImage
ColorModes = psd.fileformats.psd.ColorModes
CompressionMethod = psd.fileformats.psd.CompressionMethod
layers = psd.fileformats.psd.layers
Layer = layers.Layer
LayerMaskDataShort = layers.LayerMaskDataShort
ChannelInformation = layers.ChannelInformation
lr = layers.layerresources
tts = lr.typetoolinfostructures
ClassID = lr.ClassID
resources = psd.fileformats.psd.resources
Rectangle = psd.Rectangle
ResizeType = psd.ResizeType

CORPUS = support.CORPUS


def fourcc(key):
    return int.from_bytes(key, "big")


def plane_layer(rect, rgb, name="planes"):
    n = rect.width * rect.height
    return Layer(rect, bytes([rgb[0]]) * n, bytes([rgb[1]]) * n, bytes([rgb[2]]) * n, name)


def argb(value):
    v = value & 0xFFFFFFFF
    return (v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255)


def composite(image):
    return [argb(v) for v in image.load_argb_32_pixels(image.bounds)]


def masked_layer(image):
    """A 4x4 layer at (2, 2) of the document whose user mask shows only its
    top left quarter (2x2 of white, black around it)."""
    layer = plane_layer(Rectangle(2, 2, 4, 4), (200, 100, 50), "masked")
    image.add_layer(layer)
    layer = image.layers[len(image.layers) - 1]
    mask = LayerMaskDataShort()
    mask.top, mask.left, mask.bottom, mask.right = 2, 2, 4, 4
    mask.image_data = bytes([255] * 4)
    mask.default_color = 0
    layer.add_layer_mask(mask)
    return layer


def rect(r):
    return (r.x, r.y, r.width, r.height)


def mask_edges(layer):
    m = layer.layer_mask_data
    return (m.left, m.top, m.right, m.bottom)


class OneLayerGeometry(unittest.TestCase):
    """Resizing or cropping a layer alone carries its mask with it."""

    def test_resize_scales_the_mask_about_the_layer(self):
        image = PsdImage(12, 12)
        layer = masked_layer(image)
        layer.resize(8, 8, ResizeType.NEAREST_NEIGHBOUR_RESAMPLE)
        self.assertEqual((layer.left, layer.top, layer.width, layer.height), (2, 2, 8, 8))
        self.assertEqual(mask_edges(layer), (2, 2, 6, 6))
        self.assertEqual(layer.layer_mask_data.image_data, bytearray([255] * 16))
        with reopened(image) as back:
            self.assertEqual(mask_edges(back.layers[0]), (2, 2, 6, 6))
            shown = composite(back)
            self.assertEqual(shown[5 * 12 + 5][0], 255, "inside the doubled quarter")
            self.assertEqual(shown[7 * 12 + 7][0], 0, "beyond it")

    def test_crop_keeps_the_pixels_in_place_and_cuts_the_mask(self):
        image = PsdImage(8, 8)
        layer = masked_layer(image)
        before = composite(image)
        layer.crop(Rectangle(1, 1, 2, 3))
        self.assertEqual((layer.left, layer.top, layer.width, layer.height), (3, 3, 2, 3))
        self.assertEqual(mask_edges(layer), (3, 3, 4, 4))
        after = composite(image)
        for y in range(8):
            for x in range(8):
                kept = 3 <= x < 5 and 3 <= y < 6
                with self.subTest(x=x, y=y):
                    self.assertEqual(after[y * 8 + x][0], before[y * 8 + x][0] if kept else 0)


class PixelsInOtherModes(unittest.TestCase):
    """Pixels drawn into a layer of a CMYK or Lab document are written in
    the document's colours and read back as drawn."""

    def test_cmyk_and_lab_layers_take_edited_pixels(self):
        for mode in (ColorModes.CMYK, ColorModes.LAB):
            with self.subTest(mode=mode):
                image = PsdImage(4, 2)
                image.color_mode = mode
                image.add_layer(plane_layer(Rectangle(0, 0, 4, 2), (0, 0, 255), "blue"))
                layer = image.layers[0]
                spot = plane_layer(Rectangle(0, 0, 1, 1), (255, 0, 0))
                layer.draw_image(psd.Point(1, 1), spot)
                with reopened(image) as back:
                    self.assertEqual(back.color_mode, mode)
                    px = back.layers[0].load_argb_32_pixels(Rectangle(0, 0, 4, 2))
                    red, blue = argb(px[4 + 1]), argb(px[0])
                    for got, want in ((red, (255, 255, 0, 0)), (blue, (255, 0, 0, 255))):
                        for g, w in zip(got, want):
                            # Lab's 8-bit steps lose a little of saturated colours.
                            self.assertLessEqual(abs(g - w), 3 if mode == ColorModes.CMYK else 6, (got, want))


class LinksFollowTheLayers(unittest.TestCase):

    def test_a_link_group_moves_with_its_layers(self):
        image = PsdImage(4, 4)
        for name in ("a", "b", "c"):
            image.add_layer(plane_layer(Rectangle(0, 0, 2, 2), (1, 2, 3), name))
        manager = image.linked_layers_manager
        group = manager.link_layers([image.layers[1], image.layers[2]])
        with reopened(image) as back:
            a, b, c = back.layers[0], back.layers[1], back.layers[2]
            back.layers = [c, a, b]
            m = back.linked_layers_manager
            self.assertEqual([m.get_link_group_id(l) for l in back.layers], [group, 0, group])
            with reopened(back) as again:
                self.assertEqual([l.name for l in again.layers], ["c", "a", "b"])
                m = again.linked_layers_manager
                self.assertEqual([m.get_link_group_id(l) for l in again.layers], [group, 0, group])


class ResourceEditsRedraw(unittest.TestCase):

    def test_fill_opacity_through_the_resource(self):
        image = PsdImage(2, 1)
        image.add_layer(plane_layer(Rectangle(0, 0, 2, 1), (10, 20, 30), "layer"))
        layer = image.layers[0]
        layer.fill_opacity = 200
        self.assertLessEqual(abs(composite(image)[0][0] - 200), 1)
        block = [r for r in layer.resources if r.key == fourcc(b"iOpa")][0]
        lr.IopaResource._cast_as(block).value.fill_opacity = 0
        self.assertEqual(composite(image)[0][0], 0, "the layer is drawn anew")
        with reopened(image) as back:
            self.assertEqual(composite(back)[0][0], 0)

    def test_gradient_fill_colour_through_the_resource(self):
        # A red gradient fading out from its start: recoloured blue at the
        # start, its most opaque pixels turn blue, also once saved. The
        # resource outlives the layer wrapper it came from, and the document
        # is still drawn anew.
        path = os.path.join(CORPUS, "psdtools", "layers-minimal", "gradient-fill.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus")

        def most_opaque(image):
            return max(argb(v) for v in image.load_argb_32_pixels(image.bounds))

        with PsdImage(path) as image:
            self.assertEqual(most_opaque(image)[1:], (255, 0, 0))
            block = [r for r in image.layers[0].resources if r.key == fourcc(b"GdFl")][0]
            lr.GdFlResource._cast_as(block).value.color = psd.Color.from_argb(255, 0, 0, 255)
            a, r, g, b = most_opaque(image)
            self.assertGreater(b, 200, "the layer is drawn anew")
            self.assertLess(r, 55)
            with reopened(image) as back:
                self.assertEqual(most_opaque(back), (a, r, g, b))

    def test_pattern_edit_redraws_the_layers_painting_with_it(self):
        # The pattern fill layer keeps the pixels its pattern painted. The
        # document's pattern turned pure blue, through the resource's setter
        # or a new list of the document's resources, redraws it in the
        # composite and in the saved file, which psd-tools reads; a layer on
        # top that paints with no pattern keeps its pixels.
        path = os.path.join(CORPUS, "psdtools", "layers", "pattern-fill.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus")
        blue = (255, 0, 0, 255)
        plain_rgb = (200, 100, 50)

        def through_the_setter(image, patt, patterns):
            patt.patterns = patterns

        def through_the_list(image, patt, patterns):
            others = [r for r in image.global_layer_resources if r.key != fourcc(b"Patt")]
            image.global_layer_resources = others + [lr.PattResource(fourcc(b"Patt"), patterns)]

        for edit in (through_the_setter, through_the_list):
            with self.subTest(edit=edit.__name__), PsdImage(path) as image:
                image.add_layer(plane_layer(Rectangle(0, 0, 2, 2), plain_rgb, "plain"))
                plain = image.layers[len(image.layers) - 1]
                plain_pixels = list(plain.load_argb_32_pixels(plain.bounds))
                self.assertNotEqual(composite(image)[16 * 32 + 16], blue)
                block = [r for r in image.global_layer_resources if r.key == fourcc(b"Patt")][0]
                patt = lr.PattResource._cast_as(block).value
                patterns = list(patt.patterns)
                patterns[0].set_pattern([-0x1000000 | 0xFF] * 4, Rectangle(0, 0, 2, 2))
                edit(image, patt, patterns)
                shown = composite(image)
                self.assertEqual(shown[16 * 32 + 16], blue, "the fill layer is drawn anew")
                self.assertEqual(shown[0][1:], plain_rgb)
                self.assertEqual(list(plain.load_argb_32_pixels(plain.bounds)), plain_pixels)
                data = saved(image)
            with PsdImage(io.BytesIO(data)) as back:
                shown = composite(back)
                self.assertEqual((shown[16 * 32 + 16], shown[0][1:]), (blue, plain_rgb))
            if outside.HAVE_PSD_TOOLS:
                theirs = outside.oracle_json("layer_edits_and_records/psd_tools_merged", input=data)
                self.assertEqual(theirs, {"layers": 2, "middle": [0, 0, 255], "corner": list(plain_rgb)})


class FilterEffectMasks(unittest.TestCase):

    def test_records_built_and_read(self):
        image = PsdImage(2, 2)
        image.add_layer(plane_layer(Rectangle(0, 0, 2, 2), (1, 2, 3), "source"))
        channels = [c for c in image.layers[0].channel_information if c.channel_id >= 0]
        m = lr.FilterEffectMaskData("mask-1", Rectangle(0, 0, 2, 2), 8, 4, channels, None, Rectangle(0, 0, 0, 0),
                                    None)
        self.assertEqual((m.guid, m.pixels_depth, m.max_channels), ("mask-1", 8, 4))
        self.assertEqual(rect(m.rectangle), (0, 0, 2, 2))
        got = m.channels
        self.assertEqual([c.channel_id for c in got], [0, 1, 2, 3])
        # Three planes of 2x2 raw samples with their compression word; the
        # fourth is absent.
        self.assertEqual([c.length for c in got], [6, 6, 6, 0])
        self.assertEqual(got[0].compression_method, CompressionMethod.RAW)
        self.assertEqual((m.user_mask.channel_id, m.user_mask.length), (-2, 0))
        self.assertEqual((m.sheet_mask.channel_id, m.sheet_mask.length), (-3, 0))
        with_rect = lr.FilterEffectMaskData("mask-2", Rectangle(0, 0, 2, 2), 8, 0, [], None, Rectangle(1, 1, 1, 1),
                                            None)
        self.assertEqual(rect(with_rect.mask_rectangle), (1, 1, 1, 1))
        r = lr.FXidResource(lr.FXidResource.F_XID_TYPE_TOOL_KEY, 3, [m, with_rect])
        back = r.filter_effect_masks
        self.assertEqual([x.guid for x in back], ["mask-1", "mask-2"])
        self.assertEqual([c.length for c in back[0].channels], [6, 6, 6, 0])

    def test_bad_records_are_refused(self):
        cases = [
            ("null guid", (None, Rectangle(0, 0, 1, 1), 8, 0, [], None, Rectangle(0, 0, 0, 0), None),
             "ArgumentNullException"),
            ("depth", ("g", Rectangle(0, 0, 1, 1), 7, 0, [], None, Rectangle(0, 0, 0, 0), None),
             "ArgumentOutOfRangeException"),
            ("too many channels", ("g", Rectangle(0, 0, 1, 1), 8, 0, [ChannelInformation(CompressionMethod.RAW, 8, 1)],
                                   None, Rectangle(0, 0, 0, 0), None), "ArgumentOutOfRangeException"),
        ]
        for what, args, error in cases:
            with self.subTest(what), self.assertRaises(RuntimeError) as caught:
                lr.FilterEffectMaskData(*args)
            self.assertIn(error, str(caught.exception))


class ShapePaths(unittest.TestCase):

    def test_the_path_of_a_new_shape_layer(self):
        image = PsdImage(10, 6)
        shape = image.add_shape_layer()
        path = shape.path
        self.assertIsNotNone(path)
        shapes = path.get_items()
        self.assertEqual(len(shapes), 1)
        self.assertEqual(len(shapes[0].get_items()), 4, "a rectangle's four knots")
        self.assertFalse(path.is_inverted)
        self.assertFalse(path.is_disabled)


class StrokeCapWidth(unittest.TestCase):

    def test_the_cap_spans_the_line_unless_set(self):
        v = lr.strokeresources.VstkResource()
        v.stroke_style_line_width = 3.0
        self.assertEqual(v.stroke_style_line_cap_width, 3.0)
        v.stroke_style_line_cap_width = 5.0
        self.assertEqual((v.stroke_style_line_cap_width, v.stroke_style_line_width), (5.0, 3.0))


class PathAndAliasStructures(unittest.TestCase):

    def test_paths(self):
        p = tts.PathStructure(ClassID("null"), "C:\\maps\\map.psd")
        self.assertEqual((p.prefix, p.path), ("txtu", "C:\\maps\\map.psd"))
        before = p.length
        # Each character takes two bytes of the payload.
        p.path = "D:\\x.psd"
        self.assertEqual(before - p.length, 2 * (len("C:\\maps\\map.psd") - len("D:\\x.psd")))
        p.prefix = "utxt"
        self.assertEqual((p.prefix, p.path), ("utxt", "D:\\x.psd"))
        empty = tts.PathStructure(ClassID("null"))
        self.assertEqual((empty.prefix, empty.path), ("txtu", ""))
        with self.assertRaises(RuntimeError) as caught:
            p.prefix = "toolong"
        self.assertIn("ArgumentException", str(caught.exception))

    def test_alias_names_its_file(self):
        record = bytearray(150)
        record[7] = 2  # version
        name = b"map.psd"
        record[50] = len(name)
        record[51:51 + len(name)] = name
        posix = b"/maps/map.psd"
        record += b"\x00\x12\x00" + bytes([len(posix)]) + posix + b"\x00"
        record += b"\xff\xff\x00\x00"
        record[4:6] = len(record).to_bytes(2, "big")
        a = tts.AliasStructure(ClassID("null"))
        a.payload = bytes(record)
        self.assertEqual(a.displacement_map_path, "/maps/map.psd")
        a.payload = b"not an alias"
        self.assertIsNone(a.displacement_map_path)


class AnimationBlock(unittest.TestCase):

    def setUp(self):
        self.path = os.path.join(CORPUS, "agpsd", "animation-offset", "src.psd")
        if not os.path.exists(self.path):
            self.skipTest("no corpus at " + CORPUS)

    def test_the_document_hands_out_its_animation_block(self):
        with self.assertRaises(TypeError) as caught:
            resources.AnimatedDataSectionResource()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        with open(self.path, "rb") as fh:
            data = fh.read()
        with PsdImage(io.BytesIO(data)) as image:
            found = [resources.AnimatedDataSectionResource._cast_as(r).value for r in image.image_resources]
            found = [r for r in found if r is not None]
            self.assertEqual(len(found), 1)
            block = found[0]
            self.assertEqual(block.key_name, "AnDs")
            section = block.animated_data_section
            keys = [item.key_name.class_name for item in section.items if item.key_name is not None]
            self.assertIn("FrIn", keys)
            self.assertEqual(saved(image), data, "reading the block changes nothing")


class FeatheredMasks(unittest.TestCase):
    """A corpus document whose masks have densities and feathers: each mask
    is baked into its layer's transparency, and the layer keeps no mask."""

    def test_every_mask_is_applied(self):
        path = os.path.join(CORPUS, "psdtools", "layer_mask_data.psd")
        if not os.path.exists(path):
            self.skipTest("no corpus at " + CORPUS)
        with PsdImage(path) as image:
            masked = [i for i, l in enumerate(image.layers) if l.layer_mask_data is not None]
            self.assertTrue(masked)
            for i in masked:
                layer = image.layers[i]
                layer.apply_layer_mask()
                self.assertIsNone(layer.layer_mask_data)
            with reopened(image) as back:
                self.assertEqual([i for i, l in enumerate(back.layers) if l.layer_mask_data is not None], [])
