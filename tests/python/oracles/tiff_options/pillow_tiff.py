# An image file (argv 1) saved by Pillow as a deflated RGB TIFF (argv 2)
# with its own resolution and tags.
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
im.save(sys.argv[2], compression='tiff_adobe_deflate', dpi=(200, 100),
        tiffinfo={315: 'Pillow artist', 305: 'Pillow', 274: 3})
