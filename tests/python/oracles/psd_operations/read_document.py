# What psd-tools reads of a saved document: size, mode, channels, depth,
# the layers with their bounds and masks, the merged image, and the
# layer pixels asked for ([layer index, x, y] in document coordinates).
import sys, json
from psd_tools import PSDImage
doc = PSDImage.open(sys.argv[1])
layers = list(doc.descendants())
def info(layer):
    mask = layer.mask if layer.kind != "group" else None
    return {"name": layer.name, "kind": layer.kind, "bbox": list(layer.bbox),
            "mask": list(mask.bbox) + [mask.background_color] if mask is not None else None}
out = {"size": list(doc.size), "mode": int(doc.color_mode), "channels": doc.channels, "depth": doc.depth,
       "layers": [info(l) for l in layers]}
merged = doc.topil()
out["merged"] = [list(p) if isinstance(p, tuple) else [p] for p in merged.getdata()] if merged else None
pixels = []
for i, x, y in json.loads(sys.argv[2]):
    im = layers[i].topil()
    pixels.append(list(im.getpixel((x - layers[i].left, y - layers[i].top))) if im is not None else None)
out["pixels"] = pixels
res = doc.image_resources.get_data(1005)
out["dpi"] = [res.horizontal / 65536.0, res.vertical / 65536.0] if res is not None else None
print(json.dumps(out))
