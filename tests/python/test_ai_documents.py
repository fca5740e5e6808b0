"""Illustrator documents from Python: files made here from the public
description of the PostScript-based format (header comments, setup, layers
with their Lb flags, paths, colours and a placed raster image), read through
the section model, drawn and compared with Ghostscript's rendering, edited,
saved and read again; and what a disposed document's sections do."""

import math
import os
import re
import shutil
import subprocess
import unittest

import support
import outside

import vemora.psd as psd
ai = psd.fileformats.ai
PngOptions = psd.imageoptions.PngOptions

HAVE_GS = outside.have("gs")

# The operators the script uses, defined in PostScript so that Ghostscript
# draws the same file; a reader of the format interprets them itself.
PROLOG = """%%BeginProlog
/m {moveto} bind def /l {lineto} bind def /L {lineto} bind def
/c {curveto} bind def /C {curveto} bind def
/v {currentpoint 6 2 roll curveto} bind def /V /v load def
/y {2 copy curveto} bind def /Y /y load def
/h {closepath} bind def /H {closepath} bind def
/fc {/fillc exch def} def /sc {/strokec exch def} def
/fillc {0 setgray} def /strokec {0 setgray} def
/g {/fv exch def {fv setgray} fc} bind def /G {/sv exch def {sv setgray} sc} bind def
/Xa {/fb exch def /fg exch def /fr exch def {fr fg fb setrgbcolor} fc} bind def
/XA {/sb exch def /sg exch def /sr exch def {sr sg sb setrgbcolor} sc} bind def
/doF {gsave fillc fill grestore} bind def /doS {gsave strokec stroke grestore} bind def
/f {closepath doF newpath} bind def /F {doF newpath} bind def
/s {closepath doS newpath} bind def /S {doS newpath} bind def
/b {closepath doF doS newpath} bind def /B {doF doS newpath} bind def
/n {newpath} bind def /N {newpath} bind def
/w {setlinewidth} bind def /j {setlinejoin} bind def /J {setlinecap} bind def /M {setmiterlimit} bind def
/d {setdash} bind def /u {} def /U {} def /q {gsave} bind def /Q {grestore} bind def
/Lb {10 {pop} repeat /lb_rest exch def /lb_tmpl exch def /shownflag lb_vis def} bind def
/lb_vis true def
/Ln {pop} bind def /XG {pop pop} bind def
/XI {/mask exch def /bin exch def pop pop pop pop /ih exch def /iw exch def 4 {pop} repeat /xm exch def
  gsave xm concat iw ih 8 [1 0 0 -1 0 0] currentfile /ASCIIHexDecode filter false 3 colorimage grestore} bind def
%%EndProlog
"""

RASTER = """%AI5_BeginRaster
(chip) 0 XG
[6 0 0 6 20 62] 0 0 4 2 4 2 8 3 0 0 0 0 XI
%FF0000FF000000FF000000FFFFFF00FFFF00FFFF00FFFF00
%AI5_EndRaster
"""


def make_ai(hidden_second=False):
    """A document of two layers on an 80x64 page: a filled rectangle, a
    stroked curve, a gray triangle and a placed 4x2 raster image."""
    head = ("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%For: (tester)\n%%Title: (shapes.ai)\n"
            "%%CreationDate: (12/19/26) (10:00 PM)\n%%BoundingBox: 0 0 80 64\n"
            "%%DocumentProcessColors: Cyan Magenta Yellow Black\n%AI3_ColorUsage: Color\n"
            "%AI3_TemplateBox: 40.5 32.5 40.5 32.5\n%AI3_TileBox: 0 0 80 64\n%%EndComments\n")
    setup = ("%%BeginSetup\n%AI5_Setup\n%AI9_Metadata\n%<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
             "%<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
             "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
             "<dc:format>application/postscript</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>\n"
             "%<?xpacket end=\"r\"?>\n%%EndSetup\n")
    # The raster is drawn by the prolog's XI reading the hex that follows,
    # so for Ghostscript the data lines are not comments: see gs_copy.
    layer1 = ("%AI5_BeginLayer\n1 1 1 1 0 0 1 255 0 0 0 50 Lb\n(Shapes) Ln\n"
              "0.9 0.2 0.1 Xa\n4 4 m 40 4 l 40 30 l 4 30 l f\n"
              "0 0 0.8 XA\n3 w 1 J 1 j\n44 8 m 50 40 70 10 76 36 c S\n"
              "0.5 g\n60 60 m 76 44 l 44 44 l f\n"
              "%AI5_EndLayer--\n")
    shown = "0" if hidden_second else "1"
    layer2 = ("%AI5_BeginLayer\n" + shown + " 1 0 1 0 0 2 0 255 0 0 50 Lb\n(Pixels) Ln\n" + RASTER +
              "%AI5_EndLayer--\n")
    trailer = "%%PageTrailer\ngsave annotatepage grestore showpage\n%%Trailer\n%%EOF\n"
    return (head + PROLOG + setup + layer1 + layer2 + trailer).encode("latin-1")


def gs_copy(data):
    """The file as Ghostscript reads it: the raster's hex data as operands
    of XI (in the file they are comment lines), hidden layers left out."""
    text = data.decode("latin-1")
    text = re.sub(r"%AI5_BeginLayer\n0 [^\n]*Lb\n.*?%AI5_EndLayer--\n", "", text, flags=re.S)
    text = text.replace("XI\n%", "XI\n").replace("\n%AI5_EndRaster", ">\n%AI5_EndRaster")
    return text.replace("annotatepage", "").encode("latin-1")


