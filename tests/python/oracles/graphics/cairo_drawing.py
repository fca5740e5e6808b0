# Draws each case in black on white and prints the gray levels, row by row.
import json, math, sys
import cairo
size = int(sys.argv[1])
out = {}
for name, ops in json.loads(sys.stdin.read()).items():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    c = cairo.Context(s)
    c.set_source_rgb(1, 1, 1)
    c.paint()
    c.set_source_rgb(0, 0, 0)
    c.set_line_cap(cairo.LINE_CAP_BUTT)
    c.set_line_join(cairo.LINE_JOIN_MITER)
    c.set_miter_limit(10)
    for op in ops:
        kind, args = op[0], op[1:]
        if kind == "width":
            c.set_line_width(args[0])
        elif kind == "move":
            c.move_to(*args)
        elif kind == "line":
            c.line_to(*args)
        elif kind == "curve":
            c.curve_to(*args)
        elif kind == "rect":
            c.rectangle(*args)
        elif kind == "close":
            c.close_path()
        elif kind == "ellipse" or kind == "arc":
            x, y, w, h = args[:4]
            c.save()
            c.translate(x + w / 2, y + h / 2)
            c.scale(w / 2, h / 2)
            if kind == "ellipse":
                c.arc(0, 0, 1, 0, 2 * math.pi)
            else:
                # The arc's angles are those of rays from the centre: the
                # parameter of the unit circle scaled to the ellipse differs.
                rx, ry = w / 2, h / 2
                a0, a1 = math.radians(args[4]), math.radians(args[4] + args[5])
                t0 = math.atan2(rx * math.sin(a0), ry * math.cos(a0))
                t1 = math.atan2(rx * math.sin(a1), ry * math.cos(a1))
                while t1 <= t0:
                    t1 += 2 * math.pi
                c.arc(0, 0, 1, t0, t1)
            c.restore()
        elif kind == "cap":
            c.set_line_cap({"round": cairo.LINE_CAP_ROUND, "square": cairo.LINE_CAP_SQUARE}[args[0]])
        elif kind == "join":
            c.set_line_join({"round": cairo.LINE_JOIN_ROUND, "bevel": cairo.LINE_JOIN_BEVEL}[args[0]])
        elif kind == "stroke":
            c.stroke()
    s.flush()
    data = s.get_data()
    stride = s.get_stride()
    out[name] = [data[y * stride + x * 4 + 1] for y in range(size) for x in range(size)]
print(json.dumps(out))
