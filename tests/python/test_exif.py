"""EXIF metadata as a Python program reaches it: the records and their
enumerations, photographs whose tags exiftool wrote read tag by tag, records
written by us read back by exiftool, and tags kept through a load and a save.
exiftool (Debian's libimage-exiftool-perl) is the oracle."""

import json
import os
import struct
import unittest

import outside
import test_options

from vemora.psd import Image
import vemora.psd as psd

exif = psd.exif
enums = exif.enums
ExifData, JpegExifData, ExifProperties = exif.ExifData, exif.JpegExifData, exif.ExifProperties
TiffRational, TiffSRational = psd.fileformats.tiff.TiffRational, psd.fileformats.tiff.TiffSRational
JpegOptions = psd.imageoptions.JpegOptions
JFIFData = psd.fileformats.jpeg.JFIFData

HAVE_EXIFTOOL = outside.have("exiftool")

# What exiftool writes into the test photograph (its tag names and values,
# "#" for numeric values).
RICH_TAGS = [
    ("Make", "Pontexa"), ("Model", "Cam 1"), ("Orientation#", "6"), ("ExposureTime", "0.004"),
    ("FNumber", "2.8"), ("ISO", "400"), ("DateTimeOriginal", "2024:05:06 07:08:09"),
    ("CreateDate", "2024:05:06 07:08:10"), ("GPSLatitude", "51.5"), ("GPSLatitudeRef", "N"),
    ("GPSLongitude", "0.125"), ("GPSLongitudeRef", "W"), ("GPSAltitude", "12.5"), ("GPSAltitudeRef#", "1"),
    ("FocalLength", "35"), ("LensModel", "Lens 35"), ("UserComment", "hello exif"), ("ExposureProgram#", "3"),
    ("MeteringMode#", "5"), ("WhiteBalance#", "1"), ("ColorSpace#", "1"), ("Artist", "Someone"),
    ("Copyright", "(c) 2024"), ("Software", "vemora"), ("ExposureCompensation", "-0.7"),
    ("XResolution", "300"), ("YResolution", "240"), ("ResolutionUnit#", "3"), ("LensInfo", "24 70 2.8 4"),
    ("SubjectArea", "10 20 30 40"), ("GPSTimeStamp", "07:08:09"), ("GPSTrack", "123.5"), ("GPSTrackRef", "T"),
    ("ImageUniqueID", "abcdef"), ("SceneCaptureType#", "2"), ("Contrast#", "1"), ("Saturation#", "2"),
    ("Sharpness#", "1"), ("FileSource#", "3"), ("LightSource#", "21"), ("SensingMethod#", "2"),
    ("CustomRendered#", "1"), ("ExposureMode#", "1"), ("GainControl#", "2"), ("SubjectDistanceRange#", "3"),
    ("DigitalZoomRatio", "1.5"), ("FocalLengthIn35mmFormat", "52"), ("SerialNumber", "SN1"),
    ("LensMake", "LM"), ("OwnerName", "Owner"), ("ImageDescription", "Desc"), ("YCbCrPositioning#", "2"),
    ("GPSMapDatum", "WGS-84"), ("GPSDateStamp", "2024:05:06"), ("GPSSpeed", "3.5"), ("GPSSpeedRef#", "K"),
    ("GPSImgDirection", "45.25"), ("GPSImgDirectionRef", "M"), ("SubsecTimeOriginal", "42"),
    ("ShutterSpeedValue", "0.004"), ("ApertureValue", "2.8"), ("MaxApertureValue", "2"),
    ("SubjectDistance", "3.25"), ("FocalPlaneXResolution", "1000"), ("FocalPlaneResolutionUnit#", "3"),
    ("BrightnessValue", "-1.5"), ("EXIF:Flash#", "16"), ("ExifImageWidth", "40"), ("ExifImageHeight", "30"),
]


def rational(r):
    return None if r is None else r.value_d


def rationals(a):
    return None if a is None else [r.value_d for r in a]


