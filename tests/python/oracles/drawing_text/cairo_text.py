# The same text filled from its outlines by cairo, unhinted, in black on
# white; prints the gray levels of each case.
import json, sys
import cairo
size = int(sys.argv[1])
out = {}
for name, (family, px, x, baseline, text) in json.loads(sys.stdin.read()).items():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    c = cairo.Context(s)
    c.set_source_rgb(1, 1, 1)
    c.paint()
    c.set_source_rgb(0, 0, 0)
    o = cairo.FontOptions()
    o.set_hint_style(cairo.HINT_STYLE_NONE)
    o.set_hint_metrics(cairo.HINT_METRICS_OFF)
    o.set_antialias(cairo.ANTIALIAS_GRAY)
    c.set_font_options(o)
    c.select_font_face(family)
    c.set_font_size(px)
    c.move_to(x, baseline)
    c.text_path(text)
    c.fill()
    s.flush()
    data, stride = s.get_data(), s.get_stride()
    out[name] = [data[y * stride + x * 4 + 1] for y in range(size) for x in range(size)]
print(json.dumps(out))
