"""PDF-based Illustrator documents from Python: files made here from the
public description of PDF and of the private data Illustrator keeps beside
the page (the PostScript-based script, plain or deflated, in one or more
blocks). They are read through the section model, drawn and compared with
Ghostscript's rendering of the PDF page, saved unchanged and edited; and
the script operators for clipping and compound paths are drawn."""

import json
import os
import shutil
import subprocess
import unittest
import zlib

import support
import outside
from test_ai_documents import mean_error

import vemora.psd as psd
ai = psd.fileformats.ai
PngOptions = psd.imageoptions.PngOptions

HAVE_GS = outside.have("gs")
HAVE_PDFINFO = outside.have("pdfinfo")
LIBERATION = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"

W, H = 80, 64

RASTER_HEX = "FF0000FF000000FF000000FFFFFF00FFFF00FFFF00FFFF00"
RASTER = ("%AI5_BeginRaster\n(chip) 0 XG\n[6 0 0 6 20 62] 0 0 4 2 4 2 8 3 0 0 0 0 XI\n%" + RASTER_HEX +
          "\n%AI5_EndRaster\n")

META = ("%!PS-Adobe-3.0 \n%%Creator: Adobe Illustrator(R) 24.0\n%%AI8_CreatorVersion: 24.0.0\n"
        "%%For: (tester)\n%%Title: (page.ai)\n%%CreationDate: 12/20/26 1:00 AM\n"
        "%%BoundingBox: 0 0 80 64\n%AI3_ColorUsage: Color\n%%EndComments\n")

# Layer 1: a red rectangle, a blue curve and a gray triangle; then a
# square clipped to a smaller one, and an even-odd compound path (a green
# frame with a hole). Layer 2: the placed raster image.
SHAPES = ("0.9 0.2 0.1 Xa\n4 4 m 40 4 l 40 30 l 4 30 l f\n"
          "0 0 0.8 XA\n3 w 1 J 1 j\n44 8 m 50 40 70 10 76 36 c S\n"
          "0.5 g\n60 60 m 76 44 l 44 44 l f\n"
          "q\n8 36 m 18 36 l 18 46 l 8 46 l h W n\n0.1 0.7 0.9 Xa\n2 32 m 30 32 l 30 60 l 2 60 l f\nQ\n"
          "*u\n0 0.6 0.2 Xa\n1 XR\n50 2 m 78 2 l 78 20 l 50 20 l f\n56 6 m 72 6 l 72 16 l 56 16 l f\n*U\n0 XR\n")
# The same drawing in PDF page operators, for the page content.
SHAPES_PDF = ("0.9 0.2 0.1 rg 4 4 m 40 4 l 40 30 l 4 30 l f\n"
              "0 0 0.8 RG 3 w 1 J 1 j 44 8 m 50 40 70 10 76 36 c S\n"
              "0.5 g 60 60 m 76 44 l 44 44 l f\n"
              "q 8 36 10 10 re W n 0.1 0.7 0.9 rg 2 32 28 28 re f Q\n"
              "q 2 0 0 2 0 0 cm 0 0.6 0.2 rg 25 1 14 9 re 28 3 8 5 re f* Q\n")
IMAGE_PDF = "q 24 0 0 12 20 50 cm /Im1 Do Q\n"
# A line of text: a text object of the script, and the same in page
# operators with the font as a resource.
TEXT_AI = ("0 To\n1 0 0 1 6 40 0 Tp\nTP\n0 Tr\n0.1 0.3 0.6 Xa\n/_NimbusSans-Regular 11 Tf\n100 Tz\n0 Tc\n"
           "(Private) Tx\nTO\n")
TEXT_PDF = "BT 0.1 0.3 0.6 rg /F1 11 Tf 6 40 Td (Private) Tj ET\n"
TEXT_FONT = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular >> >> "
# A later page of its own size and drawing.
LATER_W, LATER_H = 60, 48
LATER_PDF = ("0.2 0.5 0.9 rg 6 6 40 30 re f\n0.8 0.1 0.1 RG 4 w 4 44 m 56 4 l S\n"
             "q 20 0 0 10 34 30 cm /Im1 Do Q\n")