def dms(a):
    """Degrees, minutes and seconds as exiftool's decimal degrees."""
    d, m, s = rationals(a)
    return d + m / 60.0 + s / 3600.0


# Each property of the records against the value exiftool reports for its
# tag (-n: numbers as numbers).
PROPERTIES = [
    ("make", "Make", str), ("model", "Model", str), ("orientation", "Orientation", int),
    ("exposure_time", "ExposureTime", rational), ("f_number", "FNumber", rational),
    ("photographic_sensitivity", "ISO", int), ("date_time_original", "DateTimeOriginal", str),
    ("date_time_digitized", "CreateDate", str), ("gps_latitude", "GPSLatitude", dms),
    ("gps_latitude_ref", "GPSLatitudeRef", str), ("gps_longitude", "GPSLongitude", dms),
    ("gps_longitude_ref", "GPSLongitudeRef", str), ("gps_altitude", "GPSAltitude", rational),
    ("gps_altitude_ref", "GPSAltitudeRef", int), ("focal_length", "FocalLength", rational),
    ("lens_model", "LensModel", str), ("user_comment", "UserComment", str),
    ("exposure_program", "ExposureProgram", int), ("metering_mode", "MeteringMode", int),
    ("white_balance", "WhiteBalance", int), ("color_space", "ColorSpace", int), ("artist", "Artist", str),
    ("copyright", "Copyright", str), ("software", "Software", str),
    ("exposure_bias_value", "ExposureCompensation", rational), ("x_resolution", "XResolution", rational),
    ("y_resolution", "YResolution", rational), ("resolution_unit", "ResolutionUnit", int),
    ("lens_specification", "LensInfo", lambda a: " ".join("%g" % v for v in rationals(a))),
    ("subject_area", "SubjectArea", lambda a: " ".join(str(v) for v in a)),
    ("gps_timestamp", "GPSTimeStamp", lambda a: "%02d:%02d:%02d" % tuple(int(v) for v in rationals(a))),
    ("gps_track", "GPSTrack", float), ("gps_track_ref", "GPSTrackRef", str),
    ("image_unique_id", "ImageUniqueID", str), ("scene_capture_type", "SceneCaptureType", int),
    ("contrast", "Contrast", int), ("saturation", "Saturation", int), ("sharpness", "Sharpness", int),
    ("file_source", "FileSource", int), ("light_source", "LightSource", int),
    ("sensing_method", "SensingMethod", int), ("custom_rendered", "CustomRendered", int),
    ("exposure_mode", "ExposureMode", int), ("gain_control", "GainControl", int),
    ("subject_distance_range", "SubjectDistanceRange", int), ("digital_zoom_ratio", "DigitalZoomRatio", rational),
    ("focal_length_in_35_mm_film", "FocalLengthIn35mmFormat", int),
    ("body_serial_number", "SerialNumber", str), ("lens_make", "LensMake", str),
    ("camera_owner_name", "OwnerName", str), ("image_description", "ImageDescription", str),
    ("y_cb_cr_positioning", "YCbCrPositioning", int), ("gps_map_datum", "GPSMapDatum", str),
    ("gps_date_stamp", "GPSDateStamp", str), ("gps_speed", "GPSSpeed", rational),
    ("gps_speed_ref", "GPSSpeedRef", str), ("gps_img_direction", "GPSImgDirection", rational),
    ("gps_img_direction_ref", "GPSImgDirectionRef", str), ("subsec_time_original", "SubSecTimeOriginal", int),
    ("max_aperture_value", "MaxApertureValue", lambda r: round(2 ** (r.value_d / 2), 1)),
    ("subject_distance", "SubjectDistance", rational),
    ("focal_plane_x_resolution", "FocalPlaneXResolution", rational),
    ("focal_plane_resolution_unit", "FocalPlaneResolutionUnit", int),
    ("brightness_value", "BrightnessValue", rational), ("flash", "Flash", int),
    ("pixel_x_dimension", "ExifImageWidth", int), ("pixel_y_dimension", "ExifImageHeight", int),
]


