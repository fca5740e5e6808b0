# One picture of the given size (argv 2 and 3) saved by Pillow in each of
# the formats and modes of a JSON list of [name, format, mode] (argv 4),
# into the folder argv 1.
import json, sys
from PIL import Image
w, h = int(sys.argv[2]), int(sys.argv[3])
base = Image.new("RGBA", (w, h))
base.putdata([(x * 7 % 256, y * 11 % 256, (x + y) * 5 % 256, 255 if (x + y) % 3 else 128)
              for y in range(h) for x in range(w)])
for name, fmt, mode in json.loads(sys.argv[4]):
    im = base.convert("RGB").convert("P") if mode == "P" else base.convert(mode)
    try:
        im.save(sys.argv[1] + "/" + name, fmt, **({"dpi": (300, 150)} if fmt in ("PNG", "BMP") else {}))
    except Exception as e:
        print("skipped", name, e)
