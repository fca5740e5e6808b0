"""PSD documents from Python: PsdImage opened from every corpus file by
path and by stream, its header against what the collecting project read,
unchanged saves, header edits through a save, the header values no reader
opens refused at save, the constructors and their overload decisions,
image resources as ResourceBlock objects, PsdOptions, PNG export of the
composite and the merged image's transparency at every depth."""

import glob
import io
import json
import os
import pathlib
import shutil
import struct
import subprocess
import tempfile
import unittest

import vemora.psd as psd
import outside
import support
from outside import HAVE_PILLOW, PILLOW_PYTHON as SYSTEM_PYTHON

ColorModes = psd.fileformats.psd.ColorModes
CompressionMethod = psd.fileformats.psd.CompressionMethod
PsdImage = psd.fileformats.psd.PsdImage
PsdVersion = psd.fileformats.psd.PsdVersion
BlendMode = psd.fileformats.core.blending.BlendMode
ResourceBlock = psd.fileformats.psd.ResourceBlock
PngOptions = psd.imageoptions.PngOptions
PsdOptions = psd.imageoptions.PsdOptions

CORPUS = support.CORPUS


def corpus_files():
    return sorted(glob.glob(os.path.join(CORPUS, "**", "*.ps[db]"), recursive=True))


def agpsd_cases():
    out = []
    for d in sorted(glob.glob(os.path.join(CORPUS, "agpsd", "*"))):
        src = [f for f in (os.path.join(d, "src.psd"), os.path.join(d, "src.psb")) if os.path.exists(f)]
        if src and os.path.exists(os.path.join(d, "data.json")):
            out.append((d, src[0]))
    return out


def header(data):
    """version, channels, height, width, depth, colour mode of a file's header."""
    version, = struct.unpack(">H", data[4:6])
    channels, height, width, depth, mode = struct.unpack(">HIIHH", data[12:26])
    return version, channels, height, width, depth, mode


def small(files, limit=400000):
    return [f for f in files if os.path.getsize(f) < limit]


def read_bytes(path):
    with open(path, "rb") as fh:
        return fh.read()


def opened(source):
    return PsdImage(source)


class ModuleShapeTest(unittest.TestCase):

    def test_types_modules_and_static_attributes(self):
        ffpsd = psd.fileformats.psd
        state = ResourceBlock.ResourceBlockState
        self.assertEqual(state.CACHED, 1)
        self.assertIs(state(0), state.NORMAL)
        self.assertFalse(hasattr(ffpsd, "ResourceBlockState"))
        self.assertEqual(ffpsd.__path__, [])
        self.assertEqual(ffpsd.__package__, "vemora.psd.fileformats.psd")
        self.assertEqual(set(PsdImage._additional_interfaces),
                         {psd.IObjectWithBounds, psd.IRasterImageArgb32PixelLoader, psd.IRasterImageRawDataLoader,
                          psd._drelon._interop._IDisposableWrapper})
        self.assertEqual(set(PsdImage._implicit_interfaces), set(PsdImage._additional_interfaces))
        self.assertTrue(issubclass(PsdImage, psd.RasterCachedImage))
        self.assertEqual(PsdImage.DEFAULT_VERSION, 1)
        self.assertEqual(ResourceBlock.RESOUCE_BLOCK_SIGNATURE, 0x3842494D)      # "8BIM"
        self.assertEqual(ResourceBlock.RESOUCE_BLOCK_ME_SA_SIGNATURE, 0x4D655361)  # "MeSa"
        with self.assertRaises(TypeError):
            ResourceBlock()