def exiftool(path, *args):
    """exiftool's reading of the EXIF tags of a file (-n: numbers as numbers)."""
    out = outside.run(["exiftool", "-j", "-n", "-EXIF:all"] + list(args) + [path])
    return json.loads(out.decode("utf-8"))[0]


def write_tags(path, tags, *extra):
    argv = ["exiftool", "-q", "-q", "-overwrite_original"]
    for name, value in tags:
        argv.append("-%s=%s" % (name, value))
    outside.run(argv + list(extra) + [path])


def close_enough(a, b):
    if isinstance(a, float) or isinstance(b, float):
        return abs(float(a) - float(b)) <= 1e-6 * max(1.0, abs(float(b)))
    return a == b


class TempDirTest(test_options.TempDirTest):
    def load(self, path):
        image = Image.load(path)
        self.addCleanup(image.__exit__, None, None, None)
        return image

    def photo(self, name="photo.jpg", width=40, height=30):
        path = self.path(name)
        outside.oracle_with("pillow/solid", path=path, width=width, height=height, color=[200, 100, 50],
                            save={"quality": 90})
        return path

    def exif_of(self, path):
        jpeg = JpegOptions._cast_to(self.load(path).get_original_options())
        jpeg = jpeg[1] if isinstance(jpeg, tuple) else jpeg.value
        return jpeg.exif_data

    def save_jpeg(self, name, exif_data=None, source=None):
        image = self.load(source or self.photo("src-" + name))
        options = JpegOptions()
        if exif_data is not None:
            options.exif_data = exif_data
        out = self.path(name)
        image.save(out, options)
        return out


class SurfaceTest(unittest.TestCase):
    """The module, its classes and enumerations as the import builds them."""

    def test_modules_and_classes(self):
        self.assertEqual(exif.__package__, "vemora.psd.exif")
        self.assertEqual(exif.__path__, [])
        self.assertIs(exif.enums, enums)
        self.assertEqual(enums.__package__, "vemora.psd.exif")
        self.assertFalse(hasattr(enums, "__path__"))
        self.assertIs(ExifData.__base__, exif.TiffDataTypeController)
        self.assertIs(JpegExifData.__base__, ExifData)
        for cls in (ExifData, JpegExifData, exif.TiffDataTypeController):
            self.assertIsNone(cls._vemora_clr_host)
            self.assertIsNone(cls._vemora_clr_castable_obj)
        self.assertIs(ExifProperties._vemora_clr_castable_obj, Ellipsis)

    def test_tag_numbers(self):
        members = list(ExifProperties)
        self.assertEqual(len(members), 132)
        self.assertEqual([m.name for m in members[:2]], ["IMAGE_WIDTH", "IMAGE_LENGTH"])
        self.assertEqual([m.name for m in members[-2:]], ["LENS_SERIAL_NUMBER", "LENS_SPECIFICATION"])
        for value, name in [(0, "GPS_VERSION_ID"), (0x9000, "EXIF_VERSION"), (0xA432, "LENS_SPECIFICATION"),
                            (0x8769, "EXIF_IFD_POINTER"), (0x8825, "GPS_IFD_POINTER"), (0x000B, "GPSDOP"),
                            (0x8827, "PHOTOGRAPHIC_SENSITIVITY"), (0x0212, "Y_CB_CR_SUB_SAMPLING")]:
            self.assertIs(ExifProperties(value), ExifProperties[name])
        with self.assertRaises(ValueError):
            ExifProperties(31)

    def test_enumerations(self):
        names = ["ExifColorSpace", "ExifContrast", "ExifCustomRendered", "ExifExposureMode", "ExifExposureProgram",
                 "ExifFileSource", "ExifFlash", "ExifGPSAltitudeRef", "ExifGainControl", "ExifLightSource",
                 "ExifMeteringMode", "ExifOrientation", "ExifSaturation", "ExifSceneCaptureType",
                 "ExifSensingMethod", "ExifSubjectDistanceRange", "ExifUnit", "ExifWhiteBalance",
                 "ExifYCbCrPositioning"]
        for name in names:
            self.assertTrue(hasattr(enums, name), name)
        sizes = {"ExifFlash": 14, "ExifLightSource": 21, "ExifExposureProgram": 9, "ExifSensingMethod": 7}
        for name, n in sizes.items():
            self.assertEqual(len(list(getattr(enums, name))), n, name)
        self.assertEqual([m.name for m in enums.ExifColorSpace], ["S_RGB", "ADOBE_RGB", "UNCALIBRATED"])
        self.assertEqual(enums.ExifColorSpace.UNCALIBRATED, 65535)
        self.assertEqual(enums.ExifLightSource.IS_OSTUDIOTUNGSTEN, 24)
        self.assertIs(enums.ExifFlash(0x1F), enums.ExifFlash.YES_AUTO_RETURN_LIGHT_DETECTED)
        for cls, bad in [(enums.ExifFlash, 2), (enums.ExifLightSource, 16), (enums.ExifSensingMethod, 0),
                         (enums.ExifOrientation, 0), (enums.ExifUnit, 0)]:
            with self.assertRaises(ValueError):
                cls(bad)

    def test_max_segment_size(self):
        # The largest value of a JPEG segment's length field.
        self.assertEqual(JpegExifData.MAX_EXIF_SEGMENT_SIZE, 65535)
        self.assertEqual(JpegExifData().MAX_EXIF_SEGMENT_SIZE, 65535)


