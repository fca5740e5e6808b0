"""Shape layers made and edited from Python: the outline `path` gives is
the layer's own (an edit of the path, of one of its shapes or of one of
their knots reaches the layer, its saved file and psd-tools' reading of
it), and a shape layer is saved with the pixels its settings paint and the
bounds they cover, as Photoshop saves one."""

import io
import os
import tempfile
import unittest

import vemora.psd as psd
import outside
from test_vector_pattern_resources import psd_tools_blocks

layers = psd.fileformats.psd.layers
lr = layers.layerresources
vp = psd.fileformats.core.vectorpaths
PsdImage = psd.fileformats.psd.PsdImage
ShapeLayer = layers.ShapeLayer
PointF = psd.PointF
Ops = vp.PathOperations

WIDTH, HEIGHT = 100, 80
# Fractions of the canvas: a square over pixels 20..60 both ways, a triangle.
SQUARE = [(0.2, 0.25), (0.6, 0.25), (0.6, 0.75), (0.2, 0.75)]
TRIANGLE = [(0.7, 0.25), (0.9, 0.25), (0.8, 0.5)]


def knots(points):
    out = []
    for x, y in points:
        knot = vp.BezierKnotRecord()
        knot.path_points = [PointF(x, y)] * 3  # no curve: both controls on the anchor
        out.append(knot)
    return out


def shape_of(points, operation=Ops.COMBINE_SHAPES):
    shape = lr.PathShape()
    shape.set_items(knots(points))
    shape.path_operations = operation
    return shape


def add_square(image, name):
    layer = image.add_shape_layer()
    layer.name = name
    layer.path.set_items([shape_of(SQUARE)])
    return layer


def shape_layers(image):
    found = ((l.name, ShapeLayer._cast_as(l).value) for l in image.layers)
    return {name: shape for name, shape in found if shape is not None}


def edges(layer):
    return (layer.left, layer.top, layer.right, layer.bottom)


def outline(path):
    """What a path says: its flags (inverted, not linked, disabled), whether
    its fill starts with all pixels, and per shape whether it is closed,
    how it combines and its anchors."""
    def anchor(knot):
        p = knot.path_points[1]
        return (round(p.x, 4), round(p.y, 4))
    return ((path.is_inverted, path.is_not_linked, path.is_disabled), path.is_fill_starts_with_all_pixels,
            [(s.is_closed, int(s.path_operations), [anchor(k) for k in s.get_items()]) for s in path.get_items()])


def their_outline(mask):
    """The same from what psd-tools reads of a vector mask."""
    flags = mask["flags"]
    items = mask["items"]
    initial = [it["value"] for it in items if it["kind"] == "initial"]
    return ((bool(flags & 1), bool(flags & 2), bool(flags & 4)), bool(initial and initial[0]),
            [(it["closed"], it["operation"], [(round(k[2][1], 4), round(k[2][0], 4)) for k in it["knots"]])
             for it in items if it["kind"] == "subpath"])


def move_a_knot(layer):
    layer.path.get_items()[0].get_items()[1].path_points = [PointF(0.9, 0.25)] * 3


def move_a_knot_given_before_its_shape(layer):
    given = knots(TRIANGLE)
    shape = lr.PathShape()
    shape.set_items(given)
    layer.path.set_items([shape])
    given[2].path_points = [PointF(0.8, 0.9)] * 3


def open_and_subtract_the_shape(layer):
    shape = layer.path.get_items()[0]
    shape.is_closed = False
    shape.path_operations = Ops.SUBTRACT_FRONT_SHAPE


def replace_the_knots(layer):
    layer.path.get_items()[0].set_items(knots(TRIANGLE))


def add_a_shape(layer):
    path = layer.path
    path.set_items(list(path.get_items()) + [shape_of(TRIANGLE, Ops.EXCLUDE_OVERLAPPING_SHAPES)])


def set_the_flags(layer):
    path = layer.path
    path.is_inverted = True
    path.is_not_linked = True
    path.is_disabled = True
    path.is_fill_starts_with_all_pixels = True


def square_with(anchors=SQUARE, closed=True, operation=1):
    return ((False, False, False), False, [(closed, operation, anchors)])


# (layer name, edit, the outline after it)
EDITS = [
    ("knot", move_a_knot, square_with([SQUARE[0], (0.9, 0.25), SQUARE[2], SQUARE[3]])),
    ("knot given", move_a_knot_given_before_its_shape, square_with(TRIANGLE[:2] + [(0.8, 0.9)])),
    ("shape", open_and_subtract_the_shape, square_with(closed=False, operation=2)),
    ("knots", replace_the_knots, square_with(TRIANGLE)),
    ("shapes", add_a_shape, ((False, False, False), False, [(True, 1, SQUARE), (True, 0, TRIANGLE)])),
    ("flags", set_the_flags, ((True, True, True), True, [(True, 1, SQUARE)])),
]


