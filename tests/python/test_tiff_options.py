"""TIFF save options, the TIFF directory entries and the byte reader and
writer, as a Python program uses them. Every file written is read by
libtiff's own tiffdump (the entries as the file holds them) and loaded back
by our decoder."""

import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import outside
from test_document_members import png
from test_options import make_source

from vemora.psd import Image, ResolutionSetting, StreamContainer
import vemora.psd as psd

tiff = psd.fileformats.tiff
enums = tiff.enums
fm = tiff.filemanagement
TiffOptions = psd.imageoptions.TiffOptions
TiffOptionsUtils = psd.imageoptions.TiffOptionsUtils
TiffOptionsError = psd.imageoptions.TiffOptionsError
TiffRational, TiffSRational, TiffDataType = tiff.TiffRational, tiff.TiffSRational, tiff.TiffDataType
E, C, P, T = enums.TiffExpectedFormat, enums.TiffCompressions, enums.TiffPhotometrics, enums.TiffTags

HAVE_TIFFDUMP = outside.have("tiffdump")

# "Name (tag) TYPE (code) count<values>", or "tag (0xhex) ..." for tags
# libtiff has no name for.
_ENTRY = re.compile(r"^(?:\S.* \((\d+)\)|(\d+) \(0x[0-9a-f]+\)) (\w+) \(\d+\) (\d+)<(.*)>$")


def tiffdump(path):
    """The entries of the first directory as libtiff reads the file:
    {tag: (type name, count, values text)}, and the byte order."""
    text = outside.run(["tiffdump", path]).decode("latin-1")
    entries = {}
    for line in text.splitlines():
        if line.startswith("Directory 1"):
            break
        m = _ENTRY.match(line.strip())
        if m:
            entries[int(m.group(1) or m.group(2))] = (m.group(3), int(m.group(4)), m.group(5))
    order = "big" if "big-endian" in text else "little"
    return entries, order


def entry(tag, type_code, count, value):
    """A 12-byte little-endian directory entry."""
    return (tag.to_bytes(2, "little") + type_code.to_bytes(2, "little") + count.to_bytes(4, "little") +
            value.to_bytes(4, "little"))