class RecordTest(unittest.TestCase):
    """Constructors, conversions and tag edits of a record of our own."""

    def test_constructors(self):
        for args, kwargs in [((), {}), (([],), {}), ((None,), {}), ((), {"exifdata": None}),
                             (([], [], []), {}), ((), {"common_tags": None, "exif_tags": None, "gps_tags": None})]:
            for cls in (ExifData, JpegExifData):
                with self.subTest(cls=cls.__name__, args=args, kwargs=kwargs):
                    record = cls(*args, **kwargs)
                    self.assertEqual(len(record.properties), 0)
                    self.assertIsNone(record.make if cls is JpegExifData else record.lens_make)
        for cls in (ExifData, JpegExifData):
            with self.assertRaises(TypeError) as caught:
                cls(5)
            texts = caught.exception.args[0]
            self.assertEqual(len(texts), 3)
            self.assertEqual(texts[1], "can't build Array value from 'int'")

    def test_tag_lists_place_entries_by_number(self):
        source = JpegExifData()
        source.make = "M"
        source.exposure_time = TiffRational(1, 60)
        source.gps_latitude_ref = "S"
        self.assertEqual([t.id for t in source.common_tags], [0x010F])
        self.assertEqual([t.id for t in source.exif_tags], [0x829A])
        self.assertEqual([t.id for t in source.gps_tags], [0x0001])
        copy = JpegExifData(list(source.properties))
        self.assertEqual((copy.make, copy.exposure_time.value_d, copy.gps_latitude_ref), ("M", 1 / 60, "S"))
        three = ExifData(list(source.common_tags), list(source.exif_tags), list(source.gps_tags))
        self.assertEqual(three.gps_latitude_ref, "S")

    def test_remove_tag(self):
        record = JpegExifData()
        record.gps_latitude = [TiffRational(1), TiffRational(2), TiffRational(3)]
        record.make = "M"
        record.remove_tag(ExifProperties.GPS_LATITUDE)
        self.assertIsNone(record.gps_latitude)
        record.remove_tag(0x010F)
        self.assertIsNone(record.make)
        record.remove_tag(0x9999)  # a tag the record lacks
        with self.assertRaises(TypeError) as caught:
            record.remove_tag(tag_id=70000)
        self.assertEqual(caught.exception.args[0][1], "value '70000' is out of the UINT16 range")
        with self.assertRaises(TypeError):
            record.remove_tag(True)

    def test_conversions(self):
        record = ExifData()
        with self.assertRaisesRegex(TypeError, "can't build ExifFlash value from 'int'"):
            record.flash = 1
        with self.assertRaisesRegex(TypeError, "can't build ExifExposureMode value from 'ExifWhiteBalance'"):
            record.exposure_mode = enums.ExifWhiteBalance.AUTO
        with self.assertRaisesRegex(TypeError, "can't build bool from 'int'"):
            record.is_big_endian = 1
        with self.assertRaisesRegex(TypeError, "can't build byte\\[\\] from 'str'"):
            record.cfa_pattern = "x"
        with self.assertRaisesRegex(TypeError, "can't build TiffRational value from 'str'"):
            record.gps_img_direction = "1"
        with self.assertRaises(OverflowError):
            record.pixel_x_dimension = 4294967296
        with self.assertRaises(OverflowError):
            record.scene_type = 256
        with self.assertRaises(AttributeError):
            record.maker_note_data = None
        record.pixel_x_dimension = 4294967295
        self.assertEqual(record.pixel_x_dimension, 4294967295)
        for value in (b"\x01\x02", bytearray(b"\x01\x02"), memoryview(b"\x01\x02")):
            record.cfa_pattern = value
            self.assertEqual(bytes(record.cfa_pattern), b"\x01\x02")
        record.cfa_pattern = None
        self.assertIsNone(record.cfa_pattern)
        record.flash = enums.ExifFlash.FIRED
        self.assertIs(record.flash, enums.ExifFlash.FIRED)
        record.brightness_value = TiffSRational(-3, 2)
        self.assertEqual(record.brightness_value.value_d, -1.5)

    def test_absent_tags_read_as_the_standard_default(self):
        # Enumerations without a 0 member: the standard's default, not an
        # error; a foreign value still raises.
        record = JpegExifData()
        self.assertIs(record.orientation, enums.ExifOrientation.TOP_LEFT)
        self.assertIs(record.resolution_unit, enums.ExifUnit.INCH)
        self.assertIs(record.focal_plane_resolution_unit, enums.ExifUnit.INCH)
        self.assertIs(record.y_cb_cr_positioning, enums.ExifYCbCrPositioning.CENTERED)
        self.assertIs(record.sensing_method, enums.ExifSensingMethod.NOTDEFINED)
        self.assertIs(record.color_space, enums.ExifColorSpace.UNCALIBRATED)
        self.assertIs(record.file_source, enums.ExifFileSource.DIGITAL_STILL_CAMERA)
        self.assertIs(record.flash, enums.ExifFlash.NOFLASH)
        self.assertIsNone(record.exposure_time)
        self.assertIsNone(record.thumbnail)

    def test_gps_track_is_a_rational(self):
        record = ExifData()
        record.gps_track = "12.5"
        self.assertEqual(record.gps_track, "12.5")
        entry = [t for t in record.gps_tags if t.id == 15][0]
        self.assertEqual(entry.tag_type, psd.fileformats.tiff.enums.TiffDataTypes.RATIONAL)
        for bad in ("north", "", "-3", "1e999"):
            with self.subTest(bad=bad), self.assertRaises(RuntimeError):
                record.gps_track = bad
        self.assertEqual(record.gps_track, "12.5")
        record.gps_track = None
        self.assertIsNone(record.gps_track)

    def test_wrong_counts_are_refused_when_serialised(self):
        cases = [("gps_latitude", 2), ("gps_dest_longitude", 4), ("lens_specification", 3), ("white_point", 3),
                 ("primary_chromaticities", 5), ("gps_timestamp", 2)]
        for name, count in cases:
            with self.subTest(name=name):
                record = JpegExifData()
                setattr(record, name, [TiffRational(1)] * count)  # kept as given
                self.assertEqual(len(getattr(record, name)), count)
                with self.assertRaisesRegex(RuntimeError, "takes"):
                    record.serialize_exif_data()

    def test_segment_size_is_checked(self):
        record = JpegExifData()
        record.maker_note_raw_data = bytes(65400)
        self.assertLessEqual(len(record.serialize_exif_data()), 65533)
        record.maker_note_raw_data = bytes(65533)
        with self.assertRaisesRegex(RuntimeError, "APP1"):
            record.serialize_exif_data()

    def test_serialised_payload(self):
        record = JpegExifData()
        record.make = "M"
        record.is_big_endian = True
        data = bytes(record.serialize_exif_data())
        self.assertEqual(data[:8], b"Exif\x00\x00MM")
        self.assertEqual(struct.unpack(">HI", data[8:14]), (42, 8))


