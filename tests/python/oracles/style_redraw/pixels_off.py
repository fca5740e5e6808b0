# How many pixels of a document's stored merged image (as psd-tools reads
# it, over white) differ by more than two levels from a PNG; with a third
# argument N, the same for the pixels of layer record N, put at their
# bounds on a transparent canvas.
import logging, sys, warnings
warnings.simplefilter("ignore")
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from PIL import Image, ImageChops

def over_white(im):
    im = im.convert("RGBA")
    out = Image.new("RGBA", im.size, (255, 255, 255, 255))
    out.alpha_composite(im)
    return out.convert("RGB")

doc = PSDImage.open(sys.argv[1])
if len(sys.argv) > 3:
    layer = list(doc.descendants())[int(sys.argv[3])]
    canvas = Image.new("RGBA", doc.size, (0, 0, 0, 0))
    canvas.paste(layer.topil().convert("RGBA"), layer.bbox[:2])
    merged = over_white(canvas)
else:
    merged = over_white(doc.topil())
png = over_white(Image.open(sys.argv[2]))
diff = ImageChops.difference(merged, png).convert("L")
print(sum(1 for v in diff.getdata() if v > 2))
