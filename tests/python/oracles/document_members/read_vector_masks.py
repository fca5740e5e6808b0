import sys, json
from psd_tools import PSDImage
doc = PSDImage.open(sys.argv[1])
out = {"size": list(doc.size), "masks": []}
for layer in doc.descendants():
    if layer.has_vector_mask():
        out["masks"].append([[list(k.anchor) for k in path] for path in layer.vector_mask.paths])
print(json.dumps(out))
