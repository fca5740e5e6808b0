# Saves pixels (a JSON list on standard input of [r, g, b, a] lists, row by
# row) as the image file argv 1 of the mode argv 2 (RGB or RGBA) and the
# size argv 3 by argv 4.
import json, sys
from PIL import Image
mode = sys.argv[2]
im = Image.new(mode, (int(sys.argv[3]), int(sys.argv[4])))
im.putdata([tuple(p[:len(mode)]) for p in json.load(sys.stdin)])
im.save(sys.argv[1])
