"""The scalar XMP values (Boolean, Date, Integer, Real) and the structured
ones for sizes, thumbnails, fonts and colorants: their Python surface, the
XMP text each renders, and exiftool's reading of a packet that holds them."""

import datetime
import json
import unittest

import outside
import test_options

import vemora.psd as psd

xmp = psd.xmp
basic, complex_ = xmp.types.basic, xmp.types.complex
IXmpType, XmpTypeBase, ComplexTypeBase = xmp.types.IXmpType, xmp.types.XmpTypeBase, complex_.ComplexTypeBase
XmpBoolean, XmpDate, XmpInteger, XmpReal = basic.XmpBoolean, basic.XmpDate, basic.XmpInteger, basic.XmpReal
Dimensions, Thumbnail, Font = complex_.dimensions.Dimensions, complex_.thumbnail.Thumbnail, complex_.font.Font
colorant = complex_.colorant
ColorantBase, ColorantCmyk, ColorantLab, ColorantRgb = (colorant.ColorantBase, colorant.ColorantCmyk,
                                                        colorant.ColorantLab, colorant.ColorantRgb)
ColorMode, ColorType = colorant.ColorMode, colorant.ColorType
XmpBasicPackage = xmp.schemas.xmpbaseschema.XmpBasicPackage
PsdImage = psd.fileformats.psd.PsdImage

STRUCTURES = {Dimensions: ("stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"),
              Thumbnail: ("xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"),
              Font: ("stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#"),
              ColorantCmyk: ("xmpG", "http://ns.adobe.com/xap/1.0/g/"),
              ColorantLab: ("xmpG", "http://ns.adobe.com/xap/1.0/g/"),
              ColorantRgb: ("xmpG", "http://ns.adobe.com/xap/1.0/g/")}


class SurfaceTest(unittest.TestCase):
    """Where the types live, what they derive from, and the order their
    constructors try their overloads in."""

    def test_modules_and_bases(self):
        cases = [(XmpBoolean, basic, XmpTypeBase), (XmpDate, basic, XmpTypeBase), (XmpInteger, basic, XmpTypeBase),
                 (XmpReal, basic, XmpTypeBase), (Dimensions, complex_.dimensions, ComplexTypeBase),
                 (Thumbnail, complex_.thumbnail, ComplexTypeBase), (Font, complex_.font, ComplexTypeBase),
                 (ColorantBase, colorant, ComplexTypeBase), (ColorantCmyk, colorant, ColorantBase),
                 (ColorantLab, colorant, ColorantBase), (ColorantRgb, colorant, ColorantBase)]
        for t, module, base in cases:
            with self.subTest(type=t.__name__):
                self.assertIs(getattr(module, t.__name__), t)
                self.assertIs(t.__base__, base)
                self.assertEqual(t.__dict__["_additional_interfaces"], {IXmpType})
                self.assertEqual(t.__dict__["_implicit_interfaces"], {IXmpType})
        for module in (complex_.dimensions, complex_.thumbnail, complex_.font, colorant):
            self.assertEqual(module.__package__, "vemora.psd.xmp.types.complex")
        self.assertEqual([n for n in vars(complex_) if not n.startswith("_")][:7],
                         ["colorant", "dimensions", "font", "resourceevent", "resourceref", "thumbnail", "version"])
        self.assertIsNot(ColorMode, xmp.schemas.photoshop.ColorMode)
        self.assertEqual([(m.name, int(m)) for m in ColorMode], [("CMYK", 1), ("RGB", 2), ("LAB", 3)])
        self.assertEqual([(m.name, int(m)) for m in ColorType], [("PROCESS", 1), ("SPOT", 2)])
        with self.assertRaises(ValueError):
            ColorType(3)
        with self.assertRaisesRegex(TypeError, "no available constructor"):
            ColorantBase()

    def test_overloads_that_no_argument_list_takes(self):
        # (call, number of attempts listed, text of the first attempt)
        cases = [
            (lambda: XmpBoolean(1), 3, "can't build bool from 'int'"),
            (lambda: XmpInteger(True), 3, "integer argument expected, got 'bool'"),
            (lambda: XmpInteger(2 ** 64), 3, None),
            (lambda: XmpReal(True), 2, "numeric argument expected, got 'bool'"),
            (lambda: XmpDate(1), 2, "can't build DateTime from 'int'"),
            (lambda: Dimensions(1), 2, None),
            (lambda: Thumbnail(1.5, 2), 2, None),
            (lambda: Font(1), 2, None),
            (lambda: ColorantLab(1.5, 2, 3.0), 2, None),
            (lambda: ColorantRgb(256, 0, 0), 2, None),
        ]
        for call, count, first in cases:
            with self.assertRaises(TypeError) as cm:
                call()
            messages = cm.exception.args[0]
            self.assertEqual(len(messages), count)
            if first:
                self.assertIn(first, str(messages[0]))
        with self.assertRaises(TypeError) as cm:
            basic.XmpText()
        self.assertIsInstance(cm.exception.args[0], str)


