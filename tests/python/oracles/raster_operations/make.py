# Saves the pixels of path.json (argv 4) as an image of the mode and size argv 1 to 3 at path.
import json, sys
from PIL import Image
mode, w, h, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
data = json.load(open(path + ".json"))
im = Image.new(mode, (w, h))
im.putdata([tuple(p) if isinstance(p, list) else p for p in data])
im.save(path)
