# An image file's size and pixels turned clockwise by argv 2 degrees by Pillow.
import json, sys
from PIL import Image
im = Image.open(sys.argv[1]).rotate(-float(sys.argv[2]), resample=Image.BILINEAR)
print(json.dumps({"size": im.size, "data": [list(p) for p in im.getdata()]}))