def load(path_or_stream):
    image = psd.Image.load(path_or_stream)
    return ai.AiImage._cast_to(image).value


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = support.temp_folder(self)
        self.path = os.path.join(self.dir, "shapes.ai")
        with open(self.path, "wb") as f:
            f.write(make_ai())


class ReadTest(Fixture):
    def test_format_header_and_sections(self):
        with load(self.path) as image:
            self.assertIsInstance(image, psd.Image)
            self.assertEqual(psd.Image.get_file_format(self.path), psd.FileFormat.AI)
            self.assertEqual(image.file_format, psd.FileFormat.AI)
            self.assertEqual(image.version, ai.AiFormatVersion.PS_ADOBE30)
            self.assertEqual((image.width, image.height), (80, 64))
            self.assertEqual(image.page_count, 1)
            header = image.header
            for name, value in [("creator", "Adobe Illustrator(R) 8.0"), ("title", "shapes.ai"),
                                ("creation_date", "(12/19/26) (10:00 PM)"),
                                ("document_process_colors", "Cyan Magenta Yellow Black"), ("color_usage", "Color")]:
                with self.subTest(name=name):
                    self.assertEqual(getattr(header, name), value)
            box = header.bounding_box
            self.assertEqual((box.x, box.y, box.width, box.height), (0, 0, 80, 64))
            tile = header.tile_box
            self.assertEqual((tile.width, tile.height), (80.0, 64.0))
            self.assertIn("%AI5_Setup", image.setup_section.get_data())
            self.assertTrue(image.finalize_section.get_data().startswith("%%PageTrailer"))
            data = image.data_section
            self.assertIsInstance(data, ai.AiDataSection)
            self.assertNotIsInstance(data, ai.AiSection)
            self.assertIn("(Shapes) Ln", data.get_data())
            self.assertTrue(image.xmp_data.contains_package("http://purl.org/dc/elements/1.1/"))

    def test_layers_and_raster(self):
        with load(self.path) as image:
            layers = image.layers
            self.assertEqual(len(layers), 2)
            first, second = layers
            self.assertIsInstance(first, ai.AiDataSection)
            cases = [(first, "Shapes", True, False, 1, (255, 0, 0)), (second, "Pixels", True, True, 2, (0, 255, 0))]
            for layer, name, shown, locked, index, rgb in cases:
                with self.subTest(layer=name):
                    self.assertEqual(layer.name, name)
                    self.assertEqual(layer.is_shown, shown)
                    self.assertEqual(layer.is_locked, locked)
                    self.assertTrue(layer.is_printed)
                    self.assertTrue(layer.is_preview)
                    self.assertFalse(layer.is_images_dimmed)
                    self.assertEqual(layer.dim_value, 50)
                    self.assertEqual(layer.color_index, index)
                    self.assertEqual(layer.color_number, index)
                    self.assertEqual((layer.red, layer.green, layer.blue), rgb)
            self.assertEqual(len(first.raster_images), 0)
            (raster,) = second.raster_images
            self.assertEqual(raster.name, "chip")
            self.assertEqual((raster.offset_x, raster.offset_y), (20.0, 62.0))
            self.assertIsInstance(raster.width, float)
            self.assertEqual((raster.width, raster.height), (24.0, 12.0))
            self.assertEqual(raster.angle, 0.0)
            self.assertIsInstance(raster.left_bottom_shift, float)
            self.assertEqual(raster.left_bottom_shift, 0.0)
            rect = raster.image_rectangle
            self.assertEqual((rect.width, rect.height), (4, 2))
            pixels = list(raster.pixels)
            self.assertEqual(len(pixels), 8)
            self.assertEqual(pixels[0] & 0xFFFFFFFF, 0xFFFF0000)
            self.assertEqual(pixels[4] & 0xFFFFFFFF, 0xFFFFFF00)

    def test_version_of_the_first_line_and_a_turned_raster(self):
        # The first line names the version; a raster's matrix gives its
        # size and its angle on the page.
        turned = "[%r %r %r %r 20 62]" % (6 * math.cos(math.radians(30)), 6 * math.sin(math.radians(30)),
                                         -6 * math.sin(math.radians(30)), 6 * math.cos(math.radians(30)))
        cases = [("%!PS-Adobe-3.0 EPSF-3.0\n", ai.AiFormatVersion.PS_ADOBE_EPSF),
                 ("%!PS-Adobe-2.0\n", ai.AiFormatVersion.PS_ADOBE20),
                 ("%!PS-Adobe-3.0\n", ai.AiFormatVersion.PS_ADOBE30)]
        for first, version in cases:
            with self.subTest(first.strip()):
                data = make_ai().decode("latin-1").replace("%!PS-Adobe-3.0\n", first, 1)
                path = os.path.join(self.dir, "version.ai")
                with open(path, "wb") as f:
                    f.write(data.replace("[6 0 0 6 20 62]", turned).encode("latin-1"))
                with load(path) as image:
                    self.assertEqual(image.version, version)
                    (raster,) = image.layers[1].raster_images
                    self.assertAlmostEqual(raster.angle, 30.0, places=6)
                    self.assertAlmostEqual(raster.width, 24.0, places=6)
                    self.assertAlmostEqual(raster.height, 12.0, places=6)

    def test_unchanged_document_writes_back_exactly(self):
        with load(self.path) as image:
            out = os.path.join(self.dir, "copy.ai")
            image.save(out)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), make_ai())

    def test_malformed_files_raise(self):
        base = make_ai()
        cases = {
            "layer without its end": base.replace(b"%AI5_EndLayer--\n%%PageTrailer", b"%%PageTrailer"),
            "raster without its end": base.replace(b"%AI5_EndRaster\n", b""),
            "raster data cut short": base.replace(b"%FF0000FF000000FF000000FFFFFF00FFFF00FFFF00FFFF00",
                                                  b"%FF00"),
            "setup without its end": base.replace(b"%%EndSetup\n", b""),
        }
        for name, data in cases.items():
            with self.subTest(name):
                path = os.path.join(self.dir, "bad.ai")
                with open(path, "wb") as f:
                    f.write(data)
                with self.assertRaises(RuntimeError) as caught:
                    psd.Image.load(path)
                self.assertIn("Illustrator", str(caught.exception))