class LiveOutlineTest(unittest.TestCase):
    """Each edit on a shape layer of its own, in one document."""

    def test_edits_at_every_level_reach_the_layer(self):
        with tempfile.TemporaryDirectory() as tmp:
            file = os.path.join(tmp, "edited.psd")
            with PsdImage(WIDTH, HEIGHT) as image:
                for name, edit, _ in EDITS:
                    edit(add_square(image, name))
                made = shape_layers(image)
                for name, _, expected in EDITS:
                    with self.subTest(edit=name):
                        self.assertEqual(outline(made[name].path), expected)
                image.save(file)
            with PsdImage(file) as back:
                again = shape_layers(back)
                for name, _, expected in EDITS:
                    with self.subTest(edit=name, read="saved"):
                        self.assertEqual(outline(again[name].path), expected)
                order = [l.name for l in back.layers]
            if outside.HAVE_PSD_TOOLS:
                masks = psd_tools_blocks(file)["layers"]
                for name, _, expected in EDITS:
                    with self.subTest(edit=name, read="psd-tools"):
                        self.assertEqual(their_outline(masks[str(order.index(name))]["vmsk"]), expected)

    def test_what_was_given_to_the_outline_is_refused_once_disposed(self):
        """A knot and a shape made in Python belong to the layer once given
        to its outline: after its document is disposed, their edits are
        refused as the layer's own members are."""
        given = knots(TRIANGLE)
        shape = lr.PathShape()
        with PsdImage(WIDTH, HEIGHT) as image:
            layer = add_square(image, "square")
            shape.set_items(given)
            layer.path.set_items([shape])
        edits = [("knot", lambda: setattr(given[0], "path_points", [PointF(0.5, 0.5)] * 3)),
                 ("knot's shape", lambda: setattr(shape, "is_closed", False)),
                 ("shape's knots", lambda: shape.set_items(knots(SQUARE)))]
        for what, edit in edits:
            with self.subTest(edited=what), self.assertRaisesRegex(Exception, "System.ObjectDisposedException"):
                edit()

    def test_the_pixels_follow_an_edited_outline_on_update(self):
        with PsdImage(WIDTH, HEIGHT) as image:
            layer = add_square(image, "square")
            layer.update()
            self.assertEqual(edges(layer), (19, 19, 61, 61))
            move_a_knot(layer)
            layer.update()
            self.assertEqual(edges(layer), (19, 19, 91, 61))


def composite(image):
    out = io.BytesIO()
    image.save(out, psd.imageoptions.PngOptions())
    drawn = psd.RasterImage._cast_as(psd.Image.load(io.BytesIO(out.getvalue()))).value
    return list(drawn.load_argb_32_pixels(psd.Rectangle(0, 0, drawn.width, drawn.height)))


