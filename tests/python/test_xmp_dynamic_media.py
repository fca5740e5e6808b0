"""The dynamic-media XMP schema (xmpDM) as a Python program uses it: the
closed choices, the project link, time and time-code values, and a package
filled through every setter, saved in a document and read back by exiftool
and through the API."""

import json
import unittest

import outside
import test_options

import vemora.psd as psd
from vemora.psd import Image

xmp = psd.xmp
xmpdm = xmp.schemas.xmpdm
AudioChannelType, AudioSampleType, TimeFormat = xmpdm.AudioChannelType, xmpdm.AudioSampleType, xmpdm.TimeFormat
ProjectLink, ProjectType, Time, Timecode = xmpdm.ProjectLink, xmpdm.ProjectType, xmpdm.Time, xmpdm.Timecode
XmpDynamicMediaPackage = xmpdm.XmpDynamicMediaPackage
IXmpType, XmpTypeBase = xmp.types.IXmpType, xmp.types.XmpTypeBase
Rational = xmp.types.derived.Rational
XmpBasicPackage = xmp.schemas.xmpbaseschema.XmpBasicPackage
PsdImage = psd.fileformats.psd.PsdImage
PsdOptions, JpegOptions = psd.imageoptions.PsdOptions, psd.imageoptions.JpegOptions

DM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/"


def bare(value):
    """A value's XMP without the namespace declaration each field carries."""
    return value.get_xmp_representation().replace(' xmlns:xmpDM="%s"' % DM, "")
HAVE_EXIFTOOL = outside.have("exiftool")

# Each closed choice: the class attribute and the text XMP writes for it.
CHOICES = (
    (AudioChannelType, (("mono", "Mono"), ("stereo", "Stereo"), ("audio51", "5.1"), ("audio71", "7.1"),
                        ("audio_16_channel", "16 Channel"), ("other_channel", "Other"))),
    (AudioSampleType, (("sample_8_int", "8Int"), ("sample_16_int", "16Int"), ("sample_24_int", "24Int"),
                       ("sample_32_int", "32Int"), ("sample_32_float", "32Float"), ("compressed", "Compressed"),
                       ("packed", "Packed"))),
    (TimeFormat, (("timecode24", "24Timecode"), ("timecode25", "25Timecode"),
                  ("drop_timecode2997", "2997DropTimecode"), ("non_drop_timecode2997", "2997NonDropTimecode"),
                  ("timecode30", "30Timecode"), ("timecode50", "50Timecode"),
                  ("drop_timecode5994", "5994DropTimecode"), ("non_drop_timecode5994", "5994NonDropTimecode"),
                  ("timecode60", "60Timecode"), ("timecode23976", "23976Timecode"))),
)


def filled_package():
    """A package set through every setter, and the xmpDM properties with
    the values it should hold, as exiftool names and reads them (-n:
    rationals as decimals)."""
    p = XmpDynamicMediaPackage()
    p.set_abs_peak_audio_file_path(uri="file:///peaks/a.pek")
    p.set_alblum(album="Songs & <Tales>")
    p.set_alt_tape_name(alt_tape_name="Tape 2")
    p.set_alt_time_code(timecode=Timecode(TimeFormat.timecode25, "01:02:03:04"))
    p.set_artist(artist="The Band")
    p.set_audio_channel_type(audio_channel_type=AudioChannelType.audio51)
    p.set_audio_sample_rate(rate=48000)
    p.set_audio_sample_type(audio_sample_type=AudioSampleType.sample_24_int)
    p.set_camera_angle(camera_angle="Low Angle")
    p.set_camera_label(camera_label="Cam A")
    p.set_camera_move(camera_move="Pan")
    p.set_client(client="Client Co")
    p.set_comment(comment="A comment")
    p.set_composer(composer="Composer")
    p.set_director(director="Director")
    p.set_director_photography(director_photography="DoP")
    p.set_duration(duration=Time(Rational(1, 25), 250))
    p.set_engineer(engineer="Engineer")
    p.set_file_data_rate(rate=Rational(3, 2))
    p.set_genre(genre="Jazz")
    p.set_good(good=True)
    p.set_instrument(instrument="Piano")
    p.set_intro_time(intro_time=Time(Rational(1, 1000), 1500))
    p.set_key(key="F#")
    p.set_log_comment(comment="Log")
    expected = {
        "AbsPeakAudioFilePath": "file:///peaks/a.pek", "Album": "Songs & <Tales>", "AltTapeName": "Tape 2",
        "AltTimecodeTimeFormat": "25Timecode", "AltTimecodeTimeValue": "01:02:03:04", "Artist": "The Band",
        "AudioChannelType": "5.1", "AudioSampleRate": "48000", "AudioSampleType": "24Int",
        "CameraAngle": "Low Angle", "CameraLabel": "Cam A", "CameraMove": "Pan", "Client": "Client Co",
        "DMComment": "A comment", "Composer": "Composer", "Director": "Director", "DirectorPhotography": "DoP",
        "DurationScale": "0.04", "DurationValue": "250", "Engineer": "Engineer", "FileDataRate": "1.5",
        "Genre": "Jazz", "Good": "True", "Instrument": "Piano", "IntroTimeScale": "0.001",
        "IntroTimeValue": "1500", "Key": "F#", "LogComment": "Log",
    }
    return p, expected


