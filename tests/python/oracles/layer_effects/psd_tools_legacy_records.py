# Each record's legacy effects block as psd-tools reads it: its records by
# key, with their fields (None for a record without the block).
from preamble import *

import attr, enum
def plain(v):
    if isinstance(v, enum.Enum):
        v = v.value
    if isinstance(v, bytes):
        return v.decode("latin-1")
    if isinstance(v, dict):
        return {k: plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    return v
out = []
for r in records_of(PSDImage.open(sys.argv[1])):
    fx = r.tagged_blocks.get_data(Tag.EFFECTS_LAYER) if r.tagged_blocks is not None else None
    out.append(None if fx is None else {plain(k): plain(attr.asdict(v)) for k, v in fx.items()})
print(json.dumps(out))