class DisposedTest(Fixture):
    def test_parts_refuse_after_dispose(self):
        with load(self.path) as image:
            header = image.header
            layer = image.layers[0]
            raster = image.layers[1].raster_images[0]
            setup = image.setup_section
            data = image.data_section
        uses = [("header", lambda: header.title), ("layer", lambda: layer.name),
                ("raster", lambda: raster.width), ("setup", lambda: setup.get_data()),
                ("data", lambda: data.get_data()), ("image", lambda: image.layers)]
        for name, use in uses:
            with self.subTest(name):
                with self.assertRaises(RuntimeError):
                    use()


def mean_error(a_png, b_png):
    """The mean absolute difference of two PNGs over RGB, both flattened on
    white (Pillow under Debian's interpreter)."""
    return float(outside.oracle("ai_documents/mean_error", a_png, b_png).decode().strip())


@unittest.skipUnless(HAVE_GS and outside.HAVE_PILLOW, "needs Ghostscript and Pillow")
class RasterizeTest(Fixture):
    def gs_render(self, data):
        src = os.path.join(self.dir, "gs.eps")
        with open(src, "wb") as f:
            f.write(gs_copy(data))
        out = os.path.join(self.dir, "gs.png")
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dDEVICEWIDTHPOINTS=80", "-dDEVICEHEIGHTPOINTS=64",
                        "-dFIXEDMEDIA", "-sDEVICE=png16m", "-r72",
                        "-dGraphicsAlphaBits=4", "-sOutputFile=" + out, src], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return out

    def test_page_matches_ghostscript(self):
        # (case, our file, the file Ghostscript draws)
        gradients, twin = make_gradient_ai()
        cases = [("shapes", make_ai(), make_ai()), ("second layer hidden", make_ai(True), make_ai(True)),
                 ("gradient fills", gradients, twin)]
        for name, data, theirs in cases:
            with self.subTest(name):
                with open(self.path, "wb") as f:
                    f.write(data)
                ours = os.path.join(self.dir, "ours.png")
                with load(self.path) as image:
                    image.save(ours, PngOptions())
                self.assertLessEqual(mean_error(ours, self.gs_render(theirs)), 2.0)

    def test_hiding_a_layer_redraws_the_page(self):
        ours = os.path.join(self.dir, "ours.png")
        with load(self.path) as image:
            image.layers[1].is_shown = False
            image.save(ours, PngOptions())
        self.assertLessEqual(mean_error(ours, self.gs_render(make_ai(hidden_second=True))), 2.0)

    def test_resize_and_rotate_work_on_the_page(self):
        with load(self.path) as image:
            image.resize(40, 32)
            self.assertEqual((image.width, image.height), (40, 32))
            image.rotate_flip(psd.RotateFlipType.ROTATE_90_FLIP_NONE)
            self.assertEqual((image.width, image.height), (32, 40))


def make_placed_ai(bounding_box):
    """A document whose drawing has known bounds, x 10..54 and y 8..50: a
    filled rectangle, a butt-capped line within it and a placed 4x2 raster
    at its top; the page is the bounding box given."""
    head = ("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%%Title: (placed.ai)\n"
            "%%BoundingBox: " + bounding_box + "\n%%EndComments\n")
    layer = ("%AI5_BeginLayer\n1 1 1 1 0 0 1 255 0 0 0 50 Lb\n(Shapes) Ln\n"
             "0.9 0.2 0.1 Xa\n10 8 m 50 8 l 50 30 l 10 30 l f\n"
             "0 0 0.8 XA\n2 w 0 J\n20 20 m 40 20 l S\n" +
             RASTER.replace("[6 0 0 6 20 62]", "[6 0 0 6 30 50]") + "%AI5_EndLayer--\n")
    trailer = "%%PageTrailer\nshowpage\n%%Trailer\n%%EOF\n"
    return (head + PROLOG + "%%BeginSetup\n%%EndSetup\n" + layer + trailer).encode("latin-1")