@unittest.skipUnless(HAVE_EXIFTOOL and outside.HAVE_PILLOW, "needs exiftool and Pillow")
class ExiftoolTest(TempDirTest):
    """Our reading against exiftool's, and exiftool's reading of what we
    write."""

    def rich_photo(self, name="rich.jpg", *extra):
        path = self.photo(name)
        write_tags(path, RICH_TAGS, *extra)
        return path

    def assert_properties(self, record, seen):
        checked = 0
        for prop, tag, convert in PROPERTIES:
            with self.subTest(prop=prop, tag=tag):
                self.assertIn(tag, seen)
                ours = getattr(record, prop)
                self.assertIsNotNone(ours)
                self.assertTrue(close_enough(convert(ours), seen[tag]), (convert(ours), seen[tag]))
                checked += 1
        self.assertEqual(checked, len(PROPERTIES))

    def test_reads_every_tag_exiftool_wrote(self):
        for order in ("II", "MM"):
            with self.subTest(order=order):
                path = self.rich_photo("rich-%s.jpg" % order, "-ExifByteOrder=" + order)
                seen = exiftool(path)
                record = self.exif_of(path)
                self.assertIsInstance(record, JpegExifData)
                self.assertEqual(record.is_big_endian, order == "MM")
                self.assertEqual(bytes(record.exif_version), seen["ExifVersion"].encode())
                self.assert_properties(record, seen)

    def test_written_tags_read_back_by_exiftool(self):
        record = JpegExifData()
        record.make, record.model, record.artist = "Pontexa", "Cam 1", "Someone"
        record.orientation = enums.ExifOrientation.RIGHT_TOP
        record.exposure_time = TiffRational(1, 250)
        record.f_number = TiffRational(28, 10)
        record.photographic_sensitivity = 400
        record.date_time_original = "2024:05:06 07:08:09"
        record.gps_latitude = [TiffRational(51), TiffRational(30), TiffRational(0)]
        record.gps_latitude_ref = "N"
        record.gps_altitude = TiffRational(25, 2)
        record.gps_altitude_ref = enums.ExifGPSAltitudeRef.BELOW_SEA_LEVEL
        record.gps_track = "123.5"
        record.gps_version_id = b"\x02\x03\x00\x00"
        record.lens_specification = [TiffRational(24), TiffRational(70), TiffRational(28, 10), TiffRational(4)]
        record.subject_area = [10, 20, 30, 40]
        record.user_comment = "caf\u00e9 \u00e0 la cr\u00e8me"
        record.exposure_bias_value = TiffSRational(-7, 10)
        record.flash = enums.ExifFlash.FIRED_RETURN_LIGHT_DETECTED
        record.white_balance = enums.ExifWhiteBalance.MANUAL
        record.file_source = enums.ExifFileSource.DIGITAL_STILL_CAMERA
        record.scene_type = 1
        record.x_resolution, record.y_resolution = TiffRational(300), TiffRational(300)
        record.resolution_unit = enums.ExifUnit.INCH
        record.exif_version = b"0230"
        for big in (False, True):
            with self.subTest(big_endian=big):
                record.is_big_endian = big
                seen = exiftool(self.save_jpeg("ours-%d.jpg" % big, record), "-ExifByteOrder")
                self.assertEqual(seen["ExifByteOrder"], "MM" if big else "II")
                expected = {
                    "Make": "Pontexa", "Model": "Cam 1", "Artist": "Someone", "Orientation": 6,
                    "ExposureTime": 0.004, "FNumber": 2.8, "ISO": 400, "DateTimeOriginal": "2024:05:06 07:08:09",
                    "GPSLatitude": 51.5, "GPSLatitudeRef": "N", "GPSAltitude": 12.5, "GPSAltitudeRef": 1,
                    "GPSTrack": 123.5, "GPSVersionID": "2 3 0 0", "LensInfo": "24 70 2.8 4",
                    "SubjectArea": "10 20 30 40", "UserComment": "caf\u00e9 \u00e0 la cr\u00e8me",
                    "ExposureCompensation": -0.7, "Flash": 7, "WhiteBalance": 1, "FileSource": 3, "SceneType": 1,
                    "XResolution": 300, "YResolution": 300, "ResolutionUnit": 2, "ExifVersion": "0230",
                }
                for tag, value in expected.items():
                    with self.subTest(tag=tag):
                        self.assertIn(tag, seen)
                        self.assertTrue(close_enough(seen[tag], value), (seen[tag], value))

    def test_load_and_save_keep_every_tag(self):
        source = self.rich_photo()
        before = exiftool(source)
        # Saved with fresh options, with the original ones, and with the
        # record read and written anew.
        plain = self.save_jpeg("plain.jpg", source=source)
        image = self.load(source)
        original = JpegOptions._cast_to(image.get_original_options())
        original = original[1] if isinstance(original, tuple) else original.value
        kept = self.path("original.jpg")
        image.save(kept, original)
        record = self.exif_of(source)
        record.software = "vemora again"
        rewritten = self.save_jpeg("rewritten.jpg", record, source=source)
        volatile = {"SourceFile", "ThumbnailOffset", "ExifImageWidth", "ExifImageHeight"}
        for path, changed in [(plain, {}), (kept, {}), (rewritten, {"Software": "vemora again"})]:
            with self.subTest(path=os.path.basename(path)):
                after = exiftool(path)
                for tag, value in before.items():
                    if tag in volatile:
                        continue
                    self.assertIn(tag, after)
                    self.assertEqual(after[tag], changed.get(tag, value), tag)

    def test_none_drops_the_exif_data(self):
        out = self.save_jpeg("stripped.jpg", source=self.rich_photo())
        self.assertIn("Make", exiftool(out))
        image = self.load(self.rich_photo("again.jpg"))
        options = JpegOptions()
        options.exif_data = None
        image.save(self.path("none.jpg"), options)
        self.assertNotIn("Make", exiftool(self.path("none.jpg")))

    def test_thumbnail_decoded_and_encoded(self):
        thumb = self.photo("thumb.jpg", 16, 12)
        path = self.rich_photo("thumbed.jpg", "-ThumbnailImage<=" + thumb)
        record = self.exif_of(path)
        image = record.thumbnail
        self.assertIsInstance(image, psd.RasterImage)
        self.assertEqual((image.width, image.height), (16, 12))
        seen = exiftool(self.save_jpeg("thumb-out.jpg", record), "-b", "-ThumbnailImage")
        self.assertGreater(seen["ThumbnailLength"], 0)
        record.thumbnail = None
        self.assertNotIn("ThumbnailLength", exiftool(self.save_jpeg("no-thumb.jpg", record)))

    def test_foreign_enumeration_values_raise(self):
        # 0x41 (fired, red-eye reduction) and orientation 9 are no members.
        path = self.photo("foreign.jpg")
        write_tags(path, [("EXIF:Flash#", "65"), ("Orientation#", "9")])
        record = self.exif_of(path)
        with self.assertRaises(ValueError):
            record.flash
        with self.assertRaises(ValueError):
            record.orientation
        self.assertEqual(record.make, None)

    def test_maker_note_kept_raw(self):
        record = JpegExifData()
        record.maker_note_raw_data = b"opaque maker data"
        record.make = "Nobody"
        seen = exiftool(self.save_jpeg("note.jpg", record), "-b", "-MakerNote")
        back = self.exif_of(self.path("note.jpg"))
        self.assertEqual(bytes(back.maker_note_raw_data), b"opaque maker data")
        self.assertEqual(len(back.maker_note_data), 0)  # not a directory


