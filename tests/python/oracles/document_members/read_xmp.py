import sys, json
from psd_tools import PSDImage
xmp = PSDImage.open(sys.argv[1]).image_resources.get_data(1060)
print(json.dumps({"xmp": xmp.decode("utf-8", "replace") if isinstance(xmp, bytes) else None}))
