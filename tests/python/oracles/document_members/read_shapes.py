import sys, json
from psd_tools import PSDImage
doc = PSDImage.open(sys.argv[1])
out = []
for layer in doc.descendants():
    if layer.has_vector_mask():
        out.append({"name": layer.name, "kind": layer.kind,
                    "paths": [[list(k.anchor) for k in path] for path in layer.vector_mask.paths]})
print(json.dumps(out))
