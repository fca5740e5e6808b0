# psd-tools' reading of the stored merged image of a document on standard
# input: its RGBA pixels, row by row, in 8 bits.
import io, json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
psd = PSDImage.open(io.BytesIO(sys.stdin.buffer.read()))
merged = psd.topil().convert("RGBA")
print(json.dumps([[list(merged.getpixel((x, y))) for x in range(merged.width)] for y in range(merged.height)]))
