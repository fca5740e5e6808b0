"""Save options, load options, resolution settings, integer ranges and the
file format flags as a Python program uses them; the images they write are
read back by Pillow (Debian's python3), the files the loader recovers are
cut by the tests."""

import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import outside

from vemora.psd import (Color, ColorPalette, DataRecoveryMode, FileFormat, Image, ImageOptionsBase, IntRange,
                        LoadOptions, ResolutionSetting, ResolutionUnit)
import vemora.psd as psd

# The submodules are attributes of the package.
JFIFData = psd.fileformats.jpeg.JFIFData
JfifDensityUnits = psd.fileformats.jpeg.JfifDensityUnits
JpegCompressionColorMode = psd.fileformats.jpeg.JpegCompressionColorMode
JpegCompressionMode = psd.fileformats.jpeg.JpegCompressionMode
JpegLsInterleaveMode = psd.fileformats.jpeg.JpegLsInterleaveMode
JpegLsPresetCodingParameters = psd.fileformats.jpeg.JpegLsPresetCodingParameters
SampleRoundingMode = psd.fileformats.jpeg.SampleRoundingMode
PngColorType = psd.fileformats.png.PngColorType
PngFilterType = psd.fileformats.png.PngFilterType
JpegOptions = psd.imageoptions.JpegOptions
PngOptions = psd.imageoptions.PngOptions


def pillow_info(path):
    """What Pillow reads of an image file: mode, size, the PNG or JPEG
    header values, and every pixel as lists."""
    return outside.oracle_with("options/info", path=path)


def make_source(path, width=24, height=16, fmt="PNG", **save):
    """A gradient image with some alpha, written by Pillow."""
    mode = "RGB" if fmt in ("JPEG", "BMP") else "RGBA"
    outside.oracle_with("pillow/gradient", path=path, width=width, height=height, mode=mode, fmt=fmt, save=save)


