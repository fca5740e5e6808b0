"""Gaussian blur (sigma 10) and median (size 15) of a 4000x3000 RGBA image,
and the median (size 15) of the same image at 16 bits per sample, beside
ImageMagick's same operations.

Run under a built module:
    PYTHONPATH=build/python/3.11 python3.11 bench/filters/filters_bench.py

Makes an RGBA PNG of 4000x3000 with Pillow (noise over gradients, so the
median's histograms have work to do), loads it, and times RasterImage.filter
over the whole image against `convert -blur 30x10` and `convert -median 15`
on the same file, without the time of reading and writing files on either
side: the image's pixels are in memory before the clock starts, and
ImageMagick's time is that of its run less a run that only reads and
writes. Prints both times and the ratio (ImageMagick's time over ours: above
1 means faster). `cmake --build <dir> --target filters_bench` builds what the
import needs and runs it.
"""

import os
import subprocess
import sys
import tempfile
import time

import vemora.psd as psd
fo = psd.imagefilters.filteroptions

PILLOW_PYTHON = "/usr/bin/python3"
MAKE = """
import sys
from PIL import Image
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ramp = Image.linear_gradient("L").resize((width, height))
noise = Image.effect_noise((width, height), 40)
bands = [Image.blend(ramp, noise, 0.5), ramp.transpose(Image.Transpose.ROTATE_180), noise,
         ramp.transpose(Image.Transpose.FLIP_TOP_BOTTOM)]
Image.merge("RGBA", bands).save(path, compress_level=1)
"""

WIDTH, HEIGHT = 4000, 3000
REPEAT = 3


def best_of(call, repeat=REPEAT):
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best


def magick_seconds(src, folder, *operation):
    out = os.path.join(folder, "out.miff")
    run = lambda ops: subprocess.run(["convert", src] + list(ops) + [out], check=True)
    # ImageMagick's runs are long: one of each.
    return max(1e-6, best_of(lambda: run(operation), 1) - best_of(lambda: run([]), 1))


def main():
    print("Python %s; %dx%d RGBA pixels" % (sys.version.split()[0], WIDTH, HEIGHT))
    with tempfile.TemporaryDirectory() as folder:
        src = os.path.join(folder, "bench.png")
        subprocess.run([PILLOW_PYTHON, "-c", MAKE, src, str(WIDTH), str(HEIGHT)], check=True)
        deep = os.path.join(folder, "bench16.png")
        subprocess.run(["convert", src, "-depth", "16", "-attenuate", "0.5", "+noise", "Gaussian", "-depth", "16",
                        "PNG64:" + deep], check=True)
        whole = psd.Rectangle(0, 0, WIDTH, HEIGHT)
        cases = [("Gaussian blur, sigma 10", lambda: fo.GaussianBlurFilterOptions(30, 10.0), ["-blur", "30x10"], src),
                 ("median, size 15", lambda: fo.MedianFilterOptions(15), ["-median", "15"], src),
                 ("median, size 15, 16-bit", lambda: fo.MedianFilterOptions(15), ["-median", "15"], deep)]
        for label, options, operation, path in cases:
            def ours():
                image = psd.RasterImage._cast_to(psd.Image.load(path)).value
                image.load_argb_32_pixels(psd.Rectangle(0, 0, 1, 1))  # decodes the file
                start = time.perf_counter()
                image.filter(whole, options())
                return time.perf_counter() - start
            mine = min(ours() for _ in range(REPEAT))
            theirs = magick_seconds(path, folder, *operation)
            print("  %-26s %8.0f ms   ImageMagick %8.0f ms   %5.2fx" % (label, mine * 1e3, theirs * 1e3,
                                                                        theirs / mine))


if __name__ == "__main__":
    main()
