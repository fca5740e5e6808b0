"""Warp settings as a Python program uses them: made from mesh points, a
style or descriptor structures, every property read and written back."""

import os
import tempfile
import unittest
import support

import vemora.psd as psd
from vemora.psd import PointF, Rectangle, Size

warp = psd.fileformats.psd.layers.warp
WarpSettings = warp.WarpSettings
WarpStyles = warp.WarpStyles
WarpRotates = warp.WarpRotates
RenderQuality = warp.RenderQuality
lr = psd.fileformats.psd.layers.layerresources
tts = lr.typetoolinfostructures
ClassID = lr.ClassID
PsdImage = psd.fileformats.psd.PsdImage
TextLayer = psd.fileformats.psd.layers.TextLayer

CORPUS = support.CORPUS
SIMPLE2 = os.path.join(CORPUS, "agpsd", "text-simple2", "src.psd")


def grid(x, y, w, h):
    """The sixteen control points of a rectangle left as it is."""
    return [PointF(x + w * i / 3.0, y + h * j / 3.0) for j in range(4) for i in range(4)]


def coords(points):
    return [(round(p.x, 4), round(p.y, 4)) for p in points]


class WarpSettingsTest(unittest.TestCase):

    def test_mesh_points_and_bounds(self):
        points = grid(0, 0, 300, 90)
        points[5] = PointF(120.5, 40.25)
        s = WarpSettings(points, Rectangle(0, 0, 300, 90))
        self.assertEqual(s.style, WarpStyles.CUSTOM)
        self.assertEqual(coords(s.mesh_points), coords(points))
        b = s.bounds
        self.assertEqual((b.x, b.y, b.width, b.height), (0, 0, 300, 90))
        self.assertEqual((s.grid_size.width, s.grid_size.height), (4, 4))
        self.assertEqual(s.value, 0.0)
        self.assertEqual(s.rotate, WarpRotates.HORIZONTAL)
        with self.assertRaises(AttributeError):
            s.bounds = Rectangle(0, 0, 1, 1)

    def test_every_property_writes_back(self):
        s = WarpSettings(grid(10, 20, 60, 30), Rectangle(10, 20, 60, 30), WarpStyles.ARC)
        self.assertEqual(s.style, WarpStyles.ARC)
        cases = [
            ("style", WarpStyles.FLAG),
            ("rotate", WarpRotates.VERTICAL),
            ("value", -42.5),
            ("render_quality", RenderQuality.GOOD),
        ]
        for name, value in cases:
            with self.subTest(name):
                setattr(s, name, value)
                self.assertEqual(getattr(s, name), value)
        self.assertEqual(int(s.render_quality), 130)
        s.value = 1
        self.assertEqual(s.value, 1.0)
        s.style = WarpStyles.CUSTOM
        moved = grid(0, 0, 10, 10)
        s.mesh_points = moved
        self.assertEqual(coords(s.mesh_points), coords(moved))
        s.grid_size = Size(7, 4)
        self.assertEqual((s.grid_size.width, s.grid_size.height), (7, 4))
        s.grid_size = Size(4, 4)
        self.assertEqual((s.grid_size.width, s.grid_size.height), (4, 4))

    def test_values_refused(self):
        s = WarpSettings(grid(0, 0, 9, 9), Rectangle(0, 0, 9, 9))
        with self.assertRaisesRegex(TypeError, "RenderQuality"):
            s.render_quality = 130
        with self.assertRaisesRegex(TypeError, "numeric argument expected"):
            s.value = True
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            s.grid_size = Size(5, 4)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            s.mesh_points = None
        self.assertEqual(RenderQuality(260), RenderQuality.EXCELLENT)
        with self.assertRaises(ValueError):
            RenderQuality(5)

    def test_identity_styles_give_the_grid_at_thirds(self):
        # No warp, and a style bent by nothing, leave the bounds as they are.
        for style in (WarpStyles.NONE, WarpStyles.ARC, WarpStyles.TWIST):
            with self.subTest(style):
                s = WarpSettings([], Rectangle(0, 0, 30, 60), style)
                self.assertEqual(coords(s.mesh_points), coords(grid(0, 0, 30, 60)))

    def test_bent_styles_give_their_patch(self):
        bent = WarpSettings([], Rectangle(0, 0, 30, 60), WarpStyles.ARC)
        bent.value = 50
        points = coords(bent.mesh_points)
        self.assertEqual(len(points), 16)
        self.assertNotEqual(points, coords(grid(0, 0, 30, 60)))
        # Bowed up in the middle, left and right mirrored.
        self.assertLess(points[1][1], points[0][1])
        for j in range(4):
            for i in range(4):
                p, q = points[4 * j + i], points[4 * j + 3 - i]
                self.assertAlmostEqual(p[0], 30 - q[0], places=3)
                self.assertAlmostEqual(p[1], q[1], places=3)
        # Turned vertical: the same bend on the frame turned a quarter.
        turned = WarpSettings([], Rectangle(0, 0, 60, 30), WarpStyles.ARC)
        turned.value = 50
        turned.rotate = WarpRotates.VERTICAL
        t = coords(turned.mesh_points)
        for j in range(4):
            for i in range(4):
                self.assertAlmostEqual(t[4 * j + i][0], points[4 * i + j][1], places=3)
                self.assertAlmostEqual(t[4 * j + i][1], points[4 * i + j][0], places=3)

    def test_from_descriptor_structures(self):
        style = tts.EnumeratedDescriptorStructure(ClassID("warpStyle"), ClassID("warpStyle"), ClassID("warpArc"))
        value = tts.DoubleStructure(ClassID("warpValue"))
        value.value = 25.0
        rotate = tts.EnumeratedDescriptorStructure(ClassID("warpRotate"), ClassID("Ornt"), ClassID("Vrtc"))
        s = WarpSettings(warp_items=[style, value, rotate], bounds=Rectangle(0, 0, 40, 20))
        self.assertEqual(s.style, WarpStyles.ARC)
        self.assertEqual(s.value, 25.0)
        self.assertEqual(s.rotate, WarpRotates.VERTICAL)
        b = s.bounds
        self.assertEqual((b.x, b.y, b.width, b.height), (0, 0, 40, 20))
        empty = WarpSettings(warp_items=None, bounds=Rectangle(0, 0, 4, 4))
        self.assertEqual(empty.style, WarpStyles.NONE)

    def test_constructor_attempts(self):
        with self.assertRaises(TypeError) as e:
            WarpSettings()
        self.assertEqual(len(e.exception.args[0]), 4)
        with self.assertRaises(TypeError):
            WarpSettings(grid(0, 0, 1, 1), Rectangle(0, 0, 1, 1), 2)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            WarpSettings(None, Rectangle(0, 0, 1, 1))
        # One argument is a placed resource, which may not be null.
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            WarpSettings(None)


