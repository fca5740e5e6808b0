"""Colours, palettes, pixel formats, geometry, fonts and text layout as a
Python program uses them: real values through the real members."""

import io
import os
import unittest

from vemora.psd import (CmykColor, CmykColorHelper, Color, ColorPalette, ColorPaletteHelper, ColorTranslator,
                        Font, FontSettings, FontStyle, KnownColor, PixelDataFormat, Point, PointF, Rectangle,
                        RectangleF, Size, SizeF, StringFormat, StringFormatFlags)

ICC_DIR = os.environ.get("VEMORA_ICC_DIR", "/usr/share/color/icc/ghostscript")
FONT_DIR = os.environ.get("VEMORA_FONT_DIR", "/usr/share/fonts/truetype/dejavu")


def rect(r):
    return (r.x, r.y, r.width, r.height)


class GeometryTest(unittest.TestCase):

    def test_rectangle_arithmetic(self):
        a, b = Rectangle(0, 0, 10, 10), Rectangle(5, 5, 10, 10)
        f = RectangleF(-1.7, 1.5, 2.5, 3.1)
        cases = [
            (Rectangle.union(a, b), (0, 0, 15, 15)),
            (Rectangle.intersect(a, b), (5, 5, 5, 5)),
            (Rectangle.intersect(a, Rectangle(20, 20, 1, 1)), (0, 0, 0, 0)),
            (Rectangle.inflate(a, 2, 3), (-2, -3, 14, 16)),
            (Rectangle.from_left_top_right_bottom(1, 2, 5, 7), (1, 2, 4, 5)),
            (Rectangle.from_points(Point(5, 5), Point(1, 2)), (1, 2, 4, 3)),
            (Rectangle.truncate(f), (-1, 1, 2, 3)),
            (Rectangle.ceiling(f), (-1, 2, 3, 4)),
            # Half-way values round to even, as .NET's Math.Round does.
            (Rectangle.round(RectangleF(0.5, 1.5, 2.5, -0.5)), (0, 2, 2, 0)),
            (RectangleF.union(RectangleF(0, 0, 1, 1), RectangleF(2, 2, 0.5, 0.5)), (0, 0, 2.5, 2.5)),
        ]
        for got, expected in cases:
            self.assertEqual(rect(got), expected)

    def test_edits_in_place(self):
        r = Rectangle(1, 2, 3, 4)
        r.inflate(Size(1, 1))
        self.assertEqual(rect(r), (0, 1, 5, 6))
        r.offset(Point(2, 2))
        self.assertEqual(rect(r), (2, 3, 5, 6))
        r.intersect(Rectangle(0, 0, 4, 4))
        self.assertEqual(rect(r), (2, 3, 2, 1))
        r.right = 10
        self.assertEqual((r.width, r.right), (8, 10))

    def test_contains_and_intersects_are_half_open(self):
        r = Rectangle(0, 0, 10, 10)
        self.assertEqual([r.contains(9, 9), r.contains(10, 10), r.contains(Point(0, 0))], [True, False, True])
        self.assertFalse(r.intersects_with(Rectangle(10, 0, 5, 5)))
        self.assertTrue(r.contains(Rectangle(1, 1, 9, 9)))

    def test_value_properties_are_copies(self):
        r = Rectangle(1, 2, 3, 4)
        r.location.x = 5
        self.assertEqual(r.x, 1)
        location = r.location
        location.x = 5
        r.location = location
        self.assertEqual(rect(r), (5, 2, 3, 4))
        self.assertEqual(Rectangle.empty, Rectangle())
        self.assertTrue(Rectangle.empty.is_empty)
        self.assertEqual(rect(RectangleF(PointF(0.5, 1), SizeF(2, 3))), (0.5, 1, 2, 3))