class OptionFieldsTest(unittest.TestCase):
    """Every field keeps what it is given, through the engine options."""

    def check_fields(self, obj, table):
        for name, value in table:
            with self.subTest(field=name, value=value):
                setattr(obj, name, value)
                got = getattr(obj, name)
                if isinstance(value, (bytes, bytearray)):
                    got = bytes(got)
                self.assertEqual(got, value)
                self.assertIs(type(got), type(value))

    def test_png_fields(self):
        self.check_fields(PngOptions(), [
            ("color_type", PngColorType.GRAYSCALE_WITH_ALPHA), ("color_type", PngColorType.INDEXED_COLOR),
            ("progressive", True), ("filter_type", PngFilterType.PAETH), ("filter_type", PngFilterType.ADAPTIVE),
            ("compression_level", 0), ("compression_level", 9), ("bit_depth", 16), ("bit_depth", 1),
        ])

    def test_jpeg_fields(self):
        self.check_fields(JpegOptions(), [
            ("quality", 1), ("quality", 100), ("comment", "a comment"), ("comment", ""),
            ("compression_type", JpegCompressionMode.PROGRESSIVE), ("color_type", JpegCompressionColorMode.GRAYSCALE),
            ("color_type", JpegCompressionColorMode.CMYK), ("bits_per_channel", 8),
            ("default_memory_allocation_limit", 64), ("jpeg_ls_allowed_lossy_error", 3),
            ("jpeg_ls_interleave_mode", JpegLsInterleaveMode.SAMPLE),
            ("sample_rounding_mode", SampleRoundingMode.TRUNCATE), ("preblend_alpha_if_present", True),
            ("resolution_unit", ResolutionUnit.CM), ("horizontal_sampling", b"\x02\x01\x01"),
            ("vertical_sampling", b"\x01\x01\x01"),
        ])

    def test_load_options_fields(self):
        o = LoadOptions()
        self.assertEqual(o.data_recovery_mode, DataRecoveryMode.NONE)
        self.assertIs(o.use_icc_profile_conversion, False)
        self.check_fields(o, [("data_recovery_mode", DataRecoveryMode.MAXIMAL_RECOVER),
                              ("data_recovery_mode", DataRecoveryMode.CONSISTENT_RECOVER),
                              ("use_icc_profile_conversion", True), ("use_icc_profile_conversion", False)])
        o.data_background_color = Color.from_argb(255, 1, 2, 3)
        self.assertEqual(o.data_background_color.to_argb(), Color.from_argb(255, 1, 2, 3).to_argb())
        with self.assertRaisesRegex(TypeError, "can't build DataRecoveryMode value from 'int'"):
            o.data_recovery_mode = 2
        with self.assertRaisesRegex(TypeError, "can't build Color value from 'NoneType'"):
            o.data_background_color = None
        with self.assertRaises(TypeError):
            LoadOptions(1)

    def test_records(self):
        self.check_fields(JFIFData(), [("density_units", JfifDensityUnits.PIXELS_PER_CM), ("version", 0x0102),
                                       ("x_density", 300), ("y_density", -1)])
        self.check_fields(JpegLsPresetCodingParameters(), [
            ("maximum_sample_value", 255), ("threshold1", 3), ("threshold2", 7), ("threshold3", 21),
            ("reset_value", 64)])
        r = ResolutionSetting(96.0, 72)
        self.assertEqual((r.horizontal_resolution, r.vertical_resolution), (96.0, 72.0))
        self.check_fields(ResolutionSetting(), [("horizontal_resolution", 300.5), ("vertical_resolution", 150.0)])
        with self.assertRaises(TypeError) as cm:
            ResolutionSetting(1.0)
        self.assertEqual(len(cm.exception.args[0]), 2)

    def test_refusals(self):
        p, j = PngOptions(), JpegOptions()
        cases = [
            (lambda: setattr(p, "color_type", 2), TypeError, "can't build PngColorType value from 'int'"),
            (lambda: setattr(j, "color_type", PngColorType.TRUECOLOR), TypeError,
             "can't build JpegCompressionColorMode value from 'PngColorType'"),
            (lambda: setattr(p, "bit_depth", 256), OverflowError, "UINT8"),
            (lambda: setattr(p, "compression_level", 10), RuntimeError, "ArgumentOutOfRangeException"),
            (lambda: setattr(p, "bit_depth", 3), RuntimeError, "ArgumentOutOfRangeException"),
            (lambda: setattr(j, "quality", 0), RuntimeError, "ArgumentOutOfRangeException"),
            (lambda: setattr(j, "horizontal_sampling", b"\x05"), RuntimeError, "ArgumentOutOfRangeException"),
            (lambda: setattr(j, "scaled_quality", 5), AttributeError, ""),
            (lambda: setattr(p, "buffer_size_hint", 2 ** 31), OverflowError, "INT32"),
            (lambda: ImageOptionsBase(), TypeError, "type has no available constructor"),
            (lambda: PngOptions(1), TypeError, ""),
        ]
        for action, error, text in cases:
            with self.subTest(text=text):
                with self.assertRaisesRegex(error, text):
                    action()

    def test_scaled_quality_follows_quality(self):
        j = JpegOptions()
        for quality, scaled in [(100, 0), (75, 50), (50, 100), (25, 200), (10, 500)]:
            j.quality = quality
            self.assertEqual(j.scaled_quality, scaled)

    def test_sampling_none_clears(self):
        j = JpegOptions()
        j.vertical_sampling = b"\x02\x01\x01"
        j.vertical_sampling = None
        self.assertIsNone(j.vertical_sampling)

    def test_default_compression_level(self):
        self.assertEqual(PngOptions.DEFAULT_COMPRESSION_LEVEL, PngOptions().compression_level)

    def test_shared_fields_are_kept_by_reference(self):
        p = PngOptions()
        self.assertIsNone(p.resolution_settings)
        r = ResolutionSetting(72.0, 72.0)
        p.resolution_settings = r
        r.horizontal_resolution = 300.0
        self.assertEqual(p.resolution_settings.horizontal_resolution, 300.0)
        p.resolution_settings = None
        self.assertIsNone(p.resolution_settings)
        palette = ColorPalette([0xFF000000 - 2 ** 32, 0xFFFFFFFF - 2 ** 32])
        p.palette = palette
        self.assertEqual(list(p.palette.argb_32_entries), list(palette.argb_32_entries))
        j = JpegOptions()
        jfif = JFIFData()
        j.jfif = jfif
        jfif.x_density = 200
        self.assertEqual(j.jfif.x_density, 200)

    def test_clone_and_copy(self):
        p = PngOptions()
        p.color_type = PngColorType.GRAYSCALE
        p.bit_depth = 4
        p.resolution_settings = ResolutionSetting(10.0, 20.0)
        c = p.clone()
        self.assertIs(type(c), ImageOptionsBase)
        cast = PngOptions._cast_to(c)
        back = cast[1] if isinstance(cast, tuple) else cast.value
        self.assertIs(type(back), PngOptions)
        self.assertEqual((back.color_type, back.bit_depth), (PngColorType.GRAYSCALE, 4))
        self.assertEqual(back.resolution_settings.vertical_resolution, 20.0)
        # A copy is its own object: changing it leaves the original.
        copy = PngOptions(png_options=p)
        copy.bit_depth = 8
        self.assertEqual((p.bit_depth, copy.bit_depth, copy.color_type), (4, 8, PngColorType.GRAYSCALE))
        j = JpegOptions()
        j.quality = 33
        self.assertEqual(JpegOptions(j).quality, 33)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            PngOptions(None)

    def test_members_without_behaviour_say_so(self):
        p, j = PngOptions(), JpegOptions()
        # source, the buffer size hints and multi_page_options are real (test_runtime_options,
        # test_format_options); so is exif_data (test_exif), None for new options.
        # page_rasterization_options and full_frame are real (test_multi_page_saves);
        # default_replacement_font too (test_text_layers), None for new options.
        self.assertIsNone(p.default_replacement_font)
        self.assertIsNone(j.exif_data)
        self.assertIsNone(p.vector_rasterization_options)  # real: test_ai_pdf_documents

    def test_with_disposes(self):
        with PngOptions() as p:
            p.bit_depth = 8
        self.assertTrue(p.disposed)


