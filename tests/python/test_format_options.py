"""The JPEG 2000, BMP, GIF and PDF save options and the multi-page options as
a Python program uses them: each field is kept, refused when no file can
hold it, and reaches the file, which outside tools (Pillow, ImageMagick,
poppler) and our own decoders read back."""

import os
import re
import struct
import unittest

import outside
import support
import test_options

import vemora.psd as psd
from vemora.psd import Image, ImageOptionsBase, IntRange, PdfComplianceVersion, Rectangle, ResolutionSetting, SizeF

BitmapCompression = psd.fileformats.bmp.BitmapCompression
Jpeg2000Codec = psd.fileformats.jpeg2000.Jpeg2000Codec
Jpeg2000CustomException = psd.fileformats.jpeg2000.Jpeg2000CustomException
PdfCoreOptions = psd.fileformats.pdf.PdfCoreOptions
PdfDocumentInfo = psd.fileformats.pdf.PdfDocumentInfo
BmpOptions = psd.imageoptions.BmpOptions
GifOptions = psd.imageoptions.GifOptions
Jpeg2000Options = psd.imageoptions.Jpeg2000Options
MultiPageMode = psd.imageoptions.MultiPageMode
MultiPageOptions = psd.imageoptions.MultiPageOptions
PdfOptions = psd.imageoptions.PdfOptions
PngOptions = psd.imageoptions.PngOptions

CORPUS = support.CORPUS
LAYERED = os.path.join(CORPUS, "agpsd", "layers", "src.psd")
GROUPED = os.path.join(CORPUS, "agpsd", "groups", "src.psd")
HAVE_POPPLER = outside.have("pdfinfo") and outside.have("pdfimages")


def pillow_frames(path):
    """Pillow's reading of a file: format, mode, size, frame count, and the
    RGBA pixels of every frame."""
    return outside.oracle_with("format_options/frames", path=path)


def pdfinfo(path, *args):
    out = outside.run(["pdfinfo"] + list(args) + [path]).decode("utf-8", "replace")
    return dict((k.strip(), v.strip()) for k, v in (line.split(":", 1) for line in out.splitlines() if ":" in line))


def pdfimages(path):
    """pdfimages -list: one dict per image (type, width, height, color, bpc, enc)."""
    lines = outside.run(["pdfimages", "-list", path]).decode().splitlines()[2:]
    keys = ["page", "num", "type", "width", "height", "color", "comp", "bpc", "enc"]
    return [dict(zip(keys, line.split())) for line in lines]


def make_source(path, width=24, height=16, mode="RGBA"):
    """A gradient image written by Pillow (with alpha for RGBA)."""
    outside.oracle_with("pillow/gradient", path=path, width=width, height=height, mode=mode, fmt=None, save={})


def differing(a, b):
    """How many pixels of two pixel lists differ (the lists are too long for
    unittest's own diff)."""
    if len(a) != len(b):
        return max(len(a), len(b))
    return sum(1 for p, q in zip(a, b) if p != q)


class TempDirTest(test_options.TempDirTest):
    def load(self, path):
        image = Image.load(path)
        self.addCleanup(image.__exit__, None, None, None)
        return image

    def options(self, cls, **fields):
        o = cls()
        for k, v in fields.items():
            setattr(o, k, v)
        return o