def script(second_shown=True):
    shown = "1" if second_shown else "0"
    return ("%%BeginProlog\n%%EndProlog\n%%BeginSetup\n%AI5_Setup\n%%EndSetup\n"
            "%AI5_BeginLayer\n1 1 1 1 0 0 1 255 0 0 0 50 Lb\n(Shapes) Ln\n" + SHAPES + "%AI5_EndLayer--\n"
            "%AI5_BeginLayer\n" + shown + " 1 0 1 0 0 2 0 255 0 0 50 Lb\n(Pixels) Ln\n" + RASTER +
            "%AI5_EndLayer--\n%%PageTrailer\n%%Trailer\n%%EOF\n")


def stream(data, deflate=True, extra=""):
    if isinstance(data, str):
        data = data.encode("latin-1")
    if deflate:
        data = zlib.compress(data)
        extra += " /Filter /FlateDecode"
    return ("<< /Length %d%s >>\nstream\n" % (len(data), extra)).encode() + data + b"\nendstream"


def make_pdf(private=True, compressed=False, blocks=1, second_shown=True, pages=1, version="1.5", meta=True,
             script_text=None, damage=None, content=None, resources="", more=None, later=False):
    """A one-layer-drawing PDF page with Illustrator's private data (or
    without it); `pages` pages, the first one holding the drawing, the
    others empty or, with `later`, of LATER_PDF's size and drawing."""
    objects = dict(more or {})
    if content is None:
        content = SHAPES_PDF + (IMAGE_PDF if second_shown else "")
    objects[4] = stream(content)
    pixels = bytes.fromhex(RASTER_HEX)
    objects[5] = stream(pixels, extra=" /Type /XObject /Subtype /Image /Width 4 /Height 2 "
                                      "/ColorSpace /DeviceRGB /BitsPerComponent 8")
    objects[6] = b"<< /Creator (Adobe Illustrator 24.0) /Title (page.ai) >>"
    objects[7] = stream('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
                        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
                        'rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:format>application/pdf'
                        '</dc:format></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="r"?>', deflate=False,
                        extra=" /Type /Metadata /Subtype /XML")
    piece = b""
    if private:
        body = (script_text or script(second_shown)).encode("latin-1")
        if compressed:
            body = b"%AI12_CompressedData" + zlib.compress(body)
        if damage:
            body = damage(body)
        cut = [len(body) * k // blocks for k in range(blocks + 1)]
        refs = ["/AIMetaData 10 0 R"] if meta else []
        if meta:
            objects[10] = stream(META)
        for k in range(blocks):
            objects[11 + k] = stream(body[cut[k]:cut[k + 1]])
            refs.append("/AIPrivateData%d %d 0 R" % (k + 1, 11 + k))
        piece = ("/PieceInfo << /Illustrator << /LastModified (D:20261220010000Z) /Private << %s /NumBlock %d "
                 "/ContainerVersion 12 /CreatorVersion 24 /RoundtripVersion 24 >> >> >>" %
                 (" ".join(refs), blocks)).encode()
    kids = []
    for p in range(pages):
        num = 3 if p == 0 else 40 + p
        kids.append("%d 0 R" % num)
        size = (LATER_W, LATER_H) if later and p else (W, H)
        page = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /XObject << /Im1 5 0 R >> %s>> "
                % (size + (resources,))).encode()
        if p == 0:
            page += b"/Contents 4 0 R " + piece
        elif later:
            objects[30] = stream(LATER_PDF)
            page += b"/Contents 30 0 R "
        objects[num] = page + b" >>"
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Metadata 7 0 R >>"
    objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)).encode()
    out = ("%%PDF-%s\n%%\xe2\xe3\xcf\xd3\n" % version).encode("latin-1")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[num]) if num in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return out


