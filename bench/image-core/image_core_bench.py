"""Image.load plus a save as PNG from Python against the engine doing the
same alone, and a property read against a plain Python method call.

Run under a built module (`cmake --build <dir> --target image_core_bench`
builds what it needs and runs it):
    PYTHONPATH=build/python/3.11 python3.11 bench/image-core/image_core_bench.py \
        build/bench/image-core/bench_image_core

Prints the best time of each side and the ratio (goal: within 1.15x), then
nanoseconds per `image.width` read and per plain method call and their
ratio (goal: within 3x). The inputs are a PNG the engine writes and, when
the corpus is there, its largest PSD document under 20 MB.
"""

import glob
import os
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


if __name__ == "__main__":
    main()