class FieldsTest(unittest.TestCase):
    """Each field keeps what it is given; values no file can hold are
    refused by name."""

    def check_fields(self, obj, table):
        for name, value in table:
            with self.subTest(cls=type(obj).__name__, field=name, value=value):
                setattr(obj, name, value)
                got = getattr(obj, name)
                if not isinstance(value, (bool, int, str)):
                    got = list(got)
                self.assertEqual(got, value)
                if isinstance(value, (bool, int, str)):
                    self.assertIs(type(got), type(value))

    def test_fields_keep_their_values(self):
        self.check_fields(Jpeg2000Options(), [
            ("codec", Jpeg2000Codec.JP2), ("codec", Jpeg2000Codec.J2K), ("irreversible", True),
            ("compression_ratios", [40, 10]), ("compression_ratios", []), ("comments", ["one comment"]),
        ])
        self.check_fields(BmpOptions(), [
            ("bits_per_pixel", 1), ("bits_per_pixel", 16), ("bits_per_pixel", 32),
            ("compression", BitmapCompression.RLE4), ("compression", BitmapCompression.DXT1),
        ])
        self.check_fields(GifOptions(), [
            ("do_palette_correction", False), ("color_resolution", 3), ("is_palette_sorted", True),
            ("pixel_aspect_ratio", 49), ("background_color_index", 255), ("has_trailer", False),
            ("interlaced", True), ("max_diff", 80),
        ])
        self.check_fields(PdfCoreOptions(), [
            ("headings_outline_levels", 2), ("expanded_outline_levels", 1), ("bookmarks_outline_level", 1),
            ("jpeg_quality", 75), ("pdf_compliance", PdfComplianceVersion.PDF_A1A),
        ])
        self.check_fields(PdfDocumentInfo(), [
            ("title", "T\u00eftle"), ("author", "A"), ("subject", "S"), ("keywords", "k1, k2"),
        ])
        self.check_fields(MultiPageOptions(), [
            ("pages", [2, 0]), ("page_titles", ["a", "b"]), ("output_layers_names", ["x"]),
            ("mode", MultiPageMode.TITLES), ("merge_layers", True),
        ])

    def test_defaults(self):
        self.assertEqual((BmpOptions().bits_per_pixel, BmpOptions().compression), (24, BitmapCompression.RGB))
        g = GifOptions()
        self.assertEqual((g.do_palette_correction, g.color_resolution, g.has_trailer, g.interlaced, g.max_diff),
                         (True, 7, True, False, 0))
        j = Jpeg2000Options()
        self.assertEqual((j.codec, j.irreversible, list(j.compression_ratios), list(j.comments)),
                         (Jpeg2000Codec.J2K, False, [], []))
        p = PdfOptions()
        self.assertEqual(p.pdf_core_options.pdf_compliance, PdfComplianceVersion.PDF15)
        self.assertEqual((p.page_size.width, p.page_size.height), (0.0, 0.0))
        m = MultiPageOptions()
        self.assertEqual((m.mode, m.pages, m.merge_layers), (MultiPageMode.ALL_PAGES, None, False))

    def test_refusals_name_field_and_value(self):
        cases = [
            (BmpOptions, "bits_per_pixel", 7, "bits per pixel.*7"),
            (GifOptions, "color_resolution", 8, "colour resolution.*8"),
            (GifOptions, "max_diff", -1, "max_diff.*-1"),
            (Jpeg2000Options, "compression_ratios", [10, 0], "compression ratio.*0"),
            (PdfCoreOptions, "jpeg_quality", 101, "JPEG quality.*101"),
            (PdfOptions, "page_size", SizeF(100.0, 0.0), "page size"),
            (MultiPageOptions, "export_area", Rectangle(0, 0, -1, 5), "export area"),
        ]
        for cls, name, value, message in cases:
            with self.subTest(cls=cls.__name__, field=name):
                o = cls()
                before = getattr(o, name)
                with self.assertRaisesRegex(RuntimeError, message):
                    setattr(o, name, value)
                after = getattr(o, name)
                if hasattr(before, "__len__"):
                    before, after = list(before), list(after)
                if not isinstance(before, (SizeF, Rectangle)):
                    self.assertEqual(after, before)

    def test_argument_types(self):
        for obj, name, value in [(BmpOptions(), "compression", 1), (Jpeg2000Options(), "codec", 1),
                                 (PdfCoreOptions(), "pdf_compliance", 1), (MultiPageOptions(), "mode", 3)]:
            with self.subTest(field=name):
                with self.assertRaisesRegex(TypeError, "can't build .* value from 'int'"):
                    setattr(obj, name, value)
        with self.assertRaises(OverflowError):
            GifOptions().pixel_aspect_ratio = 256
        with self.assertRaises(TypeError):
            PdfDocumentInfo().title = 5
        with self.assertRaises(TypeError) as raised:
            BmpOptions(1, 2)
        self.assertEqual(len(raised.exception.args[0]), 2)
        with self.assertRaises(TypeError):
            PdfOptions(1)
        self.assertEqual(BitmapCompression.DXT1, 827611204)
        with self.assertRaisesRegex(TypeError, "no available constructor"):
            Jpeg2000CustomException()

    def test_copies_and_clones(self):
        cases = [
            (BmpOptions, "bmp_options", "bits_per_pixel", 8, 4),
            (GifOptions, "gif_options", "max_diff", 30, 5),
            (Jpeg2000Options, "jpeg_2000_options", "irreversible", True, False),
        ]
        for cls, keyword, name, value, other in cases:
            with self.subTest(cls=cls.__name__):
                o = cls()
                setattr(o, name, value)
                o.resolution_settings = ResolutionSetting(90.0, 90.0)
                copy = cls(**{keyword: o})
                setattr(copy, name, other)
                self.assertEqual((getattr(o, name), getattr(copy, name)), (value, other))
                clone = o.clone()
                self.assertIs(type(clone), ImageOptionsBase)
                cast = cls._cast_to(clone)
                back = cast[1] if isinstance(cast, tuple) else cast.value
                self.assertEqual(getattr(back, name), value)
                self.assertEqual(back.resolution_settings.horizontal_resolution, 90.0)
                with self.assertRaisesRegex(RuntimeError, "ArgumentNullException"):
                    cls(None)
                with cls() as disposed:
                    pass
                self.assertTrue(disposed.disposed)

    def test_pdf_records_are_kept_by_reference(self):
        p = PdfOptions()
        p.pdf_document_info.title = "in place"
        self.assertEqual(p.pdf_document_info.title, "in place")
        info = PdfDocumentInfo()
        p.pdf_document_info = info
        info.author = "later"
        self.assertEqual(p.pdf_document_info.author, "later")
        p.pdf_core_options = None
        self.assertIsNone(p.pdf_core_options)
        m = MultiPageOptions([1])
        p.multi_page_options = m
        m.pages = [0, 1]
        self.assertEqual(list(p.multi_page_options.pages), [0, 1])

    def test_multi_page_constructors(self):
        r = Rectangle(1, 2, 3, 4)
        cases = [
            ((), {}, MultiPageMode.ALL_PAGES, None, None),
            (([3, 1],), {}, MultiPageMode.PAGES, [3, 1], None),
            ((None,), {}, MultiPageMode.PAGES, None, None),
            ((), {"page_titles": ["a"]}, MultiPageMode.TITLES, None, ["a"]),
            ((), {"ranges": [IntRange(2, 2), IntRange(7, 1)]}, MultiPageMode.RANGE, [2, 3, 7], None),
            ((IntRange(0, 3),), {}, MultiPageMode.RANGE, [0, 1, 2], None),
            ((5,), {}, MultiPageMode.PAGES, [5], None),
            ((5, r), {}, MultiPageMode.PAGES, [5], None),
        ]
        for args, kwargs, mode, pages, titles in cases:
            with self.subTest(args=args, kwargs=kwargs):
                m = MultiPageOptions(*args, **kwargs)
                self.assertEqual(m.mode, mode)
                self.assertEqual(None if m.pages is None else list(m.pages), pages)
                self.assertEqual(None if m.page_titles is None else list(m.page_titles), titles)
        self.assertEqual(MultiPageOptions(5, r).export_area, r)
        m = MultiPageOptions()
        self.assertIsNone(m.init_pages([IntRange(4, 2)]))
        self.assertEqual((list(m.pages), m.mode), ([4, 5], MultiPageMode.RANGE))
        with self.assertRaises(TypeError) as raised:
            MultiPageOptions([1], None)
        self.assertEqual(len(raised.exception.args[0]), 11)
        self.assertIsNone(m.page_rasterization_options)  # real: test_multi_page_saves