class CorpusTest(unittest.TestCase):

    def setUp(self):
        self.files = corpus_files()
        if not self.files:
            self.skipTest("no corpus at " + CORPUS)

    def test_every_file_opens_from_a_path_and_a_stream(self):
        for path in self.files:
            data = read_bytes(path)
            version, channels, height, width, depth, mode = header(data)
            for kind, source in (("path", path), ("BytesIO", io.BytesIO(data))):
                with self.subTest(file=os.path.relpath(path, CORPUS), source=kind):
                    with opened(source) as image:
                        self.assertIs(type(image), PsdImage)
                        self.assertEqual((image.width, image.height), (width, height))
                        self.assertEqual(image.channels_count, channels)
                        self.assertEqual(image.bits_per_channel, depth)
                        self.assertEqual(int(image.color_mode), mode)
                        self.assertEqual(image.version, version)
                        self.assertEqual(image.bits_per_pixel, channels * depth)
                        self.assertEqual(image.file_format, psd.FileFormat.PSD)

    def test_the_generic_loader_gives_an_image_the_casts_make_a_document(self):
        path = self.files[0]
        with psd.Image.load(path) as image:
            self.assertIs(type(image), psd.Image)
            document = PsdImage._cast_to(image).value
            self.assertIs(type(document), PsdImage)
            self.assertEqual(document.width, header(read_bytes(path))[3])
            self.assertIs(type(PsdImage._cast_as(image).value), PsdImage)
        with psd.Image.load(io.BytesIO(read_bytes(path))) as image:
            self.assertEqual(PsdImage._cast_to(image).value.version, header(read_bytes(path))[0])

    def test_headers_equal_what_the_collecting_project_read(self):
        cases = agpsd_cases()
        self.assertGreater(len(cases), 10)
        for folder, path in cases:
            with open(os.path.join(folder, "data.json"), encoding="utf-8") as fh:
                data = json.load(fh)
            with self.subTest(case=os.path.basename(folder)), PsdImage(path) as image:
                self.assertEqual(image.width, data["width"])
                self.assertEqual(image.height, data["height"])
                self.assertEqual(image.channels_count, data["channels"])
                self.assertEqual(image.bits_per_channel, data["bitsPerChannel"])
                self.assertEqual(int(image.color_mode), data["colorMode"])

    def test_unchanged_saves_are_byte_identical(self):
        # The engine's own corpus test holds every file to this.
        for path in small(self.files):
            data = read_bytes(path)
            with self.subTest(file=os.path.relpath(path, CORPUS)), PsdImage(io.BytesIO(data)) as image:
                out = io.BytesIO()
                image.save(out)
                self.assertEqual(out.getvalue(), data)
                # Options made from the document write it as it is, too.
                out = io.BytesIO()
                image.save(out, PsdOptions(image))
                self.assertEqual(out.getvalue(), data)

    def test_saves_in_every_compression_and_as_psb_read_back_equal(self):
        methods = [CompressionMethod.RAW, CompressionMethod.RLE, CompressionMethod.ZIP_WITHOUT_PREDICTION,
                   CompressionMethod.ZIP_WITH_PREDICTION]
        for path in small(self.files, 60000)[:6]:
            data = read_bytes(path)
            with PsdImage(io.BytesIO(data)) as image:
                for method in methods:
                    for version in (PsdVersion.PSD, PsdVersion.PSB):
                        with self.subTest(file=os.path.relpath(path, CORPUS), method=method, version=version):
                            options = PsdOptions(image)
                            options.compression_method = method
                            options.psd_version = version
                            out = io.BytesIO()
                            image.save(out, options)
                            with PsdImage(io.BytesIO(out.getvalue())) as back:
                                self.assertEqual(back.version, int(version))
                                if method in (CompressionMethod.RAW, CompressionMethod.RLE):
                                    # The merged image is written raw or RLE only, as Photoshop does.
                                    self.assertEqual(back.compression, method)
                                self.assertEqual((back.width, back.height, back.channels_count,
                                                  back.bits_per_channel, back.color_mode),
                                                 (image.width, image.height, image.channels_count,
                                                  image.bits_per_channel, image.color_mode))
                                self.assertEqual(len(back.image_resources), len(image.image_resources))


# Section-level blocks whose length is 8 bytes in a PSB.
LONG_IN_PSB = {b"LMsk", b"Lr16", b"Lr32", b"Layr", b"Mt16", b"Mt32", b"Mtrn", b"Alph", b"FMsk", b"lnk2", b"FEid",
               b"FXid", b"PxSD"}


def section_blocks(data):
    """(key, offset, length) of each block of the layer and mask section, and
    the bytes between each block's data and the next block."""
    psb = struct.unpack(">H", data[4:6])[0] == 2
    width = 8 if psb else 4

    def length(at, n):
        return int.from_bytes(data[at:at + n], "big")

    at = 26 + 4 + length(26, 4)
    at += 4 + length(at, 4)
    end = at + width + length(at, width)
    at += width
    at += width + length(at, width)  # the layer info
    at += 4 + length(at, 4)  # the global layer mask
    blocks, gaps = [], []
    while at + 12 <= end:
        key = data[at + 4:at + 8]
        n = 8 if psb and key in LONG_IN_PSB else 4
        size = length(at + 8, n)
        blocks.append((key, at, size))
        at += 8 + n + size
        following = at
        while at < end and at - following < 4 and data[at] == 0 and data[at:at + 4] not in (b"8BIM", b"8B64"):
            at += 1
        gaps.append(data[following:at])
        if at + 12 <= end and data[at:at + 4] not in (b"8BIM", b"8B64"):
            raise AssertionError("no block at %d after the %r block" % (at, key))
    return blocks, gaps


