# What psd-tools reads of the blocks of one document: per record index,
# its vmsk/vsms masks and vogk entries; the document's pattern blocks with
# the SHA-1 of each pattern's RGBA pixels.
import hashlib, json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.api.pil_io import convert_pattern_to_pil
from psd_tools.psd.vector import Subpath, PathFillRule, InitialFillRule, ClipboardRecord

def value(v):
    if hasattr(v, 'items'):
        return {(k.decode('latin-1') if isinstance(k, bytes) else str(k)): value(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)) or hasattr(v, 'append'):
        return [value(x) for x in v]
    if hasattr(v, 'value'):
        return value(v.value)
    if isinstance(v, bytes):
        return v.decode('latin-1')
    return v

def mask(m):
    items = []
    for it in m.path:
        if isinstance(it, Subpath):
            items.append({'kind': 'subpath', 'closed': it.is_closed(), 'operation': it.operation,
                          'index': it.index,
                          'knots': [[int(k.selector), list(k.preceding), list(k.anchor), list(k.leaving)]
                                    for k in it]})
        elif isinstance(it, InitialFillRule):
            items.append({'kind': 'initial', 'value': it.value})
        elif isinstance(it, PathFillRule):
            items.append({'kind': 'fill'})
        elif isinstance(it, ClipboardRecord):
            items.append({'kind': 'clipboard'})
    return {'version': m.version, 'flags': m.flags, 'items': items}

out = {'layers': {}, 'patterns': {}}
p = PSDImage.open(sys.argv[1])
info = p._record.layer_and_mask_information
records = info.layer_info.layer_records if info.layer_info and info.layer_info.layer_records else []
for i, r in enumerate(records):
    got = {}
    for k, b in r.tagged_blocks.items():
        key = (k.value if hasattr(k, 'value') else k).decode('latin-1')
        if key in ('vmsk', 'vsms'):
            got[key] = mask(b.data)
        elif key == 'vogk':
            got[key] = value(b.data)['keyDescriptorList']
    if got:
        out['layers'][str(i)] = got
if info.tagged_blocks:
    for k, b in info.tagged_blocks.items():
        key = (k.value if hasattr(k, 'value') else k).decode('latin-1')
        if key in ('Patt', 'Pat2', 'Pat3'):
            pats = []
            for pat in b.data:
                im = convert_pattern_to_pil(pat).convert('RGBA')
                pats.append({'version': pat.version, 'mode': int(pat.image_mode), 'height': pat.point[0],
                             'width': pat.point[1], 'name': pat.name.rstrip('\x00'), 'id': pat.pattern_id,
                             'size': list(im.size), 'rgba': hashlib.sha1(im.tobytes()).hexdigest()})
            out['patterns'][key] = pats
print(json.dumps(out))
