# An image file's mode, size and pixels as Pillow reads them.
import json, sys
from PIL import Image
im = Image.open(sys.argv[1])
print(json.dumps({"mode": im.mode, "size": im.size, "data": [list(p) if isinstance(p, tuple) else p
                                                              for p in im.getdata()]}))
