# psd-tools' reading of the effects items of every record: (record index,
# [[item key, [[class, enabled, size, distance, opacity] of each effect]]],
# whether the record keeps a legacy effects block).
from preamble import *

def effect(d):
    get = lambda k: number(d[k]) if k in d else None
    return [d.classID.decode("latin-1"), bool(d.get(b"enab")), get(b"Sz  ") if b"Sz  " in d else get(b"blur"),
            get(b"Dstn"), get(b"Opct")]

out = []
for i, rec in enumerate(records_of(PSDImage.open(sys.argv[1]))):
    blocks = rec.tagged_blocks
    items = []
    if blocks is not None and Tag.OBJECT_BASED_EFFECTS_LAYER_INFO in blocks:
        for k, v in blocks.get_data(Tag.OBJECT_BASED_EFFECTS_LAYER_INFO).items():
            k = getattr(k, "value", k).decode("latin-1")
            if type(v).__name__ == "List":
                items.append([k, [effect(x) for x in v]])
            elif hasattr(v, "classID"):
                items.append([k, [effect(v)]])
    out.append([i, items, blocks is not None and Tag.EFFECTS_LAYER in blocks])
print(json.dumps(out))
