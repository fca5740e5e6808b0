"""Raw colours of gradient stops and noise limits, and a gradient map
layer's settings: read from the descriptors and records, written back,
drawn, and read back by psd-tools."""

import unittest

import vemora.psd as psd
import outside
from test_layers import TmpDir

PsdImage = psd.fileformats.psd.PsdImage
layers = psd.fileformats.psd.layers
fs = layers.fillsettings
gradient = layers.gradient
rawcolor = psd.fileformats.psd.core.rawcolor
RawColorHelper = rawcolor.RawColorHelper
Color = psd.Color
Layer = layers.Layer
Rectangle = psd.Rectangle


def parts(raw):
    return [(c.full_name, c.value) for c in raw.components]


def pixel(image):
    v = image.load_argb_32_pixels(Rectangle(0, 0, 1, 1))[0] & 0xFFFFFFFF
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


class TestStopColors(TmpDir):
    def test_raw_color_and_color_mode_of_a_stop(self):
        point = fs.GradientColorPoint(Color.from_argb(255, 10, 20, 30), 0, 50)
        self.assertEqual(point.color_mode, 3)
        raw = point.raw_color
        self.assertIsInstance(raw, rawcolor.RawColor)
        self.assertEqual(raw.color_mode, 3)
        self.assertEqual(parts(raw), [("Alpha", 255), ("Red", 10), ("Green", 20), ("Blue", 30)])
        self.assertEqual(raw.get_as_int() & 0xFFFFFFFF, 0xFF0A141E)
        # Each mode the stop is put in re-expresses its colour: CMYK as the
        # plain complement (K 88.2%, C two thirds, M a third, no Y), as
        # 16-bit inks.
        point.color_mode = 4
        self.assertEqual(point.color_mode, 4)
        self.assertEqual(parts(point.raw_color),
                         [("Cyan", 43690), ("Magenta", 21845), ("Yellow", 0), ("Black", 57825)])
        point.color_mode = 3
        self.assertEqual(parts(point.raw_color), [("Alpha", 255), ("Red", 10), ("Green", 20), ("Blue", 30)])
        point.color_mode = 1
        self.assertEqual([n for n, _ in parts(point.raw_color)], ["Gray"])
        point.color_mode = 9
        self.assertEqual([n for n, _ in parts(point.raw_color)], ["Lightness", "A", "B"])
        for bad in (2, 7, -1):
            with self.subTest(mode=bad), self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                point.color_mode = bad
        # A raw colour assigned takes the stop into its mode.
        point.raw_color = RawColorHelper.create_cmyk_8_bit_color(255, 0, 0, 51)
        self.assertEqual(point.color_mode, 4)
        self.assertEqual(parts(point.raw_color), [("Cyan", 65535), ("Magenta", 0), ("Yellow", 0), ("Black", 13107)])
        point.raw_color = RawColorHelper.create_argb_8_bit_color(Color.from_argb(255, 1, 2, 3))
        self.assertEqual(parts(point.raw_color), [("Alpha", 255), ("Red", 1), ("Green", 2), ("Blue", 3)])
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            point.raw_color = None
        index = rawcolor.RawColor([rawcolor.ColorComponent(8, "Index")])
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            point.raw_color = index

    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    def test_stop_colours_saved_and_read_by_psd_tools(self):
        out = self.path("stops.psd")
        image = PsdImage(8, 8)
        image.add_layer(Layer(Rectangle(2, 2, 4, 4), bytes([200]) * 16, bytes([30]) * 16, bytes([40]) * 16, "sq"))
        overlay = image.layers[-1].blending_options.add_gradient_overlay()
        solid = gradient.SolidGradient._cast_to(overlay.settings.gradient).value
        first, second = solid.color_points
        fs.GradientColorPoint._cast_to(first).value.raw_color = RawColorHelper.create_cmyk_16_bit_bit_color(
            65535, 32768, 0, 0)
        fs.GradientColorPoint._cast_to(second).value.color_mode = 9
        image.save(out)
        image.__exit__(None, None, None)
        theirs = outside.oracle_json("styling_colors/gradient_fill_stop_colors", out)
        self.assertEqual(theirs[0], ["CMYC", {"Cyn ": 100.0, "Mgnt": 50.0, "Ylw ": 0.0, "Blck": 0.0}])
        self.assertEqual(theirs[1][0], "LbCl")
        self.assertAlmostEqual(theirs[1][1]["Lmnc"], 100.0, delta=0.5)  # white


