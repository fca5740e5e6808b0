# The RGB colours psd-tools reads in a document's effects, fills and
# strokes (their descriptors' Rd, Grn and Bl items).
import sys, json
from psd_tools import PSDImage
found = []
def walk(v):
    if hasattr(v, "keys") and hasattr(v, "values"):
        keys = {bytes(k): k for k in v.keys() if isinstance(k, bytes)}
        if b"Rd  " in keys:
            found.append([float(v[keys[k]]) for k in (b"Rd  ", b"Grn ", b"Bl  ")])
        for x in v.values():
            walk(x)
    elif isinstance(v, (list, tuple)) or type(v).__name__ == "List":
        for x in v:
            walk(x)
for layer in PSDImage.open(sys.argv[1]).descendants():
    for key in (b"lfx2", b"SoCo", b"GdFl", b"vstk"):
        block = layer.tagged_blocks.get_data(key) if layer.tagged_blocks else None
        if block is not None:
            walk(getattr(block, "descriptor", block))
print(json.dumps(found))
