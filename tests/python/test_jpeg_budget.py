"""JPEG saves whose quality is searched for a budget of bits per pixel
(JpegOptions.rd_opt_settings)."""

import io
import math
import unittest

import vemora.psd as psd

Image = psd.Image
JpegOptions = psd.imageoptions.JpegOptions
PngOptions = psd.imageoptions.PngOptions
RdOptimizerSettings = psd.imageoptions.RdOptimizerSettings
Rectangle = psd.Rectangle


def noisy_image(width=256, height=192):
    """A PNG-backed image of a busy pattern, which costs a JPEG many bits."""
    image = Image.create(PngOptions(), width, height)
    # Opaque: the alpha byte makes every value a negative int32.
    pixels = [-0x1000000 | ((x * 37 + y * 11) % 256) << 16 | ((x * y * 7) % 256) << 8 | ((x ^ y) * 5 % 256)
              for y in range(height) for x in range(width)]
    psd.RasterImage._cast_to(image).value.save_argb_32_pixels(Rectangle(0, 0, width, height), pixels)
    return image


def jpeg_size(image, options):
    out = io.BytesIO()
    image.save(out, options)
    return len(out.getvalue())


class RdOptimizerSettingsTest(unittest.TestCase):

    def test_settings(self):
        for settings in (RdOptimizerSettings(), RdOptimizerSettings.create()):
            self.assertEqual((settings.min_q, settings.max_pixel_value), (1, 255))
            self.assertEqual(settings.discretized_bpp_max, math.floor(settings.bpp_max * settings.bpp_scale))
        settings = RdOptimizerSettings()
        settings.bpp_max, settings.bpp_scale, settings.max_q = 1.257, 10, 90
        self.assertEqual((settings.bpp_max, settings.bpp_scale, settings.max_q), (1.257, 10, 90))
        self.assertEqual(settings.discretized_bpp_max, 12)
        for name in ("min_q", "max_pixel_value", "psnr_max", "discretized_bpp_max"):
            with self.subTest(name=name), self.assertRaises(AttributeError):
                setattr(settings, name, 3)
        options = JpegOptions()
        self.assertIsNone(options.rd_opt_settings)
        options.rd_opt_settings = settings
        self.assertEqual(options.rd_opt_settings.max_q, 90)
        self.assertEqual(JpegOptions(options).rd_opt_settings.bpp_scale, 10)

    def test_the_output_fits_its_budget(self):
        with noisy_image() as image:
            pixels = image.width * image.height
            full = jpeg_size(image, JpegOptions())
            # Budgets in bits per pixel, from generous to tight.
            sizes = []
            for bpp in (8.0, 3.0, 1.5):
                with self.subTest(bpp=bpp):
                    settings = RdOptimizerSettings()
                    settings.bpp_max = bpp
                    options = JpegOptions()
                    options.rd_opt_settings = settings
                    size = jpeg_size(image, options)
                    self.assertLessEqual(size * 8, bpp * pixels)
                    sizes.append(size)
            self.assertEqual(sizes, sorted(sizes, reverse=True))
            self.assertGreater(sizes[0], sizes[-1])
            # What cannot fit even at the lowest quality is refused.
            settings = RdOptimizerSettings()
            settings.bpp_max = 0.01
            options = JpegOptions()
            options.rd_opt_settings = settings
            with self.assertRaisesRegex(RuntimeError, "RdOptimizationError"):
                jpeg_size(image, options)
            self.assertGreater(full, 0)

    def test_the_quality_cap_bounds_the_search(self):
        with noisy_image() as image:
            capped = RdOptimizerSettings()
            capped.bpp_max = 24.0
            capped.max_q = 40
            options = JpegOptions()
            options.rd_opt_settings = capped
            plain = JpegOptions()
            plain.quality = 40
            # A generous budget stops at the cap (or below, once the
            # error is out of sight).
            self.assertLessEqual(jpeg_size(image, options), jpeg_size(image, plain))


if __name__ == "__main__":
    unittest.main()
