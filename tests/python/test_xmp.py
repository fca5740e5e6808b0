"""XMP metadata as a Python program reaches it: the package and its types,
values and frame rendered as XML, packets that exiftool wrote read property
by property, packets we write read back by exiftool and exempi in every
carrier, and a PSD's packet kept byte for byte when nothing changed.
exiftool (libimage-exiftool-perl) and exempi are the oracles."""

import datetime
import glob
import io
import json
import math
import os
import unittest
import uuid

import outside
import support
import test_options

import vemora.psd as psd
from vemora.psd import Image

xmp = psd.xmp
PsdImage = psd.fileformats.psd.PsdImage
JpegOptions, PngOptions, TiffOptions = psd.imageoptions.JpegOptions, psd.imageoptions.PngOptions, \
    psd.imageoptions.TiffOptions
TiffExpectedFormat = psd.fileformats.tiff.enums.TiffExpectedFormat
IterableWrapper = psd._drelon._interop._IterableWrapper
schemas = xmp.schemas
DublinCorePackage = schemas.dublincore.DublinCorePackage
PdfPackage = schemas.pdf.PdfPackage
XmpBasicPackage = schemas.xmpbaseschema.XmpBasicPackage
PhotoshopPackage, PhotoshopLayer = schemas.photoshop.PhotoshopPackage, schemas.photoshop.Layer
PhotoshopColorMode = schemas.photoshop.ColorMode
XmpRightsManagementPackage = schemas.xmprm.XmpRightsManagementPackage

DC = "http://purl.org/dc/elements/1.1/"
XMP_BASIC = "http://ns.adobe.com/xap/1.0/"
PHOTOSHOP = "http://ns.adobe.com/photoshop/1.0/"
MM = "http://ns.adobe.com/xap/1.0/mm/"
RIGHTS = "http://ns.adobe.com/xap/1.0/rights/"
TIFF = "http://ns.adobe.com/tiff/1.0/"
basic, derived = xmp.types.basic, xmp.types.derived
IXmpType, XmpTypeBase = xmp.types.IXmpType, xmp.types.XmpTypeBase
XmpText = basic.XmpText
Rational, RenditionClass = derived.Rational, derived.RenditionClass
XmpAgentName, XmpLocale, XmpMimeType = derived.XmpAgentName, derived.XmpLocale, derived.XmpMimeType
XmpGuid = derived.XmpGuid

HAVE_EXIFTOOL = outside.have("exiftool")
HAVE_EXEMPI = outside.have("exempi")
CORPUS = support.CORPUS


def exiftool_xmp(path):
    """exiftool's reading of the XMP properties of a file, by tag name."""
    out = outside.run(["exiftool", "-j", "-XMP:all", path])
    return json.loads(out.decode("utf-8"))[0]


def packet_of(path):
    """The packet a file carries, as exiftool extracts it."""
    return outside.run(["exiftool", "-b", "-XMP", path])


class SurfaceTest(unittest.TestCase):
    """The package and its types as the import builds them."""

    def test_package_and_children(self):
        self.assertEqual(xmp.__package__, "vemora.psd.xmp")
        self.assertEqual(xmp.__path__, [])
        self.assertEqual(xmp.types.__name__, "vemora.psd.xmp.types")
        self.assertFalse(hasattr(xmp, "_IterableWrapper"))
        for name in ("XmpArrayType", "IXmlValue", "LangAlt", "Namespaces", "XmpArray", "XmpArrayHelper",
                     "XmpElementBase", "XmpHeaderPi", "XmpMeta", "XmpPackage", "XmpPackageBaseCollection",
                     "XmpPacketWrapper", "XmpRdfRoot", "XmpTrailerPi"):
            with self.subTest(name=name):
                self.assertIn(name, xmp.__dict__)

    def test_interface_sets(self):
        cases = [(xmp.XmpPackage, {xmp.IXmlValue, IterableWrapper}), (xmp.XmpPackageBaseCollection, {IterableWrapper})]
        cases += [(t, {xmp.IXmlValue}) for t in (xmp.XmpHeaderPi, xmp.XmpMeta, xmp.XmpRdfRoot, xmp.XmpTrailerPi,
                                                  xmp.LangAlt, xmp.XmpArray)]
        for t, expected in cases:
            with self.subTest(type=t.__name__):
                self.assertEqual(t.__dict__["_additional_interfaces"], expected)
                self.assertEqual(t.__dict__["_implicit_interfaces"], expected)
        for t in (xmp.IXmlValue, xmp.Namespaces, xmp.XmpArrayHelper, xmp.XmpElementBase, xmp.XmpPacketWrapper):
            with self.subTest(type=t.__name__):
                self.assertNotIn("_additional_interfaces", t.__dict__)
                self.assertNotIn("_implicit_interfaces", t.__dict__)
        for t, _ in cases:
            with self.subTest(markers=t.__name__):
                self.assertIsNone(t.__dict__["_vemora_clr_host"])
                self.assertIsNone(t.__dict__["_vemora_clr_castable_obj"])

    def test_no_constructor(self):
        for t in (xmp.XmpElementBase, xmp.XmpPackage, xmp.Namespaces, xmp.XmpArrayHelper, xmp.IXmlValue):
            with self.subTest(type=t.__name__), self.assertRaisesRegex(TypeError, "no available constructor"):
                t()

    def test_namespaces(self):
        expected = {
            "XML": "http://www.w3.org/XML/1998/namespace", "RDF": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
            "DUBLIN_CORE": DC, "XMP_BASIC": XMP_BASIC, "XMP_RIGHTS": "http://ns.adobe.com/xap/1.0/rights/",
            "XMP_MM": "http://ns.adobe.com/xap/1.0/mm/", "XMP_DM": "http://ns.adobe.com/xmp/1.0/DynamicMedia/",
            "PDF": "http://ns.adobe.com/pdf/1.3/", "PHOTOSHOP": PHOTOSHOP,
            "XMP_GRAPHICS": "http://ns.adobe.com/xap/1.0/g/",
            "XMP_GRAPHICS_THUMBNAIL": "http://ns.adobe.com/xap/1.0/g/img/",
            "XMP_TYPE_FONT": "http://ns.adobe.com/xap/1.0/sType/Font#",
            "XMP_TYPE_DIMENSIONS": "http://ns.adobe.com/xap/1.0/sType/Dimensions#",
            "XMP_TYPE_RESOURCE_REF": "http://ns.adobe.com/xap/1.0/sType/ResourceRef#",
            "XMP_TYPE_RESOURCE_EVENT": "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#",
            "XMP_TYPE_VERSION": "http://ns.adobe.com/xap/1.0/sType/Version#",
        }
        for name, uri in expected.items():
            with self.subTest(name=name):
                self.assertEqual(getattr(xmp.Namespaces, name), uri)

    def test_array_kinds(self):
        T = xmp.XmpArrayType
        self.assertEqual([(m.name, int(m)) for m in T], [("UNORDERED", 0), ("ORDERED", 1), ("ALTERNATIVE", 2)])
        for kind, code in ((T.UNORDERED, "rdf:Bag"), (T.ORDERED, "rdf:Seq"), (T.ALTERNATIVE, "rdf:Alt")):
            with self.subTest(kind=kind):
                self.assertEqual(xmp.XmpArrayHelper.get_rdf_code(kind), code)
        with self.assertRaisesRegex(TypeError, "can't build XmpArrayType value from 'int'"):
            xmp.XmpArrayHelper.get_rdf_code(2)