class EnumerationTest(unittest.TestCase):

    def test_file_format_flags(self):
        self.assertEqual(len(FileFormat.__members__), 25)
        self.assertEqual((FileFormat.PSD, FileFormat.TGA, FileFormat.UNDEFINED, FileFormat.EPS),
                         (64, 33554432, 0, 262144))
        self.assertEqual(FileFormat(66), FileFormat.PSD | FileFormat.BMP)
        self.assertEqual(list(FileFormat)[-3:], [FileFormat.EPS, FileFormat.APNG, FileFormat.TGA])

    def test_small_enumerations(self):
        self.assertEqual([int(m) for m in DataRecoveryMode], [0, 1, 2])
        self.assertEqual(PngFilterType.ADAPTIVE, 5)
        for bad in (1, 5):
            with self.assertRaises(ValueError):
                PngColorType(bad)
        self.assertNotEqual(JpegCompressionColorMode.Y_CB_CR, JpegCompressionColorMode.YCCK)
        self.assertEqual(ResolutionUnit.CM, 2)


class ImageOptionsModuleTest(unittest.TestCase):
    """The module's enumerations and classes, in the order the initialiser
    adds them, and the two classes that only hold what they are given."""

    def test_module_holds_its_types_in_order(self):
        m = psd.imageoptions
        self.assertEqual([k for k in vars(m) if not k.startswith("__")],
                         ["MultiPageMode", "PositioningTypes", "RenderErrorCode", "TiffOptionsError",
                          "TypeOfEntities", "BmpOptions", "CmxRasterizationOptions", "GifOptions", "GraphicsOptions",
                          "Jpeg2000Options", "JpegOptions", "MultiPageOptions", "PdfOptions", "PngOptions",
                          "PsdOptions", "RdOptimizerSettings", "RenderResult", "TiffOptions", "TiffOptionsUtils",
                          "VectorRasterizationOptions"])
        self.assertEqual(m.__package__, "vemora.psd")
        self.assertFalse(hasattr(m, "__path__"))
        for name in ("GraphicsOptions", "MultiPageOptions", "RdOptimizerSettings", "RenderResult", "TiffOptionsUtils"):
            with self.subTest(cls=name):
                cls = getattr(m, name)
                self.assertNotIn("_additional_interfaces", vars(cls))
                self.assertNotIn("_implicit_interfaces", vars(cls))
        self.assertEqual([(e.name, int(e)) for e in m.RenderErrorCode],
                         [("MISSING_HEADER", 0), ("MISSING_LAYOUTS", 1), ("MISSING_BLOCKS", 2),
                          ("MISSING_DIMENSION_STYLES", 3), ("MISSING_STYLES", 4)])
        self.assertEqual([(e.name, int(e)) for e in m.TypeOfEntities], [("ENTITIES_2D", 0), ("ENTITIES_3D", 1)])
        for enum in (m.RenderErrorCode, m.TypeOfEntities):
            self.assertFalse(issubclass(enum, __import__("enum").IntFlag))
            self.assertEqual(str(enum._type_of()), "Vemora.PSD.ImageOptions." + enum.__name__)
        self.assertIsInstance(m.RenderErrorCode.MISSING_BLOCKS | m.RenderErrorCode.MISSING_LAYOUTS, int)

    def test_graphics_options_hold_the_modes_a_graphics_takes(self):
        g = psd.imageoptions.GraphicsOptions()
        self.assertEqual((g.text_rendering_hint, g.smoothing_mode, g.interpolation_mode),
                         (psd.TextRenderingHint.SYSTEM_DEFAULT, psd.SmoothingMode.NONE,
                          psd.InterpolationMode.BILINEAR))
        g.text_rendering_hint = psd.TextRenderingHint.ANTI_ALIAS_GRID_FIT
        g.smoothing_mode = psd.SmoothingMode.ANTI_ALIAS
        g.interpolation_mode = psd.InterpolationMode.HIGH_QUALITY_BICUBIC
        self.assertEqual((g.text_rendering_hint, g.smoothing_mode, g.interpolation_mode),
                         (psd.TextRenderingHint.ANTI_ALIAS_GRID_FIT, psd.SmoothingMode.ANTI_ALIAS,
                          psd.InterpolationMode.HIGH_QUALITY_BICUBIC))
        for name, enum in (("smoothing_mode", psd.SmoothingMode), ("interpolation_mode", psd.InterpolationMode)):
            with self.subTest(property=name):
                with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
                    setattr(g, name, enum.INVALID)
                with self.assertRaisesRegex(TypeError, "can't build %s value from 'int'" % enum.__name__):
                    setattr(g, name, 2)
        self.assertEqual(g.smoothing_mode, psd.SmoothingMode.ANTI_ALIAS)
        with self.assertRaises(TypeError):
            psd.imageoptions.GraphicsOptions(1)

    def test_render_result_holds_a_message_and_a_code(self):
        r = psd.imageoptions.RenderResult()
        self.assertEqual((r.message, r.render_code), (None, psd.imageoptions.RenderErrorCode.MISSING_HEADER))
        r.message, r.render_code = "no layouts", psd.imageoptions.RenderErrorCode.MISSING_STYLES
        self.assertEqual((r.message, r.render_code), ("no layouts", psd.imageoptions.RenderErrorCode.MISSING_STYLES))
        r.message = None
        self.assertIsNone(r.message)
        with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
            r.message = 5
        with self.assertRaisesRegex(TypeError, "can't build RenderErrorCode value from 'int'"):
            r.render_code = 4
        r.render_code = psd.imageoptions.RenderErrorCode.MISSING_BLOCKS
        self.assertIs(psd.imageoptions.RenderResult._cast_as(r).value.render_code,
                      psd.imageoptions.RenderErrorCode.MISSING_BLOCKS)


