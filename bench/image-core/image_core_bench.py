"""Image.load plus a save as PNG from Python against the engine doing the
same alone, and a property read against a plain Python method call.

Run under a built module (`cmake --build <dir> --target image_core_bench`
builds what it needs and runs it):
    PYTHONPATH=build/python/3.11 python3.11 bench/image-core/image_core_bench.py \
        build/bench/image-core/bench_image_core

Prints the best time of each side and the ratio (goal: within 1.15x), then
nanoseconds per `image.width` read and per plain method call and their
ratio (goal: within 3x). The inputs are a PNG the engine writes and, when
the corpus is there, its largest PSD document under 20 MB. Last, the time
of a first `PsdImage.layers` read per layer, for documents of more and more
one-pixel layers (goal: about the same at every count), and of that read
with every layer's bounds and every group's layers after it, for documents
of many groups, side by side, nested ten deep and a hundred deep (goal:
about the same per record at every count of side-by-side groups). Then
the time of an open, the layers, and each layer's is_visible_in_group and
each divider's group, for many flat layers, many groups side by side and
groups nested ten deep (goal: about the same per record for each).
"""

import glob
import os
import struct
import subprocess
import sys
import tempfile
import time
import timeit

import vemora.psd as psd

RUNS = 5


def best_python_ms(src, out):
    best = float("inf")
    for _ in range(RUNS):
        t0 = time.perf_counter()
        image = psd.Image.load(src)
        image.save(out, psd.imageoptions.PngOptions())
        best = min(best, (time.perf_counter() - t0) * 1e3)
        image.__exit__()
    return best


def best_engine_ms(program, src, out):
    text = subprocess.run([program, src, out, str(RUNS)], check=True, capture_output=True, text=True).stdout
    return float(text.split()[0])


def flat_psd(count):
    """An 8x8 RGB document of `count` one-pixel layers, each plane stored raw."""
    record = struct.pack(">4iH", 0, 0, 1, 1, 3) + b"".join(struct.pack(">hI", c, 3) for c in range(3)) + \
        b"8BIMnorm" + bytes([255, 0, 0, 0]) + struct.pack(">I", 12) + struct.pack(">II", 0, 0) + b"\x01L\0\0"
    info = struct.pack(">h", count) + record * count + (struct.pack(">H", 0) + b"\x80") * 3 * count
    info += b"\0" * (len(info) % 2)
    layers_and_masks = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    return b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, 8, 8, 8, 3) + struct.pack(">II", 0, 0) + \
        struct.pack(">I", len(layers_and_masks)) + layers_and_masks + struct.pack(">H", 0) + bytes(3 * 64)


def groups_psd(chains, depth):
    """A 64x64 RGB document of `chains` groups nested `depth` deep, each
    level holding a one-pixel layer, each plane stored raw."""
    def record(name, rect, section=None):
        top, left, bottom, right = rect
        size = 2 + (bottom - top) * (right - left)
        extra = struct.pack(">II", 0, 0) + bytes([len(name)]) + name
        extra += b"\0" * (-(len(name) + 1) % 4)
        if section is not None:
            extra += b"8BIMlsct" + struct.pack(">II", 4, section)
        head = struct.pack(">4iH", top, left, bottom, right, 3) + \
            b"".join(struct.pack(">hI", c, size) for c in range(3)) + b"8BIMnorm" + bytes([255, 0, 0, 0]) + \
            struct.pack(">I", len(extra)) + extra
        return head, (struct.pack(">H", 0) + b"\x80" * (size - 2)) * 3
    records = []
    for c in range(chains):
        records += [record(b"</g>", (0, 0, 0, 0), 3)] * depth
        for d in range(depth, 0, -1):
            records += [record(b"px", (d % 64, c % 64, d % 64 + 1, c % 64 + 1)), record(b"g", (0, 0, 0, 0), 1)]
    info = struct.pack(">h", len(records)) + b"".join(r for r, _ in records) + b"".join(d for _, d in records)
    info += b"\0" * (len(info) % 2)
    layers_and_masks = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)
    return b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, 64, 64, 8, 3) + struct.pack(">II", 0, 0) + \
        struct.pack(">I", len(layers_and_masks)) + layers_and_masks + struct.pack(">H", 0) + bytes(3 * 64 * 64)


