# The size and RGBA pixels (base64) of the PNG on standard input.
import sys, base64
from PIL import Image
im = Image.open(sys.stdin.buffer).convert('RGBA')
print('%d %d ' % im.size + base64.b64encode(im.tobytes()).decode())