def load(path):
    return ai.AiImage._cast_to(psd.Image.load(path)).value


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = support.temp_folder(self)

    def write(self, data, name="page.ai"):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class ReadTest(Fixture):
    def test_private_data_gives_the_sections(self):
        cases = [("plain, one block", dict()), ("deflated, one block", dict(compressed=True)),
                 ("plain, three blocks", dict(blocks=3)), ("deflated, two blocks", dict(compressed=True, blocks=2))]
        for name, kw in cases:
            with self.subTest(name), load(self.write(make_pdf(pages=2, **kw))) as image:
                self.assertEqual(image.file_format, psd.FileFormat.AI)
                self.assertEqual(image.version, ai.AiFormatVersion.PDF15)
                self.assertEqual((image.width, image.height), (W, H))
                self.assertEqual(image.page_count, 2)
                self.assertEqual(image.header.creator, "Adobe Illustrator(R) 24.0")
                self.assertEqual(image.header.title, "page.ai")
                self.assertIn("%AI5_Setup", image.setup_section.get_data())
                self.assertEqual([layer.name for layer in image.layers], ["Shapes", "Pixels"])
                self.assertEqual([layer.is_locked for layer in image.layers], [False, True])
                (raster,) = image.layers[1].raster_images
                self.assertEqual((raster.offset_x, raster.offset_y, raster.width, raster.height),
                                 (20.0, 62.0, 24.0, 12.0))
                self.assertEqual(list(raster.pixels)[0] & 0xFFFFFFFF, 0xFFFF0000)
                # The script has no packet of its own: the file's is read.
                self.assertTrue(image.xmp_data.contains_package("http://purl.org/dc/elements/1.1/"))

    def test_versions(self):
        for version, expected in [("1.4", ai.AiFormatVersion.PDF14), ("1.6", ai.AiFormatVersion.PDF16),
                                  ("1.7", ai.AiFormatVersion.PDF17)]:
            with self.subTest(version), load(self.write(make_pdf(version=version))) as image:
                self.assertEqual(image.version, expected)

    def test_page_without_private_data(self):
        with load(self.write(make_pdf(private=False))) as image:
            self.assertEqual(len(image.layers), 0)
            self.assertEqual(image.header.creator, "Adobe Illustrator 24.0")
            self.assertEqual(image.header.title, "page.ai")
            box = image.header.bounding_box
            self.assertEqual((box.width, box.height), (W, H))

    def test_malformed_files_raise(self):
        cases = {"not a PDF past its header": b"%PDF-1.5\n% Adobe Illustrator\ngarbage\n",
                 "damaged deflated private data": make_pdf(compressed=True,
                                                           damage=lambda b: b[:60] + b"\x00" * 30 + b[90:]),
                 "private data that is no script": make_pdf(meta=False, script_text="just words, no script")}
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(RuntimeError) as caught:
                    psd.Image.load(self.write(data, "bad.ai"))
                self.assertIn("Illustrator", str(caught.exception))


class WriteTest(Fixture):
    def test_unchanged_document_writes_back_exactly(self):
        data = make_pdf(compressed=True, blocks=2)
        out = os.path.join(self.dir, "copy.ai")
        with load(self.write(data)) as image:
            image.save(out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), data)

    def test_edit_save_and_read_again(self):
        out = os.path.join(self.dir, "edited.ai")
        with load(self.write(make_pdf(compressed=True, blocks=2, pages=2))) as image:
            image.layers[0].name = "Renamed"
            image.layers[1].is_shown = False
            image.header.title = "edited.ai"
            image.save(out)
        with load(out) as back:
            self.assertEqual([layer.name for layer in back.layers], ["Renamed", "Pixels"])
            self.assertFalse(back.layers[1].is_shown)
            self.assertEqual(back.header.title, "edited.ai")
            self.assertEqual(back.page_count, 2)
            self.assertEqual(len(back.layers[1].raster_images), 1)
        if HAVE_PDFINFO:
            info = outside.run(["pdfinfo", out]).decode("utf-8", "replace")
            self.assertRegex(info, r"Pages: +2\n")