@unittest.skipUnless(HAVE_GS and outside.HAVE_PILLOW, "needs Ghostscript and Pillow")
class PositioningTest(Fixture):
    def gs_region(self, data, region, scale):
        """Ghostscript's drawing of a part of the drawing space (llx lly urx
        ury in points) at `scale` pixels a point."""
        src = os.path.join(self.dir, "gs.eps")
        with open(src, "wb") as f:
            f.write(gs_copy(data))
        out = os.path.join(self.dir, "gs.png")
        llx, lly, urx, ury = region
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dDEVICEWIDTHPOINTS=%g" % (urx - llx),
                        "-dDEVICEHEIGHTPOINTS=%g" % (ury - lly), "-dFIXEDMEDIA", "-sDEVICE=png16m",
                        "-r%g" % (72 * scale), "-dGraphicsAlphaBits=4", "-sOutputFile=" + out,
                        "-c", "%g %g translate" % (-llx, -lly), "-f", src], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return out

    def save_positioned(self, data, positioning, w, h):
        """The file saved as PNG with this positioning and page size: the
        PNG's path and size."""
        with open(self.path, "wb") as f:
            f.write(data)
        options = psd.imageoptions.CmxRasterizationOptions()
        options.positioning = positioning
        options.page_width, options.page_height = w, h
        png = PngOptions()
        png.vector_rasterization_options = options
        ours = os.path.join(self.dir, "ours.png")
        with load(self.path) as image:
            image.save(ours, png)
        with psd.Image.load(ours) as saved:
            return ours, (saved.width, saved.height)

    def test_page_shows_the_part_the_positioning_chooses(self):
        P = psd.imageoptions.PositioningTypes
        data = make_placed_ai("20 4 100 68")
        # A lone horizontal line 4 points wide with butt caps: 40 by 4.
        text = data.decode("latin-1")
        line = (text[:text.index("0.9 0.2 0.1 Xa")] + "0 0 0.8 XA\n4 w 0 J\n20 30 m 60 30 l S\n" +
                text[text.index("%AI5_EndLayer--"):]).encode("latin-1")
        cases = [
            # name, file, positioning, page size, expected size, region drawn, pixels a point
            ("document page", data, P.DEFINED_BY_DOCUMENT, (0, 0), (80, 64), (20, 4, 100, 68), 1),
            ("document page, twice", data, P.DEFINED_BY_DOCUMENT, (160, 128), (160, 128), (20, 4, 100, 68), 2),
            ("options page from the origin", data, P.DEFINED_BY_OPTIONS, (60, 40), (60, 40), (0, 0, 60, 40), 1),
            ("options page, one side given", data, P.DEFINED_BY_OPTIONS, (36, 0), (36, 64), (0, 0, 36, 64), 1),
            ("drawing bounds", data, P.RELATIVE, (0, 0), (44, 42), (10, 8, 54, 50), 1),
            ("drawing bounds, twice", data, P.RELATIVE, (88, 84), (88, 84), (10, 8, 54, 50), 2),
            ("drawing bounds, width alone", data, P.RELATIVE, (132, 0), (132, 126), (10, 8, 54, 50), 3),
            ("bounds of a stroke take its width", line, P.RELATIVE, (0, 0), (40, 4), (20, 28, 60, 32), 1),
        ]
        for name, source, positioning, (w, h), size, region, scale in cases:
            with self.subTest(name):
                ours, got = self.save_positioned(source, positioning, w, h)
                self.assertEqual(got, size)
                self.assertLessEqual(mean_error(ours, self.gs_region(source, region, scale)), 2.0)

# Gradients: (name, radial, stops as (ramp %, midpoint %, style, colour
# operands)), kept in the setup as the format does (stops listed from the
# end of the ramp) and filled by gradient instances in the script: the
# path's fill waits for the instance's Bg. Colour operands are those of
# the style: 0 gray, 3 c m y k r g b.
GRADIENTS = [
    ("Sunset", False, [(0, 50, 3, (0, 0, 0, 0, 1, 0, 0)), (40, 30, 3, (0, 0, 0, 0, 1, 1, 0)),
                       (100, 50, 3, (0, 0, 0, 0, 0, 0, 1))]),
    ("Glow", True, [(0, 50, 0, (1,)), (100, 50, 0, (0,))]),
]
# (gradient, path, Bh operands or None, Bg operands after the name)
GRADIENT_FILLS = [
    ("Sunset", "4 4 m 40 4 l 40 30 l 4 30 l", None, (4, 17, 20, 72, 0.5, 0, 0, 1, 2, 0)),
    ("Glow", "44 34 m 76 34 l 76 60 l 44 60 l", (3, 2, 0, 0), (60, 47, 0, 12, 1, 0, 0, 1, 0, 0)),
]


def fmt(values):
    return " ".join("%g" % v for v in values)


def stop_rgb(style, values):
    return (values[0],) * 3 if style == 0 else values[-3:]


def ps_ramp(stops):
    """The ramp as a PostScript function: each stretch between stops made
    of two straight parts that meet half mixed at its midpoint."""
    stops = sorted(stops)
    funcs, bounds = [], []
    for (l0, m0, s0, v0), (l1, _, s1, v1) in zip(stops, stops[1:]):
        c0, c1 = stop_rgb(s0, v0), stop_rgb(s1, v1)
        half = tuple((a + b) / 2.0 for a, b in zip(c0, c1))
        mid = (l0 + m0 / 100.0 * (l1 - l0)) / 100.0
        for a, b in ((c0, half), (half, c1)):
            funcs.append("<< /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >>" % (fmt(a), fmt(b)))
        bounds += [mid, l1 / 100.0]
    return ("<< /FunctionType 3 /Domain [0 1] /Functions [%s] /Bounds [%s] /Encode [%s] >>"
            % (" ".join(funcs), fmt(bounds[:-1]), fmt([0, 1] * len(funcs))))


