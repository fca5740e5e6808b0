# The intensity psd-tools reads in each layer's legacy outer-glow record.
from preamble import *

doc = PSDImage.open(sys.argv[1])
out = []
for r in records_of(doc):
    fx = r.tagged_blocks.get_data(Tag.EFFECTS_LAYER) if r.tagged_blocks is not None else None
    glow = [v for k, v in (fx or {}).items() if "OUTER_GLOW" in str(k)]
    out.append(glow[0].intensity if glow else None)
print(json.dumps(out))
