"""The main road through the Python API: load a document, look at it, edit
it and save it as PNG.

    main_job.py [DOCUMENT [OUTPUT]]

DOCUMENT defaults to a 300 dpi document of the corpus (VEMORA_CORPUS, or
../shared/corpus beside the project). OUTPUT defaults to DOCUMENT with the
extension .png, or to the same name in the current folder when the
document's folder cannot be written.
"""

import io
import os
import sys

import vemora.psd as psd

HERE = os.path.dirname(os.path.abspath(__file__))


def default_document():
    corpus = os.environ.get("VEMORA_CORPUS") or os.path.join(HERE, "..", "..", "shared", "corpus")
    return os.path.normpath(os.path.join(corpus, "psdtools", "300dpi.psd"))


def default_output(document):
    stem = os.path.splitext(os.path.basename(document))[0] + ".png"
    folder = os.path.dirname(os.path.abspath(document))
    return os.path.join(folder if os.access(folder, os.W_OK) else os.getcwd(), stem)


def main(argv):
    document = argv[1] if len(argv) > 1 else default_document()
    output = argv[2] if len(argv) > 2 else default_output(document)

    with psd.Image.load(document) as image:
        raster = psd.RasterImage._cast_to(image).value
        print("%s: %s, %d x %d pixels, %d bits per pixel, %g x %g dpi" % (
            document, psd.FileFormat(image.file_format).name, image.width, image.height, image.bits_per_pixel,
            raster.horizontal_resolution, raster.vertical_resolution))
        # The composite, as a flat raster image of its own: written to a
        # Python stream and loaded back from it.
        flat = io.BytesIO()
        image.save(flat, psd.imageoptions.PngOptions())
    flat.seek(0)

    with psd.Image.load(flat) as image:
        image.resize_width_proportionally(image.width // 2, psd.ResizeType.LANCZOS_RESAMPLE)
        print("resized to %d x %d" % (image.width, image.height))
        psd.RasterImage._cast_to(image).value.rotate(30.0, True, psd.Color.white)
        print("rotated by 30 degrees, canvas grown to %d x %d" % (image.width, image.height))
        image.save(output, psd.imageoptions.PngOptions())
    print("saved", output)


if __name__ == "__main__":
    main(sys.argv)
