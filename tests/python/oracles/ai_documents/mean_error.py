# The mean absolute difference of two PNGs over RGB, both flattened on white.
import sys
from PIL import Image, ImageChops
def flat(p):
    im = Image.open(p).convert("RGBA")
    bg = Image.new("RGBA", im.size, (255, 255, 255, 255))
    return Image.alpha_composite(bg, im).convert("RGB")
a, b = flat(sys.argv[1]), flat(sys.argv[2])
assert a.size == b.size, (a.size, b.size)
d = ImageChops.difference(a, b).getdata()
print(sum(sum(p) for p in d) / (3.0 * len(d)))