@unittest.skipUnless(outside.HAVE_PILLOW, "needs Pillow")
class HostileTest(TempDirTest):
    """EXIF segments that lie about themselves: the image loads, the record
    refuses with an error."""

    def with_segment(self, name, tiff):
        base = self.photo("base-" + name)
        with open(base, "rb") as f:
            data = f.read()
        payload = b"Exif\x00\x00" + tiff
        segment = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data[:2] + segment + data[2:])
        return path

    def test_refused_cleanly(self):
        ifd0 = struct.pack("<H", 1) + struct.pack("<HHII", 0x8769, 4, 1, 8) + struct.pack("<I", 0)
        cases = {
            "loop.jpg": b"II*\x00" + struct.pack("<I", 8) + ifd0,  # the Exif IFD is IFD0 again
            "count.jpg": b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 1) +
                         struct.pack("<HHII", 0x010F, 2, 0x7FFFFFFF, 20) + struct.pack("<I", 0),
            "offset.jpg": b"II*\x00" + struct.pack("<I", 4000),
            "next.jpg": b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 0) + struct.pack("<I", 8),
        }
        for name, tiff in cases.items():
            with self.subTest(name=name):
                path = self.with_segment(name, tiff)
                image = self.load(path)
                self.assertEqual(image.width, 40)
                with self.assertRaisesRegex(RuntimeError, "EXIF"):
                    self.exif_of(path)