class Plain(object):
    def method(self):
        return 1


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp()
    inputs = []
    png = os.path.join(folder, "input.png")
    subprocess.run([program, "--make", png, "3000", "2000"], check=True)
    inputs.append(png)
    corpus = os.environ.get("VEMORA_CORPUS", os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared",
                                                          "corpus"))
    docs = [f for f in glob.glob(os.path.join(corpus, "**", "*.psd"), recursive=True)
            if os.path.getsize(f) < 20 << 20]
    if docs:
        inputs.append(max(docs, key=os.path.getsize))
    print("== Image.load + save as PNG (best of %d)" % RUNS)
    for src in inputs:
        out = os.path.join(folder, "out.png")
        engine = best_engine_ms(program, src, out)
        python = best_python_ms(src, out)
        print("  %-40s engine %9.1f ms  python %9.1f ms  %5.3fx" % (os.path.basename(src), engine, python,
                                                                     python / engine))
    print("== a property read")
    image = psd.Image.load(png)
    env = {"image": image, "plain": Plain()}
    results = []
    for label, stmt in (("image.width", "image.width"), ("plain.method()", "plain.method()")):
        timer = timeit.Timer(stmt, globals=env)
        n, _ = timer.autorange()
        ns = min(timer.repeat(7, n)) / n * 1e9
        results.append(ns)
        print("  %-40s %8.1f ns" % (label, ns))
    print("  ratio %.2fx" % (results[0] / results[1]))
    print("== a first PsdImage.layers read (best of %d)" % RUNS)
    for count in (1000, 8000, 32000):
        src = os.path.join(folder, "flat%d.psd" % count)
        with open(src, "wb") as f:
            f.write(flat_psd(count))
        best = float("inf")
        for _ in range(RUNS):
            with psd.fileformats.psd.PsdImage(src) as document:
                t0 = time.perf_counter()
                layers = document.layers
                best = min(best, time.perf_counter() - t0)
            assert len(layers) == count
        print("  %6d layers %9.1f ms  %6.2f us per layer" % (count, best * 1e3, best / count * 1e6))
    print("== a first PsdImage.layers read, every layer's bounds and group's layers (best of %d)" % RUNS)
    group = psd.fileformats.psd.layers.LayerGroup
    for chains, depth in ((1000, 1), (5000, 1), (200, 10), (20, 100)):
        src = os.path.join(folder, "groups%dx%d.psd" % (chains, depth))
        with open(src, "wb") as f:
            f.write(groups_psd(chains, depth))
        best = float("inf")
        for _ in range(RUNS):
            with psd.fileformats.psd.PsdImage(src) as document:
                t0 = time.perf_counter()
                for layer in document.layers:
                    layer.left, layer.top, layer.width, layer.height
                    as_group = group._cast_as(layer).value
                    if as_group is not None:
                        as_group.layers
                best = min(best, time.perf_counter() - t0)
        count = 3 * chains * depth
        print("  %5d groups %3d deep %9.1f ms  %6.2f us per record" % (chains * depth, depth, best * 1e3,
                                                                      best / count * 1e6))
    print("== open, the layers, and every layer's is_visible_in_group and divider's group (best of %d)" % RUNS)
    divider = psd.fileformats.psd.layers.SectionDividerLayer
    for label, data in (("10000 flat layers", lambda: flat_psd(10000)),
                        ("5000 groups side by side", lambda: groups_psd(5000, 1)),
                        ("2000 groups 10 deep", lambda: groups_psd(200, 10))):
        src = os.path.join(folder, "tree.psd")
        with open(src, "wb") as f:
            f.write(data())
        best = float("inf")
        for _ in range(RUNS):
            t0 = time.perf_counter()
            with psd.fileformats.psd.PsdImage(src) as document:
                layers = document.layers
                for layer in layers:
                    layer.is_visible_in_group
                    as_divider = divider._cast_as(layer).value
                    if as_divider is not None:
                        as_divider.get_related_layer_group()
            best = min(best, time.perf_counter() - t0)
        print("  %-26s %9.1f ms  %6.2f us per record" % (label, best * 1e3, best / len(layers) * 1e6))


if __name__ == "__main__":
    main()