@unittest.skipUnless(HAVE_TIFFDUMP and outside.HAVE_PILLOW, "needs tiffdump (libtiff-tools) and Pillow")
class TiffSaveTest(unittest.TestCase):
    """Options handed to a save reach the file, or are refused naming the
    field."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="vemora-tiff-")
        try:
            make_source(os.path.join(cls.dir, "src.png"))
        except unittest.SkipTest:
            # A class that skips in setUpClass gets no tearDownClass.
            shutil.rmtree(cls.dir)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def setUp(self):
        self.image = Image.load(os.path.join(self.dir, "src.png"))
        self.addCleanup(self.image.__exit__, None, None, None)

    def save(self, options, name="out.tif"):
        """Saves, checks that our decoder loads the file at the source's size,
        and gives tiffdump's entries and byte order."""
        path = os.path.join(self.dir, name)
        self.image.save(path, options)
        back = Image.load(path)
        try:
            self.assertEqual((back.width, back.height), (24, 16))
        finally:
            back.__exit__(None, None, None)
        return tiffdump(path)

    def test_presets(self):
        # compression, photometric, bits per sample (the source is RGBA).
        cases = [
            (E.DEFAULT, "5", "2", "8 8 8 8"),
            (E.TIFF_LZW_BW, "5", "1", "1"),
            (E.TIFF_LZW_RGB, "5", "2", "8 8 8"),
            (E.TIFF_LZW_RGBA, "5", "2", "8 8 8 8"),
            (E.TIFF_CCITT_FAX3, "3", "0", "1"),
            (E.TIFF_CCITT_FAX4, "4", "0", "1"),
            (E.TIFF_DEFLATE_BW, "8", "1", "1"),
            (E.TIFF_DEFLATE_RGB, "8", "2", "8 8 8"),
            (E.TIFF_DEFLATE_RGBA, "8", "2", "8 8 8 8"),
            (E.TIFF_CCIT_RLE, "2", "0", "1"),
            (E.TIFF_JPEG_RGB, "7", "2", "8 8 8"),
            (E.TIFF_JPEG_Y_CB_CR, "7", "6", "8 8 8"),
            (E.TIFF_NO_COMPRESSION_BW, "1", "1", "1"),
            (E.TIFF_NO_COMPRESSION_RGB, "1", "2", "8 8 8"),
            (E.TIFF_NO_COMPRESSION_RGBA, "1", "2", "8 8 8 8"),
            (E.TIFF_LZW_CMYK, "5", "5", "8 8 8 8"),
        ]
        self.assertEqual(len(cases), len(E))
        for preset, compression, photometric, bits in cases:
            with self.subTest(preset=preset):
                tags, _ = self.save(TiffOptions(preset))
                self.assertEqual(tags[259][2], compression)
                self.assertEqual(tags[262][2], photometric)
                self.assertEqual(tags[258][2], bits)
                self.assertEqual(tags[277][2], str(len(bits.split())))

    def test_cmyk_and_lab_from_rgb(self):
        # Red, green, blue and white: the colour module turns them into inks
        # and CIE L*a*b*, and our decoder turns them back.
        colours = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
        source = os.path.join(self.dir, "colours.png")
        with open(source, "wb") as f:
            f.write(png(4, 1, [colours]))
        with Image.load(source) as image:
            cmyk_path = os.path.join(self.dir, "cmyk.tif")
            image.save(cmyk_path, TiffOptions(E.TIFF_LZW_CMYK))
            lab = TiffOptions(E.TIFF_NO_COMPRESSION_RGB)
            lab.photometric = P.CIELAB
            lab.bits_per_sample = [8, 8, 8]
            lab_path = os.path.join(self.dir, "lab.tif")
            image.save(lab_path, lab)
        self.assertEqual(tiffdump(cmyk_path)[0][262][2], "5")
        inks = outside.oracle_json("pillow/mode_and_values", cmyk_path)
        self.assertEqual(inks[0], "CMYK")
        (rc, rm, ry, rk), _, _, white = inks[1]
        self.assertLess(max(rc, rk), 40)
        self.assertGreater(min(rm, ry), 200)
        self.assertLess(max(white), 10)
        tags, _ = tiffdump(lab_path)
        self.assertEqual(tags[262][2], "8")
        with open(lab_path, "rb") as f:
            f.seek(int(tags[273][2]))
            samples = f.read(12)
        signed = lambda v: v - 256 if v > 127 else v
        red = (samples[0] * 100 / 255, signed(samples[1]), signed(samples[2]))
        # sRGB red is L* 54, a* 81, b* 70 under D50 (53, 80, 67 under D65).
        for got, want, tolerance in zip(red, (54, 80, 68), (4, 8, 8)):
            self.assertAlmostEqual(got, want, delta=tolerance)
        self.assertEqual((samples[9], abs(signed(samples[10])) <= 1, abs(signed(samples[11])) <= 1), (255, True, True))
        # Lab holds every sRGB colour; printing inks hold red and white
        # closely, pure green and blue only as their nearest inks.
        # 8-bit Lab steps are coarse near black, where sRGB's curve is steep:
        # pure green's red comes back within 10.
        for path, checked, tolerance in ((lab_path, range(4), 10), (cmyk_path, (0, 3), 48)):
            with self.subTest(back=os.path.basename(path)), Image.load(path) as back:
                got = [v & 0xFFFFFFFF for v in psd.RasterImage._cast_to(back).value.load_argb_32_pixels(psd.Rectangle(0, 0, 4, 1))]
                for i in checked:
                    value, want = got[i], colours[i][:3]
                    channels = ((value >> 16) & 255, (value >> 8) & 255, value & 255)
                    self.assertLess(max(abs(x - y) for x, y in zip(channels, want)), tolerance, hex(value))

    def test_codecs_read_back(self):
        # Red, green, blue and white through the codecs libtiff writes
        # besides the common ones, as our decoder and libtiff's tiffcp
        # read them back.  PixarLog keeps 8-bit rows closely; SGILog keeps
        # light, which comes back through libtiff's own gamma; JBIG keeps
        # the 1-bit rows exactly.
        colours = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]
        source = os.path.join(self.dir, "codec-colours.png")
        with open(source, "wb") as f:
            f.write(png(4, 1, [colours]))
        cases = [
            ({"compression": C.PIXAR_LOG}, colours, 2),
            ({"compression": C.PIXAR_LOG, "bits_per_sample": [16, 16, 16]}, colours, 2),
            ({"compression": C.SGILOG, "photometric": P.LOGLUV, "bits_per_sample": [32, 32, 32]}, colours, 40),
            ({"compression": C.SGILOG24, "photometric": P.LOGLUV, "bits_per_sample": [32, 32, 32]}, colours, 40),
            ({"compression": C.SGILOG, "photometric": P.LOGL, "bits_per_sample": [32]}, None, 40),
            ({"compression": C.JBIG, "photometric": P.MIN_IS_WHITE, "bits_per_sample": [1]}, None, 0),
            # Lab steps are coarse near black (as CIE L*a*b* in the test above);
            # ITU's b* stops at -75, short of sRGB blue's -108, which fades.
            ({"photometric": P.ITULAB, "bits_per_sample": [8, 8, 8]}, colours[:2] + [None] + colours[3:], 10),
            ({"photometric": P.ITULAB, "bits_per_sample": [16, 16, 16]}, colours[:2] + [None] + colours[3:], 2),
        ]
        for fields, want, tolerance in cases:
            with self.subTest(fields=fields), Image.load(source) as image:
                o = TiffOptions(E.TIFF_NO_COMPRESSION_RGB)
                for k, v in fields.items():
                    setattr(o, k, v)
                path = os.path.join(self.dir, "codec.tif")
                image.save(path, o)
                plain = os.path.join(self.dir, "codec-plain.tif")
                outside.run(["tiffcp", "-c", "none", path, plain])
                self.assertEqual(tiffdump(plain)[0][262][2], tiffdump(path)[0][262][2])
                with Image.load(path) as back:
                    got = [v & 0xFFFFFFFF for v in
                           psd.RasterImage._cast_to(back).value.load_argb_32_pixels(psd.Rectangle(0, 0, 4, 1))]
                channels = [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in got]
                if outside.HAVE_MAGICK and fields.get("photometric") not in (P.LOGL, P.ITULAB):
                    # ImageMagick decodes these through libtiff too, and agrees.
                    theirs = outside.run(["convert", path, "-depth", "8", "rgb:-"])
                    theirs = [tuple(theirs[i:i + 3]) for i in range(0, 12, 3)]
                    for a, b in zip(theirs, channels):
                        self.assertLessEqual(max(abs(x - y) for x, y in zip(a, b)), 2, (theirs, channels))
                if want is None:
                    # Grey: the four colours by their luminance, white the lightest.
                    self.assertEqual(channels[3], (255, 255, 255) if tolerance == 0 else channels[3])
                    self.assertGreater(channels[3][0], 255 - max(tolerance, 1))
                    self.assertTrue(all(c[0] == c[1] == c[2] for c in channels), channels)
                    if tolerance:
                        self.assertGreater(channels[1][0], channels[0][0])
                        self.assertGreater(channels[0][0], channels[2][0])
                    continue
                for have, colour in zip(channels, want):
                    if colour is None:
                        continue
                    self.assertLessEqual(max(abs(x - y) for x, y in zip(have, colour[:3])), tolerance, channels)

    def test_transparency_mask(self):
        # The mask is set where the image covers (alpha of one half or more),
        # and reads back white there, black elsewhere.
        source = os.path.join(self.dir, "coverage.png")
        with open(source, "wb") as f:
            f.write(png(4, 1, [[(255, 0, 0, 0), (0, 255, 0, 255), (0, 0, 255, 100), (9, 9, 9, 200)]]))
        for compression in (C.NONE, C.PACKBITS, C.JBIG):
            with self.subTest(compression=compression), Image.load(source) as image:
                o = TiffOptions(E.TIFF_NO_COMPRESSION_RGB)
                o.photometric, o.bits_per_sample, o.compression = P.MASK, [1], compression
                path = os.path.join(self.dir, "mask.tif")
                image.save(path, o)
                tags, _ = tiffdump(path)
                self.assertEqual((tags[262][2], tags[258][2], tags[277][2]), ("4", "1", "1"))
                with Image.load(path) as back:
                    got = [v & 0xFFFFFF for v in
                           psd.RasterImage._cast_to(back).value.load_argb_32_pixels(psd.Rectangle(0, 0, 4, 1))]
                self.assertEqual(got, [0, 0xFFFFFF, 0, 0xFFFFFF])

    def test_fields_reach_the_file(self):
        R = TiffRational
        # (preset, fields, tag, expected values as tiffdump prints them)
        cases = [
            (E.TIFF_LZW_RGB, {"artist": "Ann"}, 315, "Ann\\0"),
            (E.TIFF_LZW_RGB, {"copyright": "(c) me"}, 33432, "(c) me\\0"),
            (E.TIFF_LZW_RGB, {"date_time": "2024:01:02 03:04:05"}, 306, "2024:01:02 03:04:05\\0"),
            (E.TIFF_LZW_RGB, {"document_name": "doc"}, 269, "doc\\0"),
            (E.TIFF_LZW_RGB, {"image_description": "a test"}, 270, "a test\\0"),
            (E.TIFF_LZW_RGB, {"scanner_manufacturer": "Maker"}, 271, "Maker\\0"),
            (E.TIFF_LZW_RGB, {"scanner_model": "M1"}, 272, "M1\\0"),
            (E.TIFF_LZW_RGB, {"page_name": "first"}, 285, "first\\0"),
            (E.TIFF_LZW_RGB, {"software_type": "tests"}, 305, "tests\\0"),
            (E.TIFF_LZW_RGB, {"target_printer": "lp0"}, 337, "lp0\\0"),
            (E.TIFF_LZW_RGB, {"xp_title": "Ti"}, 40091, "0x54 00 0x69 00 00 00"),
            (E.TIFF_LZW_RGB, {"xp_comment": "C"}, 40092, "0x43 00 00 00"),
            (E.TIFF_LZW_RGB, {"xp_author": "A"}, 40093, "0x41 00 00 00"),
            (E.TIFF_LZW_RGB, {"xp_keywords": "K"}, 40094, "0x4b 00 00 00"),
            (E.TIFF_LZW_RGB, {"xp_subject": "S"}, 40095, "0x53 00 00 00"),
            (E.TIFF_LZW_RGB, {"orientation": enums.TiffOrientations.BOTTOM_LEFT}, 274, "4"),
            (E.TIFF_LZW_RGB, {"predictor": enums.TiffPredictor.HORIZONTAL}, 317, "2"),
            (E.TIFF_DEFLATE_RGB, {"predictor": enums.TiffPredictor.HORIZONTAL}, 317, "2"),
            (E.TIFF_LZW_RGB, {"rows_per_strip": 4}, 278, "4"),
            (E.TIFF_LZW_RGB, {"rows_per_strip": 4}, 273, None),  # four strips, checked below
            (E.TIFF_LZW_RGB, {"tile_width": 16, "tile_length": 16}, 322, "16"),
            (E.TIFF_LZW_RGB, {"tile_width": 16, "tile_length": 32}, 323, "32"),
            (E.TIFF_LZW_RGB, {"planar_configuration": enums.TiffPlanarConfigs.SEPARATE}, 284, "2"),
            (E.TIFF_LZW_RGB, {"fill_order": enums.TiffFillOrders.LSB_2_MSB}, 266, "2"),
            (E.TIFF_LZW_RGB, {"sub_file_type": enums.TiffNewSubFileTypes.FILE_TYPE_PAGE}, 254, "2"),
            (E.TIFF_LZW_RGB, {"threshholding": enums.TiffThresholds.HALF_TONE}, 263, "2"),
            (E.TIFF_LZW_RGB, {"xresolution": R(300, 1), "yresolution": R(150, 1)}, 283, "150"),
            (E.TIFF_LZW_RGB, {"xresolution": R(300, 1), "yresolution": R(150, 1),
                              "resolution_unit": enums.TiffResolutionUnits.CENTIMETER}, 296, "3"),
            (E.TIFF_LZW_RGB, {"resolution_settings": ResolutionSetting(72.0, 96.0)}, 282, "72"),
            (E.TIFF_LZW_RGB, {"xposition": R(1, 2)}, 286, "0.5"),
            (E.TIFF_LZW_RGB, {"yposition": R(3, 1)}, 287, "3"),
            (E.TIFF_LZW_RGB, {"page_number": [2, 5]}, 297, "2 5"),
            (E.TIFF_LZW_RGB, {"half_tone_hints": [10, 240]}, 321, "10 240"),
            (E.TIFF_LZW_BW, {"min_sample_value": [0]}, 280, "0"),
            (E.TIFF_LZW_BW, {"max_sample_value": [1]}, 281, "1"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.PACKBITS}, 259, "32773"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.DEFLATE}, 259, "32946"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.ADOBE_DEFLATE}, 259, "8"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.LZW}, 259, "5"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.PIXAR_LOG}, 259, "32909"),
            # PixarLog holds its own log-encoded samples; libtiff marks every
            # such file as 8-bit, whatever depth the rows were given in.
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.PIXAR_LOG, "bits_per_sample": [16, 16, 16]}, 259,
             "32909"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.PIXAR_LOG, "bits_per_sample": [32, 32, 32],
                                         "sample_format": [enums.TiffSampleFormats.IEEE_FP]}, 259, "32909"),
            (E.TIFF_NO_COMPRESSION_BW, {"compression": C.JBIG}, 259, "34661"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.MASK, "bits_per_sample": [1]}, 262, "4"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.ITULAB, "bits_per_sample": [8, 8, 8]}, 262, "10"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.SGILOG, "photometric": P.LOGLUV,
                                         "bits_per_sample": [32, 32, 32]}, 262, "32845"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.SGILOG24, "photometric": P.LOGLUV,
                                         "bits_per_sample": [32, 32, 32]}, 259, "34677"),
            (E.TIFF_NO_COMPRESSION_RGB, {"compression": C.SGILOG, "photometric": P.LOGL,
                                         "bits_per_sample": [32]}, 262, "32844"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.MIN_IS_WHITE, "bits_per_sample": [8]}, 262, "0"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.MIN_IS_BLACK, "bits_per_sample": [4]}, 258, "4"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.PALETTE, "bits_per_sample": [8]}, 262, "3"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.RGB, "bits_per_sample": [16, 16, 16]}, 258, "16 16 16"),
            (E.TIFF_NO_COMPRESSION_RGB, {"bits_per_sample": [32, 32, 32],
                                         "sample_format": [enums.TiffSampleFormats.IEEE_FP]}, 339, "3 3 3"),
            (E.TIFF_LZW_RGBA, {"alpha_storage": enums.TiffAlphaStorage.ASSOCIATED}, 338, "1"),
            (E.TIFF_LZW_RGBA, {"alpha_storage": enums.TiffAlphaStorage.UNSPECIFIED}, 338, "0"),
            (E.TIFF_LZW_RGBA, {"premultiply_components": True}, 338, "1"),
            (E.TIFF_CCITT_FAX3, {"fax_t4_options": enums.Group3Options.ENCODING_2D | enums.Group3Options.FILL_BITS},
             292, "5"),
            (E.TIFF_JPEG_Y_CB_CR, {"y_cb_cr_subsampling": [1, 1]}, 530, "1 1"),
            (E.TIFF_NO_COMPRESSION_RGB, {"y_cb_cr_coefficients": [R(299, 1000), R(587, 1000), R(114, 1000)]}, 529,
             "0.299 0.587 0.114"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.PALETTE, "bits_per_sample": [1],
                                         "palette": psd.ColorPalette([-1, -16777216])}, 320,
             "65535 0 65535 0 65535 0"),
            (E.TIFF_NO_COMPRESSION_RGB, {"photometric": P.PALETTE, "bits_per_sample": [1],
                                         "color_map": [0, 65535, 256, 512, 1024, 2048]}, 320,
             "0 65535 256 512 1024 2048"),
            (E.TIFF_NO_COMPRESSION_RGB, {"file_standard": enums.TiffFileStandards.BASELINE}, 259, "1"),
            (E.TIFF_LZW_RGB, {"image_width": 24, "image_length": 16}, 256, "24"),
            (E.TIFF_LZW_RGB, {"default_memory_allocation_limit": 1}, 259, "5"),
        ]
        for preset, fields, tag, expected in cases:
            with self.subTest(fields=fields, tag=tag):
                o = TiffOptions(preset)
                for k, v in fields.items():
                    setattr(o, k, v)
                tags, _ = self.save(o)
                self.assertIn(tag, tags)
                if expected is not None:
                    self.assertEqual(tags[tag][2], expected)
                else:
                    self.assertEqual(tags[tag][1], 4)

    def test_byte_order_and_copies(self):
        _, order = self.save(TiffOptions(E.TIFF_LZW_RGB, enums.TiffByteOrder.BIG_ENDIAN))
        self.assertEqual(order, "big")
        o = TiffOptions(E.TIFF_LZW_RGB)
        o.byte_order = enums.TiffByteOrder.BIG_ENDIAN
        o.artist = "kept"
        copy = TiffOptions(o)
        o.artist = "changed"
        tags, order = self.save(copy)
        self.assertEqual((order, tags[315][2]), ("big", "kept\\0"))

    def test_jpeg_quality(self):
        sizes = []
        for quality in (10, 95):
            o = TiffOptions(E.TIFF_JPEG_RGB)
            o.compressed_quality = quality
            self.save(o, "q.tif")
            sizes.append(os.path.getsize(os.path.join(self.dir, "q.tif")))
        self.assertLess(sizes[0], sizes[1])

    def test_layout_set_by_the_caller_never_reaches_the_file(self):
        o = TiffOptions(E.TIFF_LZW_RGB)
        o.strip_offsets = [1, 2, 3]
        o.strip_byte_counts = [4000000000]
        o.tile_offsets = [7]
        o.tile_byte_counts = [9]
        o.rows_per_strip = 8
        tags, _ = self.save(o)
        self.assertEqual(tags[273][1], 2)
        self.assertNotIn(324, tags)
        path = os.path.join(self.dir, "out.tif")
        pixels = outside.oracle_json("pillow/values", path, "RGB")
        source = outside.oracle_json("pillow/values", os.path.join(self.dir, "src.png"), "RGB")
        self.assertEqual(pixels, source)

    def test_refusals_name_the_field(self):
        cases = [
            ({"compression": C.JBIG}, "compression"),
            ({"compression": C.OJPEG}, "compression"),
            ({"bits_per_sample": [12, 12, 12]}, "12"),
            ({"bits_per_sample": [0, 0, 0]}, "0"),
            ({"photometric": P.MIN_IS_BLACK, "bits_per_sample": [3]}, "3"),
            ({"photometric": P.RGB, "bits_per_sample": [8, 8]}, "bits per sample"),
            ({"predictor": enums.TiffPredictor.HORIZONTAL, "compression": C.NONE}, "predictor"),
            ({"photometric": P.LOGLUV}, "photometric"),
            ({"compression": C.CCITT_RLE_W, "bits_per_sample": [1], "photometric": P.MIN_IS_WHITE}, "compression"),
            ({"compression": C.SGILOG24, "photometric": P.LOGL, "bits_per_sample": [32]}, "Logluv"),
            ({"compression": C.SGILOG, "photometric": P.RGB}, "photometric"),
            ({"compression": C.SGILOG, "photometric": P.LOGLUV, "bits_per_sample": [8, 8, 8]}, "32 bits"),
            ({"compression": C.PIXAR_LOG, "photometric": P.MIN_IS_BLACK, "bits_per_sample": [4]}, "PixarLog"),
            ({"photometric": P.MASK, "bits_per_sample": [8]}, "Mask"),
            ({"photometric": P.ITULAB, "bits_per_sample": [32, 32, 32],
              "sample_format": [enums.TiffSampleFormats.IEEE_FP]}, "Itulab"),
            ({"photometric": P.YCBCR}, "YCbCr"),
            ({"image_width": 5}, "width"),
            ({"tile_width": 20, "tile_length": 16}, "tile"),
            ({"tile_width": 16}, "tile"),
            ({"compression": C.JPEG, "compressed_quality": 0}, "quality"),
            ({"file_standard": enums.TiffFileStandards.BASELINE}, "Baseline"),
            ({"photometric": P.PALETTE, "bits_per_sample": [4], "color_map": [0] * 12}, "COLOR_MAP_LENGTH_INVALID"),
            ({"compression": C.CCITT_FAX4, "photometric": P.MIN_IS_WHITE, "bits_per_sample": [8]},
             "COMPRESSION_SPP_MISMATCH"),
        ]
        for fields, text in cases:
            with self.subTest(fields=fields):
                o = TiffOptions(E.TIFF_LZW_RGB)
                for k, v in fields.items():
                    setattr(o, k, v)
                with self.assertRaisesRegex(RuntimeError, re.escape(text)):
                    self.image.save(os.path.join(self.dir, "refused.tif"), o)

    def test_explicit_entries_are_written(self):
        o = TiffOptions(E.TIFF_LZW_RGB)
        data = entry(65000, 3, 2, 7 | 9 << 16) + entry(65001, 2, 6, 24) + b"hello\0"
        reader = fm.TiffStreamReader(data)
        o.add_tags([TiffDataType.read_tag(reader, 0), TiffDataType.read_tag(reader, 12)])
        tags, _ = self.save(o)
        self.assertEqual(tags[65000], ("SHORT", 2, "7 9"))
        self.assertEqual(tags[65001], ("ASCII", 6, "hello\\0"))

    def test_original_options_reflect_the_file(self):
        path = os.path.join(self.dir, "pillow.tif")
        outside.oracle("tiff_options/pillow_tiff", os.path.join(self.dir, "src.png"), path)
        with Image.load(path) as image:
            o = TiffOptions._cast_to(image.get_original_options()).value
            self.assertIsInstance(o, TiffOptions)
            self.assertEqual(o.compression, C.ADOBE_DEFLATE)
            self.assertEqual(o.photometric, P.RGB)
            self.assertEqual(list(o.bits_per_sample), [8, 8, 8])
            self.assertEqual(o.samples_per_pixel, 3)
            self.assertEqual((o.artist, o.software_type), ("Pillow artist", "Pillow"))
            self.assertEqual(o.orientation, enums.TiffOrientations.BOTTOM_RIGHT)
            self.assertEqual((o.xresolution.value_d, o.yresolution.value_d), (200.0, 100.0))
            self.assertEqual(list(o.strip_offsets)[0] > 0, True)
            self.assertFalse(o.exif_ifd.has_value)
            # Saved with them, the file keeps what it said.
            out = os.path.join(self.dir, "again.tif")
            image.save(out, o)
        tags, _ = tiffdump(out)
        self.assertEqual((tags[259][2], tags[315][2], tags[274][2]), ("8", "Pillow artist\\0", "3"))


