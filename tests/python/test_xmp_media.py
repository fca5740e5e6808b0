"""The structured XMP values (resource references, resource events,
versions) and the media-management schema package, as a Python program uses
them: their fields, their XMP, and packets carrying them read back by
exiftool and exempi."""

import datetime
import os
import unittest
import uuid

import outside
import test_options

import vemora.psd as psd
from vemora.psd import Image

xmp = psd.xmp
PngOptions = psd.imageoptions.PngOptions
complex_types = xmp.types.complex
ComplexTypeBase = complex_types.ComplexTypeBase
ResourceRef = complex_types.resourceref.ResourceRef
ResourceEvent = complex_types.resourceevent.ResourceEvent
Version = complex_types.version.Version
XmpMediaManagementPackage = xmp.schemas.xmpmm.XmpMediaManagementPackage
IXmpType, XmpTypeBase = xmp.types.IXmpType, xmp.types.XmpTypeBase
Rational = xmp.types.derived.Rational
XmpBasicPackage = xmp.schemas.xmpbaseschema.XmpBasicPackage

MM = "http://ns.adobe.com/xap/1.0/mm/"
ST_REF = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"
ST_EVT = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"
ST_VER = "http://ns.adobe.com/xap/1.0/sType/Version#"
GUID = uuid.UUID("12345678-9abc-def0-1122-334455667788")

HAVE_EXIFTOOL = outside.have("exiftool")
HAVE_EXEMPI = outside.have("exempi")


class SurfaceTest(unittest.TestCase):
    def test_modules_and_bases(self):
        self.assertEqual(complex_types.__package__, "vemora.psd.xmp.types.complex")
        for t, base in ((ComplexTypeBase, XmpTypeBase), (ResourceRef, ComplexTypeBase),
                        (ResourceEvent, ComplexTypeBase), (Version, ComplexTypeBase),
                        (XmpMediaManagementPackage, xmp.XmpPackage)):
            with self.subTest(t=t.__name__):
                self.assertTrue(issubclass(t, base))
        for t in (ComplexTypeBase, ResourceRef, ResourceEvent, Version):
            self.assertEqual(t._additional_interfaces, {IXmpType})
        self.assertTrue(hasattr(ResourceEvent, "sofware_agent_name"))
        self.assertFalse(hasattr(ResourceEvent, "software_agent_name"))

    def test_constructors_take_what_they_declare(self):
        for t in (ResourceRef, ResourceEvent, Version, XmpMediaManagementPackage):
            with self.subTest(t=t.__name__):
                t()
                with self.assertRaises(TypeError):
                    t(1)
        base = ComplexTypeBase(None, None)
        self.assertIsNone(base.prefix)
        self.assertEqual(base.get_xmp_representation(), "")
        c = ComplexTypeBase("my", "http://example.com/my/")
        self.assertEqual((c.prefix, c.namespace_uri), ("my", "http://example.com/my/"))
        with self.assertRaisesRegex(TypeError, "can't build String from 'int'"):
            ComplexTypeBase(1, "x")
        with self.assertRaises(AttributeError):
            c.prefix = "other"

    def test_base_representation_reaches_each_value(self):
        # The base's entry renders the value's own text.
        self.assertEqual(XmpTypeBase.get_xmp_representation(Rational(3, 4)), "3/4")
        ref = ResourceRef()
        ref.instance_id = "xmp.iid:1"
        self.assertEqual(XmpTypeBase.get_xmp_representation(ref), ref.get_xmp_representation())


