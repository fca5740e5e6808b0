import json, sys
from PIL import Image
w, h, pixels = json.loads(sys.argv[2])
im = Image.new("RGBA", (w, h))
im.putdata([tuple(p) + (255,) for p in pixels])
im.save(sys.argv[1])