class ValueTypesTest(unittest.TestCase):
    def test_module_and_bases(self):
        self.assertEqual(xmpdm.__package__, "vemora.psd.xmp.schemas")
        self.assertEqual([m.name for m in ProjectType], ["MOVIE", "STILL", "AUDIO", "CUSTOM"])
        self.assertEqual([int(m) for m in ProjectType], [0, 1, 2, 3])
        for t in (ProjectLink, Time, Timecode):
            with self.subTest(t=t.__name__):
                self.assertTrue(issubclass(t, XmpTypeBase))
                self.assertEqual(t._additional_interfaces, {IXmpType})
        self.assertTrue(issubclass(XmpDynamicMediaPackage, xmp.XmpPackage))

    def test_closed_choices(self):
        for cls, members in CHOICES:
            with self.subTest(cls=cls.__name__):
                with self.assertRaisesRegex(TypeError, "type has no available constructor"):
                    cls()
                for name, _ in members:
                    a, b = getattr(cls, name), getattr(cls, name)
                    self.assertIsInstance(a, cls)
                    self.assertIsNot(a, b)
                    self.assertEqual(a, b)
                    self.assertEqual(hash(a), hash(b))
                firsts = [getattr(cls, name) for name, _ in members]
                self.assertEqual(len([x for x in firsts if x == firsts[0]]), 1)
                with self.assertRaises((AttributeError, TypeError)):
                    setattr(cls, members[0][0], firsts[0])
        self.assertTrue(TimeFormat.timecode25.equals(TimeFormat.timecode25))
        self.assertFalse(TimeFormat.timecode25.equals(other=TimeFormat.timecode24))
        self.assertFalse(TimeFormat.timecode25.equals(None))
        with self.assertRaisesRegex(TypeError, "can't build TimeFormat value from '.*AudioChannelType'"):
            TimeFormat.timecode25.equals(AudioChannelType.mono)

    def test_project_link(self):
        link = ProjectLink()
        self.assertIsNone(link.path)
        self.assertIs(link.type, ProjectType.MOVIE)
        link.path = "/projects/cut <1>.prproj"
        link.type = ProjectType.AUDIO
        self.assertIs(link.type, ProjectType.AUDIO)
        self.assertEqual(bare(link),
                         "<xmpDM:path>/projects/cut &lt;1&gt;.prproj</xmpDM:path><xmpDM:type>audio</xmpDM:type>")
        with self.assertRaisesRegex(TypeError, "can't build ProjectType value from 'int'"):
            link.type = 2
        link.path = None
        self.assertIsNone(link.path)
        self.assertEqual(bare(link), "<xmpDM:type>audio</xmpDM:type>")
        with self.assertRaises(TypeError):
            ProjectLink(1)

    def test_time(self):
        t = Time(scale=Rational(1, 30), value=90)
        self.assertEqual(t.value, 90)
        self.assertEqual(t.scale.get_xmp_representation(), "1/30")
        self.assertEqual(bare(t), "<xmpDM:scale>1/30</xmpDM:scale><xmpDM:value>90</xmpDM:value>")
        # The scale is written as it stands.
        t.scale.denominator = 60
        t.value = -2
        self.assertEqual(bare(t), "<xmpDM:scale>1/60</xmpDM:scale><xmpDM:value>-2</xmpDM:value>")
        none = Time(None, 5)
        self.assertIsNone(none.scale)
        self.assertEqual(bare(none), "<xmpDM:value>5</xmpDM:value>")
        with self.assertRaisesRegex(OverflowError, "out of the INT32 range"):
            Time(Rational(1, 2), 2 ** 31)
        with self.assertRaisesRegex(TypeError, "can't build Rational value from 'int'"):
            t.scale = 3

    def test_timecode(self):
        tc = Timecode(format=TimeFormat.drop_timecode2997, time_value="00:00:10;02")
        self.assertEqual(tc.format, TimeFormat.drop_timecode2997)
        self.assertEqual(tc.time_value, "00:00:10;02")
        self.assertEqual(bare(tc), "<xmpDM:timeFormat>2997DropTimecode</xmpDM:timeFormat>"
                                                      "<xmpDM:timeValue>00:00:10;02</xmpDM:timeValue>")
        self.assertTrue(tc.equals(Timecode(TimeFormat.drop_timecode2997, "00:00:10;02")))
        self.assertFalse(tc.equals(other=Timecode(TimeFormat.non_drop_timecode2997, "00:00:10;02")))
        self.assertFalse(tc.equals(None))
        empty = Timecode(TimeFormat.timecode24, None)
        self.assertIsNone(empty.time_value)
        self.assertEqual(bare(empty), "<xmpDM:timeFormat>24Timecode</xmpDM:timeFormat>")
        empty.format = None
        self.assertIsNone(empty.format)
        self.assertEqual(bare(empty), "")
        with self.assertRaises(TypeError):
            Timecode(format=TimeFormat.timecode24)
        with self.assertRaisesRegex(TypeError, "can't build TimeFormat value from 'str'"):
            Timecode("24Timecode", "00:00:00:00")
        with self.assertRaises(Exception):
            tc.time_value = "a\x01b"
        self.assertEqual(tc.time_value, "00:00:10;02")

    def test_structure_set_into_another_package(self):
        # A structured value becomes a structure, not its markup as text.
        b = XmpBasicPackage(prefix="xmpDM", namespace_uri=DM)
        b.set_xmp_type_value("startTimecode", Timecode(TimeFormat.timecode30, "00:00:01:00"))
        b.set_xmp_type_value("projectRef", ProjectLink())
        text = b.get_xml_value()
        self.assertIn('<xmpDM:startTimecode rdf:parseType="Resource">', text)
        self.assertIn("<xmpDM:timeFormat>30Timecode</xmpDM:timeFormat>", text)
        self.assertIn('<xmpDM:projectRef rdf:parseType="Resource"><xmpDM:type>movie</xmpDM:type>', text)
        self.assertNotIn("&lt;", text)


