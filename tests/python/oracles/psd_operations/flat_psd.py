# A document without layers of an image file's RGB pixels (argv 1), as the
# file format lays it out, written by hand to argv 2.
import sys, struct
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
w, h = im.size
out = open(sys.argv[2], 'wb')
out.write(b'8BPS' + struct.pack('>H6xHIIHH', 1, 3, h, w, 8, 3))
out.write(struct.pack('>III', 0, 0, 0))
out.write(struct.pack('>H', 0))
for band in im.split(): out.write(band.tobytes())