class TiffOptionsTest(unittest.TestCase):
    """The options object itself: constructors, fields, validation and the tag
    list."""

    def test_constructor_attempts(self):
        self.assertEqual(TiffOptions(E.TIFF_DEFLATE_RGB).compression, C.ADOBE_DEFLATE)
        self.assertEqual(TiffOptions(expected_format=E.TIFF_LZW_CMYK).photometric, P.SEPARATED)
        o = TiffOptions(E.DEFAULT, enums.TiffByteOrder.BIG_ENDIAN)
        self.assertEqual(o.byte_order, enums.TiffByteOrder.BIG_ENDIAN)
        self.assertEqual(TiffOptions([]).compression, C.LZW)
        self.assertEqual(TiffOptions(tags=[]).compression, C.LZW)
        with self.assertRaises(TypeError) as cm:
            TiffOptions(2)
        self.assertEqual(len(cm.exception.args[0]), 4)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            TiffOptions(None)
        with TiffOptions(E.TIFF_LZW_RGB) as scoped:
            self.assertTrue(scoped.is_valid)

    def test_fields_keep_their_values(self):
        R = TiffRational
        cases = [
            ("file_standard", enums.TiffFileStandards.BASELINE), ("default_memory_allocation_limit", 64),
            ("premultiply_components", True), ("artist", "a"), ("byte_order", enums.TiffByteOrder.BIG_ENDIAN),
            ("compression", C.PACKBITS), ("compressed_quality", 40), ("copyright", "c"), ("date_time", "d"),
            ("document_name", "n"), ("alpha_storage", enums.TiffAlphaStorage.ASSOCIATED),
            ("fill_order", enums.TiffFillOrders.LSB_2_MSB), ("image_description", "i"), ("ink_names", "k"),
            ("scanner_manufacturer", "m"), ("scanner_model", "o"), ("orientation", enums.TiffOrientations.LEFT_TOP),
            ("page_name", "p"), ("photometric", P.MIN_IS_WHITE),
            ("planar_configuration", enums.TiffPlanarConfigs.SEPARATE),
            ("resolution_unit", enums.TiffResolutionUnits.NONE), ("rows_per_strip", 2**32 - 1), ("tile_width", 32),
            ("tile_length", 48), ("software_type", "s"), ("sub_file_type", enums.TiffNewSubFileTypes.FILE_TYPE_MASK),
            ("target_printer", "t"), ("threshholding", enums.TiffThresholds.ERROR_DIFFUSE),
            ("fax_t4_options", enums.Group3Options.UNCOMPRESSED), ("predictor", enums.TiffPredictor.HORIZONTAL),
            ("image_length", 9), ("image_width", 11), ("xp_title", "x\u00e9"), ("xp_comment", "c"),
            ("xp_author", "a"), ("xp_keywords", "k"), ("xp_subject", "s"),
        ]
        for name, value in cases:
            with self.subTest(name=name):
                o = TiffOptions(E.DEFAULT)
                setattr(o, name, value)
                self.assertEqual(getattr(o, name), value)
        arrays = [("y_cb_cr_subsampling", [2, 1]), ("bits_per_sample", [8, 8, 8]), ("color_map", [1, 2, 3]),
                  ("half_tone_hints", [1, 2]), ("max_sample_value", [9]), ("min_sample_value", [1]),
                  ("page_number", [1, 2]), ("smax_sample_value", [2**32 - 1]), ("smin_sample_value", [0]),
                  ("strip_byte_counts", [5, 6]), ("strip_offsets", [7]), ("tile_byte_counts", [8]),
                  ("tile_offsets", [9]), ("sample_format", [enums.TiffSampleFormats.IEEE_FP])]
        for name, value in arrays:
            with self.subTest(name=name):
                o = TiffOptions(E.DEFAULT)
                self.assertIsNone(getattr(o, name)) if name != "bits_per_sample" else None
                setattr(o, name, value)
                first, second = getattr(o, name), getattr(o, name)
                self.assertEqual(list(first), value)
                self.assertIsNot(first, second)
                setattr(o, name, None)
                self.assertIsNone(getattr(o, name))
        o = TiffOptions(E.DEFAULT)
        for name in ("xposition", "yposition", "xresolution", "yresolution"):
            setattr(o, name, TiffRational(3, 4))
            self.assertEqual(getattr(o, name).value_d, 0.75)
            setattr(o, name, None)
            self.assertIsNone(getattr(o, name))
        o.y_cb_cr_coefficients = [TiffRational(1, 2)] * 3
        self.assertEqual([r.value_d for r in o.y_cb_cr_coefficients], [0.5] * 3)
        self.assertIsNone(o.artist)

    def test_derived_fields(self):
        o = TiffOptions(E.TIFF_LZW_RGBA)
        self.assertEqual((o.samples_per_pixel, o.bits_per_pixel, o.is_extra_samples_present), (4, 32, True))
        o = TiffOptions(E.TIFF_LZW_CMYK)
        self.assertEqual((o.samples_per_pixel, o.is_extra_samples_present), (4, False))
        o.page_number = [1, 7]
        self.assertEqual(o.total_pages, 7)
        self.assertFalse(o.is_tiled)
        o.tile_width = o.tile_length = 16
        self.assertTrue(o.is_tiled)
        for name in ("samples_per_pixel", "total_pages", "is_valid", "is_tiled", "is_extra_samples_present",
                     "exif_ifd", "valid_tag_count", "bits_per_pixel"):
            with self.assertRaises(AttributeError):
                setattr(o, name, 1)
        with self.assertRaises(OverflowError):
            o.rows_per_strip = -1
        with self.assertRaisesRegex(TypeError, "can't build TiffPredictor value from 'int'"):
            o.predictor = 2
        with self.assertRaisesRegex(TypeError, "can't build TiffPredictor value"):
            o.predictor = enums.TiffResolutionUnits.NONE
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            o.default_memory_allocation_limit = -1

    def test_group3_options_beyond_32_bits(self):
        o = TiffOptions(E.TIFF_CCITT_FAX3)
        o.fax_t4_options = enums.Group3Options.ENCODING_2D | enums.Group3Options.FILL_BITS
        self.assertEqual(o.fax_t4_options, 5)
        with self.assertRaises(OverflowError):
            o.fax_t4_options = enums.Group3Options(1 << 33 | 1)
        self.assertEqual(o.fax_t4_options, 5)

    def test_validate_names_the_error(self):
        def with_fields(**fields):
            o = TiffOptions(E.DEFAULT)
            for k, v in fields.items():
                setattr(o, k, v)
            return o

        cases = [
            (TiffOptionsError.COLOR_MAP_LENGTH_INVALID,
             with_fields(photometric=P.PALETTE, bits_per_sample=[2], color_map=[0] * 9)),
            (TiffOptionsError.COMPRESSION_SPP_MISMATCH, with_fields(compression=C.CCITT_RLE, bits_per_sample=[8, 8, 8])),
            (TiffOptionsError.PHOTOMETRIC_COMPRESSION_MISMATCH, with_fields(compression=C.CCITT_FAX4, photometric=P.RGB)),
            (TiffOptionsError.PHOTOMETRIC_SPP_MISMATCH, with_fields(photometric=P.SEPARATED, bits_per_sample=[8, 8])),
            (TiffOptionsError.NOT_SUPPORTED_ALPHA_STORAGE, None),
            (TiffOptionsError.PHOTOMETRIC_BITS_PER_SAMPLE_MISMATCH, with_fields(bits_per_sample=[7])),
            (TiffOptionsError.BASELINE_6_OPTIONS_MISMATCH,
             with_fields(file_standard=enums.TiffFileStandards.BASELINE, compression=C.ADOBE_DEFLATE)),
        ]
        for error, options in cases:
            if options is None:
                continue  # every TiffAlphaStorage member is a storage the encoder writes
            with self.subTest(error=error):
                self.assertFalse(options.is_valid)
                with self.assertRaisesRegex(RuntimeError, "TiffImageException.*%s" % error.name):
                    options.validate()
        for preset in E:
            with self.subTest(preset=preset):
                o = TiffOptions(preset)
                self.assertTrue(o.is_valid)
                self.assertIsNone(o.validate())
        self.assertEqual(TiffOptionsError.BASELINE_6_OPTIONS_MISMATCH, 8)

    def test_tag_list(self):
        o = TiffOptions(E.TIFF_LZW_RGB)
        self.assertFalse(o.is_tag_present(T.ARTIST))
        self.assertIsNone(o.get_tag_by_type(T.ARTIST))
        o.artist = "Ann"
        self.assertTrue(o.is_tag_present(T.ARTIST))
        artist = o.get_tag_by_type(T.ARTIST)
        self.assertIs(type(artist), TiffDataType)
        self.assertEqual((artist.tag_id, artist.tag_type, artist.count, artist.value),
                         (T.ARTIST, enums.TiffDataTypes.ASCII, 4, "Ann"))
        compression = o.get_tag_by_type(T.COMPRESSION)
        self.assertEqual((compression.tag_type, list(compression.value)), (enums.TiffDataTypes.SHORT, [5]))
        ids = [t.id for t in o.tags]
        self.assertEqual(ids, sorted(ids))
        self.assertIn(int(T.BITS_PER_SAMPLE), ids)
        self.assertEqual(o.valid_tag_count, len(ids))
        self.assertTrue(o.remove_tag(T.ARTIST))
        self.assertIsNone(o.artist)
        self.assertFalse(o.remove_tag(T.ARTIST))

        # The entries of one object make another with the same fields.
        copy = TiffOptions(o.tags)
        self.assertEqual((copy.compression, list(copy.bits_per_sample), copy.photometric),
                         (C.LZW, [8, 8, 8], P.RGB))
        # An entry sets its field; a changed entry value is what is added.
        description = o.get_tag_by_type(T.COMPRESSION)
        description.value = [int(C.PACKBITS)]
        o.add_tag(description)
        self.assertEqual(o.compression, C.PACKBITS)
        # Entries libtiff writes itself are refused, and all of a list is.
        reader = fm.TiffStreamReader(entry(34665, 4, 1, 8) + entry(65000, 3, 1, 1))
        exif, private = TiffDataType.read_tag(reader, 0), TiffDataType.read_tag(reader, 12)
        with self.assertRaisesRegex(RuntimeError, "34665"):
            o.add_tag(exif)
        with self.assertRaisesRegex(RuntimeError, "34665"):
            o.add_tags([private, exif])
        self.assertFalse(o.is_tag_present(T.COMPRESSION) and 65000 in [t.id for t in o.tags])
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            o.add_tag(None)
        self.assertEqual(TiffOptions.get_valid_tags_count([exif, private]), 2)
        self.assertEqual(o.get_valid_tags_count([private]), 1)
        self.assertEqual(TiffOptionsUtils.get_valid_tags_count([exif]), 1)
        with self.assertRaises(TypeError):
            TiffOptionsUtils(1)