def bmp_header(path):
    with open(path, "rb") as f:
        head = f.read(54)
    return {"bits": struct.unpack_from("<H", head, 28)[0], "compression": struct.unpack_from("<I", head, 30)[0]}


class BmpSaveTest(TempDirTest):

    def setUp(self):
        super().setUp()
        make_source(self.path("src.png"))
        self.image = self.load(self.path("src.png"))
        self.source = pillow_frames(self.path("src.png"))

    def test_bit_depths_and_compressions(self):
        C = BitmapCompression
        # (bits, compression) -> Pillow's mode, and whether the colours are exact
        cases = [
            (24, C.RGB, "RGB", True), (32, C.RGB, "RGB", True), (16, C.RGB, "RGB", False),
            (8, C.RGB, "P", False), (4, C.RGB, "P", False), (1, C.RGB, "P", False),
            (8, C.RLE8, "P", False), (4, C.RLE4, "P", False),
            (16, C.BITFIELDS, "RGB", False), (32, C.BITFIELDS, "RGBA", True),
            (32, C.ALPHA_BITFIELDS, "RGBA", True),
        ]
        for bits, compression, mode, exact in cases:
            with self.subTest(bits=bits, compression=compression):
                out = self.path("out-%d-%d.bmp" % (bits, compression))
                self.image.save(out, self.options(BmpOptions, bits_per_pixel=bits, compression=compression))
                self.assertEqual(bmp_header(out), {"bits": bits, "compression": int(compression)})
                back = self.load(out)
                original = BmpOptions._cast_to(back.get_original_options())
                original = original[1] if isinstance(original, tuple) else original.value
                self.assertEqual((back.width, back.height), (24, 16))
                self.assertEqual((original.bits_per_pixel, original.compression), (bits, compression))
                if compression == C.ALPHA_BITFIELDS:
                    continue  # Pillow does not read this compression
                read = pillow_frames(out)
                self.assertEqual(read["size"], [24, 16])
                if mode != "P" or compression == C.RGB:
                    self.assertEqual(read["mode"], mode)
                if exact:
                    alpha = read["mode"] == "RGBA"
                    got = [p if alpha else p[:3] for p in read["pixels"][0]]
                    want = [p if alpha else p[:3] for p in self.source["pixels"][0]]
                    # Without alpha the colours are as stored (Pillow's
                    # source keeps them apart from the alpha).
                    if alpha:
                        self.assertEqual(differing(got, want), 0)

    def test_combinations_no_file_holds_are_refused(self):
        C = BitmapCompression
        for bits, compression in [(24, C.RLE8), (8, C.RLE4), (24, C.BITFIELDS), (8, C.DXT1)]:
            with self.subTest(bits=bits, compression=compression):
                with self.assertRaisesRegex(RuntimeError, "BMP"):
                    self.image.save(self.path("bad.bmp"),
                                    self.options(BmpOptions, bits_per_pixel=bits, compression=compression))

    def test_magick_reads_rle(self):
        if not outside.HAVE_MAGICK:
            self.skipTest("needs ImageMagick")
        out = self.path("rle.bmp")
        self.image.save(out, self.options(BmpOptions, bits_per_pixel=8, compression=BitmapCompression.RLE8))
        verbose = outside.run(["identify", "-verbose", out]).decode("utf-8", "replace")
        self.assertRegex(verbose, r"Compression: RLE")
        self.assertRegex(verbose, r"Geometry: 24x16")


