# The mode of an image file (argv 1) and its pixel values in that mode, as
# Pillow reads them: a JSON list [mode, values].
import json, sys
from PIL import Image
im = Image.open(sys.argv[1])
print(json.dumps([im.mode, list(im.getdata())]))