class TiffEntryTest(unittest.TestCase):
    """TiffDataType: entries read from bytes, written to containers."""

    def test_read_entries(self):
        data = entry(256, 3, 1, 640) + entry(270, 2, 6, 36) + entry(282, 5, 1, 42) + b"hello\0" + \
            (300).to_bytes(4, "little") + (1).to_bytes(4, "little")
        reader = fm.TiffStreamReader(data)
        width, text, res = (TiffDataType.read_tag(reader, p) for p in (0, 12, 24))
        self.assertEqual((width.id, width.tag_id, width.tag_type, width.count), (256, T.IMAGE_WIDTH,
                                                                                 enums.TiffDataTypes.SHORT, 1))
        self.assertEqual((width.data_size, width.aligned_data_size, list(width.value)), (2, 0, [640]))
        self.assertEqual((text.value, text.data_size, text.aligned_data_size), ("hello", 6, 6))
        self.assertEqual(res.value[0].nominator, 300)
        self.assertTrue(all(t.is_valid for t in (width, text, res)))
        self.assertEqual((width.compare_to(text), text.compare_to(width), width.compare_to(width.deep_clone()),
                          width.compare_to(None)), (-1, 1, 0, 1))
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            width.compare_to(5)
        clone = text.deep_clone()
        clone.value = "changed"
        self.assertEqual((text.value, clone.value, clone.count), ("hello", "changed", 8))
        with self.assertRaisesRegex(TypeError, "no available constructor"):
            TiffDataType()
        unknown = TiffDataType.read_tag(fm.TiffStreamReader(entry(34853, 4, 1, 0)), 0)
        self.assertEqual(unknown.id, 34853)
        with self.assertRaises(ValueError):
            unknown.tag_id
        for bad in (entry(256, 99, 1, 0), entry(273, 4, 1 << 30, 0), b"\x00\x01"):
            with self.subTest(bad=bad):
                with self.assertRaises(RuntimeError):
                    TiffDataType.read_tag(fm.TiffStreamReader(bad), 0)
        raw = TiffDataType.read_tag(fm.TiffStreamReader(entry(700, 7, 3, 0x636261)), 0)
        self.assertEqual(bytes(raw.value), b"abc")

    def test_write_entries(self):
        reader = fm.TiffStreamReader(entry(273, 4, 2, 12) + (8).to_bytes(4, "little") + (99).to_bytes(4, "little"))
        offsets = TiffDataType.read_tag(reader, 0)
        short = TiffDataType.read_tag(fm.TiffStreamReader(entry(277, 3, 1, 3)), 0)
        s = io.BytesIO()
        container = StreamContainer(s)
        writer = fm.TiffStreamWriter(container)
        offsets.write_tag(writer, 24)
        short.write_tag(writer, 0)
        self.assertEqual(offsets.write_additional_data(writer), 8)
        self.assertEqual(short.write_additional_data(writer), 0)
        self.assertEqual(s.getvalue(), entry(273, 4, 2, 24) + entry(277, 3, 1, 3) + (8).to_bytes(4, "little") +
                         (99).to_bytes(4, "little"))