class LayerBlockFramingTest(unittest.TestCase):
    """The records of deep documents live in a section-level block that
    Photoshop pads after its length; records rebuilt to another length are
    padded for their own length, the blocks after them where they belong."""

    def test_rebuilt_layer_blocks_leave_the_following_blocks_in_place(self):
        ZIP = CompressionMethod.ZIP_WITH_PREDICTION
        cases = [(name, method, version, mode)
                 for name in ("16bits", "32bits")
                 for method, version, mode in ((CompressionMethod.RAW, PsdVersion.PSD, None),
                                               (CompressionMethod.RLE, PsdVersion.PSD, None),
                                               (ZIP, PsdVersion.PSB, None),
                                               (CompressionMethod.RLE, PsdVersion.PSD, ColorModes.CMYK))]
        for name, method, version, mode in cases:
            path = os.path.join(CORPUS, "agpsd", name, "src.psd")
            if not os.path.exists(path):
                self.skipTest("no corpus at " + CORPUS)
            with self.subTest(file=name, method=method.name, version=version.name, mode=mode and mode.name):
                source, _ = section_blocks(read_bytes(path))
                with PsdImage(path) as image:
                    layers = len(image.layers)
                    options = PsdOptions(image)
                    options.compression_method = method
                    options.psd_version = version
                    if mode is not None:
                        options.color_mode = mode
                        options.channels_count = 5
                    out = io.BytesIO()
                    image.save(out, options)
                blocks, gaps = section_blocks(out.getvalue())
                self.assertEqual([b[0] for b in blocks], [b[0] for b in source])
                first = blocks[0][1]
                for (key, at, size), gap in zip(blocks, gaps):
                    self.assertEqual((at - first) % 4, 0, key)
                    self.assertEqual(gap, bytes((4 - size % 4) % 4), key)
                with PsdImage(io.BytesIO(out.getvalue())) as back:
                    self.assertEqual(len(back.layers), layers)


