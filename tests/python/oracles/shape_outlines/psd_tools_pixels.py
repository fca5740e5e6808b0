# What psd-tools reads of each layer's stored pixels: its bounds and the
# RGBA pixels of its middle row, by layer name.
import json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
out = {}
for layer in PSDImage.open(sys.argv[1]).descendants():
    pixels = layer.topil()
    row = [list(pixels.getpixel((x, pixels.height // 2))) for x in range(pixels.width)] if pixels else None
    out[layer.name] = {"bbox": list(layer.bbox), "row": row}
print(json.dumps(out))
