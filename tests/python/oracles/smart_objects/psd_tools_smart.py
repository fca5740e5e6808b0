# psd-tools' reading of a document's smart objects: per smart-object layer
# its name, bounds, and its linked file's id, name, type and data (hex).
import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
out = []
for layer in PSDImage.open(sys.argv[1]).descendants():
    if layer.kind != 'smartobject':
        continue
    so = layer.smart_object
    out.append({'bbox': list(layer.bbox), 'id': so.unique_id, 'filename': so.filename,
                'type': so.filetype, 'data': bytes(so.data).hex(), 'kind': so.kind})
print(json.dumps(out))