class ValuesTest(unittest.TestCase):
    """Values render their XML, escaped."""

    def test_lang_alt(self):
        alt = xmp.LangAlt("T <1> & \"q\"")
        alt.add_language("de-DE", "Titel")
        self.assertEqual(alt.get_xml_value(),
                         '<rdf:Alt><rdf:li xml:lang="x-default">T &lt;1&gt; &amp; "q"</rdf:li>'
                         '<rdf:li xml:lang="de-de">Titel</rdf:li></rdf:Alt>')
        self.assertEqual(xmp.LangAlt().get_xml_value(), "<rdf:Alt/>")
        for bad in ('x" y="', "", "a b"):
            with self.subTest(language=bad), self.assertRaisesRegex(RuntimeError, "ArgumentException"):
                alt.add_language(bad, "v")
        with self.assertRaisesRegex(RuntimeError, "control character"):
            alt.add_language("fr", "bell\x07")
        with self.assertRaises(TypeError) as cm:
            xmp.LangAlt(5)
        self.assertIsInstance(cm.exception.args[0], list)

    def test_arrays(self):
        T = xmp.XmpArrayType
        a = xmp.XmpArray(T.ORDERED, ["a", "b<"])
        a.add_item("c")
        self.assertEqual(a.get_xml_value(), "<rdf:Seq><rdf:li>a</rdf:li><rdf:li>b&lt;</rdf:li>"
                                            "<rdf:li>c</rdf:li></rdf:Seq>")
        self.assertEqual(list(a.values), ["a", "b<", "c"])
        self.assertEqual(xmp.XmpArray(T.UNORDERED).get_xml_value(), "<rdf:Bag/>")
        self.assertEqual(xmp.XmpArray(T.ALTERNATIVE, None).get_xml_value(), "<rdf:Alt/>")
        with self.assertRaises(TypeError) as cm:
            xmp.XmpArray(1)
        self.assertEqual(len(cm.exception.args[0]), 2)


class FrameTest(unittest.TestCase):
    """Header, trailer, meta element and RDF root."""

    def test_header_and_trailer(self):
        h = xmp.XmpHeaderPi()
        self.assertEqual(h.guid, "W5M0MpCehiHzreSzNTczkc9d")
        self.assertEqual(h.get_xml_value(), '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>')
        self.assertTrue(h.equals(xmp.XmpHeaderPi("W5M0MpCehiHzreSzNTczkc9d")))
        self.assertFalse(h.equals(xmp.XmpHeaderPi("other")))
        # The id sits in a processing instruction: "?>" would end it.
        with self.assertRaisesRegex(RuntimeError, r"\?>"):
            h.guid = "a?>b"
        self.assertEqual(h.guid, "W5M0MpCehiHzreSzNTczkc9d")
        with self.assertRaises(RuntimeError):
            xmp.XmpHeaderPi('x?><evil/>')
        self.assertEqual(xmp.XmpHeaderPi('a"b').get_xml_value(), '<?xpacket begin="\ufeff" id="a&quot;b"?>')
        self.assertEqual(xmp.XmpTrailerPi().get_xml_value(), '<?xpacket end="w"?>')
        t = xmp.XmpTrailerPi(False)
        self.assertFalse(t.is_writable)
        self.assertEqual(t.get_xml_value(), '<?xpacket end="r"?>')
        t.is_writable = True
        self.assertTrue(t.equals(xmp.XmpTrailerPi()))
        with self.assertRaisesRegex(TypeError, "can't build bool"):
            t.is_writable = 1

    def test_meta_and_root(self):
        m = xmp.XmpMeta("Kit <1>")
        self.assertEqual(m.adobe_xmp_toolkit, "Kit <1>")
        self.assertEqual(m.get_xml_value(), '<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Kit &lt;1&gt;">')
        self.assertEqual(xmp.XmpMeta().adobe_xmp_toolkit, "Vemora XMP Toolkit 1.0")
        m.add_attribute("x:other", "v")
        self.assertEqual(m.get_attribute("x:other"), "v")
        self.assertIsNone(m.get_attribute("x:none"))
        with self.assertRaisesRegex(RuntimeError, "no attribute name"):
            m.add_attribute("bad name", "v")
        self.assertTrue(m.equals(m))
        self.assertFalse(m.equals(xmp.XmpMeta("Kit <1>")))
        m.clear_attributes()
        self.assertIsNone(m.adobe_xmp_toolkit)
        r = xmp.XmpRdfRoot()
        r.register_namespace_uri("dc", DC)
        self.assertEqual(r.get_namespace_uri("dc"), DC)
        self.assertIsNone(r.get_namespace_uri("zz"))
        self.assertEqual(r.get_xml_value(), '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" '
                                            'xmlns:dc="%s">' % DC)
        self.assertTrue(m.equals(xmp.XmpMeta()) is False)
        self.assertFalse(r.equals(None))

    def test_packet_frame(self):
        w = xmp.XmpPacketWrapper()
        self.assertEqual(w.packages_count, 0)
        self.assertEqual(w.header_pi.guid, "W5M0MpCehiHzreSzNTczkc9d")
        self.assertTrue(w.trailer_pi.is_writable)
        h, t, m = xmp.XmpHeaderPi("id1"), xmp.XmpTrailerPi(False), xmp.XmpMeta("k")
        w = xmp.XmpPacketWrapper(header=h, trailer=t, xmp_meta=m)
        self.assertEqual(w.header_pi.guid, "id1")
        self.assertEqual(w.meta.adobe_xmp_toolkit, "k")
        # Deleting the meta element is refused before anything converts.
        with self.assertRaises((TypeError, AttributeError)):
            del w.meta
        self.assertEqual(w.meta.adobe_xmp_toolkit, "k")
        with self.assertRaisesRegex(TypeError, "can't build XmpMeta value from 'int'"):
            w.meta = 5
        w.meta = None
        self.assertIsNone(w.meta)
        self.assertIsNone(w.get_package(DC))
        self.assertFalse(w.contains_package(DC))
        with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
            w.add_package(None)


