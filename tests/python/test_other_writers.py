"""Documents of other programs and documents for them: layered PSD files
that ImageMagick and GIMP write (made here, when the program is present),
opened with the layers and pixels they were asked for; and documents with
groups made and saved here, read back by ImageMagick and GIMP with every
layer where it was."""

import os
import shutil
import subprocess
import unittest

import vemora.psd as psd
import outside
from outside import HAVE_MAGICK
from support import TmpDir
from test_layers import plane_layer, rgba_of_argb

PsdImage = psd.fileformats.psd.PsdImage
CompressionMethod = psd.fileformats.psd.CompressionMethod
LayerMaskDataShort = psd.fileformats.psd.layers.LayerMaskDataShort
PsdOptions = psd.imageoptions.PsdOptions
Rectangle = psd.Rectangle

HAVE_GIMP = outside.have("gimp")


def magick(*args):
    return outside.run(["convert"] + [str(a) for a in args])


def magick_rgba(path, frame):
    """The samples of one frame (0: the merged image, then the layers
    bottom first) as ImageMagick decodes them."""
    return magick("%s[%d]" % (path, frame), "-depth", "8", "rgba:-")


def frames(path):
    """(width, height, x, y) of every frame ImageMagick reads from a PSD."""
    out = outside.run(["identify", "-format", "%w %h %X %Y\n", path]).decode()
    return [tuple(int(v) for v in line.split()) for line in out.split("\n") if line.strip()]


def composite_rgba(image):
    return bytes(rgba_of_argb(image.load_argb_32_pixels(Rectangle(0, 0, image.width, image.height))))


def layer_rgba(layer):
    return bytes(rgba_of_argb(layer.load_argb_32_pixels(Rectangle(0, 0, layer.width, layer.height))))


def far_share(a, b, far=8):
    """Mean difference and share of samples more than `far` levels apart."""
    diffs = [abs(x - y) for x, y in zip(a, b)]
    return sum(diffs) / len(diffs), sum(1 for d in diffs if d > far) / len(diffs)


def leaves(image):
    return [l for l in image.layers if l.name != "</Layer group>" and not (l.width == 0 and l.height == 0)]


# Layers ImageMagick is given: (label, width, height, colour, x, y), the
# first the canvas; a colour with alpha makes a half-transparent layer.
MAGICK_LAYERS = [("canvas", 64, 48, "#f0e0d0", 0, 0), ("red", 20, 20, "red", 5, 5),
                 ("blue ünï 層", 30, 10, "blue", -10, 40), ("half", 12, 12, "rgba(0,255,0,0.5)", 50, 2),
                 ("off", 20, 20, "yellow", 60, 40), ("far", 5, 5, "black", -30, -30)]


@unittest.skipUnless(HAVE_MAGICK, "ImageMagick is not available")
class ImageMagickDocumentsTest(TmpDir):

    def layered(self, name, *options):
        """A layered PSD from ImageMagick whose merged image is the layers
        flattened, as a Photoshop document's is."""
        stack = []
        for label, w, h, colour, x, y in MAGICK_LAYERS:
            stack += ["(", "-size", "%dx%d" % (w, h), "xc:" + colour, "-set", "label", label,
                      "-repage", "%+d%+d" % (x, y), ")"]
        path = self.path(name)
        magick("(", "-background", "none", *stack, "-flatten", ")", *stack, *options, "-depth", "8", path)
        return path

    def test_layers_bounds_and_pixels_are_what_was_written(self):
        cases = [("rgb-rle.psd", ("-compress", "RLE")), ("rgb-zip.psd", ("-compress", "Zip")),
                 ("rgb-raw.psd", ("-compress", "None")), ("gray.psd", ("-colorspace", "Gray")),
                 ("cmyk.psd", ("-colorspace", "CMYK"))]
        for name, options in cases:
            with self.subTest(document=name):
                path = self.layered(name, *options)
                with PsdImage(path) as image:
                    self.assertEqual((image.width, image.height), (64, 48))
                    got = [(l.name, l.left, l.top, l.width, l.height) for l in image.layers]
                    self.assertEqual(got, [(n, x, y, w, h) for n, w, h, _, x, y in MAGICK_LAYERS])
                    if "CMYK" in options:
                        continue
                    # Each layer's pixels as ImageMagick reads them back.
                    for i, layer in enumerate(image.layers):
                        want = magick_rgba(path, i + 1)
                        mean, share = far_share(layer_rgba(layer), want, 1)
                        self.assertEqual(share, 0, layer.name)
                    # The composite is the merged image ImageMagick flattened.
                    mean, share = far_share(composite_rgba(image), magick_rgba(path, 0))
                    self.assertLessEqual(mean, 2)
                    self.assertLessEqual(share, 0.05)

    def test_odd_sizes_open_and_composite(self):
        for size in ("1x1", "16x16", "3001x7"):
            with self.subTest(size=size):
                path = self.path("odd.psd")
                w, h = (int(v) for v in size.split("x"))
                magick("(", "-size", size, "gradient:red-blue", ")", "(", "-size", size, "gradient:red-blue",
                       "-set", "label", "base", ")", "(", "-size", "1x1", "xc:lime", "-repage",
                       "+%d+%d" % (w - 1, h - 1), ")", "-depth", "8", path)
                with PsdImage(path) as image:
                    self.assertEqual((image.width, image.height, len(image.layers)), (w, h, 2))
                    got = composite_rgba(image)
                    # The corner layer shows over the gradient the merged image holds.
                    self.assertEqual(got[-4:], bytes((0, 255, 0, 255)))
                    if w * h > 1:
                        mean, share = far_share(got[:-4], magick_rgba(path, 0)[:-4])
                        self.assertLessEqual(mean, 2)


