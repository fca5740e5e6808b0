"""Pattern fills with their pixels, shape strokes and the noise limits of
gradient fills from Python: read from the corpus against psd-tools, edited,
drawn, saved and read again (by this module and by psd-tools)."""

import contextlib
import io
import os
import tempfile
import unittest

import vemora.psd as psd
import outside
import support
from outside import HAVE_PSD_TOOLS
from test_vector_pattern_resources import argb_digest, psd_tools_blocks, signed

layers = psd.fileformats.psd.layers
lr = layers.layerresources
fs = layers.fillsettings
PsdImage = psd.fileformats.psd.PsdImage
FillLayer = layers.filllayers.FillLayer
LayerGroup = layers.LayerGroup
ShapeLayer = layers.ShapeLayer
IShapeLayer = layers.IShapeLayer
FillType = fs.FillType
PatternFillSettings = fs.PatternFillSettings
ColorFillSettings = fs.ColorFillSettings
sr = lr.strokeresources
StrokeSettings = sr.StrokeSettings
LineCapType = sr.LineCapType
LineJoinType = sr.LineJoinType
StrokePosition = layers.layereffects.StrokePosition
RawColorHelper = psd.fileformats.psd.core.rawcolor.RawColorHelper
Rectangle = psd.Rectangle
Color = psd.Color

CORPUS = support.CORPUS
PATTERN_FILL = os.path.join(CORPUS, "psdtools", "layers", "pattern-fill.psd")
EMPTY_LAYER = os.path.join(CORPUS, "psdtools", "empty-layer.psd")
GRADIENTS = os.path.join(CORPUS, "psdtools", "gradient-styles.psd")
INDEXED = os.path.join(CORPUS, "agpsd", "indexed", "src.psd")

# Red, green / blue, half-transparent white: a pattern whose every pixel
# tells where it came from.
TWO_BY_TWO = [signed(v) for v in (0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF)]


def saved(image):
    out = io.BytesIO()
    image.save(out)
    return out.getvalue()


def saved_path(image, directory, name):
    path = os.path.join(directory, name)
    with open(path, "wb") as fh:
        fh.write(saved(image))
    return path


def rendered(image):
    out = io.BytesIO()
    image.save(out, psd.imageoptions.PngOptions())
    png = psd.RasterImage._cast_as(psd.Image.load(io.BytesIO(out.getvalue()))).value
    return png.width, [p & 0xFFFFFFFF for p in png.load_argb_32_pixels(Rectangle(0, 0, png.width, png.height))]


def fill_layer(image):
    return next(f for f in (FillLayer._cast_as(l).value for l in image.layers) if f is not None)


def shapes(image):
    return [(i, s) for i, s in enumerate(ShapeLayer._cast_as(l).value for l in image.layers) if s is not None]


CAPS = {LineCapType.BUTT_CAP: "strokeStyleButtCap", LineCapType.ROUND_CAP: "strokeStyleRoundCap",
        LineCapType.SQUARE_CAP: "strokeStyleSquareCap"}
JOINS = {LineJoinType.MITER_JOIN: "strokeStyleMiterJoin", LineJoinType.ROUND_JOIN: "strokeStyleRoundJoin",
         LineJoinType.BEVEL_JOIN: "strokeStyleBevelJoin"}
ALIGNMENTS = {StrokePosition.INSIDE: "strokeStyleAlignInside", StrokePosition.CENTER: "strokeStyleAlignCenter",
              StrokePosition.OUTSIDE: "strokeStyleAlignOutside"}


