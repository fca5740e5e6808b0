# The sizes of PNG files, each decoded whole by Pillow.
import json, sys
from PIL import Image
sizes = []
for path in sys.argv[1:]:
    with Image.open(path) as im:
        im.load()
        sizes.append(list(im.size))
print(json.dumps(sizes))
