import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
info = PSDImage.open(sys.argv[1])._record.layer_and_mask_information.layer_info
out = []
for r in (info.layer_records if info and info.layer_records else []):
    br = r.blending_ranges
    out.append({"channels": [[int(c.id), c.length] for c in r.channel_info],
                "composite": [list(x) for x in br.composite_ranges],
                "ranges": [[list(x) for x in ch] for ch in br.channel_ranges]})
print(json.dumps(out))
