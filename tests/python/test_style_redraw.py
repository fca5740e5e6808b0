"""Edits of what layers are drawn from (the global light their effects
follow, a fill layer's settings, a shape's stroke) show in the composite at
once, and a save writes the merged image they make."""

import os
import unittest

import vemora.psd as psd
import outside
import support
from support import TmpDir

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
resources = psd.fileformats.psd.resources
fs = layers.fillsettings
FillLayer = layers.filllayers.FillLayer
ShapeLayer = layers.ShapeLayer
PngOptions = psd.imageoptions.PngOptions

CORPUS = support.CORPUS
HAVE_CORPUS = os.path.isdir(CORPUS)
EFFECTS = os.path.join(CORPUS, "agpsd", "effects", "src.psd")
PATTERN_FILL = os.path.join(CORPUS, "psdtools", "layers", "pattern-fill.psd")
SHAPE = os.path.join(CORPUS, "agpsd", "key-origin-shape-bbox", "src.psd")


def pixels(image):
    return list(image.load_argb_32_pixels(image.bounds))


def changed(a, b):
    return sum(1 for p, q in zip(a, b) if p != q)


class StyleTest(TmpDir):
    def assert_merged_shows(self, saved, layer=None):
        """The saved document's merged image is its composite as drawn now
        (and so are the stored pixels of record `layer`, when given, in a
        document of that layer alone)."""
        png = self.path("drawn.png")
        with PsdImage(saved) as image:
            image.save(png, PngOptions())
        if outside.HAVE_PSD_TOOLS:
            off = int(outside.oracle("style_redraw/pixels_off", saved, png).decode("ascii"))
            self.assertEqual(off, 0)
            if layer is not None:
                off = int(outside.oracle("style_redraw/pixels_off", saved, png, str(layer)).decode("ascii"))
                self.assertEqual(off, 0)


def altitude_block(image):
    for block in image.image_resources:
        altitude = resources.GlobalAltitudeResource._cast_as(block).value
        if altitude is not None:
            return altitude
    raise AssertionError("no global altitude resource")


def set_angle(image):
    image.global_angle = 30


def set_altitude(image):
    altitude_block(image).altitude = 70


def replace_angle_block(image):
    angle = resources.GlobalAngleResource()
    angle.global_angle = 30
    kept = [b for b in image.image_resources if resources.GlobalAngleResource._cast_as(b).value is None]
    image.image_resources = kept + [angle]


@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestGlobalLight(StyleTest):
    def test_an_edit_of_the_light_redraws_the_effects_that_follow_it(self):
        for name, edit in (("global_angle", set_angle), ("altitude resource", set_altitude),
                           ("resource list", replace_angle_block)):
            with self.subTest(edit=name):
                out = self.path("light.psd")
                with PsdImage(EFFECTS) as image:
                    before = pixels(image)
                    edit(image)
                    after = pixels(image)
                    self.assertGreater(changed(before, after), 100)
                    image.save(out)
                with PsdImage(out) as image:
                    self.assertEqual(changed(pixels(image), after), 0)
                self.assert_merged_shows(out)

    def test_the_same_light_set_again_changes_nothing(self):
        out = self.path("same.psd")
        with PsdImage(EFFECTS) as image:
            before = pixels(image)
            image.global_angle = image.global_angle
            self.assertEqual(changed(before, pixels(image)), 0)
            image.save(out)
        with open(EFFECTS, "rb") as f, open(out, "rb") as g:
            self.assertEqual(f.read(), g.read())


def pattern_fill_layer(image):
    return next(f for f in (FillLayer._cast_as(l).value for l in image.layers) if f is not None)


@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestFillLayerEdits(StyleTest):
    def test_an_edit_of_a_fill_with_pixels_redraws_it(self):
        def through_view(layer):
            fs.PatternFillSettings._cast_as(layer.fill_settings).value.scale = 50

        def reassigned(layer):
            settings = fs.PatternFillSettings._cast_as(layer.fill_settings).value
            settings.scale = 50
            layer.fill_settings = settings

        for name, edit in (("view", through_view), ("reassigned", reassigned)):
            with self.subTest(edit=name):
                out = self.path("fill.psd")
                with PsdImage(PATTERN_FILL) as image:
                    before = pixels(image)
                    layer = pattern_fill_layer(image)
                    size = (layer.width, layer.height)
                    edit(layer)
                    after = pixels(image)
                    self.assertGreater(changed(before, after), 100)
                    image.save(out)
                with PsdImage(out) as image:
                    self.assertEqual(changed(pixels(image), after), 0)
                    layer = pattern_fill_layer(image)
                    # The layer keeps pixels, painted anew.
                    self.assertEqual((layer.width, layer.height), size)
                    self.assertEqual(fs.PatternFillSettings._cast_as(layer.fill_settings).value.scale, 50)
                self.assert_merged_shows(out, layer=0)

    def test_a_fill_only_read_keeps_its_pixels(self):
        out = self.path("read.psd")
        with PsdImage(PATTERN_FILL) as image:
            layer = pattern_fill_layer(image)
            size = (layer.width, layer.height)
            self.assertGreater(fs.PatternFillSettings._cast_as(layer.fill_settings).value.scale, 0)
            image.save(out)
        with PsdImage(out) as image:
            layer = pattern_fill_layer(image)
            self.assertEqual((layer.width, layer.height), size)


@unittest.skipUnless(HAVE_CORPUS, "no corpus")
class TestShapeStrokes(StyleTest):
    def test_a_gradient_stroke_is_drawn_and_saved_in_the_merged_image(self):
        out = self.path("stroke.psd")
        with PsdImage(SHAPE) as image:
            shape = next(s for s in (ShapeLayer._cast_as(l).value for l in image.layers) if s is not None)
            stroke = shape.stroke
            stroke.fill = fs.GradientFillSettings()
            shape.stroke = stroke
            shape.update()
            drawn = pixels(image)
            image.save(out)
            self.assert_merged_shows(out)
            stroke = shape.stroke
            self.assertEqual(stroke.fill.fill_type, fs.FillType.GRADIENT)
            stroke.enabled = False
            shape.stroke = stroke
            shape.update()
            self.assertGreater(changed(drawn, pixels(image)), 1000)


if __name__ == "__main__":
    unittest.main()