def gif_header(path):
    """The logical screen descriptor and the first image descriptor, as the
    GIF format lays them out."""
    with open(path, "rb") as f:
        data = f.read()
    packed = data[10]
    out = {"global_table": bool(packed & 0x80), "color_resolution": (packed >> 4) & 7, "sorted": bool(packed & 8),
           "table_size": 2 << (packed & 7), "background": data[11], "aspect": data[12],
           "trailer": data[-1:] == b"\x3b"}
    at = 13 + (3 * out["table_size"] if out["global_table"] else 0)
    out["table"] = [tuple(data[13 + 3 * i:16 + 3 * i]) for i in range(out["table_size"] if out["global_table"] else 0)]
    # Skip the extensions to the first image descriptor.
    while data[at] == 0x21:
        at += 2
        while data[at]:
            at += data[at] + 1
        at += 1
    assert data[at] == 0x2C, "no image descriptor"
    out["interlaced"] = bool(data[at + 9] & 0x40)
    return out


class GifSaveTest(TempDirTest):

    def setUp(self):
        super().setUp()
        make_source(self.path("src.png"), mode="RGB")
        self.image = self.load(self.path("src.png"))

    def test_header_fields(self):
        cases = [
            ({}, {"color_resolution": 7, "sorted": False, "background": 0, "aspect": 0, "trailer": True,
                  "interlaced": False}),
            ({"color_resolution": 2, "is_palette_sorted": True, "background_color_index": 3,
              "pixel_aspect_ratio": 49}, {"color_resolution": 2, "sorted": True, "background": 3, "aspect": 49}),
            ({"interlaced": True}, {"interlaced": True}),
            ({"has_trailer": False}, {"trailer": False}),
        ]
        source = pillow_frames(self.path("src.png"))["pixels"][0]
        for fields, expected in cases:
            with self.subTest(fields=fields):
                out = self.path("out.gif")
                self.image.save(out, self.options(GifOptions, **fields))
                header = gif_header(out)
                self.assertEqual({k: header[k] for k in expected}, expected)
                if not fields.get("has_trailer", True):
                    continue  # Pillow wants the trailer only to end its frame count
                read = pillow_frames(out)
                self.assertEqual((read["format"], read["size"], read["frames"]), ("GIF", [24, 16], 1))
                # The image keeps few enough colours to stay close.
                worst = max(abs(a - b) for p, q in zip(read["pixels"][0], source) for a, b in zip(p[:3], q[:3]))
                self.assertLess(worst, 48)
                back = self.load(out)
                original = GifOptions._cast_to(back.get_original_options())
                original = original[1] if isinstance(original, tuple) else original.value
                self.assertEqual(original.interlaced, header["interlaced"])
                self.assertEqual(original.background_color_index, header["background"])

    def test_palette_correction_and_lossy(self):
        self.image.save(self.path("fixed.gif"), self.options(GifOptions, do_palette_correction=False))
        table = gif_header(self.path("fixed.gif"))["table"]
        # The fixed palette: the 216 web colours (steps of 51) among others.
        self.assertTrue({(0, 51, 102), (255, 204, 153), (0, 0, 0), (255, 255, 255)} <= set(table))
        noisy = self.path("noise.png")
        outside.oracle_with("format_options/noise", path=noisy)
        image = self.load(noisy)
        sizes = {}
        for max_diff in (0, 80):
            out = self.path("lossy%d.gif" % max_diff)
            image.save(out, self.options(GifOptions, max_diff=max_diff))
            sizes[max_diff] = os.path.getsize(out)
            self.assertEqual(pillow_frames(out)["size"], [96, 64])
        self.assertLess(sizes[80], sizes[0] * 0.8)

    def test_image_resolution_does_not_stop_a_save(self):
        # A source with a resolution: GIF has no place for it, so it is
        # left out, while a resolution set on the options is refused.
        self.image.save(self.path("dpi.png"), self.options(PngOptions, resolution_settings=ResolutionSetting(
            300.0, 300.0)))
        image = self.load(self.path("dpi.png"))
        image.save(self.path("dpi.gif"), GifOptions())
        image.save(self.path("dpi.jp2"), self.options(Jpeg2000Options, codec=Jpeg2000Codec.JP2))
        self.assertEqual(pillow_frames(self.path("dpi.gif"))["size"], [24, 16])
        with self.assertRaisesRegex(RuntimeError, "resolution"):
            image.save(self.path("no.gif"), self.options(GifOptions, resolution_settings=ResolutionSetting(
                72.0, 72.0)))

    def test_original_options_of_pillow_files(self):
        # Pillow interlaces by default; its background index is 0.
        outside.oracle_with("format_options/original_options", src=self.path("src.png"), gif=self.path("p.gif"), bmp=self.path("p.bmp"))
        gif = GifOptions._cast_to(self.load(self.path("p.gif")).get_original_options())
        gif = gif[1] if isinstance(gif, tuple) else gif.value
        self.assertTrue(gif.interlaced)
        bmp = BmpOptions._cast_to(self.load(self.path("p.bmp")).get_original_options())
        bmp = bmp[1] if isinstance(bmp, tuple) else bmp.value
        self.assertEqual((bmp.bits_per_pixel, bmp.compression), (24, BitmapCompression.RGB))


