# The samples of an image file (argv 1) as Pillow decodes them in a mode
# (argv 2, RGBA when left out): "width height" on a line, then the bytes.
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert(sys.argv[2] if len(sys.argv) > 2 else "RGBA")
sys.stdout.buffer.write(b"%d %d\n" % im.size + im.tobytes())
