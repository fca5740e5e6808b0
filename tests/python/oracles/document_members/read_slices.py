import sys, json
from psd_tools import PSDImage
doc = PSDImage.open(sys.argv[1])
slices = doc.image_resources.get_data(1050).data
def bounds(item):
    b = item.data.get(b"bounds") if item.data is not None else None
    return [int(b[k]) for k in (b"Left", b"Top ", b"Rght", b"Btom")] if b is not None else None
def box(values):
    return [int(v) for v in values]
print(json.dumps({"size": list(doc.size), "bounds": box(slices.bbox),
                  "slices": [[box(i.bbox), bounds(i)] for i in slices.items]}))
