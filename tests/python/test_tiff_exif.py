"""EXIF data in TIFF files: TIFFs whose tags exiftool wrote, read through the
API tag by tag (by way of the JPEG they are saved as), kept through a load
and a save, and written into TIFF output from a photograph's EXIF data.
exiftool (Debian's libimage-exiftool-perl) is the oracle."""

import os
import unittest

import outside
import test_exif
from test_exif import JpegOptions, exiftool, write_tags, RICH_TAGS

import vemora.psd as psd

TiffOptions = psd.imageoptions.TiffOptions
TiffExpectedFormat = psd.fileformats.tiff.enums.TiffExpectedFormat
TiffByteOrder = psd.fileformats.tiff.enums.TiffByteOrder

# exiftool's names of the tags RICH_TAGS writes ("#" and group dropped).
RICH_NAMES = [name.rstrip("#").split(":")[-1] for name, _ in RICH_TAGS]
# What a TIFF page's own fields decide rather than its EXIF data: the
# resolution and the orientation of the pixels as saved.
PAGE_FIELDS = {"XResolution", "YResolution", "ResolutionUnit", "Orientation"}


def tiff_options(image):
    cast = TiffOptions._cast_to(image.get_original_options())
    return cast[1] if isinstance(cast, tuple) else cast.value


@unittest.skipUnless(test_exif.HAVE_EXIFTOOL and outside.HAVE_PILLOW, "needs exiftool and Pillow")
class TiffExifTest(test_exif.TempDirTest):
    def rich_tiff(self, name, big_endian=False):
        path = self.path(name)
        outside.oracle_with("pillow/solid", path=path, width=40, height=30, color=[200, 100, 50], save={})
        if big_endian:
            outside.run(["tiffcp", "-B", path, path + ".mm"])
            os.replace(path + ".mm", path)
        write_tags(path, RICH_TAGS)
        return path

    def assert_same_tags(self, before, after, names, changed=None):
        # exiftool writes some names in another case than it reads them.
        spelled = {k.lower(): k for k in before}
        for tag in (spelled.get(n.lower(), n) for n in names):
            with self.subTest(tag=tag):
                self.assertIn(tag, before)
                self.assertIn(tag, after)
                self.assertTrue(test_exif.close_enough(after[tag], (changed or {}).get(tag, before[tag])),
                                (tag, after[tag], before[tag]))

    def test_exiftool_tags_read_through_the_api(self):
        for big in (False, True):
            with self.subTest(big_endian=big):
                source = self.rich_tiff("rich-%d.tif" % big, big)
                seen = exiftool(source)
                self.assertEqual(seen.get("ExifByteOrder", "MM" if big else "II"), "MM" if big else "II")
                # The TIFF's EXIF data goes with the image into a JPEG save,
                # whose record the API reads tag by tag.
                jpeg = self.path("from-tiff-%d.jpg" % big)
                self.load(source).save(jpeg, JpegOptions())
                record = self.exif_of(jpeg)
                self.assertIsNotNone(record)
                checked = 0
                for prop, tag, convert in test_exif.PROPERTIES:
                    with self.subTest(prop=prop):
                        self.assertIn(tag, seen)
                        ours = getattr(record, prop)
                        self.assertIsNotNone(ours)
                        self.assertTrue(test_exif.close_enough(convert(ours), seen[tag]), (convert(ours), seen[tag]))
                        checked += 1
                self.assertEqual(checked, len(test_exif.PROPERTIES))

    def test_load_and_save_keep_every_tag(self):
        for big in (False, True):
            with self.subTest(big_endian=big):
                source = self.rich_tiff("keep-%d.tif" % big, big)
                before = exiftool(source)
                image = self.load(source)
                kept = self.path("kept-%d.tif" % big)
                image.save(kept, tiff_options(image))
                self.assert_same_tags(before, exiftool(kept), RICH_NAMES)
                # Fresh options in the other byte order keep them too.
                fresh = TiffOptions(TiffExpectedFormat.DEFAULT,
                                    TiffByteOrder.LITTLE_ENDIAN if big else TiffByteOrder.BIG_ENDIAN)
                other = self.path("other-%d.tif" % big)
                image.save(other, fresh)
                after = exiftool(other, "-ExifByteOrder")
                self.assertEqual(after["ExifByteOrder"], "II" if big else "MM")
                self.assert_same_tags(before, after, [n for n in RICH_NAMES if n not in PAGE_FIELDS])

    def test_photograph_exif_written_into_tiff(self):
        source = self.photo("rich.jpg")
        write_tags(source, RICH_TAGS)
        before = exiftool(source)
        out = self.path("photo.tif")
        self.load(source).save(out, TiffOptions(TiffExpectedFormat.DEFAULT))
        after = exiftool(out)
        self.assert_same_tags(before, after, [n for n in RICH_NAMES if n not in PAGE_FIELDS])
        # No thumbnail directory: a TIFF's next directory is a page.
        self.assertNotIn("ThumbnailLength", after)

    def test_tiff_without_exif_gains_none(self):
        path = self.path("plain.tif")
        outside.oracle_with("pillow/solid", path=path, width=8, height=8, color=[1, 2, 3], save={})
        out = self.path("plain.jpg")
        self.load(path).save(out, JpegOptions())
        self.assertNotIn("ExifVersion", exiftool(out))
        self.assertIsNone(self.exif_of(out))


if __name__ == "__main__":
    unittest.main()