def make_gradient_ai():
    """A page with a linear and a radial gradient fill, and the same page
    for Ghostscript with each gradient written out as a shading."""
    base = make_ai().decode("latin-1")
    setup = ""
    for name, radial, stops in GRADIENTS:
        setup += "%%AI5_BeginGradient: (%s)\n(%s) %d %d Bd\n[\n" % (name, name, int(radial), len(stops))
        for ramp, mid, style, values in reversed(stops):
            setup += "%s %d %g %g %%_Bs\n" % (fmt(values), style, mid, ramp)
        setup += "BD\n%AI5_EndGradient\n"
    ai_body, gs_body = "", ""
    for name, path, hilight, bg in GRADIENT_FILLS:
        ai_body += "1 Bb\n%s f\n" % path
        if hilight:
            ai_body += fmt(hilight) + " Bh\n"
        ai_body += "(%s) %s Bg\n0 BB\n" % (name, fmt(bg))
        radial = dict((g[0], g[1]) for g in GRADIENTS)[name]
        x, y, angle, length = bg[:4]
        if radial:
            fx, fy = x + hilight[0], y + hilight[1]
            coords = "%s 0 %s %s" % (fmt((fx, fy)), fmt((x, y)), fmt((length,)))
        else:
            t = math.radians(angle)
            coords = fmt((x, y, x + length * math.cos(t), y + length * math.sin(t)))
        ramp = ps_ramp(dict((g[0], g[2]) for g in GRADIENTS)[name])
        gs_body += ("%s h gsave clip [%s] concat << /ShadingType %d /ColorSpace /DeviceRGB /Coords [%s] "
                    "/Extend [true true] /Function %s >> shfill grestore newpath\n"
                    % (path, fmt(bg[4:]), 3 if radial else 2, coords, ramp))
    layer = "%AI5_BeginLayer\n1 1 1 1 0 0 0 79 128 255 0 50 Lb\n(Gradients) Ln\n{}%AI5_EndLayer--\n"
    start = base.index("%AI5_BeginLayer")
    end = base.index("%%PageTrailer")
    ai = base[:start] + layer.format(ai_body) + base[end:]
    ai = ai.replace("%%EndSetup", setup + "%%EndSetup")
    gs = base[:start] + layer.format(gs_body) + base[end:]
    return ai.encode("latin-1"), gs.encode("latin-1")


# Text: point-text objects as the format writes them, and operators for
# Ghostscript that set the same text through its own copy of the font.
# Only single-run lines are aligned, and stroked text keeps unit scale.
TEXT_PROLOG = PROLOG.replace("%%EndProlog\n", """/tfonts << /_NimbusSans-Regular /NimbusSans-Regular
  /_NimbusRoman-Bold /NimbusRoman-Bold >> def
/To {pop /tpen 0 def /tline 0 def /tlead 0 def /tpl 0 def /thz 1 def /tcs 0 def /tws 0 def /trise 0 def
  /tmode 0 def /talign 0 def /ttrack 0 def} bind def
/Tp {pop 6 array astore /tmat exch def /tpen 0 def /tline 0 def} bind def
/TP {} def /TO {} def
/Tf {/tsize exch def /tfname exch def} bind def
/Tl {/tpl exch def /tlead exch def} bind def
/Tz {100 div /thz exch def} bind def
/Tc {/tcs exch def} bind def /Tw {/tws exch def} bind def /Ts {/trise exch def} bind def
/Tt {/ttrack exch def} bind def
/Tr {/tmode exch def} bind def /Ta {/talign exch def} bind def
/Tk {exch pop 1000 div tsize mul thz mul tpen add /tpen exch def} bind def
/tspace {tcs ttrack 1000 div tsize mul add} bind def
/twidth {/tw_s exch def tw_s stringwidth pop tw_s length tspace mul add
  0 tw_s {32 eq {1 add} if} forall tws mul add thz mul} bind def
/tshow {/ts exch def gsave tmat concat
  tfonts tfname get findfont tsize scalefont setfont
  talign 0 ne {ts twidth talign 1 eq {2 div} if neg /tpen exch def} if
  thz 1 scale tpen thz div tline trise add moveto
  /tpen_at {currentpoint pop thz mul /tpen exch def} def
  tmode 0 eq {fillc tws 0 32 tspace 0 ts awidthshow tpen_at} if
  tmode 1 eq {ts true charpath tpen_at strokec stroke} if
  tmode 2 eq {ts true charpath tpen_at gsave fillc fill grestore strokec stroke} if
  grestore} bind def
/tnext {/tline tline tlead sub def /tpen 0 def} bind def
/Tx {tshow} bind def /Tj {tshow tnext} bind def /T* {tnext} bind def
/TX {pop /tline tline tlead sub tpl sub def /tpen 0 def} bind def
/TA {pop} def /Ti {pop pop pop} def /Tq {pop} def /TC {pop pop pop} def /TW {pop pop pop} def
%%EndProlog
""")