class ScalarTest(unittest.TestCase):
    """The text each scalar renders and the text its str constructor reads."""

    def test_boolean_integer_real(self):
        cases = [(XmpBoolean(True), True, "True"), (XmpBoolean(), False, "False"),
                 (XmpBoolean(" fAlSe "), False, "False"), (XmpInteger(5), 5, "5"),
                 (XmpInteger(-2 ** 63), -2 ** 63, str(-2 ** 63)), (XmpInteger(" +42 "), 42, "42"),
                 (XmpReal(2), 2.0, "2"), (XmpReal(0.1), 0.10000000149011612, "0.1"),
                 (XmpReal("-1.25"), -1.25, "-1.25"), (XmpReal(1e20), 100000002004087734272.0, "100000002004087734272")]
        for v, value, text in cases:
            with self.subTest(text=text):
                self.assertEqual(v.value, value)
                self.assertEqual(v.get_xmp_representation(), text)
        self.assertEqual(XmpReal(float("inf")).get_xmp_representation(), "Infinity")
        self.assertEqual(XmpReal("-Infinity").value, float("-inf"))
        for make, text in ((XmpBoolean, "yes"), (XmpInteger, "4.5"), (XmpInteger, ""), (XmpReal, "1,5")):
            with self.subTest(type=make.__name__, text=text):
                with self.assertRaisesRegex(RuntimeError, "FormatException"):
                    make(text)
        with self.assertRaisesRegex(RuntimeError, "OverflowException"):
            XmpInteger("9223372036854775808")
        for make in (XmpBoolean, XmpInteger, XmpReal, XmpDate):
            with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
                make(None)
        b = XmpBoolean(True)
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            b.value = 1
        self.assertIs(b.value, True)
        i = XmpInteger(1)
        i.value = 2 ** 40
        self.assertEqual(i.get_xmp_representation(), str(2 ** 40))

    def test_dates_keep_their_precision(self):
        utc = datetime.timezone.utc
        cases = [
            ("2026", datetime.datetime(2026, 1, 1), "yyyy"),
            ("2026-12", datetime.datetime(2026, 12, 1), "yyyy-MM"),
            ("2026-12-20", datetime.datetime(2026, 12, 20), "yyyy-MM-dd"),
            ("2026-12-20T10:15Z", datetime.datetime(2026, 12, 20, 10, 15, tzinfo=utc), "yyyy-MM-ddTHH:mmK"),
            ("2026-12-20T10:15:30", datetime.datetime(2026, 12, 20, 10, 15, 30), "yyyy-MM-ddTHH:mm:ss"),
            ("2026-12-20T10:15:30.5+02:00",
             datetime.datetime(2026, 12, 20, 10, 15, 30, 500000, tzinfo=datetime.timezone(datetime.timedelta(hours=2))),
             "yyyy-MM-ddTHH:mm:ss.FFFFFFFK"),
        ]
        for text, value, fmt in cases:
            with self.subTest(text=text):
                d = XmpDate(text)
                self.assertEqual(d.get_xmp_representation(), text)
                self.assertEqual(d.value, value)
                self.assertEqual(d.format, fmt)
        self.assertEqual(XmpDate.ISO_8601_FORMAT, "yyyy-MM-ddTHH:mm:ss.FFFFFFFK")
        self.assertEqual(XmpDate("2026").ISO_8601_FORMAT, XmpDate.ISO_8601_FORMAT)
        d = XmpDate(datetime.datetime(2026, 12, 20, 10, 15, 30, 250000, tzinfo=utc))
        self.assertEqual(d.get_xmp_representation(), "2026-12-20T10:15:30.25Z")
        self.assertEqual(d.format, XmpDate.ISO_8601_FORMAT)
        self.assertEqual(XmpDate(datetime.date(2024, 2, 29)).get_xmp_representation(), "2024-02-29T00:00:00")
        d.value = datetime.datetime(1999, 12, 31, 23, 59, 59)
        self.assertEqual(d.get_xmp_representation(), "1999-12-31T23:59:59")
        for bad in ("2025-02-29", "20261220", "2026-12-20T25:00", "yesterday"):
            with self.subTest(bad=bad):
                with self.assertRaisesRegex(RuntimeError, "FormatException"):
                    XmpDate(bad)


