# psd-tools reads the stroke style of the first layer with one.
import json, sys
from psd_tools import PSDImage
from psd_tools.constants import Tag
def text(b):
    b = getattr(b, "value", b)
    return b.decode("latin-1") if isinstance(b, bytes) else str(b)
p = PSDImage.open(sys.argv[1])
for rec in p._record.layer_and_mask_information.layer_info.layer_records:
    block = rec.tagged_blocks.get(Tag.VECTOR_STROKE_DATA)
    if block is None:
        continue
    s = block.data
    out = {}
    for k in ("strokeStyleLineWidth", "strokeStyleOpacity"):
        out[k] = float(s[k.encode()].value)
    for k in ("strokeStyleLineCapType", "strokeStyleLineJoinType", "strokeStyleLineAlignment",
              "strokeStyleBlendMode"):
        out[k] = text(s[k.encode()].enum)
    out["strokeStyleLineDashSet"] = [float(v.value) for v in s[b"strokeStyleLineDashSet"]]
    out["red"] = float(s[b"strokeStyleContent"][b"Clr "][b"Rd  "].value)
    print(json.dumps(out))
    break
