"""Draws a text file's text with Pango and cairo into a box of the given
width at the given pixel size, antialiased, and prints the best time of a
few runs in milliseconds and the number of lines. Run by bench_text under
Debian's interpreter."""

import sys
import time

import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402
import cairo  # noqa: E402

path, family, size, width, height = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
with open(path, encoding="utf-8") as f:
    text = f.read()
best, lines = 1e300, 0
for _ in range(5):
    start = time.perf_counter()
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    layout = PangoCairo.create_layout(cr)
    font = Pango.FontDescription.from_string(family)
    font.set_absolute_size(size * Pango.SCALE)
    layout.set_font_description(font)
    layout.set_width(width * Pango.SCALE)
    layout.set_wrap(Pango.WrapMode.WORD)
    layout.set_text(text, -1)
    cr.set_source_rgb(0, 0, 0)
    PangoCairo.show_layout(cr, layout)
    surface.flush()
    best = min(best, (time.perf_counter() - start) * 1000)
    lines = layout.get_line_count()
print("%.3f %d" % (best, lines))