# (text object, what it shows)
TEXTS = [
    # Two lines through Tj and the paragraph end, the second in red.
    "0 To\n1 0 0 1 6 48 0 Tp\nTP\n0 Tr\n0 g\n/_NimbusSans-Regular 14 Tf\n16 2 Tl\n0 Ta\n100 Tz\n"
    "0 Tc\n0 Tw\n(Vector) Tj\n0.9 0.1 0.1 Xa\n(text) Tx\n(\\r) TX\nTO\n",
    # Scaled, spaced, tracked and raised, with a kern between two runs.
    "0 To\n1 0 0 1 6 14 0 Tp\nTP\n0 Tr\n0 0 0.7 Xa\n/_NimbusRoman-Bold 11 Tf\n80 Tz\n0.5 Tc\n3 Tw\n"
    "40 Tt\n2 Ts\n(A wide) Tx\n1 -80 Tk\n(Va) Tx\nTO\n",
    # Turned and outlined.
    "0 To\n0.9659 0.2588 -0.2588 0.9659 86 8 0 Tp\nTP\n1 Tr\n0 0.5 0 XA\n1 w\n"
    "/_NimbusSans-Regular 20 Tf\n(Edge) Tx\nTO\n",
    # Centred on its origin, filled and stroked.
    "0 To\n1 0 0 1 116 50 0 Tp\nTP\n2 Tr\n1 1 0 Xa\n0 0 0 XA\n0.5 w\n1 Ta\n/_NimbusSans-Regular 16 Tf\n"
    "(Mid) Tx\nTO\n",
]


def make_text_ai(texts=TEXTS, prolog=TEXT_PROLOG):
    """A 160x64 page of one layer holding text objects."""
    base = make_ai().decode("latin-1").replace("%%BoundingBox: 0 0 80 64", "%%BoundingBox: 0 0 160 64")
    layer = "%AI5_BeginLayer\n1 1 1 1 0 0 0 79 128 255 0 50 Lb\n(Text) Ln\n" + "".join(texts) + "%AI5_EndLayer--\n"
    start, end = base.index("%AI5_BeginLayer"), base.index("%%PageTrailer")
    text = base[:start] + layer + base[end:]
    return text.replace(PROLOG, prolog).encode("latin-1")


# Area text (type 1): the path between Tp and TP is the area; the text is
# set into lines across it from its top, the first baseline one text size
# down, then a leading apart (and the paragraph leading after a "\r"),
# breaking before a word that would cross the area's right side; lines
# below the area are not drawn. Procedures of one font and colour per
# text object, aligned left, centred or right. Text on a path (type 2):
# the path between Tp and TP carries the glyphs from its start (where the
# text matrix's origin is), each turned to the direction of the path at
# its origin; what passes the path's end is not drawn.
AREA_PROLOG = TEXT_PROLOG.replace("%%EndProlog\n", r"""/tpoint_To /To load def /tpoint_Tp /Tp load def /tpoint_Tx /Tx load def
/ttype 0 def /tdef false def /tarea false def
/To {dup /ttype exch def tpoint_To /tarea false def /tfirst true def /tstarted false def /tgap 0 def
  /tbuf () def /thasword false def /tonp false def} bind def
/Tp {tpoint_Tp /tdef ttype 1 eq def /tdefp ttype 2 eq def} bind def
/ttrackpts {flattenpath /tpts [{2 array astore} {2 array astore} {} {} pathforall] def /tonp true def} bind def
/tareabox {pathbbox tmat 5 get sub /tat exch def tmat 4 get sub /tar exch def
  tmat 5 get sub /tab exch def tmat 4 get sub /tal exch def /tarea true def} bind def
/N {tdef {tareabox /tdef false def} if tdefp {ttrackpts /tdefp false def} if newpath} bind def
/tcat {/tc_b exch def /tc_a exch def tc_a length tc_b length add string
  dup 0 tc_a putinterval dup tc_a length tc_b putinterval} bind def
/ttrim {{dup length 0 eq {exit} if dup dup length 1 sub get 32 ne {exit} if
  dup length 1 sub 0 exch getinterval} loop} bind def
/tnewline {tfirst {/tline tat tsize sub def /tfirst false def} {/tline tline tlead sub tgap sub def} ifelse
  /tgap 0 def} bind def
/tflush {thasword tline tab ge and {
    /tl_s tbuf ttrim def
    gsave tmat concat tfonts tfname get findfont tsize scalefont setfont
    /tl_x tal talign 1 eq {tar tal sub tl_s twidth sub 2 div add} if
      talign 2 eq {tar tal sub tl_s twidth sub add} if def
    thz 1 scale tl_x thz div tline trise add moveto
    fillc tws 0 32 tspace 0 tl_s awidthshow grestore} if
  /tbuf () def /thasword false def} bind def
/tword {/tw_w exch def tw_w length 0 gt {
    tstarted not {tnewline /tstarted true def}
      {thasword {tfonts tfname get findfont tsize scalefont setfont
        tbuf tw_w tcat twidth tar tal sub gt {tflush tnewline} if} if} ifelse
    /tbuf tbuf tw_w tcat def /thasword true def} if} bind def
/tpara {/tp_s exch def
  {tp_s ( ) search {exch pop exch /tp_s exch def tword /tbuf tbuf ( ) tcat def} {tword exit} ifelse} loop} bind def
/tbreak {tstarted not {tnewline} if tflush /tstarted false def /tgap tpl def} bind def
/tflow {/tf_s exch def
  {tf_s (\r) search {exch pop exch /tf_s exch def tpara tbreak} {tpara exit} ifelse} loop} bind def
/tplace {/tq_at exch def /tq_acc 0 def
  1 1 tpts length 1 sub {/tq_k exch def
    tpts tq_k 1 sub get aload pop /tq_ay exch def /tq_ax exch def
    tpts tq_k get aload pop /tq_by exch def /tq_bx exch def
    /tq_len tq_bx tq_ax sub dup mul tq_by tq_ay sub dup mul add sqrt def
    tq_at tq_acc tq_len add le tq_len 0 gt and {
      /tq_u tq_at tq_acc sub tq_len div def
      gsave tq_ax tq_bx tq_ax sub tq_u mul add tq_ay tq_by tq_ay sub tq_u mul add translate
      tq_by tq_ay sub tq_bx tq_ax sub atan rotate thz 1 scale 0 trise moveto
      fillc tq_c show grestore exit} if
    /tq_acc tq_acc tq_len add def} for} bind def
/tonpath {/tq_s exch def tfonts tfname get findfont tsize scalefont setfont
  0 1 tq_s length 1 sub {tq_s exch 1 getinterval /tq_c exch def
    tpen tplace /tpen tpen tq_c twidth add def} for} bind def
/Tx {tarea {tflow} {tonp {tonpath} {tpoint_Tx} ifelse} ifelse} bind def
/TO {tarea {tflush} if} bind def
%%EndProlog
""")