class ValuesTest(unittest.TestCase):
    def test_resource_ref_fields(self):
        ref = ResourceRef()
        self.assertEqual((ref.prefix, ref.namespace_uri), ("stRef", ST_REF))
        self.assertIsNone(ref.document_uri)
        self.assertIsNone(ref.alternate_paths)
        ref.instance_id = "xmp.iid:abc"
        ref.document_uri = "xmp.did:<d&>"
        ref.file_path_uri = "C:\\a b\\c.psd"
        ref.alternate_paths = ["/one", "/two"]
        self.assertEqual((ref.instance_id, ref.document_uri, ref.file_path_uri),
                         ("xmp.iid:abc", "xmp.did:<d&>", "C:\\a b\\c.psd"))
        self.assertEqual(list(ref.alternate_paths), ["/one", "/two"])
        ref.alternate_paths = ("/three",)
        self.assertEqual(list(ref.alternate_paths), ["/three"])
        text = ref.get_xmp_representation()
        for piece in ("<stRef:instanceID", ">xmp.iid:abc</stRef:instanceID>", ">xmp.did:&lt;d&amp;&gt;</stRef:documentID>",
                      "<rdf:Seq><rdf:li>/three</rdf:li></rdf:Seq>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        ref.document_uri = None
        self.assertIsNone(ref.document_uri)
        self.assertNotIn("documentID", ref.get_xmp_representation())
        with self.assertRaisesRegex(TypeError, "can't build String from 'UUID'"):
            ref.instance_id = GUID
        with self.assertRaisesRegex(TypeError, "can't build Array value from 'int'"):
            ref.alternate_paths = 3
        with self.assertRaises(Exception):
            del ref.file_path_uri
        self.assertEqual(ref.file_path_uri, "C:\\a b\\c.psd")

    def test_resource_event_fields(self):
        e = ResourceEvent()
        self.assertEqual((e.prefix, e.namespace_uri), ("stEvt", ST_EVT))
        e.action = "saved"
        e.changed = "/metadata"
        e.instance_id = GUID
        e.parameters = "from image/png to image/vnd.adobe.photoshop"
        e.sofware_agent_name = "Vemora <test>"
        when = datetime.datetime(2025, 3, 4, 5, 6, 7, tzinfo=datetime.timezone.utc)
        e.action_date = when
        self.assertEqual(e.instance_id, GUID)
        self.assertEqual(e.action_date, when)
        self.assertEqual((e.action, e.changed, e.sofware_agent_name), ("saved", "/metadata", "Vemora <test>"))
        text = e.get_xmp_representation()
        for piece in (">saved</stEvt:action>", ">xmp.iid:%s</stEvt:instanceID>" % GUID,
                      ">Vemora &lt;test&gt;</stEvt:softwareAgent>", ">2025-03-04T05:06:07Z</stEvt:when>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        e.action_date = datetime.date(2020, 1, 2)
        self.assertEqual(e.action_date, datetime.datetime(2020, 1, 2))
        with self.assertRaisesRegex(TypeError, "can't build Guid from 'str'"):
            e.instance_id = str(GUID)
        with self.assertRaisesRegex(TypeError, "can't build DateTime from 'str'"):
            e.action_date = "2020-01-02"
        with self.assertRaises(Exception):
            e.action = "a\x01b"
        self.assertEqual(e.action, "saved")

    def test_version_keeps_its_event(self):
        v = Version()
        self.assertEqual((v.prefix, v.namespace_uri), ("stVer", ST_VER))
        self.assertIsNone(v.version_event)
        v.comments = "first"
        v.modifier = "me"
        v.version_text = "1.0"
        v.modified_date = datetime.datetime(2024, 1, 2, 3, 4, 5)
        e = ResourceEvent()
        e.action = "created"
        v.version_event = e
        # Edits of the event after it was set reach the version.
        e.changed = "/content"
        text = v.get_xmp_representation()
        for piece in (">first</stVer:comments>", ">me</stVer:modifier>", ">1.0</stVer:version>",
                      ">2024-01-02T03:04:05</stVer:modifyDate>", '<stVer:event', 'rdf:parseType="Resource"',
                      ">created</stEvt:action>", ">/content</stEvt:changed>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        self.assertEqual(v.version_event.action, "created")
        self.assertEqual(v.modified_date, datetime.datetime(2024, 1, 2, 3, 4, 5))
        with self.assertRaisesRegex(TypeError, "can't build ResourceEvent value from"):
            v.version_event = Rational(1, 2)
        with self.assertRaisesRegex(TypeError, "can't build ResourceEvent value from"):
            v.version_event = ResourceRef()
        v.version_event = None
        self.assertIsNone(v.version_event)
        self.assertNotIn("stVer:event", v.get_xmp_representation())


class MediaManagementTest(unittest.TestCase):
    def test_identifiers_and_derived_from(self):
        mm = XmpMediaManagementPackage()
        self.assertEqual((mm.prefix, mm.namespace_uri), ("xmpMM", MM))
        mm.set_document_id(guid=GUID)
        mm.set_instance_id(GUID)
        mm.set_original_document_id(guid="uuid:ABC")
        ref = ResourceRef()
        ref.instance_id = "xmp.iid:parent"
        ref.document_uri = "xmp.did:parent"
        mm.set_derived_from(ref)
        mm.add_value("xmpMM:Manager", "A & B")
        text = mm.get_xml_value()
        for piece in ("<xmpMM:DocumentID>xmp.did:%s</xmpMM:DocumentID>" % GUID,
                      "<xmpMM:InstanceID>xmp.iid:%s</xmpMM:InstanceID>" % GUID,
                      "<xmpMM:OriginalDocumentID>uuid:ABC</xmpMM:OriginalDocumentID>",
                      '<xmpMM:DerivedFrom rdf:parseType="Resource">', ">xmp.iid:parent</stRef:instanceID>",
                      "<xmpMM:Manager>A &amp; B</xmpMM:Manager>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        self.assertEqual(sorted(iter(mm)), ["xmpMM:DerivedFrom", "xmpMM:DocumentID", "xmpMM:InstanceID",
                                            "xmpMM:Manager", "xmpMM:OriginalDocumentID"])
        mm.set_derived_from(None)
        self.assertFalse(mm.contains_key("DerivedFrom"))
        mm.set_instance_id(None)
        self.assertFalse(mm.contains_key("InstanceID"))
        with self.assertRaises(TypeError) as caught:
            mm.set_document_id(5)
        self.assertIn("can't build Guid from 'int'", str(caught.exception))
        self.assertIn("can't build String from 'int'", str(caught.exception))
        with self.assertRaisesRegex(TypeError, "can't build ResourceRef value from 'int'"):
            mm.set_derived_from(5)

    def test_structured_value_set_into_a_package(self):
        # A structured value becomes a structure, not its markup as text.
        b = XmpBasicPackage(prefix="xmpMM", namespace_uri=MM)
        ref = ResourceRef()
        ref.file_path_uri = "/a.psd"
        b.set_xmp_type_value("ManagedFrom", ref)
        text = b.get_xml_value()
        self.assertIn('<xmpMM:ManagedFrom rdf:parseType="Resource">', text)
        self.assertIn(">/a.psd</stRef:filePath>", text)
        self.assertNotIn("&lt;", text)


@unittest.skipUnless(HAVE_EXIFTOOL and outside.HAVE_PILLOW, "needs exiftool and Pillow")
class CarrierTest(test_options.TempDirTest):
    def test_media_management_read_by_exiftool_and_exempi(self):
        path = self.path("photo.png")
        outside.oracle_with("pillow/solid", path=path, width=16, height=12, color=[200, 100, 50], save={})
        image = Image.load(path)
        self.addCleanup(image.__exit__, None, None, None)
        raster = psd.RasterImage._cast_to(image).value
        mm = XmpMediaManagementPackage()
        mm.set_document_id(GUID)
        mm.set_instance_id("xmp.iid:child")
        ref = ResourceRef()
        ref.instance_id = "xmp.iid:parent"
        ref.document_uri = "xmp.did:parent"
        ref.file_path_uri = "/work/parent & co.psd"
        mm.set_derived_from(ref)
        w = xmp.XmpPacketWrapper()
        w.add_package(mm)
        options = PngOptions()
        options.xmp_data = w
        out = self.path("mm.png")
        raster.save(out, options)
        import json
        seen = json.loads(outside.run(["exiftool", "-j", "-XMP:all", out]).decode("utf-8"))[0]
        for tag, value in {"DocumentID": "xmp.did:%s" % GUID, "InstanceID": "xmp.iid:child",
                           "DerivedFromInstanceID": "xmp.iid:parent", "DerivedFromDocumentID": "xmp.did:parent",
                           "DerivedFromFilePath": "/work/parent & co.psd"}.items():
            with self.subTest(tag=tag):
                self.assertEqual(seen.get(tag), value)
        # Read back through the API too.
        again = Image.load(out)
        self.addCleanup(again.__exit__, None, None, None)
        packet = psd.RasterImage._cast_to(again).value.xmp_data
        self.assertIn(">xmp.did:parent</stRef:documentID>", packet.get_package(MM).get_xml_value())
        if HAVE_EXEMPI:
            with open(self.path("mm.xmp"), "wb") as f:
                f.write(outside.run(["exiftool", "-b", "-XMP", out]))
            got = outside.run(["exempi", "-X", "-g", "xmpMM:DerivedFrom/stRef:filePath", self.path("mm.xmp")])
            self.assertEqual(got.decode("utf-8").strip().splitlines()[-1].strip(), "/work/parent & co.psd")


if __name__ == "__main__":
    unittest.main()
