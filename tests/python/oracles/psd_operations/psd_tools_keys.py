# psd-tools' reading of a document's global tagged blocks and image
# resources: their keys and ids.
import sys, json
from psd_tools import PSDImage
doc = PSDImage.open(sys.argv[1])
blocks = doc._record.layer_and_mask_information.tagged_blocks
print(json.dumps({"global": sorted(k.value.decode("latin-1") for k in (blocks or {}).keys()),
                  "resources": sorted(int(k) for k in doc.image_resources.keys())}))
