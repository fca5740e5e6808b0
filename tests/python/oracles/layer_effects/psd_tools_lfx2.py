# psd-tools' parse of the effects descriptor (lfx2) of every record that has
# one, as plain values: [record index, {key: value}], a descriptor giving its
# class under "_class", an enumeration its value, a unit its number.
from preamble import *

from psd_tools.psd.base import ListElement

def text(v):
    v = getattr(v, "value", v)
    return v.decode("latin-1") if isinstance(v, bytes) else str(v)

def plain(v):
    if hasattr(v, "items"):
        out = {text(k): plain(x) for k, x in v.items()}
        if getattr(v, "classID", None) is not None:
            out["_class"] = text(v.classID)
        return out
    if isinstance(v, (list, tuple, ListElement)):
        return [plain(x) for x in v]
    if hasattr(v, "enum"):
        return text(v.enum)
    v = getattr(v, "value", v)
    if isinstance(v, bytes):
        return v.decode("latin-1")
    if isinstance(v, str):
        return v.rstrip("\x00")
    if isinstance(v, (bool, int, float)):
        return v
    return repr(v)

doc = PSDImage.open(sys.argv[1])
out = []
for i, rec in enumerate(records_of(doc)):
    if Tag.OBJECT_BASED_EFFECTS_LAYER_INFO in rec.tagged_blocks:
        out.append([i, plain(rec.tagged_blocks.get_data(Tag.OBJECT_BASED_EFFECTS_LAYER_INFO))])
print(json.dumps(out))