class StructureTest(unittest.TestCase):
    """The structured values: defaults, ranges and their fields' XML."""

    def test_prefix_and_namespace(self):
        for t, (prefix, uri) in STRUCTURES.items():
            with self.subTest(type=t.__name__):
                v = t()
                self.assertEqual((v.prefix, v.namespace_uri), (prefix, uri))
                with self.assertRaises(AttributeError):
                    v.prefix = "x"

    def test_dimensions_and_thumbnail(self):
        d = Dimensions(width=3, height=4.5)
        self.assertEqual((d.width, d.height, d.units), (3.0, 4.5, None))
        d.units = "inch"
        self.assertEqual(d.get_xmp_representation().count("<stDim:"), 3)
        self.assertIn(">4.5</stDim:h>", d.get_xmp_representation())
        d.units = None
        self.assertNotIn("stDim:unit", d.get_xmp_representation())
        t = Thumbnail(16, 8)
        t.image_base64 = "QUJD"
        self.assertEqual((t.width, t.height, t.image_base64), (16, 8, "QUJD"))
        for field in (">16</xmpGImg:width>", ">8</xmpGImg:height>", ">JPEG</xmpGImg:format>",
                      ">QUJD</xmpGImg:image>"):
            self.assertIn(field, t.get_xmp_representation())
        with self.assertRaisesRegex(OverflowError, "INT32"):
            t.width = 2 ** 31
        self.assertEqual(t.width, 16)
        t.width = -2 ** 31
        with self.assertRaisesRegex(TypeError, "numeric argument expected"):
            d.width = True

    def test_font(self):
        f = Font("Liberation Sans")
        self.assertEqual((f.font_family, f.font_name, f.is_composite, f.child_font_files), ("Liberation Sans", None,
                                                                                            False, None))
        self.assertIsNone(Font(None).font_family)
        f.font_name, f.font_face, f.font_type, f.version, f.font_file_name = ("LiberationSans", "Regular",
                                                                              "TrueType", "2.1", "a.ttf")
        f.is_composite = True
        f.child_font_files = ("b.ttf", "c & d.ttf")
        files = f.child_font_files
        self.assertEqual(list(files), ["b.ttf", "c & d.ttf"])
        self.assertIsNot(f.child_font_files, files)
        files[0] = "e.ttf"  # the array read is the font's own
        xml = f.get_xmp_representation()
        for field in (">LiberationSans</stFnt:fontName>", ">2.1</stFnt:versionString>",
                      ">True</stFnt:composite>", "<rdf:li>e.ttf</rdf:li>", "<rdf:li>c &amp; d.ttf</rdf:li>"):
            self.assertIn(field, xml)
        Font().child_font_files = files
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            f.child_font_files = 3
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            f.is_composite = 1

    def test_colorants(self):
        c = ColorantCmyk(0.1, 0.2, 0.3, 0.4)
        self.assertEqual((c.black, c.cyan), (0.10000000149011612, 0.20000000298023224))
        self.assertEqual(ColorantCmyk(yellow=4, magenta=3, cyan=2, black=1).black, 1.0)
        self.assertEqual((ColorantCmyk.COLOR_VALUE_MIN, ColorantCmyk.COLOR_VALUE_MAX), (0.0, 100.0))
        self.assertEqual((ColorantLab.MIN_A, ColorantLab.MAX_A, ColorantLab.MIN_B, ColorantLab.MAX_B,
                          ColorantLab.MIN_L, ColorantLab.MAX_L), (-128, 127, -128, 127, 0.0, 100.0))
        cases = [(c, ColorMode.CMYK, (">CMYK</xmpG:mode>", ">0.1</xmpG:black>", ">0.4</xmpG:yellow>")),
                 (ColorantLab(-5, 7, 50.5), ColorMode.LAB, (">LAB</xmpG:mode>", ">-5</xmpG:A>", ">50.5</xmpG:L>")),
                 (ColorantRgb(255, 128, 0), ColorMode.RGB, (">RGB</xmpG:mode>", ">128</xmpG:green>"))]
        for v, mode, fields in cases:
            with self.subTest(mode=mode.name):
                self.assertIs(v.mode, mode)
                self.assertIs(v.color_type, ColorType.PROCESS)
                v.color_type, v.swatch_name = ColorType.SPOT, "Ink <1>"
                xml = v.get_xmp_representation()
                for field in fields + (">SPOT</xmpG:type>", ">Ink &lt;1&gt;</xmpG:swatchName>"):
                    self.assertIn(field, xml)
                with self.assertRaisesRegex(TypeError, "can't build ColorType value from 'int'"):
                    v.color_type = 2
                with self.assertRaises(AttributeError):
                    v.mode = mode
        for setter in (lambda: setattr(c, "cyan", 100.5), lambda: setattr(c, "black", -1),
                       lambda: ColorantLab(-129, 0, 0), lambda: ColorantLab(0, 0, 101)):
            with self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                setter()
        self.assertEqual(c.cyan, 0.20000000298023224)