@unittest.skipUnless(HAVE_GS and outside.HAVE_PILLOW, "needs Ghostscript and Pillow")
class RasterizeTest(Fixture):
    def gs_render(self, data, scale=1, page=1):
        src = self.write(data, "gs.pdf")
        out = os.path.join(self.dir, "gs.png")
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pngalpha", "-r%d" % (72 * scale),
                        "-dFirstPage=%d" % page, "-dLastPage=%d" % page, "-dGraphicsAlphaBits=4", "-sOutputFile=" + out, src],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)
        return out

    def ours(self, path, edit=None, scale=1):
        out = os.path.join(self.dir, "ours.png")
        png = PngOptions()
        if scale != 1:
            png.vector_rasterization_options = psd.imageoptions.CmxRasterizationOptions()
            png.vector_rasterization_options.page_size = psd.SizeF(W * scale, H * scale)
        with load(path) as image:
            if edit:
                edit(image)
            image.save(out, png)
        return out

    def test_page_matches_ghostscript(self):
        # The private data is drawn (it holds the layers); without it, the
        # page's own content stream. Ghostscript draws the page content.
        cases = [("private data", dict(), True), ("deflated private data", dict(compressed=True, blocks=2), True),
                 ("page content only", dict(private=False, second_shown=False), False),
                 ("page content with its image", dict(private=False), True),
                 ("private data with text", dict(script_text=script().replace(SHAPES, SHAPES + TEXT_AI),
                                                 content=SHAPES_PDF + IMAGE_PDF + TEXT_PDF, resources=TEXT_FONT), True)]
        for name, kw, shown in cases:
            with self.subTest(name):
                data = make_pdf(**kw)
                error = mean_error(self.ours(self.write(data)), self.gs_render(data))
                self.assertLessEqual(error, 2.0)

    def test_active_page_is_the_one_drawn(self):
        # A later page is drawn from its own box and content stream; going
        # back to the first draws the private data again.
        data = make_pdf(pages=3, later=True)
        path = self.write(data)
        out = os.path.join(self.dir, "ours.png")
        for page, size in [(2, (LATER_W, LATER_H)), (1, (W, H))]:
            with self.subTest(page=page), load(path) as image:
                self.assertEqual(image.active_page_index, 0)
                image.active_page_index = 1
                image.active_page_index = page - 1
                self.assertEqual(image.active_page_index, page - 1)
                self.assertEqual((image.width, image.height), size)
                image.save(out, PngOptions())
                with self.assertRaises(RuntimeError):
                    image.active_page_index = 3
                self.assertEqual(len(image.layers), 2)
            self.assertLessEqual(mean_error(out, self.gs_render(data, page=page)), 2.0)

    @unittest.skipUnless(HAVE_GS and os.path.exists(LIBERATION), "needs gs and Liberation Sans")
    def test_page_text_matches_ghostscript(self):
        # A page without private data: text in a standard font and in an
        # embedded TrueType font, through the text and line matrices,
        # spacing, scale, leading, rise, kerning and the render modes.
        with open(LIBERATION, "rb") as f:
            program = f.read()
        more = {20: stream(program, extra=" /Length1 %d" % len(program)),
                21: b"<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-544 -303 1302 980] "
                    b"/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 729 /StemV 80 /FontFile2 20 0 R >>"}
        fonts = ("/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
                 "/F2 << /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FontDescriptor 21 0 R "
                 "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /B] >> >> >> ")
        content = ("BT 0.1 0.3 0.6 rg /F1 7 Tf 9 TL 44 58 Td (Sans) Tj T* 0.5 Tc 80 Tz (Tc) Tj ET\n"
                   "BT 0.8 0.1 0 rg /F2 7 Tf 1 0 0 1.2 6 36 Tm [(Ke) -200 (rn)] TJ 2 Ts (A) Tj 0 Ts "
                   "3 Tr (hidden) Tj ET\n")
        data = make_pdf(private=False, content=SHAPES_PDF + content, resources=fonts, more=more)
        error = mean_error(self.ours(self.write(data)), self.gs_render(data))
        self.assertLessEqual(error, 2.0)
        # The text is drawn: the page differs from the one without it.
        bare = make_pdf(private=False, content=SHAPES_PDF, resources=fonts, more=more)
        self.assertGreater(mean_error(self.ours(self.write(data)), self.gs_render(bare)), 2.0)

    def test_text_render_modes(self):
        # Fill, stroke, both and invisible text of a standard font: the
        # invisible text leaves the page as it is, the others each mark it
        # in their own way.
        fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
        def page(mode):
            text = "" if mode is None else ("BT 0 0 0.8 rg 0.8 0 0 RG 1.5 w %d Tr /F1 30 Tf 4 20 Td (Hm) Tj ET" % mode)
            data = make_pdf(private=False, content=text, resources=fonts)
            out = os.path.join(self.dir, "mode-%s.png" % mode)
            shutil.copy(self.ours(self.write(data)), out)
            return out
        empty, fill, stroke, both, hidden = page(None), page(0), page(1), page(2), page(3)
        self.assertEqual(mean_error(hidden, empty), 0)
        for a, b in [(fill, empty), (stroke, empty), (stroke, fill), (both, fill), (both, stroke)]:
            self.assertGreater(mean_error(a, b), 1.0)

    def test_malformed_text_operators_are_passed_over(self):
        cases = ["BT Tf Tj TJ ] Tm Td TD ' \" T* ET",
                 "BT /F9 10 Tf (no such font) Tj ET",
                 "BT /F1 1e300 Tf 1e300 1e300 Td (big) Tj 1e9 Tz -1e9 Tc (x) Tj [(a) 1e300 (b)] TJ ET",
                 "BT /F1 10 Tf 0 0 0 0 0 0 Tm (flat) Tj ET ET Tj",
                 "BT /F1 0 Tf (none) Tj /F1 -8 Tf 10 10 Td (down) Tj <414> Tj BT (x) Tj"]
        fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /F3 (bad) >> "
        for content in cases:
            with self.subTest(content):
                data = make_pdf(private=False, content=content, resources=fonts)
                self.assertTrue(os.path.getsize(self.ours(self.write(data))) > 0)

    def test_shadings_fill_and_stroke(self):
        # A page without private data: a thick line stroked with an axial
        # shading pattern (red to blue), and a clip filled by a radial
        # shading (sh) of two stitched parts.
        def exponential(c0, c1):
            return "<< /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >>" % (c0, c1)
        more = {
            20: ("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 10 70 54] "
                 "/Function %s /Extend [true true] >> >>" % exponential("1 0 0", "0 0 1")).encode(),
            21: ("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [58 16 0 58 16 14] /Function << /FunctionType 3 "
                 "/Domain [0 1] /Functions [%s %s] /Bounds [0.4] /Encode [0 1 0 1] >> /Extend [true true] >>"
                 % (exponential("1 1 0", "0 0.6 0"), exponential("0 0.6 0", "0 0 0"))).encode(),
        }
        content = ("q 8 w /Pattern CS /P1 SCN 10 10 m 70 54 l S Q\n"
                   "q 0 0 1 rg 40 4 36 24 re W n /Sh1 sh Q\n")
        data = make_pdf(private=False, content=content, resources="/Pattern << /P1 20 0 R >> /Shading << /Sh1 21 0 R >> ",
                        more=more)
        # Ghostscript paints every pixel a shaded stroke touches, unsmoothed:
        # compared where that rim is thin.
        self.assertLessEqual(mean_error(self.ours(self.write(data), scale=4), self.gs_render(data, scale=4)), 2.0)
        ours = self.ours(self.write(data))
        # The stroke runs from red to blue; the radial fill is yellow at its
        # centre and dark at its edge.
        got = outside.oracle_json("ai_pdf_documents/pixels", ours, json.dumps([(12, 52), (68, 12), (58, 48), (41, 59)]))
        start, end, centre, corner = got["at"]
        self.assertGreater(start[0], 200)
        self.assertLess(start[2], 60)
        self.assertGreater(end[2], 200)
        self.assertLess(end[0], 60)
        self.assertGreater(min(centre[0], centre[1]), 200)
        self.assertLess(max(corner[:3]), 40)

    def test_gradient_mesh(self):
        # Two Coons patches of a mesh shading (a gradient mesh): the first
        # given whole, with curved sides; the second sharing its right side
        # (flag 2) and adding its own. Points as 16-bit, colours as 8-bit
        # values over the page.
        def packed(patches):
            out = b""
            for flag, points, colors in patches:
                out += bytes([flag])
                for x, y in points:
                    out += int(round(x / W * 65535)).to_bytes(2, "big") + int(round(y / H * 65535)).to_bytes(2, "big")
                for color in colors:
                    out += bytes(int(round(c * 255)) for c in color)
            return out
        first = (0, [(6, 6), (2, 20), (10, 40), (6, 58), (16, 62), (30, 54), (40, 58), (44, 40), (36, 24), (40, 6),
                     (28, 10), (16, 2)], [(1, 0, 0), (0, 0.8, 0), (0, 0, 1), (1, 1, 0)])
        # From the first patch's lower right corner along the bottom, up
        # the far side and back along the top.
        second = (2, [(52, 2), (64, 10), (76, 4), (72, 24), (78, 44), (74, 60), (62, 54), (50, 62)],
                  [(0, 1, 1), (1, 0, 1)])
        data = packed([first, second])
        more = {20: ("<< /ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                     "/BitsPerFlag 8 /Decode [0 %d 0 %d 0 1 0 1 0 1] /Length %d >>\nstream\n"
                     % (W, H, len(data))).encode("latin-1") + data + b"\nendstream"}
        page = make_pdf(private=False, content="/Sh1 sh\n", resources="/Shading << /Sh1 20 0 R >> ", more=more)
        # Ghostscript fills every pixel the mesh's edge touches, unsmoothed:
        # compared where that rim is thin.
        self.assertLessEqual(mean_error(self.ours(self.write(page), scale=4), self.gs_render(page, scale=4)), 2.0)
        ours = self.ours(self.write(page))
        got = outside.oracle_json("ai_pdf_documents/pixels", ours, json.dumps([(8, 56), (39, 8), (74, 5), (1, 1)]))
        corner, shared, far, outside_mesh = got["at"]
        self.assertGreater(corner[0], 200)  # red at the first corner
        self.assertLess(max(corner[1:3]), 60)
        self.assertGreater(shared[2], 150)  # blue where the patches meet
        self.assertGreater(min(far[0], far[2]), 150)  # magenta at the second's far corner
        self.assertEqual(outside_mesh[3], 0)

    def test_hidden_layer_is_left_out(self):
        path = self.write(make_pdf())

        def hide(image):
            image.layers[1].is_shown = False

        error = mean_error(self.ours(path, hide), self.gs_render(make_pdf(second_shown=False)))
        self.assertLessEqual(error, 2.0)

    def test_clip_and_compound_path_change_the_page(self):
        # Without its clip the square covers the page's left half, and
        # without the even-odd rule the frame's hole is filled: each is
        # far from Ghostscript's page.
        reference = self.gs_render(make_pdf())
        for name, old, new in [("clip", "h W n\n", "h n\n"), ("even-odd", "1 XR\n", "0 XR\n")]:
            with self.subTest(name):
                data = make_pdf(script_text=script().replace(old, new))
                self.assertGreater(mean_error(self.ours(self.write(data)), reference), 4.0)