def middle_row(layer):
    """The ARGB pixels of a layer's middle row, as it stores them."""
    pixels = layer.load_argb_32_pixels(psd.Rectangle(0, layer.height // 2, layer.width, 1))
    return [p & 0xFFFFFFFF for p in pixels]


def as_rgba(argb):
    return [(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24]


class ShapePixelsTest(unittest.TestCase):

    def check_saved(self, file, expected):
        """The saved layers' bounds and middle rows, by name, as this module
        and psd-tools read them."""
        with PsdImage(file) as back:
            shapes = shape_layers(back)
            for name, (bounds, row) in expected.items():
                self.assertEqual(edges(shapes[name]), bounds, name)
                self.assertEqual(middle_row(shapes[name]), row, name)
        if outside.HAVE_PSD_TOOLS:
            theirs = outside.oracle_json("shape_outlines/psd_tools_pixels", file)
            for name, (bounds, row) in expected.items():
                self.assertEqual(tuple(theirs[name]["bbox"]), bounds, name)
                self.assertEqual(theirs[name]["row"], [as_rgba(p) for p in row], name)

    def test_update_stores_what_the_settings_paint(self):
        red = layers.fillsettings.ColorFillSettings()
        red.color = psd.Color.red
        outside_stroke = lr.strokeresources.StrokeSettings()
        outside_stroke.size = 4
        outside_stroke.line_alignment = layers.layereffects.StrokePosition.OUTSIDE
        outside_stroke.fill = red
        black, clear = 0xFF000000, 0
        # (stroke, bounds, the middle row): the square of 40 pixels and its
        # stroke, within a transparent pixel on each side.
        cases = [
            (None, (19, 19, 61, 61), [clear] + [black] * 40 + [clear]),
            (outside_stroke, (15, 15, 65, 65), [clear] + [0xFFFF0000] * 4 + [black] * 40 + [0xFFFF0000] * 4 + [clear]),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for stroke, bounds, row in cases:
                with self.subTest(stroke=stroke is not None):
                    file = os.path.join(tmp, "shape.psd")
                    with PsdImage(WIDTH, HEIGHT) as image:
                        layer = add_square(image, "square")
                        if stroke is not None:
                            layer.stroke = stroke
                        self.assertEqual(edges(layer), (0, 0, 0, 0))  # drawn from its settings
                        drawn = composite(image)
                        layer.update()
                        self.assertEqual(edges(layer), bounds)
                        self.assertEqual(middle_row(layer), row)
                        # Stored, the pixels show as the settings did.
                        self.assertEqual(composite(image), drawn)
                        image.save(file)
                    self.check_saved(file, {"square": (bounds, row)})

    def test_a_shape_never_updated_is_saved_with_its_pixels(self):
        with tempfile.TemporaryDirectory() as tmp:
            first, second = os.path.join(tmp, "first.psd"), os.path.join(tmp, "second.psd")
            with PsdImage(WIDTH, HEIGHT) as image:
                layer = add_square(image, "square")
                drawn = composite(image)
                image.save(first)
                self.assertEqual(composite(image), drawn)
                image.save(second)
            row = [0] + [0xFF000000] * 40 + [0]
            for file in (first, second):
                with self.subTest(file=os.path.basename(file)):
                    self.check_saved(file, {"square": ((19, 19, 61, 61), row)})

    def test_an_outline_edited_after_a_save_is_drawn_and_saved_as_edited(self):
        """A save paints a shape drawn from its settings; an edit of the
        outline after it still shows, and the next save stores the pixels
        of the edited outline, as if the first save had not been made."""
        def invert_the_mask_resource(layer):
            mask = next(r for r in layer.resources if lr.VmskResource._is_assignable(r))
            lr.VectorPathDataResource._cast_as(mask).value.is_inverted = True

        edits = [(name, edit) for name, edit, _ in EDITS] + [("mask resource", invert_the_mask_resource)]
        for name, edit in edits:
            with self.subTest(edit=name):
                with PsdImage(WIDTH, HEIGHT) as image:
                    edit(add_square(image, "square"))
                    expected = composite(image)
                    image.save(io.BytesIO())
                    stored = edges(shape_layers(image)["square"])
                with PsdImage(WIDTH, HEIGHT) as image:
                    layer = add_square(image, "square")
                    before = composite(image)
                    image.save(io.BytesIO())
                    edit(layer)
                    self.assertEqual(composite(image), expected)
                    out = io.BytesIO()
                    image.save(out)
                    self.assertNotEqual(expected, before)
                with PsdImage(io.BytesIO(out.getvalue())) as back:
                    self.assertEqual(edges(shape_layers(back)["square"]), stored)
                    self.assertEqual(composite(back), expected)

    def test_a_saved_shape_masked_or_transformed_is_drawn_after_an_outline_edit(self):
        """A mask given to a shape a save painted, or an edit of the whole
        document that moves or resamples its pixels, leaves it standing for
        its settings: an outline edit after it shows as without the save."""
        def left_half_mask(layer, image):
            mask = layers.LayerMaskDataShort()
            mask.left, mask.top, mask.right, mask.bottom = 0, 0, WIDTH // 2, HEIGHT
            mask.image_data = bytes([255]) * (WIDTH // 2 * HEIGHT)
            mask.default_color = 0
            layer.add_layer_mask(mask)

        operations = [
            ("layer mask", left_half_mask),
            ("resize", lambda layer, image: image.resize(50, 40)),
            ("crop", lambda layer, image: image.crop(psd.Rectangle(5, 5, 80, 60))),
            ("rotate_flip", lambda layer, image: image.rotate_flip(psd.RotateFlipType.ROTATE_180_FLIP_NONE)),
        ]
        for name, operation in operations:
            with self.subTest(operation=name):
                with PsdImage(WIDTH, HEIGHT) as image:
                    layer = add_square(image, "square")
                    operation(layer, image)
                    move_a_knot(layer)
                    expected = composite(image)
                with PsdImage(WIDTH, HEIGHT) as image:
                    layer = add_square(image, "square")
                    image.save(io.BytesIO())
                    painted = composite(image)
                    operation(layer, image)
                    move_a_knot(layer)
                    self.assertEqual(composite(image), expected)
                    self.assertNotEqual(composite(image), painted)

    def test_a_saved_shape_whose_colours_were_edited_keeps_its_pixels(self):
        # Also after a document edit that was refused: it leaves nothing
        # behind that would take the colour edit for the shape's own.
        refused = {
            "nothing": lambda image: None,
            "an empty crop": lambda image: image.crop(psd.Rectangle(5, 5, 0, 0)),
            "a resize to nothing": lambda image: image.resize(0, 0),
        }
        for name, refuse in refused.items():
            with self.subTest(before=name), PsdImage(WIDTH, HEIGHT) as image:
                layer = add_square(image, "square")
                image.save(io.BytesIO())
                try:
                    refuse(image)
                except Exception:
                    pass
                image.adjust_brightness(100)
                shown = composite(image)
                move_a_knot(layer)
                self.assertEqual(edges(layer), (19, 19, 61, 61))
                self.assertEqual(composite(image), shown)

    def test_pixels_drawn_over_a_saved_shape_stay_through_an_outline_edit(self):
        with PsdImage(WIDTH, HEIGHT) as image:
            layer = add_square(image, "square")
            image.save(io.BytesIO())
            layer.set_argb_32_pixel(1, 1, 0xFF00FF00 - (1 << 32))
            move_a_knot(layer)
            self.assertEqual(edges(layer), (19, 19, 61, 61))
            self.assertEqual(layer.get_argb_32_pixel(1, 1) & 0xFFFFFFFF, 0xFF00FF00)


if __name__ == "__main__":
    unittest.main()
