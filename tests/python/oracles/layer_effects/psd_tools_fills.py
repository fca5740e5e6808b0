# psd-tools' reading of the fill blocks of every record: (record index,
# block key, values of its descriptor).
from preamble import *

def get(d, key):
    for k, v in d.items():
        if getattr(k, "value", k) == key:
            return v
    return None

def enum(v):
    v = getattr(v, "enum", v)
    v = getattr(v, "value", v)
    return v.decode("latin-1") if isinstance(v, bytes) else str(v)

TAGS = {"SoCo": Tag.SOLID_COLOR_SHEET_SETTING, "GdFl": Tag.GRADIENT_FILL_SETTING, "PtFl": Tag.PATTERN_FILL_SETTING}
result = {}
for path in sys.argv[1:]:
    try:
        doc = PSDImage.open(path)
        records = records_of(doc)
    except Exception:
        continue
    per = []
    for i, rec in enumerate(records):
        for key, tag in TAGS.items():
            if tag not in rec.tagged_blocks:
                continue
            d = rec.tagged_blocks.get_data(tag)
            out = {}
            c = get(d, b"Clr ")
            if c is not None and c.classID == b"RGBC":
                out["color"] = [round(number(get(c, k))) for k in (b"Rd  ", b"Grn ", b"Bl  ")]
            for k, name in ((b"Angl", "angle"), (b"Scl ", "scale")):
                if get(d, k) is not None:
                    out[name] = number(get(d, k))
            for k, name in ((b"Rvrs", "reverse"), (b"Dthr", "dither"), (b"Algn", "align")):
                if get(d, k) is not None:
                    out[name] = bool(get(d, k))
            if get(d, b"Type") is not None:
                out["type"] = enum(get(d, b"Type"))
            g = get(d, b"Grad")
            if g is not None:
                clrs = get(g, b"Clrs")
                if clrs is not None:
                    out["stops"] = [[int(get(s, b"Lctn")), int(get(s, b"Mdpn"))] for s in clrs]
                trns = get(g, b"Trns")
                if trns is not None:
                    out["opacities"] = [[int(get(s, b"Lctn")), number(get(s, b"Opct"))] for s in trns]
            p = get(d, b"Ptrn")
            if p is not None:
                out["pattern"] = [str(getattr(get(p, b"Nm  "), "value", "")).rstrip("\x00"),
                                  str(getattr(get(p, b"Idnt"), "value", "")).rstrip("\x00")]
            per.append([i, key, out])
    result[path] = per
print(json.dumps(result))
