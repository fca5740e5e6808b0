# How many pixels of an image file are coloured (seen, and not grey
# within two levels), as Pillow reads them.
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGBA")
print(sum(1 for r, g, b, a in im.getdata() if a and max(r, g, b) - min(r, g, b) > 2))