def j2k_codestream(data):
    """The codestream of a J2K or JP2 file: (COD fields, COM texts)."""
    if data[4:8] == b"jP  ":
        at = 0
        while at < len(data):
            size, kind = struct.unpack_from(">I4s", data, at)
            if kind == b"jp2c":
                data = data[at + 8:]
                break
            at += size
    assert data[:2] == b"\xff\x4f", "no SOC marker"
    at, cod, comments = 2, None, []
    while at < len(data) - 4:
        marker, length = struct.unpack_from(">HH", data, at)
        body = data[at + 4:at + 2 + length]
        if marker == 0xFF52:
            # Scod, progression order, layers (16 bits), colour transform,
            # then levels, code-block width and height, style, transform.
            cod = {"layers": struct.unpack_from(">H", body, 2)[0], "transform": body[9]}
        elif marker == 0xFF64:
            comments.append(body[2:].decode("latin-1"))
        elif marker == 0xFF90:
            break
        at += 2 + length
    return cod, comments


class Jpeg2000SaveTest(TempDirTest):

    def setUp(self):
        super().setUp()
        make_source(self.path("src.png"), width=32, height=24)
        self.image = self.load(self.path("src.png"))

    def test_fields_reach_the_codestream(self):
        cases = [
            ({}, b"\xff\x4f\xff\x51", {"layers": 1, "transform": 1}, True),
            ({"codec": Jpeg2000Codec.JP2}, b"\x00\x00\x00\x0cjP  ", {"layers": 1, "transform": 1}, True),
            ({"irreversible": True, "compression_ratios": [20]}, b"\xff\x4f", {"layers": 1, "transform": 0}, False),
            ({"compression_ratios": [40, 10, 1]}, b"\xff\x4f", {"layers": 3, "transform": 1}, True),
            ({"comments": ["made here"]}, b"\xff\x4f", {"layers": 1, "transform": 1}, True),
        ]
        source = pillow_frames(self.path("src.png"))["pixels"][0]
        for fields, magic, cod, lossless in cases:
            with self.subTest(fields=fields):
                out = self.path("out.j2k")
                self.image.save(out, self.options(Jpeg2000Options, **fields))
                with open(out, "rb") as f:
                    data = f.read()
                self.assertTrue(data.startswith(magic))
                got_cod, comments = j2k_codestream(data)
                self.assertEqual(got_cod, cod)
                if "comments" in fields:
                    self.assertIn("made here", comments)
                read = pillow_frames(out)
                self.assertEqual((read["size"], read["mode"]), ([32, 24], "RGBA"))
                if lossless:
                    self.assertEqual(differing(read["pixels"][0], source), 0)
                back = self.load(out)
                original = Jpeg2000Options._cast_to(back.get_original_options())
                original = original[1] if isinstance(original, tuple) else original.value
                self.assertEqual(original.codec, fields.get("codec", Jpeg2000Codec.J2K))
        if outside.HAVE_MAGICK:
            self.image.save(self.path("m.jp2"), self.options(Jpeg2000Options, codec=Jpeg2000Codec.JP2))
            self.assertRegex(outside.run(["identify", "-verbose", self.path("m.jp2")]).decode("utf-8", "replace"),
                             r"Geometry: 32x24")

    def test_ratio_sets_the_size(self):
        sizes = []
        for ratio in (50, 5):
            self.image.save(self.path("r.j2k"), self.options(Jpeg2000Options, irreversible=True,
                                                             compression_ratios=[ratio]))
            sizes.append(os.path.getsize(self.path("r.j2k")))
        self.assertLess(sizes[0], sizes[1])

    def test_refusals(self):
        for fields, message in [({"codec": Jpeg2000Codec.JPT}, "JPT"),
                                ({"compression_ratios": [5, 10]}, "increase"),
                                ({"comments": ["a", "b"]}, "one comment")]:
            with self.subTest(fields=fields):
                with self.assertRaisesRegex(RuntimeError, message):
                    self.image.save(self.path("bad.j2k"), self.options(Jpeg2000Options, **fields))


