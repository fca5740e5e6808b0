# psd-tools' parse of the adjustment blocks of documents, as JSON: per file
# a list over the layer records of {key: fields}.
import json, sys, logging
logging.disable(logging.CRITICAL)
import warnings; warnings.simplefilter('ignore')
from psd_tools.psd import PSD
from psd_tools.psd.descriptor import Descriptor

def plain(v):
    if isinstance(v, Descriptor) or hasattr(v, 'items') and callable(v.items):
        return {(k.decode('latin-1') if isinstance(k, bytes) else str(k)): plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    if hasattr(v, 'value') and not isinstance(v, (int, float, bool)):
        return plain(v.value)
    if isinstance(v, bytes):
        return v.decode('latin-1')
    return v

def fields(key, d):
    if key == 'blnc':
        return dict(shadows=list(d.shadows), midtones=list(d.midtones), highlights=list(d.highlights),
                    luminosity=int(d.luminosity))
    if key == 'brit':
        return dict(brightness=d.brightness, contrast=d.contrast, mean=d.mean, lab=d.lab_only)
    if key == 'expA':
        return dict(version=d.version, exposure=d.exposure, offset=d.offset, gamma=d.gamma)
    if key == 'hue2':
        return dict(version=d.version, enable=d.enable, colorization=list(d.colorization), master=list(d.master),
                    items=[[list(a), list(b)] for a, b in d.items])
    if key == 'curv':
        out = dict(is_map=bool(d.is_map), version=d.version, data=[[list(p) for p in c] for c in d.data])
        if d.extra is not None:
            out['extra'] = [[i.channel_id, [list(p) if not isinstance(p, int) else p for p in i.points]]
                            for i in d.extra]
        return out
    if key == 'levl':
        return dict(version=d.version, records=[[r.input_floor, r.input_ceiling, r.output_floor,
                                                 r.output_ceiling, r.gamma] for r in d])
    if key == 'post':
        return dict(levels=d.value)
    if key == 'mixr':
        return dict(version=d.version, monochrome=d.monochrome, data=list(d.data))
    if key == 'phfl':
        return dict(version=d.version, xyz=d.xyz and list(d.xyz), color_space=d.color_space,
                    components=d.color_components and list(d.color_components), density=d.density,
                    luminosity=d.luminosity)
    if key in ('CgEd', 'vibA', 'blwh'):
        return plain(d)
    if key == 'nvrt':
        return {}
    return None

out = {}
for path in sys.argv[1:]:
    try:
        psd = PSD.read(open(path, 'rb'))
    except Exception:
        out[path] = None  # a document psd-tools cannot read
        continue
    info = psd.layer_and_mask_information.layer_info
    if not (info and info.layer_records):
        # 16 and 32-bit documents keep their layers in a block of the section.
        for k, block in (psd.layer_and_mask_information.tagged_blocks or {}).items():
            if (k.value if hasattr(k, 'value') else k) in (b'Lr16', b'Lr32'):
                info = block.data
    records = []
    for rec in (info.layer_records if info and info.layer_records else []):
        got = {}
        for k, block in rec.tagged_blocks.items():
            key = (k.value if hasattr(k, 'value') else k).decode('latin-1')
            f = fields(key, block.data)
            if f is not None:
                got[key] = f
        records.append(got)
    out[path] = records
print(json.dumps(out))