@unittest.skipUnless(os.path.exists(PATTERN_FILL), "no corpus at " + CORPUS)
class PatternPixelsTest(unittest.TestCase):

    @unittest.skipUnless(HAVE_PSD_TOOLS, "psd-tools is missing")
    def test_pixels_are_the_documents_pattern(self):
        theirs = {p["id"]: p for p in psd_tools_blocks(PATTERN_FILL)["patterns"]["Patt"]}
        with PsdImage(PATTERN_FILL) as image:
            fill = PatternFillSettings._cast_as(fill_layer(image).fill_settings).value
            self.assertIsNotNone(fill)
            expected = theirs[fill.pattern_id.rstrip("\x00")]
            self.assertEqual((fill.pattern_width, fill.pattern_height), (expected["width"], expected["height"]))
            self.assertEqual(len(fill.pattern_data), 128 * 128)
            self.assertEqual(argb_digest(fill.pattern_data), expected["rgba"])

    def test_pixels_are_the_layers_own_pattern_where_it_carries_one(self):
        # A pattern list among the layer's own blocks names the fill's
        # pattern anew: the fill reads the pixels the layer is drawn with.
        with PsdImage(PATTERN_FILL) as image:
            layer = fill_layer(image)
            fill = PatternFillSettings._cast_as(layer.fill_settings).value
            own = lr.PattResourceData()
            own.set_pattern(TWO_BY_TWO, Rectangle(0, 0, 2, 2))
            own.pattern_id = fill.pattern_id.rstrip("\x00")
            layer.resources = list(layer.resources) + [lr.PattResource(lr.PattResource.TYPE_TOOL_KEY, [own])]
            fill = PatternFillSettings._cast_as(layer.fill_settings).value
            self.assertEqual((fill.pattern_width, fill.pattern_height), (2, 2))
            self.assertEqual(list(fill.pattern_data), TWO_BY_TWO)
            layer.update()
            width, pixels = rendered(image)
            self.assertEqual([pixels[0], pixels[1], pixels[width]], [0xFFFF0000, 0xFF00FF00, 0xFF0000FF])

    def test_new_pixels_draw_and_save_with_the_layer(self):
        with PsdImage(PATTERN_FILL) as image:
            layer = fill_layer(image)
            fill = PatternFillSettings._cast_as(layer.fill_settings).value
            old_id = fill.pattern_id
            # Data and size may come in either order: the pattern changes
            # once they agree.
            fill.pattern_data = TWO_BY_TWO
            self.assertEqual(fill.pattern_id, old_id)
            fill.pattern_width = 2
            fill.pattern_height = 2
            self.assertNotEqual(fill.pattern_id, old_id)
            again = PatternFillSettings._cast_as(layer.fill_settings).value
            self.assertEqual((again.pattern_width, again.pattern_height), (2, 2))
            self.assertEqual(list(again.pattern_data), TWO_BY_TWO)
            layer.update()
            width, pixels = rendered(image)
            # The layer covers the 32x32 canvas from its corner: the pattern
            # repeats from there; the half-transparent pixel shows over the
            # white background.
            at = lambda x, y: pixels[y * width + x]
            self.assertEqual([at(0, 0), at(1, 0), at(0, 1), at(2, 2), at(31, 30)],
                             [0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00])
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            fill = PatternFillSettings._cast_as(fill_layer(back).fill_settings).value
            self.assertEqual((fill.pattern_width, fill.pattern_height), (2, 2))
            self.assertEqual(list(fill.pattern_data), TWO_BY_TWO)
            pattern_id = fill.pattern_id
        if HAVE_PSD_TOOLS:
            import tempfile
            with tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "edited.psd")
                with open(path, "wb") as fh:
                    fh.write(data)
                theirs = psd_tools_blocks(path)["patterns"]["Patt"]
            # The old pattern stays (other fills may name it); the new one follows.
            self.assertEqual([(p["width"], p["height"]) for p in theirs], [(128, 128), (2, 2)])
            self.assertEqual(theirs[1]["rgba"], argb_digest(TWO_BY_TWO))
            self.assertEqual(theirs[1]["id"], pattern_id)

    @unittest.skipUnless(os.path.exists(EMPTY_LAYER), "no corpus at " + CORPUS)
    def test_a_layer_brings_its_pattern_to_another_document(self):
        # Added, given among the layers, or taken out and added: the
        # document the layer joins keeps the pattern it paints with.
        def added(source, target):
            target.add_layer(fill_layer(source))

        def listed(source, target):
            target.layers = list(target.layers) + [fill_layer(source)]

        def taken_out(source, target):
            layer = fill_layer(source)
            source.layers = [l for l in source.layers if FillLayer._cast_as(l).value is None]
            target.add_layer(layer)

        for name, move in (("added", added), ("listed", listed), ("taken out first", taken_out)):
            with self.subTest(name), PsdImage(PATTERN_FILL) as source, PsdImage(EMPTY_LAYER) as target:
                pixels = list(PatternFillSettings._cast_as(fill_layer(source).fill_settings).value.pattern_data)
                move(source, target)
                with PsdImage(io.BytesIO(saved(target))) as back:
                    fill = PatternFillSettings._cast_as(fill_layer(back).fill_settings).value
                    self.assertEqual((fill.pattern_width, fill.pattern_height), (128, 128))
                    self.assertEqual(list(fill.pattern_data), pixels)

    @unittest.skipUnless(HAVE_PSD_TOOLS, "psd-tools is missing")
    def test_a_brought_pattern_goes_where_the_document_keeps_its_own(self):
        # A 16-bit document keeps its patterns in Pat2, a 32-bit one in
        # Pat3. A document that paints other pixels under the pattern's
        # identifier keeps them: the layer's pattern joins under a new one.
        import tempfile
        from test_vector_pattern_resources import resources_by_key_list, fourcc

        def replaced(target):
            # The target's pattern of the same identifier, of other pixels.
            patt = lr.PattResource._cast_as(resources_by_key_list(target.global_layer_resources)[fourcc(b"Patt")]).value
            mine = lr.PattResourceData()
            mine.set_pattern(TWO_BY_TWO, Rectangle(0, 0, 2, 2))
            mine.pattern_id = list(patt.patterns)[0].pattern_id
            patt.patterns = [mine]

        cases = (("16 bits", os.path.join(CORPUS, "psdtools", "colormodes", "4x4_16bit_rgb.psd"), None, "Pat2"),
                 ("32 bits", os.path.join(CORPUS, "psdtools", "32bit5x5.psd"), None, "Pat3"),
                 ("another of its identifier", PATTERN_FILL, replaced, "Patt"))
        for name, path, prepare, key in cases:
            with self.subTest(name), PsdImage(PATTERN_FILL) as source, PsdImage(path) as target, \
                    tempfile.TemporaryDirectory() as tmp:
                fill = PatternFillSettings._cast_as(fill_layer(source).fill_settings).value
                pixels, pattern_id = list(fill.pattern_data), fill.pattern_id.rstrip("\x00")
                if prepare:
                    prepare(target)
                count = len(target.layers)
                target.add_layer(fill_layer(source))
                out = saved_path(target, tmp, "brought.psd")
                with PsdImage(out) as back:
                    brought = PatternFillSettings._cast_as(
                        FillLayer._cast_as(back.layers[count]).value.fill_settings).value
                    self.assertEqual(list(brought.pattern_data), pixels)
                    brought_id = brought.pattern_id.rstrip("\x00")
                    if prepare:
                        kept = PatternFillSettings._cast_as(fill_layer(back).fill_settings).value
                        self.assertEqual(list(kept.pattern_data), TWO_BY_TWO)
                theirs = psd_tools_blocks(out)["patterns"]
                self.assertEqual([k for k in ("Patt", "Pat2", "Pat3") if theirs.get(k)], [key])
                listed = theirs[key]
                self.assertEqual(listed[-1]["rgba"], argb_digest(pixels))
                self.assertEqual(listed[-1]["id"], brought_id)
                if prepare:
                    self.assertEqual([p["id"] for p in listed], [pattern_id, brought_id])
                    self.assertNotEqual(brought_id, pattern_id)
                    self.assertRegex(brought_id, "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                else:
                    self.assertEqual(brought_id, pattern_id)

    @unittest.skipUnless(os.path.exists(EMPTY_LAYER), "no corpus at " + CORPUS)
    def test_a_refused_move_brings_no_pattern(self):
        # A layer painting with a pattern of its document is refused: given
        # twice among the layers once taken out of its document, or a group
        # given to a group. The target saves as it was read.
        def twice(source, target):
            layer = fill_layer(source)
            source.layers = []
            target.layers = list(target.layers) + [layer, layer]

        def group_into_group(source, target):
            group = next(LayerGroup._cast_as(l).value for l in source.layers if l.name == "group")
            settings = group.blending_options.add_pattern_overlay().settings
            settings.pattern_width, settings.pattern_height = 2, 2
            settings.pattern_data = TWO_BY_TWO
            self.assertEqual(list(settings.pattern_data), TWO_BY_TWO)
            into = next(LayerGroup._cast_as(l).value for l in target.layers if l.name == "group")
            into.add_layer(group)

        for name, move, path in (("twice", twice, PATTERN_FILL),
                                 ("a group into a group", group_into_group, EMPTY_LAYER)):
            with self.subTest(name), PsdImage(path) as source, PsdImage(EMPTY_LAYER) as target:
                before = saved(target)
                with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
                    move(source, target)
                self.assertEqual(saved(target), before)
        # Given once, the layer moves in with its pattern.
        with PsdImage(PATTERN_FILL) as source, PsdImage(EMPTY_LAYER) as target:
            layer = fill_layer(source)
            source.layers = []
            target.layers = list(target.layers) + [layer]
            fill = PatternFillSettings._cast_as(fill_layer(target).fill_settings).value
            self.assertEqual((fill.pattern_width, fill.pattern_height), (128, 128))

    @unittest.skipUnless(os.path.exists(INDEXED), "no corpus at " + CORPUS)
    def test_a_move_the_document_cannot_take_changes_neither_document(self):
        # An indexed document keeps no layer pixels: the pattern-fill layer
        # added or listed, as a layer of its document or taken out of it
        # first, is refused. The target saves as it was read, also where it
        # paints other pixels under the layer's pattern identifier, and the
        # layer still paints its own pattern.
        def colliding(target, pattern_id):
            mine = lr.PattResourceData()
            mine.set_pattern(TWO_BY_TWO, Rectangle(0, 0, 2, 2))
            mine.pattern_id = pattern_id
            target.global_layer_resources = list(target.global_layer_resources) + [
                lr.PattResource(lr.PattResource.TYPE_TOOL_KEY, [mine])]

        def added(target, layer):
            target.add_layer(layer)

        def listed(target, layer):
            target.layers = list(target.layers) + [layer]

        for name, move in (("added", added), ("listed", listed)):
            for taken_out in (False, True):
                for collide in (False, True):
                    with self.subTest(name, taken_out=taken_out, collide=collide), \
                            PsdImage(PATTERN_FILL) as source, PsdImage(INDEXED) as target:
                        layer = fill_layer(source)
                        fill = PatternFillSettings._cast_as(layer.fill_settings).value
                        pattern_id, pixels = fill.pattern_id, list(fill.pattern_data)
                        if collide:
                            colliding(target, pattern_id.rstrip("\x00"))
                        if taken_out:
                            source.layers = []
                        before = saved(target)
                        with self.assertRaisesRegex(RuntimeError, "NotSupportedException"):
                            move(target, layer)
                        self.assertEqual(saved(target), before)
                        fill = PatternFillSettings._cast_as(layer.fill_settings).value
                        self.assertEqual(fill.pattern_id, pattern_id)
                        self.assertEqual((fill.pattern_width, fill.pattern_height), (128, 128))
                        self.assertEqual(list(fill.pattern_data), pixels)

    @unittest.skipUnless(HAVE_PSD_TOOLS, "psd-tools is missing")
    def test_patterns_follow_the_document_to_another_depth(self):
        # Saved at 16 bits the document keeps its patterns in Pat2, as
        # Photoshop does; a pattern given there joins them, and saved at 8
        # bits again they all are in Patt.
        from test_psd_document import PsdOptions

        def at_depth(image, depth, directory, name):
            options = PsdOptions()
            options.channel_bits_count, options.channels_count = depth, 3
            path = os.path.join(directory, name)
            image.save(path, options)
            return path

        def lists(path):
            return {k: [p["rgba"] for p in v] for k, v in psd_tools_blocks(path)["patterns"].items() if v}

        with tempfile.TemporaryDirectory() as tmp:
            with PsdImage(PATTERN_FILL) as image:
                original = argb_digest(PatternFillSettings._cast_as(fill_layer(image).fill_settings).value.pattern_data)
                deep = at_depth(image, 16, tmp, "16.psd")
            self.assertEqual(lists(deep), {"Pat2": [original]})
            with PsdImage(deep) as image:
                fill = PatternFillSettings._cast_as(fill_layer(image).fill_settings).value
                fill.pattern_width, fill.pattern_height = 2, 2
                fill.pattern_data = TWO_BY_TWO
                edited = saved_path(image, tmp, "edited16.psd")
                flat = at_depth(image, 8, tmp, "8.psd")
            both = [original, argb_digest(TWO_BY_TWO)]
            self.assertEqual(lists(edited), {"Pat2": both})
            self.assertEqual(lists(flat), {"Patt": both})
            for path in (edited, flat):
                with PsdImage(path) as back:
                    fill = PatternFillSettings._cast_as(fill_layer(back).fill_settings).value
                    self.assertEqual(list(fill.pattern_data), TWO_BY_TWO)

    def test_a_fill_of_its_own_brings_its_pattern_into_the_document(self):
        own = PatternFillSettings()
        self.assertEqual((own.pattern_width, own.pattern_height, len(own.pattern_data)), (0, 0, 0))
        own.pattern_width = 2
        own.pattern_height = 2
        own.pattern_data = TWO_BY_TWO
        own.pattern_name = "Corners"
        self.assertEqual(list(own.pattern_data), TWO_BY_TWO)
        with PsdImage(PATTERN_FILL) as image:
            layer = fill_layer(image)
            layer.fill_settings = own
            fill = PatternFillSettings._cast_as(layer.fill_settings).value
            self.assertEqual((fill.pattern_name, fill.pattern_width), ("Corners", 2))
            self.assertEqual(list(fill.pattern_data), TWO_BY_TWO)

    def test_sizes_and_data_are_checked(self):
        fill = PatternFillSettings()
        for bad in (0, -3, 30001):
            with self.subTest(side=bad):
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    fill.pattern_width = bad
                with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                    fill.pattern_height = bad
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            fill.pattern_data = None
        # A colour item kept with the pattern.
        self.assertEqual(fill.color.to_argb() & 0xFFFFFFFF, 0xFF000000)
        fill.color = Color.from_argb(255, 10, 20, 30)
        self.assertEqual(fill.color.to_argb() & 0xFFFFFFFF, 0xFF0A141E)


class ShapeStrokeTest(unittest.TestCase):

    @unittest.skipUnless(os.path.exists(EMPTY_LAYER), "no corpus at " + CORPUS)
    def test_a_stroke_set_draws_saves_and_reads_back(self):
        import tempfile
        with PsdImage(EMPTY_LAYER) as image:
            # A black square of 16 pixels at (36, 57), without a stroke.
            index, shape = shapes(image)[0]
            self.assertIsNone(shape.stroke)
            red = ColorFillSettings()
            red.color = Color.red
            given = StrokeSettings()
            given.size = 4
            given.line_alignment = StrokePosition.OUTSIDE
            given.line_join = LineJoinType.ROUND_JOIN
            given.fill = red
            shape.stroke = given
            stroke = shape.stroke
            self.assertIsInstance(stroke, StrokeSettings)
            self.assertEqual(IShapeLayer._cast_as(shape).value.stroke.size, 4.0)
            self.assertEqual((stroke.size, stroke.line_alignment, stroke.line_join, stroke.line_cap),
                             (4.0, StrokePosition.OUTSIDE, LineJoinType.ROUND_JOIN, LineCapType.BUTT_CAP))
            # The stroke is a view: its edits reach the layer.
            stroke.line_dash_set = [2.0, 1.0]
            self.assertEqual(list(shape.stroke.line_dash_set), [2.0, 1.0])
            stroke.line_dash_set = []
            shape.update()
            width, pixels = rendered(image)
            at = lambda x, y: pixels[y * width + x]
            # Outside the square's left edge by two pixels, and inside it.
            self.assertEqual(at(34, 65), 0xFFFF0000)
            self.assertEqual(at(44, 65), 0xFF000000)
            self.assertNotEqual(at(30, 65), 0xFFFF0000)
            with tempfile.TemporaryDirectory() as tmp:
                path = saved_path(image, tmp, "stroked.psd")
                with PsdImage(path) as back:
                    again = dict(shapes(back))[index].stroke
                    self.assertEqual((again.size, again.line_alignment), (4.0, StrokePosition.OUTSIDE))
                    self.assertEqual(again.fill.color.to_argb() & 0xFFFFFFFF, 0xFFFF0000)
                if HAVE_PSD_TOOLS:
                    theirs = outside.oracle_json("pattern_and_stroke_settings/psd_tools_strokes", path)[str(index)]
                    self.assertEqual((theirs["width"], theirs["alignment"], theirs["join"], theirs["cap"],
                                      theirs["content"], theirs["enabled"]),
                                     (4.0, ALIGNMENTS[StrokePosition.OUTSIDE], JOINS[LineJoinType.ROUND_JOIN],
                                      CAPS[LineCapType.BUTT_CAP], "solidColorLayer", True))
                    self.assertEqual([round(theirs["color"][k]) for k in ("Rd  ", "Grn ", "Bl  ")], [255, 0, 0])
            # None takes the stroke away.
            shape.stroke = None
            self.assertIsNone(shape.stroke)

    @unittest.skipUnless(os.path.exists(EMPTY_LAYER) and os.path.exists(PATTERN_FILL), "no corpus at " + CORPUS)
    def test_a_pattern_stroke_brings_its_pattern_along(self):
        # The pattern's pixels are held by the fill alone (given to a stroke
        # of its own), or by another document (a stroke of a layer there):
        # either way the layer's document takes them, and the stroke keeps
        # them through a save.
        def own_stroke(documents):
            own = PatternFillSettings()
            own.pattern_width, own.pattern_height = 2, 2
            own.pattern_data = TWO_BY_TWO
            stroke = StrokeSettings()
            stroke.fill = own
            return stroke, TWO_BY_TWO, 2

        def other_documents_stroke(documents):
            filled = documents.enter_context(PsdImage(PATTERN_FILL))
            pattern = PatternFillSettings._cast_as(fill_layer(filled).fill_settings).value
            other = documents.enter_context(PsdImage(EMPTY_LAYER))
            _, shape = shapes(other)[0]
            shape.stroke = StrokeSettings()
            shape.stroke.fill = pattern
            return shape.stroke, list(pattern.pattern_data), 128

        for name, make in (("of its own", own_stroke), ("of another document", other_documents_stroke)):
            with self.subTest(name), contextlib.ExitStack() as documents:
                image = documents.enter_context(PsdImage(EMPTY_LAYER))
                index, shape = shapes(image)[0]
                stroke, pixels, side = make(documents)
                shape.stroke = stroke
                got = PatternFillSettings._cast_as(shape.stroke.fill).value
                self.assertEqual((got.pattern_width, got.pattern_height), (side, side))
                self.assertEqual(list(got.pattern_data), pixels)
                with PsdImage(io.BytesIO(saved(image))) as back:
                    again = PatternFillSettings._cast_as(dict(shapes(back))[index].stroke.fill).value
                    self.assertEqual(list(again.pattern_data), pixels)

    @unittest.skipUnless(os.path.exists(EMPTY_LAYER), "no corpus at " + CORPUS)
    def test_a_stroke_painting_its_layers_own_pattern_gives_it_within_the_document(self):
        # A layer's stroke effect paints a pattern that the layer alone
        # carries, in a list of its own: the shape of the same document
        # given that stroke's fill paints the same pixels, through a save.
        with PsdImage(EMPTY_LAYER) as image:
            index, shape = shapes(image)[0]
            source = next(l for l in image.layers if l.name == "empty")
            own = lr.PattResourceData()
            own.set_pattern(TWO_BY_TWO, Rectangle(0, 0, 2, 2))
            own.pattern_id = "0f6a7c8e-4b1d-4e2a-9c3b-5d7e9f1a2b3c"
            source.resources = list(source.resources) + [lr.PattResource(lr.PattResource.TYPE_TOOL_KEY, [own])]
            effect = source.blending_options.add_stroke(FillType.PATTERN)
            fill = PatternFillSettings._cast_as(effect.fill_settings).value
            fill.pattern_id = own.pattern_id
            self.assertEqual(list(fill.pattern_data), TWO_BY_TWO)
            shape.stroke = StrokeSettings()
            shape.stroke.fill = fill
            got = PatternFillSettings._cast_as(shape.stroke.fill).value
            self.assertEqual((got.pattern_width, got.pattern_height), (2, 2))
            self.assertEqual(list(got.pattern_data), TWO_BY_TWO)
            # A fill that paints the same pixels where it goes stays as it is.
            again = PatternFillSettings._cast_as(shape.stroke.fill).value
            named = again.pattern_id
            shape.stroke.fill = again
            self.assertEqual(PatternFillSettings._cast_as(shape.stroke.fill).value.pattern_id, named)
            with PsdImage(io.BytesIO(saved(image))) as back:
                kept = PatternFillSettings._cast_as(dict(shapes(back))[index].stroke.fill).value
                self.assertEqual(list(kept.pattern_data), TWO_BY_TWO)

    def test_a_stroke_given_within_the_document_brings_pixels_the_shape_cannot_show_otherwise(self):
        # The shape carries a pattern of its own under the identifier the
        # stroke's fill names, in a colour mode whose pixels are not
        # decoded: given that fill, its stroke takes the fill's pixels along
        # under a new identifier, rather than naming what it cannot show.
        pattern_id = "0f6a7c8e-4b1d-4e2a-9c3b-5d7e9f1a2b3c"

        def own(name):
            p = lr.PattResourceData()
            p.set_pattern(TWO_BY_TWO, Rectangle(0, 0, 2, 2))
            p.pattern_id = pattern_id
            p.name = name
            return lr.PattResource(lr.PattResource.TYPE_TOOL_KEY, [p])

        with PsdImage(EMPTY_LAYER) as image:
            index, _ = shapes(image)[0]
            source = next(l for l in image.layers if l.name == "empty")
            source.resources = list(source.resources) + [own("Given")]
            image.layers[index].resources = list(image.layers[index].resources) + [own("Undecoded")]
            data = bytearray(saved(image))
        # The image mode of the shape's pattern, before its point and name.
        mode = data.index("Undecoded".encode("utf-16-be")) - 12
        self.assertEqual(bytes(data[mode:mode + 4]), b"\0\0\0\3")
        data[mode:mode + 4] = b"\0\0\0\5"
        with PsdImage(io.BytesIO(bytes(data))) as image:
            index, shape = shapes(image)[0]
            source = next(l for l in image.layers if l.name == "empty")
            fill = PatternFillSettings._cast_as(source.blending_options.add_stroke(FillType.PATTERN).fill_settings).value
            fill.pattern_id = pattern_id
            self.assertEqual(list(fill.pattern_data), TWO_BY_TWO)
            shape.stroke = StrokeSettings()
            shape.stroke.fill = fill
            got = PatternFillSettings._cast_as(shape.stroke.fill).value
            self.assertNotEqual(got.pattern_id.rstrip("\x00"), pattern_id)
            self.assertEqual(list(got.pattern_data), TWO_BY_TWO)
            with PsdImage(io.BytesIO(saved(image))) as back:
                kept = PatternFillSettings._cast_as(dict(shapes(back))[index].stroke.fill).value
                self.assertEqual(list(kept.pattern_data), TWO_BY_TWO)

    def test_a_stroke_of_its_own_keeps_values(self):
        s = StrokeSettings()
        self.assertEqual((s.size, s.enabled, s.line_alignment), (1.0, True, StrokePosition.INSIDE))
        s.size = 2.5
        s.enabled = False
        self.assertEqual((s.size, s.enabled), (2.5, False))
        self.assertIsNone(ShapeLayer().stroke)
        with self.assertRaises(TypeError):
            ShapeLayer().stroke = 5


@unittest.skipUnless(os.path.exists(GRADIENTS), "no corpus at " + CORPUS)
class GradientFillLimitsTest(unittest.TestCase):

    @staticmethod
    def parts(raw):
        return [(c.full_name, c.value) for c in raw.components]

    def gradient_fill(self, image, name):
        layer = next(l for l in image.layers if l.name == name)
        return next(lr.GdFlResource._cast_as(r).value for r in layer.resources
                    if lr.GdFlResource._cast_as(r).value is not None)

    def test_noise_limits_read_and_written(self):
        with PsdImage(GRADIENTS) as image:
            g = self.gradient_fill(image, "Roughness 50 + R 0-0")
            self.assertEqual(g.color_model, "RGBC")
            # The stored limits (percent, colour components then transparency).
            self.assertEqual(self.parts(g.minimum_color), [("Alpha", 0), ("Red", 0), ("Green", 0), ("Blue", 0)])
            self.assertEqual(self.parts(g.maximum_color),
                             [("Alpha", 65535), ("Red", 0), ("Green", 65535), ("Blue", 65535)])
            g.minimum_color = RawColorHelper.create_argb_16_bit_color(0, 32768, 0, 0)
            data = saved(image)
        with PsdImage(io.BytesIO(data)) as back:
            g = self.gradient_fill(back, "Roughness 50 + R 0-0")
            self.assertEqual(self.parts(g.minimum_color), [("Alpha", 0), ("Red", 32768), ("Green", 0), ("Blue", 0)])
        fresh = lr.GdFlResource()
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            fresh.maximum_color = None


if __name__ == "__main__":
    unittest.main()
