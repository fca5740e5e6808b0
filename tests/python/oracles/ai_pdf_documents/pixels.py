import json, sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGBA")
points = json.loads(sys.argv[2])
print(json.dumps({"size": im.size, "colors": len(im.getcolors(1 << 20)),
                  "at": [im.getpixel(tuple(p)) for p in points]}))
