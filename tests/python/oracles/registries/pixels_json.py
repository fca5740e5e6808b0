# The size and RGBA pixels of the image file on standard input, as JSON.
import io, json, sys
from PIL import Image
im = Image.open(io.BytesIO(sys.stdin.buffer.read())).convert('RGBA')
print(json.dumps([im.size, [list(p) for p in im.getdata()]]))