def group_document(path, method):
    """A document made here: a group holding a masked layer and a nested
    group, a hidden layer, layers past every edge. Gives the leaves'
    (name, left, top, width, height) bottom first."""
    with PsdImage(64, 48) as image:
        image.add_layer(plane_layer(Rectangle(-10, -5, 30, 20), (255, 0, 0), "neg"))
        hidden = plane_layer(Rectangle(10, 10, 20, 20), (0, 255, 0), "hidden")
        hidden.is_visible = False
        image.add_layer(hidden)
        outer = image.add_layer_group("outer", len(image.layers), True)
        masked = plane_layer(Rectangle(20, 5, 30, 30), (255, 255, 0), "masked")
        outer.add_layer(masked)
        mask = LayerMaskDataShort()
        mask.left, mask.top, mask.right, mask.bottom = 25, 10, 45, 30
        mask.image_data = bytes([255 if x < 10 else 0 for y in range(20) for x in range(20)])
        masked.layer_mask_data = mask
        inner = outer.add_layer_group("inner", 1)
        inner.add_layer(plane_layer(Rectangle(40, 30, 40, 30), (0, 0, 255), "past"))
        outer.opacity = 150
        options = PsdOptions(image)
        options.compression_method = method
        image.save(path, options)
    return [("neg", -10, -5, 30, 20), ("hidden", 10, 10, 20, 20), ("masked", 20, 5, 30, 30),
            ("past", 40, 30, 40, 30)]


class GroupsForOtherReadersTest(TmpDir):

    def test_records_without_pixels_hold_the_documents_channels(self):
        # A layer made empty and a fill layer not drawn yet, added to a
        # document of each mode: every record lists the transparency and
        # each colour channel, as readers that check the records require.
        fill = lambda: psd.fileformats.psd.layers.filllayers.FillLayer.create_instance(
            psd.fileformats.psd.layers.fillsettings.FillType.COLOR)
        modes = [(None, 3), (psd.fileformats.psd.ColorModes.GRAYSCALE, 1), (psd.fileformats.psd.ColorModes.CMYK, 4)]
        for mode, colors in modes:
            for kind, make in (("empty", psd.fileformats.psd.layers.Layer), ("fill", fill)):
                with self.subTest(mode=mode, kind=kind):
                    path = self.path("records.psd")
                    with PsdImage(32, 24) as image:
                        if mode is not None:
                            image.color_mode = mode
                        image.add_regular_layer()
                        image.add_layer(make())
                        image.save(path)
                    with PsdImage(path) as back:
                        self.assertEqual([l.channels_count for l in back.layers], [colors + 1] * 2)
                    if HAVE_MAGICK:
                        self.assertEqual(frames(path)[0][:2], (32, 24))

    @unittest.skipUnless(HAVE_MAGICK, "ImageMagick is not available")
    def test_imagemagick_reads_every_layer_of_a_document_with_groups(self):
        for method in (CompressionMethod.RAW, CompressionMethod.RLE, CompressionMethod.ZIP_WITH_PREDICTION):
            with self.subTest(method=method):
                path = self.path("groups.psd")
                want = group_document(path, method)
                got = frames(path)
                self.assertEqual(got[0], (64, 48, 0, 0))
                self.assertEqual(got[1:], [(w, h, x, y) for _, x, y, w, h in want])
                # ImageMagick applies a layer's mask to its transparency: the
                # layers without one read back as they were written.
                with PsdImage(path) as image:
                    for layer, frame in zip(leaves(image), range(1, len(want) + 1)):
                        if layer.name != "masked":
                            self.assertEqual(layer_rgba(layer), magick_rgba(path, frame), layer.name)

    @unittest.skipUnless(HAVE_GIMP, "GIMP is not available")
    def test_gimp_reads_the_groups_and_their_layers(self):
        path = self.path("groups.psd")
        want = group_document(path, CompressionMethod.RLE)
        script = """
(define (walk items)
  (for-each (lambda (l)
              (gimp-message (string-append "LAYER " (car (gimp-item-get-name l)) " "
                (number->string (car (gimp-drawable-offsets l))) " "
                (number->string (cadr (gimp-drawable-offsets l))) " "
                (number->string (car (gimp-drawable-width l))) " "
                (number->string (car (gimp-drawable-height l))) " "
                (number->string (car (gimp-item-get-visible l))) " "
                (number->string (car (gimp-item-is-group l)))))
              (if (= (car (gimp-item-is-group l)) TRUE)
                  (walk (vector->list (cadr (gimp-item-get-children l))))))
            (reverse items)))
(let ((img (car (gimp-file-load RUN-NONINTERACTIVE "%s" "%s"))))
  (walk (vector->list (cadr (gimp-image-get-layers img)))))
""" % (path, path)
        proc = subprocess.run(["gimp", "-i", "-d", "-f", "-b", script, "-b", "(gimp-quit 0)"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240,
                              env=dict(os.environ, HOME=self.tmp.name))
        lines = [l.split("LAYER ", 1)[1].split() for l in proc.stdout.decode("utf-8", "replace").splitlines()
                 if "LAYER " in l]
        groups = [(l[0], l[-2]) for l in lines if l[-1] == "1"]
        self.assertEqual(sorted(groups), [("inner", "1"), ("outer", "1")], proc.stdout[-2000:])
        layers = [(l[0], int(l[1]), int(l[2]), int(l[3]), int(l[4])) for l in lines if l[-1] == "0"]
        # GIMP lists each group's children top first; the order within the
        # tree is not what is checked here, the layers and their places are.
        self.assertEqual(sorted(layers), sorted(want))
        self.assertIn(("hidden", "0"), [(l[0], l[5]) for l in lines])


if __name__ == "__main__":
    unittest.main()
