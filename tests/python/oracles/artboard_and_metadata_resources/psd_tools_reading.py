# psd-tools' reading: per layer the keys of each artboard descriptor (and
# the background of artb), the keys of each mlst item; the user mask.
import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag

def name(k):
    return k.decode('latin1') if isinstance(k, bytes) else str(k)

rec = PSDImage.open(sys.argv[1])._record.layer_and_mask_information
out = {"layers": [], "mask": None}
for r in (rec.layer_info.layer_records if rec.layer_info and rec.layer_info.layer_records else []):
    here = {}
    for tag in (Tag.ARTBOARD_DATA1, Tag.ARTBOARD_DATA2, Tag.ARTBOARD_DATA3):
        d = r.tagged_blocks.get_data(tag)
        if d is not None:
            color = d.get(b'Clr ')
            here[name(tag.value)] = {
                "keys": [name(k) for k in d.keys()],
                "type": int(d[b'artboardBackgroundType']) if b'artboardBackgroundType' in d else None,
                "color": [round(float(color[k])) for k in (b'Rd  ', b'Grn ', b'Bl  ')] if color else None}
    md = r.tagged_blocks.get_data(Tag.METADATA_SETTING)
    here["mlst"] = [[name(k) for k in item.data.keys()] for item in (md or []) if item.key == b'mlst']
    out["layers"].append(here)
tb = rec.tagged_blocks
u = tb.get_data(Tag.USER_MASK) if tb else None
if u is not None:
    out["mask"] = [int(u.color.id), [int(v) for v in u.color.values], int(u.opacity), int(u.flag)]
print(json.dumps(out))
