# The fixtures: an RGBA, an RGB and a grey PNG, into the folder argv 1.
import sys
from PIL import Image
folder = sys.argv[1]
rgba = Image.new("RGBA", (4, 3))
rgba.putdata([(x * 60, y * 100, 30 + x + 10 * y, 255 - 50 * x) for y in range(3) for x in range(4)])
rgba.save(folder + "/rgba.png")
rgba.convert("RGB").save(folder + "/rgb.png")
gray = Image.new("L", (3, 2))
gray.putdata([0, 77, 128, 200, 254, 255])
gray.save(folder + "/gray.png")
