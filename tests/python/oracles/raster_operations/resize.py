# An image file's pixels resized by Pillow to argv 2 by argv 3 with the filter argv 4.
import json, sys
from PIL import Image
im = Image.open(sys.argv[1]).resize((int(sys.argv[2]), int(sys.argv[3])), getattr(Image, sys.argv[4]))
print(json.dumps([list(p) for p in im.getdata()]))