class ColorTest(unittest.TestCase):

    def test_from_argb_overloads(self):
        cases = [
            (Color.from_argb(0x7F112233), (127, 17, 34, 51)),
            (Color.from_argb(-1), (255, 255, 255, 255)),
            (Color.from_argb(10, 20, 30, 40), (10, 20, 30, 40)),
            (Color.from_argb(128, Color.red), (128, 255, 0, 0)),
            (Color.from_argb(1, 2, 3), (255, 1, 2, 3)),
        ]
        for color, argb in cases:
            self.assertEqual((color.a, color.r, color.g, color.b), argb)
        with self.assertRaises(RuntimeError) as caught:
            Color.from_argb(256, 0, 0, 0)
        self.assertIn("System.ArgumentException", str(caught.exception))
        self.assertIn("'alpha'", str(caught.exception))

    def test_known_colours(self):
        self.assertEqual(Color.red.to_argb(), -65536)
        self.assertEqual(Color.alice_blue.to_argb() & 0xFFFFFFFF, 0xFFF0F8FF)
        self.assertEqual(Color.yellow_green.to_argb() & 0xFFFFFFFF, 0xFF9ACD32)
        self.assertEqual(Color.transparent.to_argb(), 0x00FFFFFF)
        self.assertEqual(Color.red.to_known_color(), KnownColor.RED)
        self.assertEqual(Color.from_known_color(KnownColor.RED), Color.red)
        self.assertEqual(Color.from_name("red"), Color.red)
        self.assertEqual(str(Color.red), "Color [Red]")
        self.assertEqual(str(Color.from_argb(1, 2, 3, 4)), "Color [A=1, R=2, G=3, B=4]")
        # Equal channels but a different state: not equal, as in .NET.
        self.assertNotEqual(Color.from_argb(255, 255, 0, 0), Color.red)
        self.assertEqual(Color.from_argb(255, 255, 0, 0), Color.from_argb(-65536))
        self.assertEqual(hash(Color.from_argb(1, 2, 3)), hash(Color.from_argb(1, 2, 3)))
        self.assertTrue(Color.empty.is_empty)
        self.assertFalse(Color.from_name("Nope").is_known_color)
        self.assertTrue(Color.from_name("Nope").is_named_color)

    def test_enumeration_arguments_refuse_plain_ints(self):
        with self.assertRaises(TypeError):
            Color.from_known_color(141)

    def test_hsb(self):
        c = Color.from_argb(255, 200, 100, 50)
        self.assertAlmostEqual(c.get_hue(), 20.0, places=4)
        self.assertAlmostEqual(c.get_saturation(), 0.6, places=6)
        self.assertAlmostEqual(c.get_brightness(), 250 / 510, places=6)
        self.assertEqual(Color.from_argb(9, 9, 9).get_saturation(), 0.0)

    def test_translator(self):
        cases = [
            (ColorTranslator.to_html(Color.from_argb(1, 2, 3)), "#010203"),
            (ColorTranslator.to_html(Color.alice_blue), "AliceBlue"),
            (ColorTranslator.to_ole(Color.red), 255),
            (ColorTranslator.to_win32(Color.from_argb(1, 2, 3)), 0x030201),
            # OLE and Win32 values come back as the known colour of that value.
            (ColorTranslator.from_ole(255), Color.red),
            (ColorTranslator.from_win32(0x030201), Color.from_argb(1, 2, 3)),
            (ColorTranslator.from_html("#abc"), Color.from_argb(0xAA, 0xBB, 0xCC)),
            (ColorTranslator.from_html("LightGrey").to_argb(), Color.light_gray.to_argb()),
            (ColorTranslator.from_html(""), Color.empty),
        ]
        for got, expected in cases:
            self.assertEqual(got, expected)


class CmykTest(unittest.TestCase):

    def test_naive_conversion(self):
        cmyk = Color.to_cmyk(Color.from_argb(255, 10, 20, 30))
        self.assertIsInstance(cmyk, CmykColor)
        self.assertEqual((cmyk.c, cmyk.m, cmyk.y, cmyk.k), (170, 85, 0, 225))
        many = Color.to_cmyk([Color.white, Color.black])
        self.assertEqual([(x.c, x.m, x.y, x.k) for x in many], [(0, 0, 0, 0), (0, 0, 0, 255)])
        back = CmykColor.to_color(cmyk)
        self.assertEqual((back.r, back.g, back.b), (10, 20, 30))

    def test_packing(self):
        packed = CmykColorHelper.from_components(1, 2, 3, 4)
        self.assertEqual(packed, 0x01020304)
        self.assertEqual([CmykColorHelper.get_c(packed), CmykColorHelper.get_m(packed),
                          CmykColorHelper.get_y(packed), CmykColorHelper.get_k(packed)], [1, 2, 3, 4])
        self.assertEqual(CmykColor.from_params(1, 2, 3, 4).to_value(), packed)
        self.assertEqual(bytes(CmykColorHelper.to_cmyk_bytes([Color.black.to_argb(), -1], 0, 2)),
                         bytes([0, 0, 0, 255, 0, 0, 0, 0]))

    @unittest.skipUnless(os.path.exists(os.path.join(ICC_DIR, "default_cmyk.icc")), "no ICC profiles in " + ICC_DIR)
    def test_through_profiles(self):
        def profile(name):
            with open(os.path.join(ICC_DIR, name), "rb") as fh:
                return io.BytesIO(fh.read())

        colours = [Color.white, Color.red, Color.from_argb(40, 80, 120)]
        managed = Color.to_cmyk_icc(colours, profile("srgb.icc"), profile("default_cmyk.icc"))
        naive = Color.to_cmyk(colours)
        self.assertEqual(len(managed), 3)
        self.assertLessEqual(managed[0].k, 5)  # paper white takes no ink
        self.assertNotEqual([(x.c, x.m, x.y, x.k) for x in managed], [(x.c, x.m, x.y, x.k) for x in naive])
        back = CmykColorHelper.to_argb_icc(CmykColorHelper.to_cmyk_icc(Color.red, profile("srgb.icc"),
                                                                      profile("default_cmyk.icc")),
                                           profile("default_cmyk.icc"), profile("srgb.icc"))
        self.assertGreater(back.r, 200)
        self.assertLess(max(back.g, back.b), 80)


