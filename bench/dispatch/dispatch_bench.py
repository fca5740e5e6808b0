"""Cost of overload dispatch by the attempt that decides the call.

Run under a built module:
    PYTHONPATH=build/python/3.11 python3.11 bench/dispatch/dispatch_bench.py

Prints nanoseconds per call and the ratio to the first call of its group
(the call decided by the first attempt); a bound property read is set
against a plain Python method call. `cmake --build <dir> --target
dispatch_bench` builds what the import needs and runs it.
"""

import sys
import timeit

import vemora.psd as psd

REPEAT = 7


def per_call(stmt, env, number):
    timer = timeit.Timer(stmt, globals=env)
    return min(timer.repeat(REPEAT, number)) / number * 1e9


def number_for(stmt, env):
    n, _ = timeit.Timer(stmt, globals=env).autorange()
    return max(n, 1000)


def group(title, cases, env):
    print("== %s" % title)
    base = None
    for label, stmt in cases:
        ns = per_call(stmt, env, number_for(stmt, env))
        if base is None:
            base = ns
        print("  %-44s %8.1f ns  %5.2fx" % (label, ns, ns / base))


class Plain(object):
    def method(self):
        return 1


def main():
    base = psd.Color.from_argb(-1)
    env = {"psd": psd, "Color": psd.Color, "base": base, "c": base, "plain": Plain(),
           "Point": psd.Point, "Size": psd.Size, "PointF": psd.PointF, "SizeF": psd.SizeF,
           "Rectangle": psd.Rectangle, "RectangleF": psd.RectangleF, "Font": psd.Font,
           "p": psd.Point(1, 2), "s": psd.Size(3, 4), "pf": psd.PointF(1, 2), "sf": psd.SizeF(3, 4)}
    print("Python %s" % sys.version.split()[0])
    group("Color.from_argb, by deciding attempt", [
        ("attempt 1: from_argb(-1)", "Color.from_argb(-1)"),
        ("attempt 2: from_argb(1, 2, 3, 4)", "Color.from_argb(1, 2, 3, 4)"),
        ("attempt 3: from_argb(1, base)", "Color.from_argb(1, base)"),
        ("attempt 4: from_argb(1, 2, 3)", "Color.from_argb(1, 2, 3)"),
    ], env)
    # Each keyword costs the argument parser a look-up of its own, with or
    # without overloads; the one-overload call sets the scale.
    group("by keywords", [
        ("one overload: 4 keywords", "RectangleF.from_left_top_right_bottom(left=1.0, top=2.0, right=3.0, "
                                     "bottom=4.0)"),
        ("from_argb attempt 1: 1 keyword", "Color.from_argb(argb=-1)"),
        ("from_argb attempt 2: 4 keywords", "Color.from_argb(alpha=1, red=2, green=3, blue=4)"),
        ("from_argb attempt 4: 3 keywords", "Color.from_argb(red=1, green=2, blue=3)"),
    ], env)
    group("Point constructor", [
        ("attempt 1: Point(1, 2)", "Point(1, 2)"),
        ("attempt 2: Point(s)", "Point(s)"),
        ("attempt 3: Point(7)", "Point(7)"),
        ("attempt 4: Point()", "Point()"),
    ], env)
    group("Rectangle constructor", [
        ("attempt 1: Rectangle(1, 2, 3, 4)", "Rectangle(1, 2, 3, 4)"),
        ("attempt 2: Rectangle(p, s)", "Rectangle(p, s)"),
        ("attempt 3: Rectangle()", "Rectangle()"),
    ], env)
    group("RectangleF constructor", [
        ("attempt 1: RectangleF(1.0, 2.0, 3.0, 4.0)", "RectangleF(1.0, 2.0, 3.0, 4.0)"),
        ("attempt 2: RectangleF(pf, sf)", "RectangleF(pf, sf)"),
        ("attempt 3: RectangleF()", "RectangleF()"),
    ], env)
    group("Font constructor (six attempts)", [
        ("attempt 2: Font('Arial', 12.0)", "Font('Arial', 12.0)"),
    ], env)
    group("every attempt fails (TypeError list)", [
        ("from_argb('x')", "try:\n    Color.from_argb('x')\nexcept TypeError:\n    pass"),
    ], env)
    # A document's property takes the document's lock; a value's none.
    env["image"] = psd.fileformats.psd.PsdImage(8, 8)
    group("property read against a Python method call", [
        ("plain.method()", "plain.method()"),
        ("c.a (bound property read)", "c.a"),
        ("image.width (a document's, locked)", "image.width"),
    ], env)


if __name__ == "__main__":
    main()
