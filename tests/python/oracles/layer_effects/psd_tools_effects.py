# psd-tools' typed reading of the effects of every layer with an lfx2
# block: (layer index, [effect kind, values]) in file order.
from preamble import *

def enum(v):
    v = getattr(v, "enum", v)
    v = getattr(v, "value", v)
    return v.decode("latin-1") if isinstance(v, bytes) else str(v)

def rgb(c):
    if c is None or c.classID not in (b"RGBC",):
        return None
    keys = {getattr(k, "value", k): v for k, v in c.items()}
    return [round(number(keys[b"Rd  "])), round(number(keys[b"Grn "])), round(number(keys[b"Bl  "]))]

def values(e):
    v = e.value
    get = lambda k: v.get(k)
    out = {"cls": e.value.classID.decode("latin-1"), "enabled": bool(e.enabled), "opacity": number(e.opacity),
           "mode": enum(e.blend_mode)}
    if hasattr(e, "color") and get(b"Clr ") is not None:
        out["color"] = rgb(get(b"Clr "))
    if get(b"lagl") is not None:
        out["lagl"] = number(get(b"lagl"))
    for name in ("angle", "distance", "size", "choke", "noise", "quality_range", "quality_jitter", "scale"):
        try:
            x = getattr(e, name)
        except Exception:
            continue
        if x is not None and not isinstance(x, (list, dict)):
            try:
                out[name] = number(x)
            except Exception:
                pass
    for name in ("use_global_light", "layer_knocks_out", "anti_aliased", "overprint", "reversed", "dithered",
                 "aligned"):
        try:
            out[name] = bool(getattr(e, name))
        except Exception:
            pass
    for name in ("position", "fill_type", "glow_type", "type"):
        try:
            out[name] = enum(getattr(e, name))
        except Exception:
            pass
    return out

result = {}
for path in sys.argv[1:]:
    try:
        doc = PSDImage.open(path)
        records = records_of(doc)
    except Exception:
        continue
    per = []
    for i, rec in enumerate(records):
        if Tag.OBJECT_BASED_EFFECTS_LAYER_INFO not in rec.tagged_blocks:
            continue
        from psd_tools.api.effects import Effects
        class Fake:
            pass
        f = Fake()
        f.tagged_blocks = rec.tagged_blocks
        f._psd = doc
        try:
            effects = Effects(f)
            per.append([i, [values(e) for e in effects]])
        except Exception as err:
            per.append([i, None])
    result[path] = per
print(json.dumps(result))
