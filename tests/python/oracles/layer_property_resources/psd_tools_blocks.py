# What psd-tools parses of the blocks, per layer record (and for the
# document's own blocks under "global"), as JSON.
import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage

def value(key, v):
    if key in ('luni',):
        return v.rstrip('\x00') if isinstance(v, str) else v
    if key in ('lyid', 'lyvr', 'lspf', 'lclr'):
        return int(v)
    if key == 'lnsr':
        return v.decode('latin1') if isinstance(v, bytes) else str(v)
    if key == 'fxrp':
        return [float(x) for x in v]
    if key == 'shmd':
        out = []
        for item in v:
            time = None
            try:
                time = float(item.data[b'layerTime'])
            except Exception:
                pass
            out.append([item.signature.decode('latin1'), item.key.decode('latin1'), int(item.copy_on_sheet), time])
        return out
    if key in ('lsct', 'lsdk'):
        mode = getattr(v, 'blend_mode', None)
        mode = mode.value if hasattr(mode, 'value') else mode
        sub = getattr(v, 'sub_type', None)
        return [int(v.kind), mode.decode('latin1') if isinstance(mode, bytes) else None,
                int(sub) if sub is not None else None]
    return None

def blocks(tb):
    out = {}
    for tag, b in tb.items():
        k = tag.value if hasattr(tag, 'value') else tag
        k = k.decode('latin1') if isinstance(k, bytes) else str(k)
        if k in out:
            continue
        v = value(k, tb.get_data(tag))
        if v is not None:
            out[k] = v
    return out

rec = PSDImage.open(sys.argv[1])._record.layer_and_mask_information
info = rec.layer_info
print(json.dumps({"layers": [blocks(r.tagged_blocks) for r in (info.layer_records if info and info.layer_records else [])],
                  "global": blocks(rec.tagged_blocks) if rec.tagged_blocks else {}}))