class RasterizationOptionsTest(Fixture):
    def save_with(self, path, **settings):
        """The page saved as PNG through rasterization options of these settings."""
        options = psd.imageoptions.CmxRasterizationOptions()
        for key, value in settings.items():
            setattr(options, key, value)
        png = PngOptions()
        png.vector_rasterization_options = options
        out = os.path.join(self.dir, "drawn.png")
        with load(path) as image:
            image.save(out, png)
        return out

    def test_settings_read_back_and_copy(self):
        options = psd.imageoptions.CmxRasterizationOptions()
        self.assertIsInstance(options, psd.imageoptions.VectorRasterizationOptions)
        self.assertEqual((options.page_width, options.page_height, options.border_x, options.border_y),
                         (0.0, 0.0, 0.0, 0.0))
        self.assertEqual(options.background_color.to_argb() & 0xFFFFFFFF, 0xFFFFFFFF)
        self.assertEqual(options.smoothing_mode, psd.SmoothingMode.ANTI_ALIAS)
        self.assertEqual(options.positioning, psd.imageoptions.PositioningTypes.DEFINED_BY_DOCUMENT)
        options.page_size = psd.SizeF(160, 100)
        options.border_x = 4
        options.center_drawing = True
        options.background_color = psd.Color.from_argb(255, 10, 20, 30)
        options.smoothing_mode = psd.SmoothingMode.NONE
        options.text_rendering_hint = psd.TextRenderingHint.SINGLE_BIT_PER_PIXEL
        options.positioning = psd.imageoptions.PositioningTypes.RELATIVE
        other = psd.imageoptions.CmxRasterizationOptions()
        options.copy_to(other)
        for got in (options, other):
            with self.subTest(copy=got is other):
                self.assertEqual((got.page_width, got.page_height, got.border_x), (160.0, 100.0, 4.0))
                self.assertTrue(got.center_drawing)
                self.assertEqual(got.background_color.to_argb() & 0xFFFFFF, 0x0A141E)
                self.assertEqual(got.smoothing_mode, psd.SmoothingMode.NONE)
                self.assertEqual(got.text_rendering_hint, psd.TextRenderingHint.SINGLE_BIT_PER_PIXEL)
                self.assertEqual(got.positioning, psd.imageoptions.PositioningTypes.RELATIVE)
        png = PngOptions()
        png.vector_rasterization_options = options
        self.assertEqual(png.vector_rasterization_options.page_width, 160.0)
        with self.assertRaises(TypeError):
            psd.imageoptions.VectorRasterizationOptions()
        with self.assertRaises(RuntimeError):
            options.page_width = -1

    @unittest.skipUnless(outside.HAVE_PILLOW, "needs Pillow")
    def test_page_drawn_as_the_options_ask(self):
        path = self.write(make_pdf())
        red = psd.Color.from_argb(255, 255, 0, 0)
        cases = [
            # name, settings, size, (point, expected RGBA) checks
            ("page size", dict(page_size=psd.SizeF(160, 128)), (160, 128), [((20, 100), (230, 51, 26, 255))]),
            ("width alone", dict(page_width=40), (40, 32), []),
            ("background", dict(background_color=red), (W, H), [((1, 1), (255, 0, 0, 255))]),
            ("borders", dict(border_x=10, border_y=8, background_color=red), (W, H),
             [((5, 32), (255, 0, 0, 255)), ((20, 45), (230, 51, 26, 255))]),
            ("centred", dict(page_size=psd.SizeF(160, 64), center_drawing=True, background_color=red), (160, 64),
             [((30, 32), (255, 0, 0, 255)), ((130, 32), (255, 0, 0, 255)), ((45, 50), (230, 51, 26, 255))]),
        ]
        for name, settings, size, checks in cases:
            with self.subTest(name):
                out = self.save_with(path, **settings)
                got = outside.oracle_json("ai_pdf_documents/pixels", out, json.dumps([p for p, _ in checks]))
                self.assertEqual(tuple(got["size"]), size)
                for (point, expected), value in zip(checks, got["at"]):
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(value, expected)), 2, (point, value))

    @unittest.skipUnless(outside.HAVE_PILLOW, "needs Pillow")
    def test_smoothing_mode_and_text_rendering_hint(self):
        # Hard edges leave only the fills' own colours (and the white page):
        # of paths by the smoothing mode; of glyphs, on a page of text
        # alone, by the text rendering hint.
        text_page = make_pdf(script_text=script(second_shown=False).replace(SHAPES, TEXT_AI), second_shown=False)
        cases = [("paths", make_pdf(), "smoothing_mode", psd.SmoothingMode.ANTI_ALIAS, psd.SmoothingMode.NONE, 12, 20),
                 ("text", text_page, "text_rendering_hint", psd.TextRenderingHint.ANTI_ALIAS,
                  psd.TextRenderingHint.SINGLE_BIT_PER_PIXEL, 2, 10)]
        for name, data, setting, smooth, hard, most_hard, least_smooth in cases:
            with self.subTest(name):
                path = self.write(data)
                counts = [outside.oracle_json("ai_pdf_documents/pixels", self.save_with(path, **{setting: value}),
                                              "[]")["colors"] for value in (smooth, hard)]
                self.assertLessEqual(counts[1], most_hard)
                self.assertGreater(counts[0], least_smooth)

    @unittest.skipUnless(outside.HAVE_PILLOW, "needs Pillow")
    def test_draw_color_paints_until_the_script_sets_a_colour(self):
        # The red rectangle's colour taken out: it paints in the drawing
        # colour (black by default, as PostScript starts); the gray
        # triangle keeps its own.
        path = self.write(make_pdf(script_text=script().replace("0.9 0.2 0.1 Xa\n", "")))
        green = psd.Color.from_argb(255, 0, 160, 0)
        for name, settings, expected in [("default", {}, (0, 0, 0, 255)),
                                         ("green", dict(draw_color=green), (0, 160, 0, 255))]:
            with self.subTest(name):
                out = self.save_with(path, **settings)
                got = outside.oracle_json("ai_pdf_documents/pixels", out, json.dumps([(20, 47), (60, 10)]))
                self.assertEqual(tuple(got["at"][0]), expected)
                self.assertEqual(tuple(got["at"][1]), (128, 128, 128, 255))


if __name__ == "__main__":
    unittest.main()
