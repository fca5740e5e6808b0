"""Bulk pixel reads of a 4000x3000 image, from Python.

Run under a built module:
    PYTHONPATH=build/python/3.11 python3.11 bench/pixels/pixels_bench.py

Makes an RGBA PNG and an RGB PNG of 4000x3000 with Pillow in a temporary
folder, loads them, reads all their pixels once to bring them into memory,
then times load_argb_32_pixels (and the other bulk reads) of the whole
image and prints GB/s of the array the call returns (4 bytes a pixel for
32-bit forms, 8 for 64-bit ones) and the ratio to the goal of 1 GB/s.
`cmake --build <dir> --target pixels_bench` builds what the import needs
and runs it.
"""

import os
import subprocess
import sys
import tempfile
import time

import vemora.psd as psd

# Pillow under Debian's own interpreter writes the images.
PILLOW_PYTHON = "/usr/bin/python3"
MAKE = """
import sys
from PIL import Image
path, mode, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
ramp = Image.linear_gradient("L").resize((width, height))
bands = [ramp, ramp.transpose(Image.Transpose.ROTATE_180), ramp.transpose(Image.Transpose.FLIP_LEFT_RIGHT)]
if mode == "RGBA":
    bands.append(ramp.transpose(Image.Transpose.FLIP_TOP_BOTTOM))
Image.merge(mode, bands).save(path, compress_level=1)
"""

WIDTH, HEIGHT = 4000, 3000
REPEAT = 7
GOAL = 1.0  # GB/s


def make_png(folder, mode):
    path = os.path.join(folder, "bench-%s.png" % mode.lower())
    subprocess.run([PILLOW_PYTHON, "-c", MAKE, path, mode, str(WIDTH), str(HEIGHT)], check=True)
    return path


def best_seconds(call):
    best = None
    for _ in range(REPEAT):
        start = time.perf_counter()
        result = call()
        seconds = time.perf_counter() - start
        del result
        best = seconds if best is None else min(best, seconds)
    return best


def main():
    print("Python %s; %dx%d pixels" % (sys.version.split()[0], WIDTH, HEIGHT))
    with tempfile.TemporaryDirectory() as folder:
        for mode in ("RGBA", "RGB"):
            image = psd.RasterImage._cast_to(psd.Image.load(make_png(folder, mode))).value
            whole = psd.Rectangle(0, 0, WIDTH, HEIGHT)
            image.load_argb_32_pixels(psd.Rectangle(0, 0, 1, 1))  # decodes the file
            cases = [
                ("load_argb_32_pixels", lambda: image.load_argb_32_pixels(whole), 4),
                ("load_argb_64_pixels", lambda: image.load_argb_64_pixels(whole), 8),
                ("load_cmyk_32_pixels", lambda: image.load_cmyk_32_pixels(whole), 4),
            ]
            print("== %s PNG" % mode)
            for label, call, size in cases:
                seconds = best_seconds(call)
                rate = WIDTH * HEIGHT * size / seconds / 1e9
                print("  %-22s %8.1f ms  %6.2f GB/s  %5.2fx the goal" % (label, seconds * 1e3, rate, rate / GOAL))


if __name__ == "__main__":
    main()