class TiffStreamTest(unittest.TestCase):
    """The byte reader and writer."""

    def test_reader(self):
        data = bytearray(b"\x01\x02\x03\x04\xff\xff\xff\xff\x00\x00\x80\x3f\x01\x00\x00\x00\x03\x00\x00\x00")
        r = fm.TiffStreamReader(data)
        data[0] = 0x77  # the reader has its own copy
        self.assertEqual(r.length, 20)
        self.assertEqual((r.read_u_short(0), r.read_u_long(0), r.read_s_long(4), r.read_s_short(4), r.read_s_byte(4)),
                         (0x0201, 0x04030201, -1, -1, -1))
        self.assertEqual((r.read_u_long(4), r.read_float(8)), (0xffffffff, 1.0))
        self.assertEqual(list(r.read_u_short_array(0, 2)), [0x0201, 0x0403])
        self.assertEqual(list(r.read_s_byte_array(4, 2)), [-1, -1])
        self.assertEqual([(q.nominator, q.denominator) for q in r.read_rational_array(12, 1)], [(1, 3)])
        self.assertEqual(r.read_s_rational(12).value_d, 1 / 3)
        self.assertEqual(r.read_bytes(0, 4), bytearray(b"\x01\x02\x03\x04"))
        self.assertEqual(fm.TiffStreamReader(data, 2).read_u_short(0), 0x0403)
        self.assertEqual(fm.TiffStreamReader(data, 2, 4).length, 4)
        self.assertEqual(fm.TiffStreamReader(memoryview(bytes(8))).length, 8)
        self.assertEqual(r.to_stream_container(16).to_bytes(), bytearray(b"\x03\x00\x00\x00"))
        buf = bytearray(6)
        self.assertEqual(r.read_bytes(buf, 1, 0, 4), 4)
        self.assertEqual(buf, bytearray(b"\x00\x01\x02\x03\x04\x00"))
        for args in ((buf, 3, 0, 4), (buf, -1, 0, 1), (buf, 0, 0, -1)):
            with self.subTest(args=args):
                with self.assertRaisesRegex(RuntimeError, "Argument"):
                    r.read_bytes(*args)
        self.assertEqual(buf, bytearray(b"\x00\x01\x02\x03\x04\x00"))
        with self.assertRaises(TypeError):
            r.read_bytes(b"read-only", 0, 0, 1)
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            r.read_u_long(18)
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            r.read_double_array(0, 1 << 60)
        r.throw_exceptions = False
        self.assertEqual((r.read_u_long(18), len(r.read_u_short_array(16, 10))), (0, 2))
        with self.assertRaises(TypeError):
            r.throw_exceptions = 1
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            fm.TiffStreamReader(None)
        with self.assertRaisesRegex(RuntimeError, "Argument"):
            fm.TiffStreamReader(data, 30)

    def test_reader_over_a_container(self):
        s = io.BytesIO(b"\x2a\x00\x00\x00")
        container = StreamContainer(s)
        r = fm.TiffStreamReader(container)
        self.assertEqual((r.length, r.read_u_long(0)), (4, 42))
        container.__exit__(None, None, None)
        with self.assertRaisesRegex(RuntimeError, "ObjectDisposedException"):
            r.read_u_long(0)

    def test_writer(self):
        s = io.BytesIO()
        container = StreamContainer(s)
        w = fm.TiffStreamWriter(container)
        w.write_u_short(0x0102)
        w.write_u_long(0xffffffff)
        w.write_slong(-2)
        w.write_s_short(-1)
        w.write_s_byte(-1)
        w.write_u_byte(7)
        w.write_float(1.0)
        w.write_double(0.5)
        w.write_rational(TiffRational(1, 3))
        w.write_s_rational(TiffSRational(-1, 2))
        w.write(b"abc")
        w.write(b"xyz", 1, 2)
        self.assertEqual(w.position, 47)
        w.write_u_short_array([1, 2])
        w.write_u_long_array((3,))
        w.write_s_long_array([-1])
        w.write_s_short_array([-2])
        w.write_s_byte_array([-3])
        w.write_float_array([2.0])
        w.write_double_array([1.0, 2.5])
        w.write_rational_array([TiffRational(5, 1)])
        w.write_s_rational_array([TiffSRational(-5, 1)])
        r = fm.TiffStreamReader(s.getvalue())
        self.assertEqual((r.read_u_short(0), r.read_u_long(2), r.read_s_long(6), r.read_s_short(10),
                          r.read_s_byte(12), r.read_bytes(13, 1), r.read_float(14), r.read_double(18)),
                         (0x0102, 0xffffffff, -2, -1, -1, bytearray(b"\x07"), 1.0, 0.5))
        self.assertEqual(r.read_rational(26).value_d, 1 / 3)
        self.assertEqual(r.read_s_rational(34).value_d, -0.5)
        self.assertEqual(r.read_bytes(34 + 8 - 8 + 8, 5), bytearray(b"abcyz"))
        self.assertEqual(list(r.read_u_short_array(47, 2)), [1, 2])
        self.assertEqual(list(r.read_double_array(47 + 4 + 4 + 4 + 2 + 1 + 4, 2)), [1.0, 2.5])
        self.assertEqual(r.read_s_rational(len(s.getvalue()) - 8).value_d, -5.0)
        w.position = 0
        w.write_u_byte(9)
        self.assertEqual(s.getvalue()[0], 9)
        self.assertIs(type(w.sync_root), StreamContainer)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            w.write_rational(None)
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            w.write_rational_array(None)
        with self.assertRaises(TypeError):
            w.write_double_array({})
        with self.assertRaisesRegex(RuntimeError, "Argument"):
            w.write(b"abc", 2, 5)