class PackageTest(unittest.TestCase):
    def test_every_setter_writes_its_property(self):
        p, _ = filled_package()
        self.assertEqual((p.prefix, p.namespace_uri), ("xmpDM", DM))
        text = p.get_xml_value()
        for piece in ("<xmpDM:album>Songs &amp; &lt;Tales&gt;</xmpDM:album>",
                      '<xmpDM:altTimecode rdf:parseType="Resource"><xmpDM:timeFormat>25Timecode</xmpDM:timeFormat>'
                      "<xmpDM:timeValue>01:02:03:04</xmpDM:timeValue></xmpDM:altTimecode>",
                      "<xmpDM:audioChannelType>5.1</xmpDM:audioChannelType>",
                      "<xmpDM:audioSampleRate>48000</xmpDM:audioSampleRate>",
                      "<xmpDM:audioSampleType>24Int</xmpDM:audioSampleType>",
                      '<xmpDM:duration rdf:parseType="Resource"><xmpDM:scale>1/25</xmpDM:scale>'
                      "<xmpDM:value>250</xmpDM:value></xmpDM:duration>",
                      "<xmpDM:fileDataRate>3/2</xmpDM:fileDataRate>", "<xmpDM:good>True</xmpDM:good>",
                      "<xmpDM:key>F#</xmpDM:key>", "<xmpDM:logComment>Log</xmpDM:logComment>"):
            with self.subTest(piece=piece):
                self.assertIn(piece, text)
        self.assertEqual(len(list(p)), 25)
        # None removes a property; a false flag is written as False.
        for setter, key in ((p.set_comment, "comment"), (p.set_duration, "duration"),
                            (p.set_intro_time, "introTime"), (p.set_alt_time_code, "altTimecode"),
                            (p.set_audio_channel_type, "audioChannelType"),
                            (p.set_audio_sample_type, "audioSampleType"), (p.set_file_data_rate, "fileDataRate")):
            with self.subTest(key=key):
                setter(None)
                self.assertFalse(p.contains_key(key))
        p.set_good(False)
        self.assertIn("<xmpDM:good>False</xmpDM:good>", p.get_xml_value())
        p.add_value("xmpDM:tapeName", "T & 1")
        self.assertIn("<xmpDM:tapeName>T &amp; 1</xmpDM:tapeName>", p.get_xml_value())

    def test_arguments_are_checked(self):
        p = XmpDynamicMediaPackage()
        for call, error in ((lambda: p.set_alblum(alblum="x"), TypeError),
                            (lambda: p.set_good(1), "can't build bool from 'int'"),
                            (lambda: p.set_audio_sample_rate(Rational(1, 2)), "integer argument expected, got '.*Rational'"),
                            (lambda: p.set_audio_sample_rate(2 ** 31), OverflowError),
                            (lambda: p.set_file_data_rate(5), "can't build Rational value from 'int'"),
                            (lambda: p.set_alt_time_code(TimeFormat.timecode24), "can't build Timecode value from"),
                            (lambda: p.set_duration(Rational(1, 2)), "can't build Time value from '.*Rational'"),
                            (lambda: p.set_audio_channel_type(AudioSampleType.packed),
                             "can't build AudioChannelType value from"),
                            (lambda: p.set_audio_sample_type(AudioChannelType.mono),
                             "can't build AudioSampleType value from"),
                            (lambda: p.set_artist(3), "can't build String from 'int'"),
                            (lambda: p.add_value("key"), TypeError),
                            (lambda: XmpDynamicMediaPackage(1), TypeError)):
            with self.subTest(error=error):
                if isinstance(error, str):
                    with self.assertRaisesRegex(TypeError, error):
                        call()
                else:
                    with self.assertRaises(error):
                        call()
        self.assertEqual(list(p), [])


