# The pixel values of an image file (argv 1) as Pillow reads them, as a
# JSON list: in the file's own mode, or converted to the mode argv 2.
import json, sys
from PIL import Image
im = Image.open(sys.argv[1])
if len(sys.argv) > 2:
    im = im.convert(sys.argv[2])
print(json.dumps(list(im.getdata())))