class HeaderTest(unittest.TestCase):

    def setUp(self):
        files = small(corpus_files(), 100000)
        if not files:
            self.skipTest("no corpus at " + CORPUS)
        self.data = read_bytes(files[0])

    def reopened(self, image, *options):
        out = io.BytesIO()
        image.save(out, *options)
        return PsdImage(io.BytesIO(out.getvalue()))

    def test_header_edits_survive_a_save(self):
        with PsdImage(io.BytesIO(self.data)) as image:
            image.global_angle = 45
            image.horizontal_resolution = 300.0
            image.vertical_resolution = 150.0
            image.version = 2
            for back in (self.reopened(image), self.reopened(image, PsdOptions(image))):
                with back:
                    self.assertEqual(back.global_angle, 45)
                    self.assertEqual(back.horizontal_resolution, 300.0)
                    self.assertEqual(back.vertical_resolution, 150.0)
                    self.assertEqual(back.version, 2)
                    self.assertEqual(header(self._saved(back))[0], 2)

    def _saved(self, image):
        out = io.BytesIO()
        image.save(out)
        return out.getvalue()

    def test_a_new_version_frames_what_the_file_kept_for_it(self):
        # RLE rows and section-level blocks are framed by the version; bytes
        # kept from the file are reframed for the version set on the header.
        def pixels(image):
            return [list(layer.load_argb_32_pixels(psd.Rectangle(0, 0, layer.width, layer.height)))
                    for layer in image.layers], list(image.load_argb_32_pixels(psd.Rectangle(0, 0, 8, 8)))

        cases = [("agpsd/animation-effects/src.psd", 2), ("psdtools/1layer.psb", 1), ("agpsd/16bits/src.psd", 2)]
        for name, version in cases:
            path = os.path.join(CORPUS, name)
            with self.subTest(file=name, version=version):
                with PsdImage(path) as original:
                    expected = pixels(original)
                with PsdImage(path) as image:
                    image.version = version  # before anything is decoded
                    self.assertEqual(pixels(image), expected)
                    for options in ((), (PsdOptions(image),)):
                        data = io.BytesIO()
                        image.save(data, *options)
                        blocks, gaps = section_blocks(data.getvalue())
                        self.assertTrue(blocks)
                        with PsdImage(io.BytesIO(data.getvalue())) as back:
                            self.assertEqual(back.version, version)
                            self.assertEqual(pixels(back), expected)

    def test_rows_packed_for_one_version_are_packed_again_for_the_other(self):
        # A conversion packs the layers as the save writes them; a layer
        # brought from a document of the other version keeps the rows of
        # its file. Either way the file written counts its rows in its own
        # width.
        def layer_pixels(image):
            return [list(layer.load_argb_32_pixels(psd.Rectangle(0, 0, layer.width, layer.height)))
                    for layer in image.layers if layer.width and layer.height]

        psb = os.path.join(CORPUS, "psdtools", "semi-transparent-layers.psb")
        psd_path = os.path.join(CORPUS, "psdtools", "semi-transparent-layers.psd")
        if not (os.path.exists(psb) and os.path.exists(psd_path)):
            self.skipTest("no corpus at " + CORPUS)
        for path, header, written in ((psb, PsdVersion.PSD, PsdVersion.PSB), (psd_path, PsdVersion.PSB, PsdVersion.PSD)):
            with self.subTest(file=os.path.basename(path), header=header.name, written=written.name):
                def converted(set_header):
                    with PsdImage(path) as image:
                        if set_header:
                            image.version = int(header)
                        options = PsdOptions(image)
                        options.color_mode = ColorModes.GRAYSCALE
                        options.channels_count = 2
                        options.psd_version = written
                        out = io.BytesIO()
                        image.save(out, options)
                    with PsdImage(io.BytesIO(out.getvalue())) as back:
                        return int(back.version), layer_pixels(back)
                # Compared whole: a diff of lists this long takes minutes.
                got, want = converted(True), converted(False)
                self.assertEqual(got[0], want[0])
                self.assertTrue(got[1] == want[1], "the layers' pixels differ")
        # A layer of the PSD added to the PSB, and the other way round.
        for into, source in ((psb, psd_path), (psd_path, psb)):
            with self.subTest(into=os.path.basename(into)):
                with PsdImage(source) as other, PsdImage(into) as image:
                    layer = next(l for l in other.layers if l.name == "Rectangle 1")
                    expected = list(layer.load_argb_32_pixels(psd.Rectangle(0, 0, layer.width, layer.height)))
                    image.add_layer(layer)
                    out = io.BytesIO()
                    image.save(out)
                with PsdImage(io.BytesIO(out.getvalue())) as back:
                    added = back.layers[-1]
                    got = list(added.load_argb_32_pixels(psd.Rectangle(0, 0, added.width, added.height)))
                    self.assertTrue(got == expected, "the layer's pixels differ")

    def test_values_no_reader_opens_are_refused_at_save_and_nothing_is_written(self):
        with PsdImage(io.BytesIO(self.data)) as image:
            cases = [("version", "version", 7, "version 7"), ("version", "version", 300, "version 0"),
                     ("channels_count", "channels_count", 0, "channel count 0"),
                     ("channels_count", "channels_count", -3, "channel count -3"),
                     ("channel_bits_count", "channel_bits_count", 5, "5 bits per channel")]
            for name, attribute, value, message in cases:
                with self.subTest(option=name, value=value):
                    options = PsdOptions(image)
                    setattr(options, attribute, value)
                    self.assertEqual(getattr(options, attribute), value)
                    out = io.BytesIO()
                    with self.assertRaises(RuntimeError) as caught:
                        image.save(out, options)
                    self.assertIn(message, str(caught.exception))
                    self.assertEqual(out.getvalue(), b"")
            # The document's own version: kept as set, refused by every save.
            image.version = 9
            self.assertEqual(image.version, 9)
            out = io.BytesIO()
            with self.assertRaises(RuntimeError) as caught:
                image.save(out)
            self.assertIn("version 9", str(caught.exception))
            self.assertEqual(out.getvalue(), b"")
            image.version = 1
            out = io.BytesIO()
            image.save(out)
            self.assertEqual(out.getvalue(), self.data)

    def test_transparency_and_colour_mode(self):
        with PsdImage(io.BytesIO(self.data)) as image:
            image.color_mode = image.color_mode  # the same mode changes nothing
            # Another mode converts the layers and the merged image.
            other = ColorModes.CMYK if image.color_mode != ColorModes.CMYK else ColorModes.RGB
            convertible = image.color_mode in (ColorModes.RGB, ColorModes.CMYK, ColorModes.GRAYSCALE, ColorModes.LAB)
            if convertible:
                image.color_mode = other
                self.assertEqual(image.color_mode, other)
                out = io.BytesIO()
                image.save(out)
                self.assertEqual(header(out.getvalue())[5], int(other))
            else:
                with self.assertRaises(RuntimeError):
                    image.color_mode = other
        with PsdImage(4, 3) as blank:
            self.assertFalse(blank.has_transparency_data)
            # Only the sign of the layer count says so: a document without
            # layers cannot, and is not told it did.
            with self.assertRaises(RuntimeError):
                blank.has_transparency_data = True
            self.assertFalse(blank.has_transparency_data)
        with PsdImage(4, 3, None, ColorModes.RGB, 8, 3, 1, CompressionMethod.RLE) as opaque:
            with self.assertRaises(RuntimeError):
                opaque.has_transparency_data = True