class PaletteTest(unittest.TestCase):

    def test_nearest_colour(self):
        palette = ColorPalette([Color.red.to_argb(), Color.lime.to_argb(), Color.blue.to_argb()])
        self.assertEqual(palette.entries_count, 3)
        self.assertEqual(palette.get_nearest_color_index(Color.from_argb(200, 10, 10)), 0)
        self.assertEqual(palette.get_nearest_color_index(Color.from_argb(0, 0, 90).to_argb()), 2)
        self.assertEqual(palette.get_color(2), Color.from_argb(0, 0, 255))
        self.assertEqual(list(palette.argb_32_entries), [-65536, -16711936, -16776961])
        self.assertFalse(palette.is_compact_palette)

    def test_standard_palettes(self):
        self.assertEqual(list(ColorPaletteHelper.create_monochrome().argb_32_entries), [-16777216, -1])
        self.assertEqual(ColorPaletteHelper.create_4_bit().entries_count, 16)
        self.assertEqual(ColorPaletteHelper.create_8_bit().entries_count, 256)
        self.assertEqual(ColorPaletteHelper.create_8_bit_grayscale(True).get_color(0), Color.from_argb(255, 255, 255))
        self.assertEqual(ColorPaletteHelper.create_4_bit_grayscale(False).get_color(15), Color.from_argb(255, 255, 255))
        self.assertTrue(ColorPaletteHelper.has_transparent_colors(
            ColorPalette([Color.transparent.to_argb(), Color.red.to_argb()])))
        copy = ColorPalette.copy_palette(ColorPaletteHelper.create_monochrome())
        self.assertEqual(copy.entries_count, 2)

    def test_members_needing_images_refuse_none(self):
        with self.assertRaises(RuntimeError) as caught:
            ColorPaletteHelper.get_uniform_color_palette(None)
        self.assertIn("ArgumentNullException", str(caught.exception))


class PixelDataFormatTest(unittest.TestCase):

    def test_table(self):
        cases = [
            (PixelDataFormat.rgb_24_bpp, 24, 3, "Rgb 24 bpp"),
            (PixelDataFormat.cmyka, 40, 5, None),
            (PixelDataFormat.get_rgb(16), 48, 3, "Rgb 48 bpp"),
            (PixelDataFormat.rgb_indexed_1_bpp, 1, 1, None),
        ]
        for fmt, bits, channels, caption in cases:
            self.assertEqual((fmt.bits_per_pixel, fmt.channels_count), (bits, channels))
            self.assertEqual(sum(fmt.channel_bits), bits)
            if caption is not None:
                self.assertEqual(fmt.caption, caption)


class FontTest(unittest.TestCase):

    def tearDown(self):
        FontSettings.reset()

    def test_font_and_format_data(self):
        font = Font("Arial", 12.0)
        self.assertEqual((font.name, font.size, font.style), ("Arial", 12.0, FontStyle.REGULAR))
        self.assertEqual(str(font), "[Font: Name=Arial, Size=12, Units=3, GdiCharSet=1, GdiVerticalFont=False]")
        fmt = StringFormat(StringFormatFlags.NO_WRAP)
        self.assertEqual(fmt.format_flags, StringFormatFlags.NO_WRAP)
        fmt.set_tab_stops(1.5, [10.0, 20.0])
        self.assertEqual(list(fmt.tab_stops), [10.0, 20.0])
        self.assertEqual(fmt.first_tab_offset, 1.5)

    def test_replacements_and_allowed_fonts(self):
        FontSettings.set_font_replacements("Foo", ["DejaVu Sans", "Bar"])
        self.assertEqual(list(FontSettings.get_font_replacements("Foo")), ["DejaVu Sans", "Bar"])
        self.assertEqual(FontSettings.get_replacement_font("Foo"), "DejaVu Sans")
        self.assertTrue(FontSettings.is_font_allowed("Anything"))
        FontSettings.set_allowed_fonts(["DejaVu Sans"])
        self.assertEqual([FontSettings.is_font_allowed("Anything"), FontSettings.is_font_allowed("DejaVu Sans")],
                         [False, True])

    @unittest.skipUnless(os.path.isdir(FONT_DIR), "no fonts in " + FONT_DIR)
    def test_scans_a_real_folder(self):
        FontSettings.set_fonts_folder(FONT_DIR)
        self.assertEqual(list(FontSettings.get_fonts_folders()), [FONT_DIR])
        self.assertEqual(FontSettings.get_adobe_font_name("DejaVu Sans"), "DejaVuSans")
        FontSettings.reset()
        self.assertEqual(list(FontSettings.get_fonts_folders()), list(FontSettings.get_default_fonts_folders()))


if __name__ == "__main__":
    unittest.main()
