# An image file's size and pixels after Pillow's transpositions argv 2 on.
import json, sys
from PIL import Image
im = Image.open(sys.argv[1])
for op in sys.argv[2:]:
    im = im.transpose(getattr(Image, op))
print(json.dumps({"size": im.size, "data": [list(p) for p in im.getdata()]}))