# (area text object, what it shows)
AREA_TEXTS = [
    # Two paragraphs wrapped across a tall area, the last line below it.
    "1 To\n1 0 0 1 0 0 0 Tp\n6 2 m 78 2 L 78 60 L 6 60 L 6 2 L N\nTP\n0 Tr\n0 g\n/_NimbusSans-Regular 10 Tf\n"
    "10 3 Tl\n0 Ta\n100 Tz\n0 Tc\n0 Tw\n(Words that cross the side of the area go on.\\rAnd a paragraph after it"
    " runs out of room) Tx\nTO\n",
    # Centred, its text matrix moved: the area stays where the path is.
    "1 To\n1 0 0 1 90 10 0 Tp\n86 34 m 156 34 L 156 62 L 86 62 L 86 34 L N\nTP\n0 Tr\n0.8 0.1 0.1 Xa\n"
    "/_NimbusRoman-Bold 11 Tf\n12 0 Tl\n1 Ta\n(Centred lines of bold text) Tx\nTO\n",
    # Right, spaced and narrowed.
    "1 To\n1 0 0 1 0 0 0 Tp\n86 2 m 156 2 L 156 30 L 86 30 L 86 2 L N\nTP\n0 Tr\n0 0 0.7 Xa\n"
    "/_NimbusSans-Regular 9 Tf\n10 0 Tl\n2 Ta\n90 Tz\n0.4 Tc\n2 Tw\n(Set to the right side, word by word) Tx\nTO\n",
]
# (text on a path, what it shows)
PATH_TEXTS = [
    # Up, along, down and up again; the text runs past the path's end.
    "2 To\n1 0 0 1 8 30 0 Tp\n8 30 m 40 50 L 80 50 L 110 20 L 150 40 L N\nTP\n0 Tr\n0.1 0.5 0.1 Xa\n"
    "/_NimbusSans-Regular 10 Tf\n(Letters that follow the path to its end and past it) Tx\nTO\n",
    # Narrowed and spaced, in two runs of two colours.
    "2 To\n1 0 0 1 10 4 0 Tp\n10 4 m 70 16 L 140 6 L N\nTP\n0 Tr\n0 0 0.7 Xa\n/_NimbusRoman-Bold 9 Tf\n"
    "80 Tz\n0.5 Tc\n(Two runs) Tx\n0.8 0.1 0.1 Xa\n( on one path) Tx\nTO\n",
]