@unittest.skipUnless(os.path.exists(SIMPLE2), "no corpus")
class TextLayerWarpTest(unittest.TestCase):
    """A text layer's warp, read from its type-tool record and written back
    into it, through a save and a new load."""

    def text_layer(self, image):
        for layer in image.layers:
            cast = TextLayer._cast_as(layer).value
            if cast is not None:
                return cast
        self.fail("no text layer")

    def test_warp_of_a_text_layer_written_back(self):
        f = tempfile.NamedTemporaryFile(suffix=".psd", delete=False)
        f.close()
        try:
            with PsdImage(SIMPLE2) as image:
                layer = self.text_layer(image)
                settings = layer.warp_settings
                self.assertEqual(settings.style, WarpStyles.NONE)
                self.assertEqual(settings.value, 0.0)
                settings.style = WarpStyles.FLAG
                settings.value = 30
                self.assertEqual(layer.warp_settings.style, WarpStyles.FLAG)
                other = WarpSettings([], Rectangle(0, 0, 10, 10), WarpStyles.BULGE)
                other.rotate = WarpRotates.VERTICAL
                layer.warp_settings = other
                image.save(f.name)
            with PsdImage(f.name) as image:
                settings = self.text_layer(image).warp_settings
                self.assertEqual(settings.style, WarpStyles.BULGE)
                self.assertEqual(settings.rotate, WarpRotates.VERTICAL)
                layer = self.text_layer(image)
                layer.warp_settings = None
                self.assertEqual(layer.warp_settings.style, WarpStyles.NONE)
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
