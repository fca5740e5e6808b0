# An image file's RGBA pixels as Pillow reads them, then its size.
import json, sys
from PIL import Image
with Image.open(sys.argv[1]) as im:
    print(json.dumps([list(p) for p in im.convert("RGBA").getdata()] + [im.size]))
