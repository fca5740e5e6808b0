# psd-tools reads a descriptor body from standard input and prints its
# class, name and items as (type, values...) lists.
import io, json, sys
from psd_tools.psd import descriptor as d
def text(b):
    b = getattr(b, "value", b)
    return b.decode("latin-1") if isinstance(b, bytes) else str(b)
def value(v):
    if isinstance(v, d.UnitFloat):
        return ["UntF", text(v.unit), v.value]
    if isinstance(v, d.UnitFloats):
        return ["UnFl", text(v.unit), list(v.values)]
    if isinstance(v, d.Bool):
        return ["bool", bool(v.value)]
    if isinstance(v, d.Integer):
        return ["long", int(v.value)]
    if isinstance(v, d.Double):
        return ["doub", float(v.value)]
    if isinstance(v, d.String):
        return ["TEXT", v.value.rstrip("\0")]
    if isinstance(v, d.Enumerated):
        return ["enum", text(v.typeID), text(v.enum)]
    if isinstance(v, d.List):
        return ["VlLs", [value(i) for i in v]]
    if isinstance(v, d.RawData):
        return ["tdta", v.value.hex()]
    return [type(v).__name__]
desc = d.Descriptor.read(io.BytesIO(sys.stdin.buffer.read()))
print(json.dumps({"class": text(desc.classID), "name": desc.name.rstrip("\0"),
                  "items": {text(k): value(v) for k, v in desc.items()}}))
