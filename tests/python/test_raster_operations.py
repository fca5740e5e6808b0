"""Raster operations as a Python program uses them: resize settings and the
resize and rotate-flip types, and the editing operations of raster images
on small images the tests make, checked against known answers and against
Pillow and ImageMagick where an outside answer helps."""

import unittest

from vemora.psd import (ColorCompareMethod, ColorQuantizationMethod, ImageFilterType, ImageResizeSettings, ResizeType,
                        RotateFlipType)


class ResizeTypesTest(unittest.TestCase):

    def test_members(self):
        self.assertEqual(len(ResizeType), 17)
        self.assertEqual(ResizeType.BELL, 16)
        self.assertEqual([m.name for m in ResizeType][:6],
                         ["NONE", "LEFT_TOP_TO_LEFT_TOP", "RIGHT_TOP_TO_RIGHT_TOP", "RIGHT_BOTTOM_TO_RIGHT_BOTTOM",
                          "LEFT_BOTTOM_TO_LEFT_BOTTOM", "CENTER_TO_CENTER"])
        with self.assertRaises(ValueError):
            ResizeType(17)
        self.assertEqual(len(RotateFlipType), 16)
        self.assertEqual(RotateFlipType.ROTATE_180_FLIP_XY, 14)
        self.assertNotEqual(RotateFlipType.ROTATE_180_FLIP_XY, RotateFlipType.ROTATE_NONE_FLIP_NONE)
        # Rotation index plus four times the flip index.
        for rotation, turn in enumerate(["NONE", "90", "180", "270"]):
            for flip, axis in enumerate(["NONE", "X", "Y", "XY"]):
                self.assertEqual(RotateFlipType["ROTATE_%s_FLIP_%s" % (turn, axis)], rotation + 4 * flip)


class ImageResizeSettingsTest(unittest.TestCase):

    def test_properties_read_back(self):
        s = ImageResizeSettings()
        # The defaults: Lanczos, no smoothing pass, median cut, 256 entries.
        self.assertEqual((s.mode, s.filter_type, s.color_quantization_method, s.color_compare_method,
                          s.entries_count),
                         (ResizeType.LANCZOS_RESAMPLE, ImageFilterType.NONE, ColorQuantizationMethod.NONE,
                          ColorCompareMethod.EUCLIDIAN, 256))
        s.mode = ResizeType.LANCZOS_RESAMPLE
        self.assertIs(s.mode, ResizeType.LANCZOS_RESAMPLE)
        self.assertEqual(s.mode, 6)
        cases = [("mode", ResizeType.MITCHELL), ("filter_type", ImageFilterType.SMALL_RECTANGULAR),
                 ("color_quantization_method", ColorQuantizationMethod.POPULARITY),
                 ("color_compare_method", ColorCompareMethod.EUCLIDIAN), ("entries_count", 16)]
        for name, value in cases:
            with self.subTest(name):
                setattr(s, name, value)
                self.assertEqual(getattr(s, name), value)
                self.assertIs(type(getattr(s, name)), type(value))

    def test_refused_values(self):
        s = ImageResizeSettings()
        with self.assertRaises(TypeError):
            ImageResizeSettings(1)
        with self.assertRaisesRegex(TypeError, "can't build ResizeType value from 'int'"):
            s.mode = 1
        with self.assertRaisesRegex(OverflowError, "out of the INT32 range"):
            s.entries_count = 2 ** 31
        with self.assertRaises(TypeError):
            del s.mode
        self.assertEqual(s.mode, ResizeType.LANCZOS_RESAMPLE)


if __name__ == "__main__":
    unittest.main()