class TiffRationalTest(unittest.TestCase):

    def test_rationals(self):
        self.assertEqual((TiffRational().nominator, TiffRational().denominator), (0, 1))
        self.assertEqual(TiffRational(7).value_d, 7.0)
        r = TiffRational(nominator=1, denominator=3)
        self.assertEqual((r.nominator, r.denominator, r.value_d), (1, 3, 1 / 3))
        self.assertAlmostEqual(r.value, 1 / 3, places=6)
        with self.assertRaises(TypeError) as cm:
            TiffRational(-1)
        self.assertEqual(len(cm.exception.args[0]), 3)
        with self.assertRaisesRegex(RuntimeError, "denominator"):
            TiffRational(1, 0)
        self.assertEqual((TiffSRational(-1, 2).nominator, TiffSRational(-1, 2).value_d), (-1, -0.5))
        with self.assertRaises(TypeError):
            TiffSRational(2**31)
        cases = [(0.25, None, (1, 4)), (0.25, 1e-6, (1, 4)), (3.14159265358979, 1e-3, (333, 106)),
                 (3.14159265358979, 1e-6, (355, 113)), (3.14159265358979, 1e-7, (103993, 33102)), (1 / 3, None, (1, 3))]
        for value, epsilon, expected in cases:
            with self.subTest(value=value, epsilon=epsilon):
                a = TiffRational.approximate_fraction(value) if epsilon is None else \
                    TiffRational.approximate_fraction(value, epsilon)
                self.assertEqual((a.nominator, a.denominator), expected)
        s = TiffSRational.approximate_fraction(-0.75)
        self.assertEqual((s.nominator, s.denominator), (-3, 4))
        self.assertIs(type(TiffRational(1).approximate_fraction(0.5)), TiffRational)
        with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
            TiffRational.approximate_fraction(-0.5)
        with self.assertRaisesRegex(RuntimeError, "OverflowException"):
            TiffRational.approximate_fraction(1e12)
        self.assertEqual(TiffRational.EPSILON, TiffSRational.EPSILON)
        self.assertGreater(TiffRational.EPSILON, 0)