class IntRangeTest(unittest.TestCase):

    def test_constructors_and_range(self):
        cases = [
            (IntRange(0, 5), [0, 1, 2, 3, 4]),
            (IntRange(0, 5, 2), [0, 2, 4, 6, 8]),
            (IntRange(start=10, count=3, delta=-4), [10, 6, 2]),
            (IntRange([1, 3, 5]), [1, 3, 5]),
            (IntRange(7, 0), []),
        ]
        for r, expected in cases:
            self.assertEqual(list(r.range), expected)
        r = IntRange([4, 8])
        r.range = [9]
        self.assertEqual(list(r.range), [9])
        self.assertEqual(list(IntRange(5, 3).get_array_one_item_from_index(2)), [7])
        self.assertEqual(list(IntRange.get_range(0, 3, 1)), [0, 1, 2])

    def test_refusals(self):
        with self.assertRaises(TypeError) as cm:
            IntRange()
        self.assertEqual(len(cm.exception.args[0]), 3)
        for action, text in [(lambda: IntRange(0, -1), "ArgumentOutOfRangeException"),
                             (lambda: IntRange(2 ** 31 - 2, 3), "OverflowException"),
                             (lambda: IntRange(0, 2).get_array_one_item_from_index(2), "ArgumentOutOfRangeException")]:
            with self.assertRaisesRegex(RuntimeError, text):
                action()


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vemora-options-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)


