# An image file's grey levels as Pillow converts it to L.
import json, sys
from PIL import Image
print(json.dumps(list(Image.open(sys.argv[1]).convert('L').getdata())))