@unittest.skipUnless(outside.HAVE_PILLOW, "needs Pillow")
class JfifTest(TempDirTest):
    """The JFIF header: units, densities, version and thumbnail."""

    def test_header_written_and_read(self):
        source = self.load(self.photo())
        thumbnail = self.load(self.photo("small.jpg", 20, 10))
        jfif = JFIFData()
        jfif.density_units = psd.fileformats.jpeg.JfifDensityUnits.PIXELS_PER_CM
        jfif.x_density, jfif.y_density, jfif.version = 40, 20, 0x0102
        jfif.thumbnail = psd.RasterImage._cast_to(thumbnail)[1] if isinstance(
            psd.RasterImage._cast_to(thumbnail), tuple) else psd.RasterImage._cast_to(thumbnail).value
        options = JpegOptions()
        options.jfif = jfif
        out = self.path("jfif.jpg")
        source.save(out, options)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(data[2:4], b"\xff\xe0")
        length = struct.unpack(">H", data[4:6])[0]
        self.assertEqual(data[6:11], b"JFIF\x00")
        self.assertEqual(struct.unpack(">BBBHHBB", data[11:20]), (1, 2, 2, 40, 20, 20, 10))
        self.assertEqual(length, 16 + 3 * 20 * 10)
        back = JpegOptions._cast_to(self.load(out).get_original_options())
        back = (back[1] if isinstance(back, tuple) else back.value).jfif
        self.assertEqual((back.x_density, back.y_density, back.version), (40, 20, 0x0102))
        self.assertEqual((back.thumbnail.width, back.thumbnail.height), (20, 10))

    def test_thumbnail_beyond_the_header_is_refused(self):
        source = self.load(self.photo())
        for size in ((256, 4), (150, 150)):
            with self.subTest(size=size):
                big = self.load(self.photo("big-%d.jpg" % size[0], *size))
                cast = psd.RasterImage._cast_to(big)
                jfif = JFIFData()
                jfif.thumbnail = cast[1] if isinstance(cast, tuple) else cast.value
                options = JpegOptions()
                options.jfif = jfif
                with self.assertRaisesRegex(RuntimeError, "JFIF thumbnail"):
                    source.save(self.path("big.jpg"), options)


if __name__ == "__main__":
    unittest.main()
