import json, math, sys
import cairo
size = int(sys.argv[1])
out = {}
for name, (kind, args, stops, extend, *alpha) in json.loads(sys.stdin.read()).items():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    c = cairo.Context(s)
    if kind == "linear":
        p = cairo.LinearGradient(*args)
    elif kind == "radial":
        p = cairo.RadialGradient(*args)
    else:
        w, h, pixels = args
        tex = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        data = tex.get_data()
        for i, (r, g, b) in enumerate(pixels):
            y, x = divmod(i, w)
            o = y * tex.get_stride() + x * 4
            data[o:o + 4] = bytes((b, g, r, 255))
        tex.mark_dirty()
        p = cairo.SurfacePattern(tex)
        p.set_filter(cairo.FILTER_NEAREST)
    for offset, (r, g, b) in stops:
        p.add_color_stop_rgb(offset, r / 255, g / 255, b / 255)
    p.set_extend({"repeat": cairo.EXTEND_REPEAT, "reflect": cairo.EXTEND_REFLECT, "pad": cairo.EXTEND_PAD}[extend])
    c.set_source_rgb(1, 1, 1)
    c.paint()
    c.set_source(p)
    c.paint_with_alpha(alpha[0] if alpha else 1)
    s.flush()
    d, stride = s.get_data(), s.get_stride()
    out[name] = [[d[y * stride + x * 4 + k] for k in (2, 1, 0)] for y in range(size) for x in range(size)]
print(json.dumps(out))
