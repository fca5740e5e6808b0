# The merged image as stored, through Pillow: psd-tools' topil() takes a
# white matte back out of it, which would hide the matte the save chose.
import sys, json
from PIL import Image
print(json.dumps({"merged": [list(p) for p in Image.open(sys.argv[1]).convert("RGBA").getdata()]}))