@unittest.skipUnless(outside.have("exiftool"), "needs exiftool")
class ExiftoolTest(test_options.TempDirTest):
    """exiftool reads every value back from a packet set into a PNG."""

    def test_values_read_by_exiftool(self):
        font = Font("Liberation Sans")
        font.font_name, font.child_font_files = "LiberationSans", ["a.ttf", "b.ttf"]
        cmyk = ColorantCmyk(0.5, 20, 30, 40)
        cmyk.swatch_name = "Ink & <1>"
        thumb = Thumbnail(16, 8)
        thumb.image_base64 = "QUJD"
        tpg = XmpBasicPackage(prefix="xmpTPg", namespace_uri="http://ns.adobe.com/xap/1.0/t/pg/")
        tpg.set_xmp_type_value("MaxPageSize", Dimensions(8.5, 11))
        tpg.set_xmp_type_value("Fonts", font)
        tpg.set_xmp_type_value("Colorants", cmyk)
        b = XmpBasicPackage()
        b.set_xmp_type_value("CreateDate", XmpDate("2026-12-20T10:15:30.25+01:00"))
        b.set_xmp_type_value("Rating", XmpReal(4.5))
        b.set_xmp_type_value("Thumbnails", thumb)
        rights = XmpBasicPackage(prefix="xmpRights", namespace_uri="http://ns.adobe.com/xap/1.0/rights/")
        rights.set_xmp_type_value("Marked", XmpBoolean(True))
        tiff = XmpBasicPackage(prefix="tiff", namespace_uri="http://ns.adobe.com/tiff/1.0/")
        tiff.set_xmp_type_value("ImageWidth", XmpInteger(640))
        w = xmp.XmpPacketWrapper()
        for package in (tpg, b, rights, tiff):
            w.add_package(package)
        options = psd.imageoptions.PngOptions()
        options.xmp_data = w
        out = self.path("values.png")
        with PsdImage(4, 4) as image:
            image.save(out, options)
        seen = json.loads(outside.run(["exiftool", "-j", "-struct", "-XMP:all", out]).decode("utf-8"))[0]
        self.assertEqual(seen["MaxPageSize"], {"H": 11, "W": 8.5})
        self.assertEqual(seen["Fonts"], {"ChildFontFiles": ["a.ttf", "b.ttf"], "Composite": False,
                                         "FontFamily": "Liberation Sans", "FontName": "LiberationSans"})
        self.assertEqual(seen["Colorants"], {"Black": 0.5, "Cyan": 20, "Magenta": 30, "Mode": "CMYK",
                                             "SwatchName": "Ink & <1>", "Type": "PROCESS", "Yellow": 40})
        self.assertEqual(seen["CreateDate"], "2026:12:20 10:15:30.25+01:00")
        self.assertEqual(seen["Rating"], 4.5)
        self.assertEqual({k: v for k, v in seen["Thumbnails"].items() if k != "Image"},
                         {"Format": "JPEG", "Height": 8, "Width": 16})
        self.assertIs(seen["Marked"], True)
        self.assertEqual(seen["ImageWidth"], 640)
        self.assertIn("Binary data 3 bytes", seen["Thumbnails"]["Image"])  # "QUJD" is Base64 of "ABC"


if __name__ == "__main__":
    unittest.main()