class SchemaTest(unittest.TestCase):
    """The schema packages write their standard properties."""

    def test_modules(self):
        self.assertEqual(schemas.__package__, "vemora.psd.xmp.schemas")
        self.assertEqual(schemas.__path__, [])
        for mod in (schemas.dublincore, schemas.pdf, schemas.xmpbaseschema):
            with self.subTest(module=mod.__name__):
                self.assertEqual(mod.__package__, "vemora.psd.xmp.schemas")
        for t in (DublinCorePackage, PdfPackage, XmpBasicPackage):
            with self.subTest(type=t.__name__):
                self.assertTrue(issubclass(t, xmp.XmpPackage))
                self.assertEqual(t.__dict__["_additional_interfaces"], {xmp.IXmlValue, IterableWrapper})

    def test_dublin_core(self):
        dc = DublinCorePackage()
        self.assertEqual((dc.prefix, dc.namespace_uri), ("dc", DC))
        dc.set_title("T & t")
        alt = xmp.LangAlt("D")
        alt.add_language("fr", "d")
        dc.set_description(desc=alt)
        dc.set_subject(("s1", "s2"))
        dc.set_author(["A", "B"])
        dc.set_publisher("P")
        self.assertEqual(list(dc), ["dc:title", "dc:description", "dc:subject", "dc:creator", "dc:publisher"])
        text = dc.get_xml_value()
        for piece in ('<dc:title><rdf:Alt><rdf:li xml:lang="x-default">T &amp; t</rdf:li></rdf:Alt></dc:title>',
                      '<rdf:li xml:lang="fr">d</rdf:li>',
                      "<dc:subject><rdf:Bag><rdf:li>s1</rdf:li><rdf:li>s2</rdf:li></rdf:Bag></dc:subject>",
                      "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>",
                      "<dc:publisher><rdf:Bag><rdf:li>P</rdf:li></rdf:Bag></dc:publisher>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        dc.set_title(None)
        self.assertFalse(dc.contains_key("title"))
        with self.assertRaises(TypeError) as cm:
            dc.set_title(5)
        self.assertEqual(len(cm.exception.args[0]), 2)

    def test_pdf_and_basic(self):
        pdf = PdfPackage()
        pdf.set_trapped(True)
        pdf.set_producer("P <1>")
        pdf.set_pdf_version(version="1.7")
        pdf.set_keywords("k")
        self.assertIn("<pdf:Trapped>True</pdf:Trapped>", pdf.get_xml_value())
        self.assertIn("<pdf:Producer>P &lt;1&gt;</pdf:Producer>", pdf.get_xml_value())
        with self.assertRaisesRegex(TypeError, "can't build bool"):
            pdf.set_trapped(1)
        b = XmpBasicPackage()
        self.assertEqual((XmpBasicPackage.RATING_REJECTED, XmpBasicPackage.RATING_MIN, XmpBasicPackage.RATING_MAX),
                         (-1, 0, 5))
        utc = datetime.timezone.utc
        cases = [(datetime.datetime(2024, 5, 6, 7, 8, 9, tzinfo=utc), "2024-05-06T07:08:09Z"),
                 (datetime.datetime(2024, 5, 6, 7, 8, 9, 500000), "2024-05-06T07:08:09.5"),
                 (datetime.date(2001, 2, 3), "2001-02-03T00:00:00"), ("2020", "2020")]
        for value, text in cases:
            with self.subTest(value=value):
                b.set_created_date(value)
                self.assertIn("<xmp:CreateDate>%s</xmp:CreateDate>" % text, b.get_xml_value())
        b.set_modify_date(modified_date="2021-01-01")
        b.set_rating(choise=-1)
        b.set_identifier(idenfifier=["i1", "i2"])
        self.assertIn("<xmp:Rating>-1</xmp:Rating>", b.get_xml_value())
        self.assertIn("<xmp:Identifier><rdf:Bag><rdf:li>i1</rdf:li>", b.get_xml_value())
        for bad in (6, -2):
            with self.subTest(rating=bad), self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                b.set_rating(bad)
        own = XmpBasicPackage(prefix="my", namespace_uri="http://example.com/my/")
        own.set_label("L")
        self.assertEqual(own.get_xml_value(), '<rdf:Description xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"'
                                              ' xmlns:my="http://example.com/my/" rdf:about="">'
                                              '<my:Label>L</my:Label></rdf:Description>')
        with self.assertRaises(TypeError):
            XmpBasicPackage("only")


class PhotoshopAndRightsTest(unittest.TestCase):
    """The Photoshop and rights-management packages, their colour mode and
    text-layer value."""

    def test_modules_and_types(self):
        for mod in (schemas.photoshop, schemas.xmprm):
            with self.subTest(module=mod.__name__):
                self.assertEqual(mod.__package__, "vemora.psd.xmp.schemas")
        for t in (PhotoshopPackage, XmpRightsManagementPackage):
            with self.subTest(type=t.__name__):
                self.assertTrue(issubclass(t, xmp.XmpPackage))
                self.assertEqual(t.__dict__["_additional_interfaces"], {xmp.IXmlValue, IterableWrapper})
        self.assertTrue(issubclass(PhotoshopLayer, XmpTypeBase))
        self.assertEqual(PhotoshopLayer.__dict__["_additional_interfaces"], {IXmpType})
        self.assertEqual([(m.name, m.value) for m in PhotoshopColorMode],
                         [("BITMAP", 0), ("GRAY_SCALE", 1), ("INDEXED_COLOR", 2), ("RGB", 3), ("CMYK", 4),
                          ("MULTI_CHANNEL", 7), ("DUOTONE", 8), ("LAB_COLOR", 9)])
        for missing in (5, 6):
            with self.subTest(value=missing), self.assertRaises(ValueError):
                PhotoshopColorMode(missing)

    def test_photoshop_properties(self):
        p = PhotoshopPackage()
        self.assertEqual((p.prefix, p.namespace_uri), ("photoshop", PHOTOSHOP))
        self.assertEqual((PhotoshopPackage.URGENCY_MIN, PhotoshopPackage.URGENCY_MAX), (1, 8))
        self.assertEqual(p.URGENCY_MAX, 8)
        p.set_color_mode(PhotoshopColorMode.RGB)
        p.set_urgency(urgency=2)
        p.set_city("Paris & Co")
        p.set_created_date(datetime.datetime(2024, 5, 6, 7, 8, 9, tzinfo=datetime.timezone.utc))
        p.set_supplemental_categories(["a", "b"])
        p.set_document_ancestors(("xmp.did:1",))
        text = p.get_xml_value()
        for piece in ("<photoshop:ColorMode>3</photoshop:ColorMode>", "<photoshop:Urgency>2</photoshop:Urgency>",
                      "<photoshop:City>Paris &amp; Co</photoshop:City>",
                      "<photoshop:DateCreated>2024-05-06T07:08:09Z</photoshop:DateCreated>",
                      "<photoshop:SupplementalCategories><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag>",
                      "<photoshop:DocumentAncestors><rdf:Bag><rdf:li>xmp.did:1</rdf:li></rdf:Bag>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        with self.assertRaisesRegex(TypeError, "can't build ColorMode value from 'int'"):
            p.set_color_mode(3)
        for bad in (0, 9):
            with self.subTest(urgency=bad), self.assertRaisesRegex(RuntimeError, "ArgumentOutOfRangeException"):
                p.set_urgency(bad)
        with self.assertRaisesRegex(OverflowError, "INT32"):
            p.set_urgency(2 ** 31)
        p.set_city(None)
        self.assertFalse(p.contains_key("City"))

    def test_layer(self):
        layer = PhotoshopLayer(layer_name="Title <1>", layer_text="Hello & bye")
        self.assertEqual((layer.name, layer.text), ("Title <1>", "Hello & bye"))
        self.assertEqual(layer.get_xmp_representation(),
                         "<photoshop:LayerName>Title &lt;1&gt;</photoshop:LayerName>"
                         "<photoshop:LayerText>Hello &amp; bye</photoshop:LayerText>")
        self.assertTrue(layer.equals(PhotoshopLayer("Title <1>", "Hello & bye")))
        self.assertFalse(layer.equals(PhotoshopLayer()))
        self.assertFalse(layer.equals(None))
        with self.assertRaisesRegex(TypeError, "can't build Layer value from 'int'"):
            layer.equals(5)
        empty = PhotoshopLayer()
        self.assertIsNone(empty.name)
        empty.text = None
        self.assertIsNone(empty.text)
        with self.assertRaises(TypeError) as cm:
            PhotoshopLayer("only")
        self.assertEqual(len(cm.exception.args[0]), 2)
        for attr in ("name", "text"):
            with self.subTest(attr=attr), self.assertRaises((AttributeError, TypeError)):
                delattr(layer, attr)

    def test_rights_properties(self):
        r = XmpRightsManagementPackage()
        self.assertEqual((r.prefix, r.namespace_uri), ("xmpRights", RIGHTS))
        r.set_marked_as_right_management(value=True)
        r.set_owners(["O1", "O2"])
        r.set_web_statement(web_statement_url="http://example.com/?a=1&b=2")
        r.set_certificate("http://example.com/cert")
        terms = xmp.LangAlt("Use <freely>")
        r.set_usage_terms(terms)
        text = r.get_xml_value()
        for piece in ("<xmpRights:Marked>True</xmpRights:Marked>",
                      "<xmpRights:Owner><rdf:Bag><rdf:li>O1</rdf:li><rdf:li>O2</rdf:li></rdf:Bag></xmpRights:Owner>",
                      "<xmpRights:WebStatement>http://example.com/?a=1&amp;b=2</xmpRights:WebStatement>",
                      '<xmpRights:UsageTerms><rdf:Alt><rdf:li xml:lang="x-default">Use &lt;freely&gt;</rdf:li>'):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        with self.assertRaisesRegex(TypeError, "can't build bool"):
            r.set_marked_as_right_management(1)
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            r.set_owners(5)
        with self.assertRaises(TypeError):
            r.set_web_statement(web_statement="x")
        r.set_usage_terms(None)
        self.assertFalse(r.contains_key("UsageTerms"))
        with self.assertRaises(TypeError):
            XmpRightsManagementPackage(1)


class ValueTypeTest(unittest.TestCase):
    """The text and derived value types keep their values and render the XMP
    text of each."""

    def test_rational(self):
        r = Rational(3, 4)
        self.assertEqual((r.numerator, r.denominator, r.float_value), (3, 4, 0.75))
        self.assertEqual(r.get_xmp_representation(), "3/4")
        r.denominator = -8
        self.assertEqual(r.get_xmp_representation(), "3/-8")
        self.assertEqual(Rational(denominator=2, numerator=1).float_value, 0.5)
        # A zero denominator gives the IEEE quotient, not an error.
        for num, expected in ((1, math.inf), (-5, -math.inf)):
            with self.subTest(numerator=num):
                self.assertEqual(Rational(num, 0).float_value, expected)
        self.assertTrue(math.isnan(Rational(0, 0).float_value))
        with self.assertRaises(AttributeError):
            r.numerator = 1
        with self.assertRaises(AttributeError):
            r.float_value = 1.0
        with self.assertRaisesRegex(TypeError, "integer argument expected"):
            Rational(1.5, 2)
        with self.assertRaisesRegex(OverflowError, "INT32"):
            Rational(2 ** 31, 1)
        self.assertEqual(Rational.__dict__["_additional_interfaces"], {IXmpType})
        self.assertTrue(issubclass(Rational, XmpTypeBase))

    def test_rendition_class(self):
        self.assertEqual(list(RenditionClass.defined_values),
                         ["default", "draft", "low-res", "proof", "screen", "thumbnail"])
        r = RenditionClass()
        self.assertEqual((r.token, r.value, r.get_xmp_representation()), ("default", None, "default"))
        self.assertEqual(list(r.defined_values), list(RenditionClass.defined_values))
        r = RenditionClass("thumbnail", "jpeg")
        self.assertEqual(r.get_xmp_representation(), "thumbnail:jpeg")
        r.token, r.value = "proof", None
        self.assertEqual(r.get_xmp_representation(), "proof")
        with self.assertRaises(TypeError) as cm:
            RenditionClass(1, 2)
        self.assertEqual(len(cm.exception.args[0]), 2)

    def test_text_types(self):
        for t in (XmpText, XmpAgentName, XmpLocale, XmpMimeType):
            with self.subTest(type=t.__name__):
                v = t("a & b")
                self.assertEqual((v.value, v.get_xmp_representation()), ("a & b", "a & b"))
                v.value = None
                self.assertIsNone(v.value)
                with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
                    v.value = 3
                self.assertEqual(t.__dict__["_additional_interfaces"], {IXmpType})
        for t in (XmpAgentName, XmpLocale, XmpMimeType):
            with self.subTest(type=t.__name__):
                self.assertTrue(issubclass(t, XmpText))
                self.assertNotIn("value", t.__dict__)
        self.assertEqual(derived.__package__, "vemora.psd.xmp.types")
        self.assertEqual(basic.__package__, "vemora.psd.xmp.types")

    def test_guid(self):
        u = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")
        g = XmpGuid(u)
        self.assertIsInstance(g, XmpTypeBase)
        self.assertEqual(g.value, u)
        self.assertEqual(g.value.bytes_le, u.bytes_le)
        self.assertEqual(g.get_xmp_representation(), "uuid:12345678-9abc-def0-1234-56789abcdef0")
        for text, prefix in (("xmp.did:123456789ABCDEF0123456789ABCDEF0", "xmp.did:"),
                             ("12345678-9abc-def0-1234-56789abcdef0", ""),
                             ("uuid:{12345678-9abc-def0-1234-56789abcdef0}", "uuid:")):
            with self.subTest(text=text):
                t = XmpGuid(text)
                self.assertEqual((t.prefix, t.value), (prefix, u))
                self.assertEqual(t.get_xmp_representation(), prefix + str(u))
        g.prefix = "xmp.iid:"
        g.value = uuid.UUID(int=1)
        self.assertEqual(g.get_xmp_representation(), "xmp.iid:00000000-0000-0000-0000-000000000001")
        with self.assertRaises(TypeError) as cm:
            XmpGuid(5)
        self.assertEqual([str(e) for e in cm.exception.args[0]],
                         ["can't build String from 'int'", "can't build Guid from 'int'"])
        with self.assertRaisesRegex(TypeError, "can't build Guid from 'NoneType'"):
            g.value = None
        with self.assertRaises((AttributeError, TypeError)):
            del g.value
        for bad in ("not a guid", "uuid:1234", None):
            with self.subTest(bad=bad), self.assertRaisesRegex(RuntimeError, "Argument"):
                XmpGuid(bad)
        mm = XmpBasicPackage(prefix="xmpMM", namespace_uri=MM)
        mm.set_xmp_type_value("DocumentID", XmpGuid("xmp.did:" + str(u)))
        self.assertIn("<xmpMM:DocumentID>xmp.did:%s</xmpMM:DocumentID>" % u, mm.get_xml_value())

    def test_set_into_a_package(self):
        mm = XmpBasicPackage(prefix="xmpMM", namespace_uri=MM)
        mm.set_xmp_type_value("RenditionClass", RenditionClass("proof", "pdf <1>"))
        mm.set_xmp_type_value("xmpMM:DocumentID", XmpText("uuid:1"))
        text = mm.get_xml_value()
        self.assertIn("<xmpMM:RenditionClass>proof:pdf &lt;1&gt;</xmpMM:RenditionClass>", text)
        self.assertIn("<xmpMM:DocumentID>uuid:1</xmpMM:DocumentID>", text)
        with self.assertRaises(RuntimeError):
            mm.set_xmp_type_value("Format", None)
        with self.assertRaises(TypeError):
            mm.set_xmp_type_value("Format", "text/plain")


class TempDirTest(test_options.TempDirTest):
    def load(self, path):
        """The image of a file as the RasterImage that carries xmp_data."""
        image = Image.load(path)
        self.addCleanup(image.__exit__, None, None, None)
        return psd.RasterImage._cast_to(image).value

    def photo(self, name="photo.jpg"):
        path = self.path(name)
        outside.oracle_with("pillow/solid", path=path, width=16, height=12, color=[200, 100, 50],
                            save={"quality": 90})
        return path


@unittest.skipUnless(HAVE_EXIFTOOL and outside.HAVE_PILLOW, "needs exiftool and Pillow")
class CarrierTest(TempDirTest):
    """Packets exiftool wrote, read through the API; packets we write, read
    by exiftool and exempi, in each carrier."""

    def tagged_photo(self):
        path = self.photo()
        outside.run(["exiftool", "-q", "-q", "-overwrite_original", "-XMP-dc:Title=Hello & <you>",
                     "-XMP-dc:Subject=a", "-XMP-dc:Subject=b", "-XMP-xmp:Rating=3", "-XMP-photoshop:City=Paris",
                     "-XMP-xmp:CreatorTool=Tool \"1\"", path])
        return path

    def test_reads_what_exiftool_wrote(self):
        w = self.load(self.tagged_photo()).xmp_data
        self.assertIsInstance(w, xmp.XmpPacketWrapper)
        for ns in (DC, XMP_BASIC, PHOTOSHOP):
            with self.subTest(ns=ns):
                self.assertTrue(w.contains_package(ns))
        dc = w.get_package(DC)
        self.assertEqual(dc.prefix, "dc")
        self.assertEqual(dc.namespace_uri, DC)
        self.assertEqual(dc.xml_namespace, 'xmlns:dc="%s"' % DC)
        self.assertEqual(sorted(dc), ["dc:subject", "dc:title"])
        self.assertTrue(dc.contains_key("title") and dc.contains_key("dc:subject"))
        self.assertFalse(dc.contains_key("xmp:Rating"))
        text = dc.get_xml_value()
        self.assertIn('<rdf:li xml:lang="x-default">Hello &amp; &lt;you&gt;</rdf:li>', text)
        self.assertIn("<rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag>", text)
        basic = w.get_package(XMP_BASIC)
        self.assertIn("<xmp:Rating>3</xmp:Rating>", basic.get_xml_value())
        self.assertIn("<xmp:CreatorTool>Tool \"1\"</xmp:CreatorTool>", basic.get_xml_value())
        self.assertEqual(len(w.packages), w.packages_count)
        self.assertGreaterEqual(w.packages_count, 3)

    @unittest.skipUnless(HAVE_EXEMPI, "needs exempi")
    def test_reads_what_exempi_wrote(self):
        path = self.photo()
        for prop, value in (("dc:title", "Made & <by> exempi"), ("photoshop:City", "Oslo"),
                            ("xmp:Rating", "4"), ("xmpRights:Marked", "True")):
            outside.run(["exempi", "-w", "-s", prop, "-v", value, path])
        w = self.load(path).xmp_data
        for ns, prop, xml in ((DC, "dc:title", '<rdf:li xml:lang="x-default">Made &amp; &lt;by&gt; exempi</rdf:li>'),
                              (PHOTOSHOP, "photoshop:City", "<photoshop:City>Oslo</photoshop:City>"),
                              (XMP_BASIC, "xmp:Rating", "<xmp:Rating>4</xmp:Rating>"),
                              (RIGHTS, "xmpRights:Marked", "<xmpRights:Marked>True</xmpRights:Marked>")):
            with self.subTest(prop=prop):
                package = w.get_package(ns)
                self.assertTrue(package.contains_key(prop))
                self.assertIn(xml, package.get_xml_value())

    def edited(self, source):
        image = self.load(source)
        w = image.xmp_data
        dc = w.get_package(DC)
        dc.add_value("dc:source", 'x & "y" </dc:source>')
        dc.set_value("dc:description", xmp.LangAlt("desc <1>"))
        dc.set_value("dc:type", xmp.XmpArray(xmp.XmpArrayType.UNORDERED, ["t1", "t2"]))
        self.assertTrue(dc.remove("dc:subject"))
        self.assertFalse(dc.remove("dc:subject"))
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            dc.add_value("bad key", "v")
        with self.assertRaisesRegex(RuntimeError, "ArgumentException"):
            dc.add_value("xmp:Rating", "v")
        w.remove_package(w.get_package(PHOTOSHOP))
        w.header_pi.guid = "our id"
        return image, w

    def check_written(self, path):
        seen = exiftool_xmp(path)
        self.assertEqual(seen["Title"], "Hello & <you>")
        self.assertEqual(seen["Source"], 'x & "y" </dc:source>')
        self.assertEqual(seen["Description"], "desc <1>")
        self.assertEqual(seen["Type"], ["t1", "t2"])
        self.assertEqual(str(seen["Rating"]), "3")
        self.assertNotIn("Subject", seen)
        self.assertNotIn("City", seen)
        packet = packet_of(path)
        self.assertIn(b'id="our id"', packet)
        if HAVE_EXEMPI:
            with open(self.path("packet.xmp"), "wb") as f:
                f.write(packet)
            for prop, value in (("dc:source", 'x & "y" </dc:source>'), ("dc:title[1]", "Hello & <you>"),
                                ("dc:type[2]", "t2"), ("xmp:Rating", "3")):
                with self.subTest(prop=prop):
                    out = outside.run(["exempi", "-X", "-g", prop, self.path("packet.xmp")]).decode("utf-8")
                    self.assertEqual(out.strip().splitlines()[-1].strip(), value)

    def test_written_packets_read_back_in_every_carrier(self):
        source = self.tagged_photo()
        image, w = self.edited(source)
        # Through the image: a JPEG save writes the image's packet.
        image.xmp_data = w
        out = self.path("out.jpg")
        image.save(out, JpegOptions())
        self.check_written(out)
        # Through the save options, in each format that carries XMP.
        for name, options in (("out.png", PngOptions()), ("out2.jpg", JpegOptions()),
                              ("out.tif", TiffOptions(TiffExpectedFormat.DEFAULT))):
            with self.subTest(carrier=name):
                options.xmp_data = w
                image.save(self.path(name), options)
                self.check_written(self.path(name))
                # And read back through the API.
                again = self.load(self.path(name)).xmp_data.get_package(DC)
                self.assertIn("desc &lt;1&gt;", again.get_xml_value())

    def test_packet_built_from_schemas(self):
        w = xmp.XmpPacketWrapper()
        dc = DublinCorePackage()
        dc.set_title("Made <here>")
        dc.set_author(["A", "B"])
        dc.set_subject(("s1", "s2"))
        b = XmpBasicPackage()
        b.set_created_date(datetime.datetime(2024, 5, 6, 7, 8, 9, tzinfo=datetime.timezone.utc))
        b.set_rating(4)
        b.set_creator_tool("vemora & co")
        pdf = PdfPackage()
        pdf.set_producer("P")
        pdf.set_trapped(False)
        for pk in (dc, b, pdf):
            w.add_package(pk)
        self.assertEqual(w.packages_count, 3)
        # A package of a namespace already there replaces it.
        w.add_package(PdfPackage())
        self.assertEqual(w.packages_count, 3)
        w.add_package(pdf)
        # Packages come back as XmpPackage; the schema type is a cast away.
        got = w.get_package(xmp.Namespaces.PDF)
        self.assertIs(type(got), xmp.XmpPackage)
        cast = PdfPackage._cast_to(got)
        self.assertIsInstance(cast[1] if isinstance(cast, tuple) else cast.value, PdfPackage)
        image = self.load(self.photo())
        options = PngOptions()
        options.xmp_data = w
        out = self.path("made.png")
        image.save(out, options)
        seen = exiftool_xmp(out)
        expected = {"Title": "Made <here>", "Creator": ["A", "B"], "Subject": ["s1", "s2"],
                    "CreateDate": "2024:05:06 07:08:09Z", "Rating": "4", "CreatorTool": "vemora & co", "Producer": "P",
                    "Trapped": "False", "XMPToolkit": "Vemora XMP Toolkit 1.0"}
        for tag, value in expected.items():
            with self.subTest(tag=tag):
                self.assertEqual(seen.get(tag) if isinstance(value, list) else str(seen.get(tag)), value)
        if HAVE_EXEMPI:
            with open(self.path("made.xmp"), "wb") as f:
                f.write(packet_of(out))
            out = outside.run(["exempi", "-X", "-g", "dc:creator[2]", self.path("made.xmp")]).decode("utf-8")
            self.assertEqual(out.strip().splitlines()[-1].strip(), "B")

    def test_photoshop_and_rights_read_by_exiftool_in_every_carrier(self):
        w = xmp.XmpPacketWrapper()
        p = PhotoshopPackage()
        p.set_headline("Head & <line>")
        p.set_city("Paris")
        p.set_country("France")
        p.set_credit("Cred")
        p.set_color_mode(PhotoshopColorMode.CMYK)
        p.set_urgency(5)
        p.set_supplemental_categories(["c1", "c2"])
        p.set_authors_position("Pos")
        p.set_caption_writer("Writer")
        p.set_category("Cat")
        p.set_instructions("Instr")
        p.set_source("Src")
        p.set_state("St")
        p.set_transmission_reference("TR")
        p.set_icc_profile("sRGB IEC61966-2.1")
        p.set_history("Hist")
        p.set_created_date(datetime.datetime(2024, 5, 6, 7, 8, 9, tzinfo=datetime.timezone.utc))
        p.set_document_ancestors(["xmp.did:a", "xmp.did:b"])
        r = XmpRightsManagementPackage()
        r.set_marked_as_right_management(True)
        r.set_owners(["O1", "O2"])
        r.set_web_statement("http://example.com/rights")
        r.set_certificate("http://example.com/cert")
        r.set_usage_terms(xmp.LangAlt("Use freely"))
        for pk in (p, r):
            w.add_package(pk)
        expected = {"Headline": "Head & <line>", "City": "Paris", "Country": "France", "Credit": "Cred",
                    "ColorMode": "CMYK", "Urgency": "5 (normal urgency)", "SupplementalCategories": ["c1", "c2"],
                    "AuthorsPosition": "Pos", "CaptionWriter": "Writer", "Category": "Cat",
                    "Instructions": "Instr", "Source": "Src", "State": "St", "TransmissionReference": "TR",
                    "ICCProfileName": "sRGB IEC61966-2.1", "History": "Hist",
                    "DateCreated": "2024:05:06 07:08:09Z", "DocumentAncestors": ["xmp.did:a", "xmp.did:b"],
                    "Marked": True, "Owner": ["O1", "O2"], "WebStatement": "http://example.com/rights",
                    "Certificate": "http://example.com/cert", "UsageTerms": "Use freely"}
        image = self.load(self.photo())
        jp2 = psd.imageoptions.Jpeg2000Options()
        jp2.codec = psd.fileformats.jpeg2000.Jpeg2000Codec.JP2
        for name, options in (("ps.jpg", JpegOptions()), ("ps.png", PngOptions()),
                              ("ps.tif", TiffOptions(TiffExpectedFormat.DEFAULT)),
                              ("ps.pdf", psd.imageoptions.PdfOptions()), ("ps.gif", psd.imageoptions.GifOptions()),
                              ("ps.jp2", jp2)):
            options.xmp_data = w
            image.save(self.path(name), options)
            seen = exiftool_xmp(self.path(name))
            for tag, value in expected.items():
                with self.subTest(carrier=name, tag=tag):
                    self.assertEqual(seen.get(tag), value)
            if HAVE_EXEMPI:
                with open(self.path(name + ".xmp"), "wb") as f:
                    f.write(packet_of(self.path(name)))
                for prop, value in (("photoshop:City", "Paris"), ("xmpRights:Owner[2]", "O2"),
                                    ("photoshop:SupplementalCategories[1]", "c1")):
                    with self.subTest(carrier=name, prop=prop):
                        out = outside.run(["exempi", "-X", "-g", prop, self.path(name + ".xmp")]).decode("utf-8")
                        self.assertEqual(out.strip().splitlines()[-1].strip(), value)

    def test_xmp_data_is_a_live_view(self):
        """Reading xmp_data twice gives one packet: an edit reaches the save
        without being assigned back; a packet read and left alone leaves
        the carrier's bytes as they were."""
        source = self.tagged_photo()
        image = self.load(source)
        first = image.xmp_data
        # One .NET object: wrappers of it compare equal.
        self.assertEqual(image.xmp_data, first)
        first.get_package(DC).set_value("title", xmp.LangAlt("Edited in place"))
        out = self.path("live.jpg")
        image.save(out, JpegOptions())
        self.assertEqual(exiftool_xmp(out)["Title"], "Edited in place")
        # An assigned packet becomes the view, and stays live.
        w = xmp.XmpPacketWrapper()
        b = XmpBasicPackage()
        w.add_package(b)
        image.xmp_data = w
        self.assertEqual(image.xmp_data, w)
        b.set_label("after assignment")
        image.save(self.path("live2.jpg"), JpegOptions())
        self.assertEqual(exiftool_xmp(self.path("live2.jpg"))["Label"], "after assignment")
        image.xmp_data = None
        self.assertIsNone(image.xmp_data)
        image.save(self.path("live3.jpg"), JpegOptions())
        self.assertNotIn("Label", exiftool_xmp(self.path("live3.jpg")))

    def test_value_types_read_by_exiftool(self):
        w = xmp.XmpPacketWrapper()
        mm = XmpBasicPackage(prefix="xmpMM", namespace_uri=MM)
        mm.set_xmp_type_value("RenditionClass", RenditionClass("thumbnail", "jpeg"))
        tiff = XmpBasicPackage(prefix="tiff", namespace_uri=TIFF)
        tiff.set_xmp_type_value("XResolution", Rational(300, 1))
        tiff.set_xmp_type_value("YResolution", Rational(1, 0))
        b = XmpBasicPackage()
        b.set_xmp_type_value("CreatorTool", XmpAgentName("vemora <1>"))
        for pk in (mm, tiff, b):
            w.add_package(pk)
        options = PngOptions()
        options.xmp_data = w
        out = self.path("types.png")
        self.load(self.photo()).save(out, options)
        seen = exiftool_xmp(out)
        for tag, value in {"RenditionClass": "thumbnail:jpeg", "XResolution": "300", "YResolution": "inf",
                           "CreatorTool": "vemora <1>"}.items():
            with self.subTest(tag=tag):
                self.assertEqual(str(seen.get(tag)), value)

    def test_image_packet_set_and_cleared(self):
        path = self.photo()
        image = self.load(path)
        w = xmp.XmpPacketWrapper()
        self.assertIsNone(image.xmp_data)
        image.xmp_data = w
        self.assertEqual(image.xmp_data.packages_count, 0)
        image.xmp_data = None
        self.assertIsNone(image.xmp_data)


def psd_with_xmp():
    for path in sorted(glob.glob(os.path.join(CORPUS, "psdtools", "*.psd"))):
        if os.path.getsize(path) < 200000:
            with open(path, "rb") as f:
                data = f.read()
            if b"<x:xmpmeta" in data:
                yield path, data


@unittest.skipUnless(os.path.isdir(CORPUS), "needs the corpus")
class PsdTest(TempDirTest):
    """The XMP block of PSD documents."""

    def test_unchanged_packet_saves_byte_identical(self):
        files = list(psd_with_xmp())[:5]
        self.assertTrue(files)
        for path, data in files:
            with self.subTest(file=os.path.basename(path)), PsdImage(io.BytesIO(data)) as image:
                w = image.xmp_data
                self.assertGreater(w.packages_count, 0)
                image.xmp_data = w
                out = io.BytesIO()
                image.save(out)
                self.assertEqual(out.getvalue(), data)

    def test_packet_is_a_live_view(self):
        """Read and left alone, the packet leaves the file as it was; edited
        in place, it reaches the save without being assigned back."""
        files = list(psd_with_xmp())[:3]
        self.assertTrue(files)
        for path, data in files:
            with self.subTest(file=os.path.basename(path)), PsdImage(io.BytesIO(data)) as image:
                w = image.xmp_data
                self.assertEqual(image.xmp_data, w)
                out = io.BytesIO()
                image.save(out)
                self.assertEqual(out.getvalue(), data)
                pk = w.packages[0]
                pk.add_value("VemoraLiveEdit", "in place")
                out = io.BytesIO()
                image.save(out)
                with PsdImage(io.BytesIO(out.getvalue())) as again:
                    self.assertIn("in place", again.xmp_data.get_package(pk.namespace_uri).get_xml_value())

    @unittest.skipUnless(HAVE_EXIFTOOL, "needs exiftool")
    def test_edited_packet_reaches_the_file(self):
        path, data = next(psd_with_xmp())
        with PsdImage(io.BytesIO(data)) as image:
            w = image.xmp_data
            pk = w.get_package(XMP_BASIC) or w.packages[0]
            pk.add_value("Label", "edited & saved")
            image.xmp_data = w
            out = self.path("out.psd")
            image.save(out)
            namespace = pk.namespace_uri
        if namespace == XMP_BASIC:
            self.assertEqual(exiftool_xmp(out)["Label"], "edited & saved")
        with open(out, "rb") as f:
            written = f.read()
        with PsdImage(io.BytesIO(written)) as again:
            self.assertIn("edited &amp; saved", again.xmp_data.get_package(namespace).get_xml_value())

    def test_packet_of_the_save_options_is_written_for_that_file(self):
        """A packet given in PsdOptions goes into the saved file, whatever
        the document holds, and the document keeps its own."""
        path, data = next(psd_with_xmp())
        w = xmp.XmpPacketWrapper()
        dc = DublinCorePackage()
        dc.set_title("Given <in> the options")
        w.add_package(dc)
        with PsdImage(io.BytesIO(data)) as image:
            own = image.xmp_data.get_package(image.xmp_data.packages[0].namespace_uri).get_xml_value()
            options = psd.imageoptions.PsdOptions()
            options.xmp_data = w
            out = io.BytesIO()
            image.save(out, options)
            self.assertEqual(image.xmp_data.get_package(image.xmp_data.packages[0].namespace_uri).get_xml_value(),
                             own)
            plain = io.BytesIO()
            image.save(plain)
            self.assertEqual(plain.getvalue(), data)
        with PsdImage(io.BytesIO(out.getvalue())) as again:
            self.assertIn("Given &lt;in&gt; the options", again.xmp_data.get_package(DC).get_xml_value())


if __name__ == "__main__":
    unittest.main()