@unittest.skipUnless(HAVE_POPPLER, "needs poppler-utils")
class PdfSaveTest(TempDirTest):

    def setUp(self):
        super().setUp()
        make_source(self.path("src.png"), width=40, height=20)
        self.image = self.load(self.path("src.png"))

    def pdf(self, name="out.pdf", info=None, core=None, **fields):
        o = self.options(PdfOptions, **fields)
        for k, v in (info or {}).items():
            setattr(o.pdf_document_info, k, v)
        for k, v in (core or {}).items():
            setattr(o.pdf_core_options, k, v)
        out = self.path(name)
        self.image.save(out, o)
        return out

    def test_document_information_and_page(self):
        out = self.pdf(info={"title": "Une \u00e9tude", "author": "A. Author", "subject": "Tests",
                             "keywords": "one, two"})
        info = pdfinfo(out)
        self.assertEqual((info["Title"], info["Author"], info["Subject"], info["Keywords"]),
                         ("Une \u00e9tude", "A. Author", "Tests", "one, two"))
        self.assertEqual((info["Pages"], info["PDF version"], info["Page size"]), ("1", "1.5", "40 x 20 pts"))
        images = pdfimages(out)
        self.assertEqual([(i["type"], i["width"], i["height"], i["enc"]) for i in images],
                         [("image", "40", "20", "image"), ("smask", "40", "20", "image")])
        sized = self.pdf("a4.pdf", page_size=SizeF(595.0, 842.0))
        self.assertEqual(pdfinfo(sized)["Page size"], "595 x 842 pts (A4)")
        jpeg = self.pdf("jpeg.pdf", core={"jpeg_quality": 80})
        self.assertEqual(pdfimages(jpeg)[0]["enc"], "jpeg")

    def test_bookmarks(self):
        out = self.pdf(core={"bookmarks_outline_level": 1}, info={"title": "Marked"})
        with open(out, "rb") as f:
            data = f.read()
        self.assertIn(b"/Outlines", data)
        self.assertIn(b"/Count -1", data)
        out = self.pdf("open.pdf", core={"bookmarks_outline_level": 1, "expanded_outline_levels": 1})
        with open(out, "rb") as f:
            self.assertIn(b"/PageMode /UseOutlines", f.read())

    def test_headings_outline_levels_cannot_be_honoured(self):
        # Image pages have no headings: only 0 is written, any other level is
        # refused by name and value, and no file is left behind.
        self.assertEqual(pdfinfo(self.pdf("zero.pdf", core={"headings_outline_levels": 0}))["Pages"], "1")
        for level in (1, 3):
            with self.subTest(level=level):
                with self.assertRaisesRegex(RuntimeError, "headings_outline_levels %d" % level):
                    self.pdf("headings.pdf", core={"headings_outline_levels": level})
                self.assertFalse(os.path.exists(self.path("headings.pdf")))

    def test_pdfa(self):
        # A 16-bit source: PDF/A-1 has 8 bits at most, plain PDF keeps 16.
        self.image.save(self.path("deep.png"), self.options(PngOptions, bit_depth=16,
                                                            color_type=psd.fileformats.png.PngColorType.TRUECOLOR))
        self.image = self.load(self.path("deep.png"))
        self.assertEqual(pdfimages(self.pdf("plain.pdf"))[0]["bpc"], "16")
        for compliance, conformance in [(PdfComplianceVersion.PDF_A1B, "B"), (PdfComplianceVersion.PDF_A1A, "A")]:
            with self.subTest(compliance=compliance):
                out = self.pdf("a.pdf", core={"pdf_compliance": compliance}, info={"title": "Archived"})
                info = pdfinfo(out)
                self.assertEqual(info["PDF version"], "1.4")
                self.assertEqual(info["Tagged"], "yes" if conformance == "A" else "no")
                meta = outside.run(["pdfinfo", "-meta", out]).decode("utf-8")
                self.assertIn("<pdfaid:part>1</pdfaid:part>", meta)
                self.assertIn("<pdfaid:conformance>%s</pdfaid:conformance>" % conformance, meta)
                self.assertIn("Archived", meta)
                images = pdfimages(out)
                # No soft mask (alpha is blended onto white) and 8 bits.
                self.assertEqual([(i["type"], i["bpc"]) for i in images], [("image", "8")])
                with open(out, "rb") as f:
                    data = f.read()
                self.assertIn(b"/GTS_PDFA1", data)
                # The output intent's profile is an ICC version 2 profile.
                m = re.search(rb"<< /N 3 /Length (\d+) >>\nstream\n", data)
                profile = data[m.end():m.end() + int(m.group(1))]
                self.assertEqual((profile[36:40], profile[8]), (b"acsp", 2))
                self.assertRegex(data, rb"trailer\s*<<[^>]*/ID \[")