class TestPatternPointType(unittest.TestCase):
    def test_the_phase_points_class(self):
        fill = fs.PatternFillSettings()
        self.assertEqual(fill.point_type, "Pnt ")
        fill.horizontal_offset = 3
        fill.point_type = "CrPt"
        self.assertEqual((fill.point_type, fill.horizontal_offset), ("CrPt", 3))
        # Names longer than a code are kept as strings.
        fill.point_type = "paint"
        self.assertEqual(fill.point_type, "paint")
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            fill.point_type = None
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            fill.point_type = ""


class TestNoiseLimits(unittest.TestCase):
    def test_minimum_and_maximum_colours(self):
        noise = gradient.NoiseGradient()
        self.assertEqual(parts(noise.minimum_color), [("Alpha", 0), ("Red", 0), ("Green", 0), ("Blue", 0)])
        self.assertEqual(parts(noise.maximum_color),
                         [("Alpha", 65535), ("Red", 65535), ("Green", 65535), ("Blue", 65535)])
        # Limits are kept as whole percentages.
        noise.minimum_color = RawColorHelper.create_argb_16_bit_color(65535, 32768, 13107, 0)
        self.assertEqual(parts(noise.minimum_color),
                         [("Alpha", 65535), ("Red", 32768), ("Green", 13107), ("Blue", 0)])
        noise.color_model = gradient.NoiseColorModel.LAB
        self.assertEqual([n for n, _ in parts(noise.maximum_color)], ["Alpha", "Lightness", "A", "B"])
        self.assertEqual(noise.maximum_color.color_mode, 9)
        # RGB components name nothing of a Lab gradient.
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            noise.maximum_color = RawColorHelper.create_argb_8_bit_color(Color.from_argb(255, 1, 2, 3))
        noise.color_model = gradient.NoiseColorModel.HSB
        with self.assertRaisesRegex(RuntimeError, "NotSupportedException"):
            noise.minimum_color
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            gradient.NoiseGradient().minimum_color = None

    def test_gradient_map_record_limits(self):
        r = layers.layerresources.GrdmResource(1)
        self.assertEqual(parts(r.maximum_color), [("Alpha", 65535), ("Red", 65535), ("Green", 65535), ("Blue", 65535)])
        self.assertEqual(parts(r.minimum_color), [("Alpha", 0), ("Red", 0), ("Green", 0), ("Blue", 0)])
        r.minimum_color = RawColorHelper.create_argb_16_bit_color(0, 16384, 0, 65535)
        self.assertEqual(parts(r.minimum_color), [("Alpha", 0), ("Red", 16384), ("Green", 0), ("Blue", 65535)])
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            r.maximum_color = None


