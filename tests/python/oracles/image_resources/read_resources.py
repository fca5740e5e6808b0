# What psd-tools reads of the typed blocks, in one plain form per id.
import sys, json, logging, warnings
logging.disable(logging.CRITICAL)
warnings.simplefilter("ignore")
from psd_tools import PSDImage
def plain(k, v):
    if k == 1005:
        return [v.horizontal, int(v.horizontal_unit), int(v.width_unit), v.vertical, int(v.vertical_unit),
                int(v.height_unit)]
    if k == 1010:
        return [int(v.id)] + list(v.values)
    if k == 1032:
        # psd-tools reads a location unsigned; the format stores it signed.
        def location(x):
            return x - (1 << 32) if x >= (1 << 31) else x
        return [v.version, v.horizontal, v.vertical,
                [[location(g[0]), int(g[1])] if isinstance(g, tuple) else [location(g.location), int(g.direction)]
                 for g in v.data]]
    if k == 1036:
        return [int(v.fmt), v.width, v.height, v.row, v.total_size, v.bits, v.planes, len(v.data)]
    if k in (1024, 1037, 1041, 1044, 1047, 1049):
        return int(v)
    if k in (1026, 1069, 1072):
        return [int(x) for x in v]
    if k == 1045:
        return [s.rstrip("\x00") for s in v]
    if k == 1057:
        return [v.version, bool(v.has_composite), v.writer, v.reader, v.file_version]
    if k == 1062:
        return [int(v.style), v.x, v.y, v.scale]
    if k == 1064:
        return [v.version, v.value]
    if k == 10000:
        return [v.version, v.center_crop, v.bleed_width_value, v.bleed_width_scale]
    if isinstance(v, bytes):
        return v.hex()
    return None
out = {}
for path in sys.argv[1:]:
    try:
        doc = PSDImage.open(path)
    except Exception:
        continue
    out[path] = {str(k): plain(k, r.data) for k, r in doc.image_resources.items()}
print(json.dumps(out))
