# psd-tools' reading of a document on standard input: its layer count and
# the stored merged image at its middle and its corner.
import io, json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
psd = PSDImage.open(io.BytesIO(sys.stdin.buffer.read()))
merged = psd.topil().convert("RGB")
print(json.dumps({"layers": len(list(psd.descendants())), "middle": list(merged.getpixel((16, 16))),
                  "corner": list(merged.getpixel((0, 0)))}))