@unittest.skipUnless(HAVE_EXIFTOOL, "needs exiftool")
class CarrierTest(test_options.TempDirTest):
    def check(self, out):
        _, expected = filled_package()
        seen = json.loads(outside.run(["exiftool", "-j", "-struct", "-n", "-xmp-xmpDM:all", out]).decode("utf-8"))[0]
        flat = {}
        for tag, value in seen.items():
            if isinstance(value, dict):
                flat.update({tag + k[0].upper() + k[1:]: v for k, v in value.items()})
            else:
                flat[tag] = value
        for tag, value in expected.items():
            with self.subTest(tag=tag):
                self.assertEqual(str(flat.get(tag)), value)

    def test_package_saved_and_read_back(self):
        p, _ = filled_package()
        w = xmp.XmpPacketWrapper()
        w.add_package(p)
        for name, options in (("media.psd", PsdOptions()), ("media.jpg", JpegOptions())):
            with self.subTest(carrier=name):
                out = self.path(name)
                with PsdImage(16, 12) as image:
                    # A document writes its own packet; an export the one of its options.
                    if name.endswith(".psd"):
                        image.xmp_data = w
                    else:
                        options.xmp_data = w
                    image.save(out, options)
                self.check(out)
                with Image.load(out) as again:
                    packet = psd.RasterImage._cast_to(again).value.xmp_data
                    back = packet.get_package(DM)
                    self.assertEqual(back.get_xml_value(), p.get_xml_value())
                    self.assertEqual(sorted(iter(back)), sorted(iter(p)))


if __name__ == "__main__":
    unittest.main()