@unittest.skipUnless(HAVE_GS and outside.HAVE_PILLOW, "needs Ghostscript and Pillow")
class TextTest(Fixture):
    def render_both(self, data, scale=3):
        """Our drawing and Ghostscript's of the file, at `scale` pixels a point."""
        path = os.path.join(self.dir, "text.ai")
        with open(path, "wb") as f:
            f.write(data)
        ours = os.path.join(self.dir, "ours.png")
        options = psd.imageoptions.CmxRasterizationOptions()
        options.page_size = psd.SizeF(160 * scale, 64 * scale)
        png = PngOptions()
        png.vector_rasterization_options = options
        with load(path) as image:
            self.assertEqual((image.width, image.height), (160, 64))
            image.save(ours, png)
        src = os.path.join(self.dir, "gs.eps")
        with open(src, "wb") as f:
            f.write(gs_copy(data))
        theirs = os.path.join(self.dir, "gs.png")
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dDEVICEWIDTHPOINTS=160",
                        "-dDEVICEHEIGHTPOINTS=64", "-dFIXEDMEDIA", "-sDEVICE=png16m", "-r%d" % (72 * scale),
                        "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-sOutputFile=" + theirs, src], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        return ours, theirs

    def test_text_matches_ghostscript(self):
        blank, _ = self.render_both(make_text_ai([]))
        blank_copy = os.path.join(self.dir, "blank.png")
        shutil.copy(blank, blank_copy)
        for k, texts in enumerate([[text] for text in TEXTS] + [TEXTS]):
            with self.subTest(text=k):
                ours, theirs = self.render_both(make_text_ai(texts))
                error = mean_error(ours, theirs)
                self.assertLessEqual(error, 2.0)
                # The text is there: a page without it is much further off.
                self.assertGreater(mean_error(blank_copy, theirs), 2 * error)


    def test_area_text_and_text_on_a_path_match_ghostscript(self):
        blank, _ = self.render_both(make_text_ai([], AREA_PROLOG))
        blank_copy = os.path.join(self.dir, "blank.png")
        shutil.copy(blank, blank_copy)
        for k, texts in enumerate([[text] for text in AREA_TEXTS + PATH_TEXTS]):
            with self.subTest(text=k):
                ours, theirs = self.render_both(make_text_ai(texts, AREA_PROLOG))
                error = mean_error(ours, theirs)
                self.assertLessEqual(error, 2.0)
                self.assertGreater(mean_error(blank_copy, theirs), 2 * error)


class EditTest(Fixture):
    def test_edit_save_and_read_again(self):
        out = os.path.join(self.dir, "edited.ai")
        with load(self.path) as image, load(self.path) as other:
            header = image.header
            header.title = "edited.ai"
            header.creator = "Adobe Illustrator(R) 9.0"
            header.color_usage = None
            layer = image.layers[0]
            layer.name = "Renamed (1)"
            layer.is_locked = True
            layer.dim_value = 30
            layer.red, layer.green, layer.blue = 1, 2, 3
            image.layers[0].add_raster_image(image.layers[1].raster_images[0])
            image.add_layer(other.layers[1])
            image.save(out)
        with load(out) as back:
            self.assertEqual(back.header.title, "edited.ai")
            self.assertEqual(back.header.creator, "Adobe Illustrator(R) 9.0")
            self.assertEqual(back.header.color_usage, "")
            self.assertEqual(back.header.creation_date, "(12/19/26) (10:00 PM)")
            names = [layer.name for layer in back.layers]
            self.assertEqual(names, ["Renamed (1)", "Pixels", "Pixels"])
            first = back.layers[0]
            self.assertTrue(first.is_locked)
            self.assertEqual(first.dim_value, 30)
            self.assertEqual((first.red, first.green, first.blue), (1, 2, 3))
            (raster,) = first.raster_images
            self.assertEqual((raster.offset_x, raster.offset_y, raster.width), (20.0, 62.0, 24.0))
            self.assertEqual(list(raster.pixels), list(back.layers[1].raster_images[0].pixels))

    def test_color_number_is_written_back(self):
        out = os.path.join(self.dir, "colors.ai")
        with load(self.path) as image:
            first, second = image.layers
            first.color_number = 5
            second.color_index = -1
            self.assertEqual(first.color_index, 5)
            self.assertEqual(second.color_number, -1)
            with self.assertRaises(OverflowError):
                first.color_number = 2 ** 31
            with self.assertRaises(TypeError):
                first.color_number = "5"
            self.assertEqual(first.color_number, 5)
            image.save(out)
        with open(out, "rb") as f:
            text = f.read().decode("latin-1")
        self.assertIn("1 1 1 1 0 0 5 255 0 0 0 50 Lb", text)
        self.assertIn("1 1 0 1 0 0 -1 0 255 0 0 50 Lb", text)
        with load(out) as back:
            self.assertEqual([layer.color_number for layer in back.layers], [5, -1])

    def test_left_bottom_shift_of_a_slanted_raster(self):
        # The 4x2 image's left side runs from (20, 62) down by 2 * (c, d):
        # c = -3 moves its lower end 6 points right, c = 3 six points left.
        for c, shift in ((-3, 6.0), (3, -6.0), (0, 0.0)):
            with self.subTest(c=c):
                data = make_ai().replace(b"[6 0 0 6 20 62]", b"[6 0 %d 6 20 62]" % c)
                with open(self.path, "wb") as f:
                    f.write(data)
                with load(self.path) as image:
                    raster = image.layers[1].raster_images[0]
                    self.assertEqual(raster.left_bottom_shift, shift)

    def test_new_document(self):
        image = ai.AiImage()
        self.assertEqual(len(image.layers), 0)
        self.assertEqual(image.version, ai.AiFormatVersion.PS_ADOBE30)
        with self.assertRaises(TypeError):
            ai.AiImage(1)

    def test_module_surface(self):
        self.assertEqual(ai.__package__, "vemora.psd.fileformats")
        self.assertFalse(hasattr(ai, "__path__"))
        self.assertEqual(ai.AiImage._implicit_interfaces,
                         {psd.IObjectWithBounds, psd._drelon._interop._IDisposableWrapper})
        self.assertEqual(ai.AiFormatVersion(3), ai.AiFormatVersion.PDF14)
        for cls in (ai.AiSection, ai.AiLayerSection, ai.AiRasterImageSection, ai.AiHeader):
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(TypeError):
                    cls()


if __name__ == "__main__":
    unittest.main()