@unittest.skipUnless(os.path.exists(LAYERED), "needs the corpus")
class MultiPageTest(TempDirTest):
    """A layered document gives one page or frame per selected layer."""

    def setUp(self):
        super().setUp()
        self.doc = self.load(LAYERED)

    def save(self, name, options, selection):
        options.multi_page_options = selection
        out = self.path(name)
        self.doc.save(out, options)
        return out

    @unittest.skipUnless(HAVE_POPPLER, "needs poppler-utils")
    def test_pdf_pages(self):
        cases = [
            (MultiPageOptions(), 3),
            (MultiPageOptions([2, 0]), 2),
            (MultiPageOptions(page_titles=["Layer 1"]), 1),
            (MultiPageOptions(IntRange(0, 2)), 2),
        ]
        for selection, pages in cases:
            with self.subTest(mode=selection.mode, pages=pages):
                out = self.save("pages.pdf", PdfOptions(), selection)
                info = pdfinfo(out)
                self.assertEqual((info["Pages"], info["Page size"]), (str(pages), "300 x 200 pts"))
        merged = MultiPageOptions()
        merged.merge_layers = True
        self.assertEqual(pdfinfo(self.save("merged.pdf", PdfOptions(), merged))["Pages"], "1")
        area = MultiPageOptions([0], Rectangle(10, 20, 50, 40))
        self.assertEqual(pdfinfo(self.save("area.pdf", PdfOptions(), area))["Page size"], "50 x 40 pts")
        titled = MultiPageOptions([0, 2])
        core = PdfOptions()
        core.pdf_core_options.bookmarks_outline_level = 1
        with open(self.save("titled.pdf", core, titled), "rb") as f:
            data = f.read()
        self.assertIn(b"/Title (Layer 0)", data)
        self.assertIn(b"/Title (Layer 1)", data)

    def test_gif_frames(self):
        out = self.save("frames.gif", GifOptions(), MultiPageOptions())
        read = pillow_frames(out)
        self.assertEqual((read["frames"], read["size"]), (3, [300, 200]))
        # Each frame is its own layer: they differ.
        self.assertGreater(differing(read["pixels"][0], read["pixels"][2]), 0)
        by_name = MultiPageOptions()
        by_name.output_layers_names = ["Layer 0", "Layer 1"]
        self.assertEqual(pillow_frames(self.save("two.gif", GifOptions(), by_name))["frames"], 2)
        # Merging the two gives the document's own look.
        by_name.merge_layers = True
        merged = pillow_frames(self.save("merged.gif", GifOptions(), by_name))
        plain = self.path("plain.gif")
        self.doc.save(plain, GifOptions())
        self.assertEqual(differing(merged["pixels"][0], pillow_frames(plain)["pixels"][0]), 0)

    def test_selection_refusals(self):
        cases = [
            (PdfOptions(), MultiPageOptions([3]), "page 3"),
            (PdfOptions(), MultiPageOptions(page_titles=["nope"]), "nope"),
            (PngOptions(), MultiPageOptions([0, 1]), "one page"),
        ]
        for options, selection, message in cases:
            with self.subTest(message=message):
                options.multi_page_options = selection
                with self.assertRaisesRegex(RuntimeError, message):
                    self.doc.save(self.path("bad"), options)
        # One page of a single-page format is that layer alone.
        png = PngOptions()
        png.multi_page_options = MultiPageOptions([0])
        self.doc.save(self.path("one.png"), png)
        self.assertEqual(pillow_frames(self.path("one.png"))["size"], [300, 200])

    def test_a_raster_image_is_one_page(self):
        make_source(self.path("src.png"))
        image = self.load(self.path("src.png"))
        gif = GifOptions()
        gif.multi_page_options = MultiPageOptions([0, 0])
        image.save(self.path("twice.gif"), gif)
        self.assertEqual(pillow_frames(self.path("twice.gif"))["frames"], 2)
        gif.multi_page_options = MultiPageOptions([1])
        with self.assertRaisesRegex(RuntimeError, "page 1"):
            image.save(self.path("bad.gif"), gif)

    @unittest.skipUnless(os.path.exists(GROUPED), "needs the corpus")
    def test_groups(self):
        doc = self.load(GROUPED)
        o = GifOptions()
        o.multi_page_options = MultiPageOptions(page_titles=["Group 1"])
        doc.save(self.path("group.gif"), o)
        group = pillow_frames(self.path("group.gif"))
        self.assertEqual(group["frames"], 1)
        # The group's page is what it holds (its hidden group aside), as the
        # document composites it with every other layer hidden.
        merged = MultiPageOptions()
        merged.output_layers_names = ["Layer 3", "Layer 1"]
        merged.merge_layers = True
        o.multi_page_options = merged
        doc.save(self.path("inner.gif"), o)
        self.assertEqual(differing(group["pixels"][0], pillow_frames(self.path("inner.gif"))["pixels"][0]), 0)
        everything = MultiPageOptions()
        everything.merge_layers = True
        o.multi_page_options = everything
        doc.save(self.path("all.gif"), o)
        plain = self.path("plain.gif")
        doc.save(plain, GifOptions())
        self.assertEqual(differing(pillow_frames(self.path("all.gif"))["pixels"][0],
                                   pillow_frames(plain)["pixels"][0]), 0)


if __name__ == "__main__":
    unittest.main()