@unittest.skipUnless(outside.HAVE_PSD_TOOLS, "needs psd-tools")
class NewDocumentMergedImageTest(unittest.TestCase):
    """No editor drew the merged image of a document made here: a save draws
    it from the layers, text included, so readers that show the merged image
    see what the layers show."""

    def test_the_merged_image_of_a_new_document_shows_its_text(self):
        with PsdImage(60, 24) as image:
            title = image.add_text_layer("Hi there", psd.Rectangle(2, 4, 56, 16))
            title.update_text("Hi there", 12.0, psd.Color.red)
            out = io.BytesIO()
            image.save(out, PsdOptions(image))
            ours = [p & 0xFFFFFFFF for p in image.load_argb_32_pixels(image.bounds)]
        # The merged image carries the composite's transparency beside its
        # colour (stored over white), so the reader sees the layers' pixels,
        # transparent where they are; its colour is checked where the alpha
        # leaves enough of it to compare.
        theirs = [p for row in outside.oracle_json("psd_document/psd_tools_merged", input=out.getvalue())
                  for p in row]
        expected = [[(p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24] for p in ours]
        self.assertGreater(sum(1 for p in expected if p[3]), 20)
        self.assertLessEqual(max(abs(p[3] - q[3]) for p, q in zip(theirs, expected)), 2)
        self.assertLessEqual(max(abs(a - b) for p, q in zip(theirs, expected) if q[3] >= 16
                                 for a, b in zip(p[:3], q[:3])), 2)


class FlatnessTest(unittest.TestCase):
    """A document is flat with no layers, or with one layer that shows its
    pixels over the whole canvas and nothing else; flattening makes one."""

    CASES = [("psdtools/1layer.psd", True),                  # the background layer alone
             ("psdtools/transparentbg-gimp.psd", True),      # one transparent layer over the canvas
             ("agpsd/count/src.psd", True),                  # no layers
             ("psdtools/layers/pixel-layer.psd", False),     # one layer short of the canvas
             ("agpsd/layer-mask/src.psd", False),            # one layer with a mask
             ("psdtools/layers/pattern-fill.psd", False),    # a fill layer
             ("psdtools/layers/vibrance.psd", False),        # an adjustment layer
             ("agpsd/layers/src.psd", False)]                # several layers

    def test_flat_documents(self):
        for name, flat in self.CASES:
            path = os.path.join(CORPUS, name)
            if not os.path.exists(path):
                self.skipTest("no corpus at " + CORPUS)
            with self.subTest(document=name), PsdImage(path) as image:
                self.assertIs(image.is_flatten, flat)
                image.flatten_image()
                self.assertTrue(image.is_flatten)
                self.assertLessEqual(len(image.layers), 1)
                image.add_regular_layer()
                self.assertFalse(image.is_flatten)

    def test_a_flat_layer_that_changes_is_no_longer_flat(self):
        with PsdImage(os.path.join(CORPUS, "psdtools/transparentbg-gimp.psd")) as image:
            layer = image.layers[0]
            for change, undo in ((lambda: setattr(layer, "opacity", 128), lambda: setattr(layer, "opacity", 255)),
                                 (lambda: setattr(layer, "is_visible", False),
                                  lambda: setattr(layer, "is_visible", True)),
                                 (lambda: setattr(layer, "blend_mode_key", BlendMode.MULTIPLY),
                                  lambda: setattr(layer, "blend_mode_key", BlendMode.NORMAL))):
                change()
                self.assertFalse(image.is_flatten)
                undo()
                self.assertTrue(image.is_flatten)


class ConstructorTest(unittest.TestCase):

    def test_blank_documents(self):
        with PsdImage(100, 200) as image:
            self.assertEqual((image.width, image.height), (100, 200))
            self.assertEqual((image.color_mode, image.bits_per_channel, image.channels_count),
                             (ColorModes.RGB, 8, 4))
            self.assertEqual((image.version, image.compression), (1, CompressionMethod.RLE))
            self.assertTrue(image.is_flatten)
        with PsdImage(30, 20, None, ColorModes.GRAYSCALE, 16, 1, 2, CompressionMethod.RAW) as image:
            self.assertEqual((image.color_mode, image.bits_per_channel, image.channels_count, image.version),
                             (ColorModes.GRAYSCALE, 16, 1, 2))
            out = io.BytesIO()
            image.save(out)
            self.assertEqual(header(out.getvalue()), (2, 1, 20, 30, 16, 1))
            with PsdImage(io.BytesIO(out.getvalue())) as back:
                self.assertEqual(back.compression, CompressionMethod.RAW)
        for bad in [(0, 5), (5, -1)]:
            with self.subTest(size=bad), self.assertRaises(RuntimeError):
                PsdImage(*bad)
        with self.assertRaises(RuntimeError):
            PsdImage(4, 4, None, ColorModes.RGB, 8, 3, 3, CompressionMethod.RLE)  # version 3

    def test_indexed_document_with_a_palette(self):
        palette = psd.fileformats.psd.PsdColorPalette([psd.Color.from_argb(255, 255, 0, 0),
                                                       psd.Color.from_argb(255, 0, 0, 255)])
        with PsdImage(4, 2, palette, ColorModes.INDEXED, 8, 1, 1, CompressionMethod.RAW) as image:
            out = io.BytesIO()
            image.save(out)
        data = out.getvalue()
        self.assertEqual(header(data)[5], 2)
        table_length, = struct.unpack(">I", data[26:30])
        self.assertEqual(table_length, 768)
        table = data[30:30 + 768]
        self.assertEqual((table[0], table[256], table[512]), (255, 0, 0))
        self.assertEqual((table[1], table[257], table[513]), (0, 0, 255))

    def test_overload_decisions(self):
        with self.assertRaises(TypeError) as caught:
            PsdImage(pathlib.Path("x.psd"))
        self.assertEqual(len(caught.exception.args[0]), 8)
        with self.assertRaises(RuntimeError):
            PsdImage(None)  # attempt 000 with a null path
        files = corpus_files()
        if files:
            # Opening as another mode converts; a mode that is none refuses.
            colour = [f for f in small(files) if header(read_bytes(f))[4:] in ((8, 1), (8, 3), (8, 4))]
            with PsdImage(colour[0], ColorModes.LAB, 8, 3, 1, CompressionMethod.RLE) as lab:
                self.assertEqual((lab.color_mode, lab.channels_count), (ColorModes.LAB, 3))
            with self.assertRaises(RuntimeError):
                PsdImage(files[0], ColorModes.DUOTONE, 8, 1, 1, CompressionMethod.RLE)


def transparent_flat_psd(depth, pixels):
    """The bytes of a document without layers, one row of RGB `pixels`
    (stored fractions, alpha last) whose merged image carries transparency
    (marked by the section's block for the depth), written raw."""
    out = io.BytesIO()
    out.write(b"8BPS" + struct.pack(">H6xHIIHH", 1, 4, 1, len(pixels), depth, 3))
    out.write(struct.pack(">II", 0, 0))  # no colour mode data, no resources
    marker = {8: b"Mtrn", 16: b"Mt16", 32: b"Mt32"}[depth]
    section = struct.pack(">II", 0, 0) + b"8BIM" + marker + struct.pack(">I", 0)
    out.write(struct.pack(">I", len(section)) + section + struct.pack(">H", 0))
    for c in range(4):
        for p in pixels:
            if depth == 32:
                out.write(struct.pack(">f", p[c]))
            else:
                out.write(struct.pack(">H" if depth == 16 else ">B", round(p[c] * ((1 << depth) - 1))))
    return out.getvalue()


@unittest.skipUnless(HAVE_PILLOW, "needs Pillow under " + SYSTEM_PYTHON)
class RasterAndExportTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.width, cls.height = 7, 5
        cls.rgba = bytes(v for y in range(cls.height) for x in range(cls.width)
                         for v in (x * 30, y * 50, (x * y * 11) % 256, 255 if x < 4 else 40 + 40 * y))
        cls.png = os.path.join(cls.dir, "a.png")
        try:
            outside.oracle("pillow/save_rgba", cls.png, str(cls.width), str(cls.height), input=cls.rgba)
        except unittest.SkipTest:
            # A class that skips in setUpClass gets no tearDownClass.
            shutil.rmtree(cls.dir)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def exported(self, image):
        target = os.path.join(self.dir, "out.png")
        image.save(target, PngOptions())
        return outside.samples(target)

    def test_a_raster_image_becomes_a_document_of_one_layer(self):
        with psd.Image.load(self.png) as loaded:
            raster = psd.RasterImage._cast_to(loaded).value
            with PsdImage(raster) as image:
                self.assertEqual((image.width, image.height), (self.width, self.height))
                # Its one layer holds the raster over the whole canvas: the
                # document is flat until a layer is added.
                self.assertTrue(image.is_flatten)
                self.assertTrue(image.has_alpha)
                # The composite is the raster's pixels.
                self.assertEqual(self.exported(image), (self.width, self.height, self.rgba))
                out = io.BytesIO()
                image.save(out)
            with PsdImage(io.BytesIO(out.getvalue())) as back:
                self.assertEqual(self.exported(back), (self.width, self.height, self.rgba))
            with PsdImage(raster, ColorModes.RGB, 16, 4, 2, CompressionMethod.RAW) as deep:
                self.assertEqual((deep.bits_per_channel, deep.version, deep.compression),
                                 (16, 2, CompressionMethod.RAW))
                self.assertEqual(self.exported(deep), (self.width, self.height, self.rgba))

    def test_deep_transparency_reads_and_writes_colour_matted_onto_white(self):
        # A merged image with transparency stores colour blended over white
        # at every depth (linear light at 32 bits), as psd-tools reads it
        # too: an edge pixel of half cover exports with the colour of a
        # fully covered one.
        colour = (0.0, 0.4, 0.8)
        row = [(1.0, 1.0, 1.0, 0.0), tuple(c * 0.5 + 0.5 for c in colour) + (0.5,), colour + (1.0,)]
        for depth in (8, 16, 32):
            with self.subTest(depth=depth):
                with PsdImage(io.BytesIO(transparent_flat_psd(depth, row))) as image:
                    _, _, px = self.exported(image)
                half, full = px[4:8], px[8:12]
                self.assertEqual(half[3], 128)
                # 8 bits store the blend to a level, which half cover doubles.
                for c in range(3):
                    self.assertLessEqual(abs(half[c] - full[c]), 2 if depth == 8 else 1, (list(half), list(full)))
        # A 16-bit document whose merged image is drawn anew from its layer
        # stores it matted, as peers read it.
        with psd.Image.load(self.png) as loaded:
            raster = psd.RasterImage._cast_to(loaded).value
            with PsdImage(raster, ColorModes.RGB, 16, 4, 1, CompressionMethod.RAW) as deep:
                options = PsdOptions()
                options.channel_bits_count, options.channels_count = 16, 4
                options.refresh_image_preview_data = True
                out = io.BytesIO()
                deep.save(out, options)
        with PsdImage(io.BytesIO(out.getvalue())) as back:
            self.assertEqual(back.bits_per_channel, 16)
            self.assertEqual(self.exported(back), (self.width, self.height, self.rgba))
        if outside.HAVE_PSD_TOOLS:
            theirs = outside.oracle_json("psd_document/psd_tools_merged", input=out.getvalue())
            ours = [list(self.rgba[i:i + 4]) for i in range(0, len(self.rgba), 4)]
            for y in range(self.height):
                for x in range(self.width):
                    a, b = theirs[y][x], ours[y * self.width + x]
                    # psd-tools takes the white out of 8-bit levels: the less
                    # cover, the more a level weighs.
                    self.assertLessEqual(max(abs(p - q) for p, q in zip(a, b)), 2 + 128 // b[3], (x, y, a, b))

    def test_png_export_of_a_flat_document_is_its_merged_image(self):
        # A document without layers composites to its merged image, which
        # canvas.png holds as the collecting project decoded it.
        done = 0
        for folder, path in agpsd_cases():
            canvas = os.path.join(folder, "canvas.png")
            if not os.path.exists(canvas):
                continue
            with PsdImage(path) as image:
                if len(image.layers) or image.bits_per_channel != 8:
                    continue
                with self.subTest(case=os.path.basename(folder)):
                    self.assertEqual(self.exported(image), outside.samples(canvas))
                    done += 1
        with PsdImage(3, 2) as blank:
            # A blank document is white: its merged image carries no
            # transparency without layers.
            self.assertEqual(self.exported(blank), (3, 2, b"\xff" * (3 * 2 * 4)))
        if not done:
            self.skipTest("no flat 8-bit case with a canvas in the corpus")


class ResourceBlockTest(unittest.TestCase):

    def setUp(self):
        files = [f for f in small(corpus_files(), 200000)]
        if not files:
            self.skipTest("no corpus at " + CORPUS)
        self.path = files[0]
        self.data = read_bytes(self.path)

    def test_blocks_save_as_the_file_holds_them(self):
        with PsdImage(io.BytesIO(self.data)) as image:
            blocks = image.image_resources
            self.assertGreater(len(blocks), 0)
            for block in blocks:
                with self.subTest(id=block.id):
                    self.assertIs(type(block), ResourceBlock)
                    self.assertIn(block.signature, (ResourceBlock.RESOUCE_BLOCK_SIGNATURE,
                                                    ResourceBlock.RESOUCE_BLOCK_ME_SA_SIGNATURE))
                    out = io.BytesIO()
                    block.save(psd.StreamContainer(out))
                    saved = out.getvalue()
                    self.assertEqual(len(saved), block.size)
                    name = len(block.name)
                    self.assertEqual(block.size, 4 + 2 + (name + 2) // 2 * 2 + 4 + (block.data_size + 1) // 2 * 2)
                    self.assertEqual(struct.unpack(">4sh", saved[:6]), (saved[:4], block.id))
                    self.assertIn(saved, self.data)
                    block.validate_values()

    def test_edits_of_a_block_reach_the_file(self):
        with PsdImage(io.BytesIO(self.data)) as image:
            block = image.image_resources[0]
            old = block.id
            block.id = -2
            self.assertEqual(block.id, -2)
            block.name = "caf\u00e9"
            self.assertEqual(block.name, "caf\u00e9")
            with self.assertRaises(RuntimeError):
                block.name = "\u4e2d"
            with self.assertRaises(OverflowError):
                block.id = 40000
            out = io.BytesIO()
            image.save(out)
            with PsdImage(io.BytesIO(out.getvalue())) as back:
                first = back.image_resources[0]
                self.assertEqual((first.id, first.name), (-2, "caf\u00e9"))
            # Replacing the list: the blocks given edit the document in
            # their new places.
            blocks = list(image.image_resources)
            image.image_resources = blocks[1:] + blocks[:1]
            self.assertEqual(image.image_resources[len(blocks) - 1].id, -2)
            block.id = old
            self.assertEqual(image.image_resources[len(blocks) - 1].id, old)
            image.image_resources = blocks
            self.assertEqual(image.image_resources[0].id, old)
            self.assertEqual([b.id for b in image.image_resources], [b.id for b in blocks])
            with self.assertRaises(TypeError):
                image.image_resources = 3


class PsdOptionsTest(unittest.TestCase):

    def test_fields_copies_and_overloads(self):
        options = PsdOptions()
        self.assertEqual((options.psd_version, options.version, options.compression_method, options.color_mode,
                          options.channel_bits_count, options.channels_count),
                         (PsdVersion.PSD, 1, CompressionMethod.RLE, ColorModes.RGB, 8, 4))
        options.psd_version = PsdVersion.PSB
        self.assertEqual(options.version, 2)
        options.channels_count = 3
        copy = PsdOptions(options)
        self.assertEqual((copy.version, copy.channels_count), (2, 3))
        self.assertIs(type(psd.imageoptions.PsdOptions._cast_to(copy.clone()).value), PsdOptions)
        for attribute, value in (("psd_version", 2), ("compression_method", 1), ("color_mode", 3)):
            with self.subTest(attribute=attribute), self.assertRaises(TypeError):
                setattr(options, attribute, value)
        with self.assertRaises(OverflowError):
            options.channels_count = 32768
        with self.assertRaises(TypeError) as caught:
            PsdOptions(1, 2)
        self.assertEqual(len(caught.exception.args[0]), 3)

    def test_original_options_of_a_document_are_psd_options(self):
        files = small(corpus_files(), 100000)
        if not files:
            self.skipTest("no corpus at " + CORPUS)
        data = read_bytes(files[0])
        with PsdImage(io.BytesIO(data)) as image:
            image.version = 2
            original = PsdOptions._cast_to(image.get_original_options()).value
            self.assertEqual((original.version, original.channel_bits_count, original.channels_count),
                             (2, header(data)[4], header(data)[1]))


if __name__ == "__main__":
    unittest.main()