class TiffEnumerationTest(unittest.TestCase):

    def test_members(self):
        self.assertEqual(len(T), 96)
        names = [m.name for m in T]
        self.assertLess(names.index("ICC_PROFILE"), names.index("EXIF_IFD_POINTER"))
        self.assertEqual(T(34665), T.EXIF_IFD_POINTER)
        self.assertEqual(T(513).name, "JPEG_INERCHANGE_FORMAT")
        self.assertEqual(C(8), C.ADOBE_DEFLATE)
        self.assertEqual([m.name for m in C].index("ADOBE_DEFLATE"), [m.name for m in C].index("DEFLATE") + 1)
        self.assertEqual((enums.TiffByteOrder.BIG_ENDIAN, enums.TiffByteOrder.LITTLE_ENDIAN), (0x4D4D, 0x4949))
        self.assertEqual(len(enums.TiffExpectedFormat), 16)
        self.assertEqual(len([n for n in dir(enums) if not n.startswith("_")]), 17)
        self.assertEqual(enums.__package__, "vemora.psd.fileformats.tiff")
        self.assertFalse(hasattr(enums, "__path__"))
        self.assertEqual(int(enums.Group3Options.ENCODING_2D | enums.Group3Options.FILL_BITS), 5)
        with self.assertRaises(ValueError):
            P(7)


if __name__ == "__main__":
    unittest.main()
