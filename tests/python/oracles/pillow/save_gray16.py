# Saves 16-bit grey samples (a JSON list on standard input, row by row) of
# the size argv 2 by argv 3 as the image file argv 1.
import json, sys
from PIL import Image
im = Image.new("I;16", (int(sys.argv[2]), int(sys.argv[3])))
im.putdata(json.loads(sys.stdin.read()))
im.save(sys.argv[1])