class TestGradientMapSettings(TmpDir):
    def white_document(self):
        image = PsdImage(4, 4)
        image.add_layer(Layer(Rectangle(0, 0, 4, 4), bytes([255]) * 16, bytes([255]) * 16, bytes([255]) * 16, "white"))
        return image

    def test_a_view_of_the_layers_record(self):
        image = self.white_document()
        layer = image.add_gradient_map_adjustment_layer()
        settings = layer.gradient_settings
        self.assertIsInstance(settings, fs.GradientMapSettings)
        self.assertEqual((settings.reverse, settings.dither), (False, False))
        self.assertEqual(settings.interpolation_method, fs.InterpolationMethod.CLASSIC)
        solid = gradient.SolidGradient._cast_to(settings.gradient).value
        self.assertEqual([p.location for p in solid.color_points], [0, 4096])
        self.assertEqual(parts(solid.color_points[1].raw_color),
                         [("Alpha", 255), ("Red", 255), ("Green", 255), ("Blue", 255)])
        # Black to white maps white to white; reversed, to black.
        self.assertEqual(pixel(image), (255, 255, 255))
        settings.reverse = True
        grdm = layers.layerresources.GrdmResource
        record = next(grdm._cast_as(r).value for r in layer.resources if grdm._cast_as(r).value is not None)
        self.assertTrue(record.reverse)
        # The record's own stops show their colours too.
        self.assertEqual(parts(record.color_points[0].raw_color), [("Alpha", 255), ("Red", 0), ("Green", 0), ("Blue", 0)])
        self.assertEqual(pixel(image), (0, 0, 0))
        # An edit of a stop through the view lands in the record and shows.
        settings.reverse = False
        point = gradient.SolidGradient._cast_to(settings.gradient).value.color_points[1]
        point.raw_color = RawColorHelper.create_argb_8_bit_color(Color.from_argb(255, 255, 0, 0))
        self.assertEqual(pixel(image), (255, 0, 0))
        image.__exit__(None, None, None)

    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    def test_expansion_count_of_a_noise_map(self):
        # Only the gradient map's record stores an expansion count: a noise
        # gradient seen through the layer reads and sets it there, psd-tools
        # reads the saved value; a gradient kept as a descriptor refuses.
        out = self.path("noise.psd")
        image = self.white_document()
        layer = image.add_gradient_map_adjustment_layer()
        settings = layer.gradient_settings
        settings.gradient = gradient.NoiseGradient()
        noise = gradient.NoiseGradient._cast_to(settings.gradient).value
        grdm = layers.layerresources.GrdmResource
        record = next(grdm._cast_as(r).value for r in layer.resources if grdm._cast_as(r).value is not None)
        self.assertEqual(noise.expansion_count, record.expansion_count)
        noise.expansion_count = 3
        self.assertEqual((noise.expansion_count, record.expansion_count), (3, 3))
        with self.assertRaises(OverflowError):
            noise.expansion_count = 40000
        self.assertEqual(noise.expansion_count, 3)
        # Photoshop writes 2, and psd-tools reads no other value.
        noise.expansion_count = 2
        image.save(out)
        image.__exit__(None, None, None)
        theirs = outside.oracle_json("styling_colors/gradient_map_expansion", out)
        self.assertEqual(theirs, [1, 2])
        apart = fs.GradientMapSettings()
        apart.gradient = gradient.NoiseGradient()
        for own in (gradient.NoiseGradient(), gradient.NoiseGradient._cast_to(apart.gradient).value):
            with self.assertRaisesRegex(RuntimeError, "NotSupportedException"):
                own.expansion_count
            with self.assertRaisesRegex(RuntimeError, "NotSupportedException"):
                own.expansion_count = 2

    @unittest.skipUnless(outside.HAVE_PSD_TOOLS, "psd-tools is not installed")
    def test_settings_assigned_saved_and_read_by_psd_tools(self):
        out = self.path("map.psd")
        image = self.white_document()
        layer = image.add_gradient_map_adjustment_layer()
        mine = fs.GradientMapSettings()
        mine.reverse = True
        mine.dither = True
        mine.interpolation_method = fs.InterpolationMethod.PERCEPTUAL
        solid = gradient.SolidGradient._cast_to(mine.gradient).value
        solid.gradient_name = "Mine"
        solid.color_points[0].location = 1024
        layer.gradient_settings = mine
        # Copied in: the given object stays apart.
        mine.reverse = False
        self.assertTrue(layer.gradient_settings.reverse)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            layer.gradient_settings = None
        image.save(out)
        image.__exit__(None, None, None)
        theirs = outside.oracle_json("styling_colors/gradient_map_settings", out)
        self.assertEqual(theirs, [True, True, "Mine", [1024, 4096]])
        with PsdImage(out) as again:
            settings = layers.adjustmentlayers.GradientMapLayer._cast_to(again.layers[-1]).value.gradient_settings
            self.assertEqual(settings.interpolation_method, fs.InterpolationMethod.PERCEPTUAL)


if __name__ == "__main__":
    unittest.main()