class SaveThroughOptionsTest(TempDirTest):
    """Saves with each option, read back by Pillow."""

    def setUp(self):
        super().setUp()
        make_source(self.path("src.png"))
        self.image = Image.load(self.path("src.png"))
        self.addCleanup(self.image.__exit__, None, None, None)

    def saved(self, options, name):
        out = self.path(name)
        self.image.save(out, options)
        return pillow_info(out)

    def test_png_options(self):
        cases = [
            ({"color_type": PngColorType.TRUECOLOR_WITH_ALPHA}, {"color_type": 6, "bit_depth": 8, "mode": "RGBA"}),
            ({"color_type": PngColorType.TRUECOLOR, "bit_depth": 16}, {"color_type": 2, "bit_depth": 16}),
            ({"color_type": PngColorType.GRAYSCALE, "bit_depth": 2}, {"color_type": 0, "bit_depth": 2}),
            ({"color_type": PngColorType.GRAYSCALE_WITH_ALPHA}, {"color_type": 4, "mode": "LA"}),
            ({"color_type": PngColorType.INDEXED_COLOR, "bit_depth": 4}, {"color_type": 3, "bit_depth": 4}),
            ({"progressive": True}, {"interlace": 1}),
        ]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                o = PngOptions()
                for k, v in fields.items():
                    setattr(o, k, v)
                info = self.saved(o, "out.png")
                self.assertEqual({k: info[k] for k in expected}, expected)
                self.assertEqual(info["size"], [24, 16])

    def test_png_pixels_and_resolution(self):
        o = PngOptions()
        o.resolution_settings = ResolutionSetting(300.0, 150.0)
        info = self.saved(o, "out.png")
        self.assertEqual([round(v) for v in info["info"]["dpi"]], [300, 150])
        self.assertEqual(info["pixels"], pillow_info(self.path("src.png"))["pixels"])

    def test_png_compression_level(self):
        sizes = {}
        for level in (0, 9):
            o = PngOptions()
            o.compression_level = level
            self.image.save(self.path("l%d.png" % level), o)
            sizes[level] = os.path.getsize(self.path("l%d.png" % level))
        self.assertGreater(sizes[0], sizes[9])

    def test_jpeg_options(self):
        o = JpegOptions()
        o.quality = 100
        o.compression_type = JpegCompressionMode.PROGRESSIVE
        o.comment = "written here"
        o.horizontal_sampling = b"\x01\x01\x01"
        o.vertical_sampling = b"\x01\x01\x01"
        o.resolution_settings = ResolutionSetting(200.0, 200.0)
        info = self.saved(o, "out.jpg")
        self.assertEqual((info["mode"], info["progressive"], info["comment"]), ("RGB", True, "written here"))
        self.assertEqual(info["sampling"], [[1, 1], [1, 1], [1, 1]])
        self.assertEqual(max(info["quantization"]["0"]), 1)
        self.assertEqual([round(v) for v in info["info"]["dpi"]], [200, 200])
        g = JpegOptions()
        g.color_type = JpegCompressionColorMode.GRAYSCALE
        g.quality = 20
        info = self.saved(g, "grey.jpg")
        self.assertEqual((info["mode"], info["progressive"]), ("L", False))
        self.assertGreater(min(info["quantization"]["0"]), 1)

    def test_jpeg_sampling_too_large_for_one_scan(self):
        o = JpegOptions()
        o.horizontal_sampling = b"\x04\x02\x01"
        o.vertical_sampling = b"\x02"
        with self.assertRaisesRegex(RuntimeError, r"horizontal_sampling \[4, 2, 1\] and vertical_sampling "
                                                  r"\[2, 1, 1\] give 11 blocks"):
            self.image.save(self.path("big.jpg"), o)
        self.assertFalse(os.path.exists(self.path("big.jpg")))

    def test_jpeg_ls(self):
        # (fields, the largest error of a sample); read back by our decoder, which
        # engine tests check against CharLS's own.
        with Image.load(self.path("src.png")) as src:
            raster = psd.RasterImage._cast_to(src).value
            source = list(raster.load_argb_32_pixels(raster.bounds))
        cases = [
            ({}, 0),
            ({"jpeg_ls_interleave_mode": JpegLsInterleaveMode.NONE}, 0),
            ({"jpeg_ls_allowed_lossy_error": 4, "jpeg_ls_interleave_mode": JpegLsInterleaveMode.SAMPLE}, 4),
        ]
        for fields, bound in cases:
            with self.subTest(fields=fields):
                o = JpegOptions()
                o.compression_type = JpegCompressionMode.JPEG_LS
                o.color_type = JpegCompressionColorMode.RGB
                o.comment = "lossless"
                for k, v in fields.items():
                    setattr(o, k, v)
                out = self.path("out.jls")
                self.image.save(out, o)
                with Image.load(out) as back:
                    kept = JpegOptions._cast_to(back.get_original_options()).value
                    self.assertEqual(kept.compression_type, JpegCompressionMode.JPEG_LS)
                    self.assertEqual(kept.jpeg_ls_allowed_lossy_error, o.jpeg_ls_allowed_lossy_error)
                    self.assertEqual(kept.jpeg_ls_interleave_mode, o.jpeg_ls_interleave_mode)
                    self.assertEqual(kept.comment, "lossless")
                    raster = psd.RasterImage._cast_to(back).value
                    pixels = list(raster.load_argb_32_pixels(raster.bounds))
                worst = max(abs(((p >> s) & 255) - ((q >> s) & 255))
                            for p, q in zip(pixels, source) for s in (0, 8, 16))
                self.assertLessEqual(worst, bound)
        o = JpegOptions()
        o.compression_type = JpegCompressionMode.JPEG_LS
        o.color_type = JpegCompressionColorMode.YCCK
        with self.assertRaisesRegex(RuntimeError, "NotSupportedException.*YCCK"):
            self.image.save(self.path("ycck.jls"), o)

    @unittest.skipUnless(outside.HAVE_GDCM and outside.HAVE_PILLOW, "needs GDCM's tools and Pillow")
    def test_jpeg_lossless(self):
        # (colour type, bits, source): GDCM decodes the samples the source
        # has, at the file's precision, and our reader gives them back.
        outside.oracle_with("options/lossless_grey16", path=self.path("grey16.png"))
        rgb = outside.oracle_with("options/lossless_rgb", path=self.path("src.png"))
        grey = outside.oracle_with("options/lossless_grey16_values", path=self.path("grey16.png"))
        flat = [v for p in rgb for v in p]
        cases = [
            (JpegCompressionColorMode.RGB, 8, "src.png", flat),
            (JpegCompressionColorMode.Y_CB_CR, 8, "src.png", flat),  # no colour transform: stored as RGB
            (JpegCompressionColorMode.GRAYSCALE, 16, "grey16.png", grey),
            (JpegCompressionColorMode.GRAYSCALE, 12, "grey16.png", [(v * 4095 * 2 + 65535) // 131070 for v in grey]),
        ]
        for colour, bits, source, samples in cases:
            with self.subTest(colour=colour, bits=bits):
                o = JpegOptions()
                o.compression_type = JpegCompressionMode.LOSSLESS
                o.color_type = colour
                o.bits_per_channel = bits
                o.comment = "lossless"
                out = self.path("out.jpg")
                with Image.load(self.path(source)) as image:
                    image.save(out, o)
                theirs = outside.gdcm_decode(out, self.dir)
                if bits > 8:
                    theirs = [theirs[i] | theirs[i + 1] << 8 for i in range(0, len(theirs) - 1, 2)]
                else:
                    theirs = list(theirs)
                with Image.load(out) as back:
                    kept = JpegOptions._cast_to(back.get_original_options()).value
                    self.assertEqual(kept.compression_type, JpegCompressionMode.LOSSLESS)
                    self.assertEqual(kept.bits_per_channel, bits)
                    self.assertEqual(kept.comment, "lossless")
                    raster = psd.RasterImage._cast_to(back).value
                    self.assertEqual((raster.width, raster.height), (24, 16) if source == "src.png" else (20, 11))
                    if source == "src.png":
                        argb = list(raster.load_argb_32_pixels(raster.bounds))
                        self.assertEqual([(p >> s) & 255 for p in argb for s in (16, 8, 0)], flat)
                    self.assertEqual(kept.color_type, JpegCompressionColorMode.RGB
                                     if colour == JpegCompressionColorMode.Y_CB_CR else colour)
                self.assertEqual(theirs[:len(samples)], samples)
                self.assertLessEqual(len(theirs) - len(samples), 1)
        # GDCM decodes no four-component files: CMYK comes back with the inks
        # of a JPEG-LS save (lossless too, and checked by CharLS).
        inks = []
        for mode in (JpegCompressionMode.LOSSLESS, JpegCompressionMode.JPEG_LS):
            o = JpegOptions()
            o.compression_type = mode
            o.color_type = JpegCompressionColorMode.CMYK
            out = self.path("cmyk.jpg")
            self.image.save(out, o)
            with Image.load(out) as back:
                self.assertEqual(JpegOptions._cast_to(back.get_original_options()).value.color_type,
                                 JpegCompressionColorMode.CMYK)
                raster = psd.RasterImage._cast_to(back).value
                inks.append(list(raster.load_cmyk_32_pixels(raster.bounds)))
        self.assertEqual(inks[0], inks[1])
        self.assertGreater(len(set(inks[0])), 50)

    def test_jpeg_colour_profiles(self):
        press = "/usr/share/color/icc/ghostscript/default_cmyk.icc"
        srgb = "/usr/share/color/icc/ghostscript/srgb.icc"
        if not (os.path.exists(press) and os.path.exists(srgb)):
            self.skipTest("Ghostscript's colour profiles are not installed")
        with open(press, "rb") as f:
            press_bytes = f.read()
        o = JpegOptions()
        o.color_type = JpegCompressionColorMode.CMYK
        self.assertIsNone(o.cmyk_color_profile)
        plain = self.saved(o, "plain.jpg")
        self.assertEqual((plain["mode"], plain["icc"]), ("CMYK", None))
        o.cmyk_color_profile = psd.sources.StreamSource(io.BytesIO(press_bytes))
        self.assertEqual(JpegOptions(o).cmyk_color_profile.stream.read(), press_bytes)
        managed = self.saved(o, "press.jpg")
        # The profile is embedded and was used: the inks differ from plain ink.
        self.assertEqual((managed["mode"], managed["icc"]), ("CMYK", len(press_bytes)))
        self.assertNotEqual(managed["pixels"], plain["pixels"])
        # A loaded file's options hand its profile back.
        with Image.load(self.path("press.jpg")) as again:
            kept = JpegOptions._cast_to(again.get_original_options()).value.cmyk_color_profile
            self.assertEqual(kept.stream.read(), press_bytes)
        # A profile of another colour model, or bytes that are none, are refused.
        for path, prop in [(srgb, "cmyk_color_profile"), (press, "rgb_color_profile"), (self.path("src.png"), "rgb_color_profile")]:
            with self.subTest(path=path, prop=prop), open(path, "rb") as f:
                with self.assertRaisesRegex(RuntimeError, "ArgumentException.*colour profile"):
                    setattr(JpegOptions(), prop, psd.sources.StreamSource(f))
        o.cmyk_color_profile = None
        self.assertIsNone(o.cmyk_color_profile)

    def test_a_cmyk_image_saves_in_every_rgb_format(self):
        # A CMYK JPEG without a profile, read back, keeps its inks; each
        # format that stores RGB takes them as the plain ink formula does,
        # so Pillow reads the source's colours again (within the JPEG's
        # rounding, and a GIF's palette).
        o = JpegOptions()
        o.color_type = JpegCompressionColorMode.CMYK
        o.quality = 100
        self.image.save(self.path("cmyk.jpg"), o)
        source = pillow_info(self.path("src.png"))["pixels"]
        opts = psd.imageoptions
        cases = [("png", opts.PngOptions(), 3), ("bmp", opts.BmpOptions(), 3), ("psd", opts.PsdOptions(), 3),
                 ("jp2", opts.Jpeg2000Options(), 6), ("gif", opts.GifOptions(), 24)]
        with Image.load(self.path("cmyk.jpg")) as inks:
            for ext, options, tolerance in cases:
                with self.subTest(format=ext):
                    out = self.path("from-cmyk." + ext)
                    inks.save(out, options)
                    got = pillow_info(out)["pixels"]
                    self.assertEqual(len(got), len(source))
                    worst = max(abs(a - b) for p, q in zip(got, source) for a, b in zip(p[:3], q[:3]))
                    self.assertLessEqual(worst, tolerance)

    def test_jpeg_quality_changes_the_file(self):
        sizes = []
        for quality in (10, 95):
            o = JpegOptions()
            o.quality = quality
            self.image.save(self.path("q.jpg"), o)
            sizes.append(os.path.getsize(self.path("q.jpg")))
        self.assertLess(sizes[0], sizes[1])


class RecoveryTest(TempDirTest):
    """Files cut by the test load with data recovery: the rows before the
    cut are the file's, the rest the background colour."""

    def rows_of(self, src, load_options=None):
        out = src + ".out.png"
        with (Image.load(src, load_options) if load_options else Image.load(src)) as image:
            image.save(out, PngOptions())
        info = pillow_info(out)
        w = info["size"][0]
        return [info["pixels"][y * w:(y + 1) * w] for y in range(info["size"][1])]

    def test_cut_files(self):
        background = (12, 200, 40, 255)
        # The share of the file kept: a GIF spends much of a small file on
        # its colour table.
        cases = [("png", "PNG", {"compress_level": 0}, False, 0.6), ("jpg", "JPEG", {"quality": 95}, False, 0.6),
                 ("bmp", "BMP", {}, True, 0.6), ("gif", "GIF", {"interlace": False}, False, 0.85)]
        for ext, fmt, save, bottom_up, keep in cases:
            with self.subTest(format=fmt):
                whole = self.path("whole." + ext)
                make_source(whole, 32, 48, fmt, **save)
                with open(whole, "rb") as f:
                    data = f.read()
                cut = self.path("cut." + ext)
                with open(cut, "wb") as f:
                    f.write(data[:int(len(data) * keep)])
                with self.assertRaises(RuntimeError):
                    Image.load(cut)
                o = LoadOptions()
                o.data_recovery_mode = DataRecoveryMode.CONSISTENT_RECOVER
                o.data_background_color = Color.from_argb(*background[3:], *background[:3])
                expected = self.rows_of(whole)
                got = self.rows_of(cut, o)
                if bottom_up:
                    expected, got = expected[::-1], got[::-1]
                kept = 0
                while kept < len(got) and got[kept] == expected[kept]:
                    kept += 1
                self.assertGreater(kept, len(got) // 4)
                self.assertLess(kept, len(got))
                for row in got[kept:]:
                    self.assertEqual({tuple(p[:3]) for p in row}, {background[:3]})


CMYK_PROFILE = "/usr/share/color/icc/ghostscript/default_cmyk.icc"


class IccConversionTest(TempDirTest):
    """A CMYK JPEG with a press profile embedded, written by Pillow, loads as
    sRGB when the options ask, as LittleCMS (through Pillow's ImageCms)
    converts it; by default its inks stay as stored."""

    INKS = [(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0), (0, 0, 0, 255), (128, 64, 32, 16),
            (40, 200, 90, 60)]

    def setUp(self):
        super().setUp()
        if not os.path.exists(CMYK_PROFILE):
            self.skipTest("Ghostscript's colour profiles are not installed")
        self.jpeg = self.path("cmyk.jpg")
        # Flat 8x8 patches, one per block, so the JPEG keeps them nearly exact.
        outside.oracle_with("options/cmyk_patches", inks=self.INKS, path=self.jpeg, profile=CMYK_PROFILE)

    def centres(self, load_options, out=None):
        if out is None:
            out = self.path("out.png")
            with Image.load(self.jpeg, load_options) as image:
                image.save(out, PngOptions())
        info = pillow_info(out)
        return [tuple(info["pixels"][8 * i + 4 + 4 * info["size"][0]][:3]) for i in range(len(self.INKS))]

    def test_conversion_through_the_embedded_profile(self):
        theirs = outside.oracle_with("options/cmyk_through_profile", path=self.jpeg, profile=CMYK_PROFILE,
                                     count=len(self.INKS))
        o = LoadOptions()
        o.use_icc_profile_conversion = True
        managed = self.centres(o)
        for ink, ours, expected in zip(self.INKS, managed, theirs):
            with self.subTest(ink=ink):
                self.assertLessEqual(max(abs(a - b) for a, b in zip(ours, expected)), 3, (ours, expected))
        # Through the press profile full cyan is duller than the naive (0, 255, 255).
        self.assertLess(managed[1][1], 200)
        # Left as stored, the inks come back as they were written.
        for load_options in (LoadOptions(), None):
            with self.subTest(load_options=load_options):
                out = self.path("stored.jpg")
                with Image.load(self.jpeg, load_options) as image:
                    image.save(out, image.get_original_options())
                    # The pixels are inks still: RGB output takes them
                    # through the embedded profile, as a converting load does.
                    image.save(self.path("inks.png"), PngOptions())
                for ours, expected in zip(self.centres(None, self.path("inks.png")), managed):
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(ours, expected)), 1, (ours, expected))
                inks = outside.oracle_with("options/cmyk_inks", path=out, count=len(self.INKS))
                self.assertEqual(inks[0], "CMYK")
                for ink, got in zip(self.INKS, inks[1:]):
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(ink, got)), 3, (ink, got))


