# psd-tools' parse of the blocks, as plain JSON: for every file, the
# blocks of each record (file order) and of the document. The keys to
# read come first, as a JSON list.
import json, sys, warnings
warnings.simplefilter("ignore")
import logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.psd import descriptor as D

KEYS = json.loads(sys.argv[1])

def plain(v):
    if isinstance(v, D.Enumerated):
        e = v.enum
        return ["enum", getattr(e, "value", e).decode("latin-1")]
    if isinstance(v, (D.Bool, bool)):
        return bool(v)
    if isinstance(v, (D.Integer, D.LargeInteger, int)):
        return int(v)
    if isinstance(v, (D.UnitFloat, D.Double, float)):
        return float(getattr(v, "value", v))
    if isinstance(getattr(v, "value", v), str):
        return getattr(v, "value", v).rstrip("\x00")
    if isinstance(v, dict) or hasattr(v, "keys"):
        return {(k if isinstance(k, str) else getattr(k, "value", k).decode("latin-1")): plain(x) for k, x in v.items()}
    if isinstance(v, list) or hasattr(v, "__iter__") and not isinstance(v, (str, bytes)):
        return [plain(x) for x in v]
    return repr(v)

def block(key, data):
    if key in ("clbl", "infx", "knko", "iOpa"):
        return int(data)
    if key in ("lfx2", "lfxs", "lmfx"):
        return {"descriptor_version": data.data_version}
    if key in ("SoCo", "PtFl", "GdFl"):
        return plain(data)
    if key in ("FXid", "FEid"):
        return {"version": data.version, "masks": [
            {"guid": m.uuid, "rect": list(m.rectangle), "depth": m.depth, "max_channels": m.max_channels}
            for m in data]}

def blocks(tagged):
    out = {}
    if tagged is None:
        return out
    for k, b in tagged.items():
        key = getattr(k, "value", k).decode("latin-1")
        if key in KEYS:
            out[key] = block(key, b.data)
    return out

result = {}
for path in sys.argv[2:]:
    try:
        doc = PSDImage.open(path)
    except Exception as e:
        continue
    lmi = doc._record.layer_and_mask_information
    records = lmi.layer_info.layer_records if lmi.layer_info is not None else None
    tagged = lmi.tagged_blocks
    if not records and tagged is not None:
        for k in (b"Lr16", b"Lr32", b"Layr"):
            for t, b in tagged.items():
                if getattr(t, "value", t) == k and b.data.layer_records:
                    records = b.data.layer_records
    result[path] = {"records": [blocks(r.tagged_blocks) for r in (records or [])], "global": blocks(tagged)}
print(json.dumps(result))