class FormatDetectionTest(TempDirTest):
    """Formats without a decoder here are named, and refused with their name."""

    def test_signatures(self):
        dicom = bytes(128) + b"DICM" + bytes(16)
        emf = (1).to_bytes(4, "little") + bytes(36) + b" EMF" + bytes(44)
        zip_head = lambda media: (b"PK\x03\x04" + bytes(14) + len(media).to_bytes(4, "little") * 2 +
                                  (8).to_bytes(2, "little") + bytes(2) + b"mimetype" + media)
        cases = [
            ("a.webp", b"RIFF\x10\x00\x00\x00WEBPVP8 " + bytes(16), FileFormat.WEBP),
            ("a.dcm", dicom, FileFormat.DICOM),
            ("a.svg", b'<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"/>', FileFormat.SVG),
            ("a.emf", emf, FileFormat.EMF),
            ("a.wmf", b"\xd7\xcd\xc6\x9a" + bytes(30), FileFormat.WMF),
            ("a.djvu", b"AT&TFORM\x00\x00\x00\x20DJVUINFO" + bytes(16), FileFormat.DJVU),
            ("a.odg", zip_head(b"application/vnd.oasis.opendocument.graphics"), FileFormat.ODG),
            ("a.otg", zip_head(b"application/vnd.oasis.opendocument.graphics-template"), FileFormat.OTG),
            ("a.cdr", b"RIFF\x10\x00\x00\x00CDRXvrsn" + bytes(16), FileFormat.CDR),
            ("a.cmx", b"RIFF\x10\x00\x00\x00CMX1cont" + bytes(16), FileFormat.CMX),
            ("a.eps", b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n", FileFormat.EPS),
            ("a.ai", b"%PDF-1.6\n%%Creator: x\n1 0 obj <</Creator (Adobe Illustrator 27.0)>>", FileFormat.AI),
            ("a.tga", bytes(40) + b"TRUEVISION-XFILE.\x00", FileFormat.TGA),
            ("a.txt", b"just some text", FileFormat.UNDEFINED),
        ]
        for name, data, expected in cases:
            with self.subTest(name=name):
                p = self.path(name)
                with open(p, "wb") as f:
                    f.write(data)
                self.assertEqual(Image.get_file_format(p), expected)
                # An Illustrator document has a loader, which refuses the
                # PDF-based ones it cannot read yet.
                self.assertEqual(Image.can_load(p), expected == FileFormat.AI)
                with self.assertRaises(RuntimeError) as cm:
                    Image.load(p)
                self.assertIn("ImageLoadException", str(cm.exception))

    def test_refinements_of_decodable_formats(self):
        make_source(self.path("a.png"))
        with open(self.path("a.png"), "rb") as f:
            png = f.read()
        # An acTL chunk before the image data makes it an animated PNG.
        actl = b"\x00\x00\x00\x08acTL" + bytes(8) + b"\x00\x00\x00\x00"
        with open(self.path("b.png"), "wb") as f:
            f.write(png[:33] + actl + png[33:])
        self.assertEqual(Image.get_file_format(self.path("a.png")), FileFormat.PNG)
        self.assertEqual(Image.get_file_format(self.path("b.png")), FileFormat.APNG)


if __name__ == "__main__":
    unittest.main()
