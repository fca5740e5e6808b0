# The animation of the PSD on standard input as psd-tools reads it, as JSON:
# the frames in playing order (id, delay, disposal), the active frame and
# the loop count of the animation resource, and for each layer (by its
# id) the id its states name and its states, each with the frames it is
# for, its visibility, offset and opacity (null where the state does not
# say), and the other metadata items' keys with their descriptors.
import io, json, struct, sys
from psd_tools import PSDImage
from psd_tools.constants import Tag
from psd_tools.psd.base import DictElement, ListElement
from psd_tools.psd.descriptor import DescriptorBlock


def plain(v):
    if isinstance(v, (list, tuple, ListElement)):
        return [plain(x) for x in v]
    if isinstance(v, (dict, DictElement)):
        return {(k.decode('latin-1') if isinstance(k, bytes) else str(k)): plain(x) for k, x in v.items()}
    if isinstance(v, bytes):
        return v.decode('latin-1')
    if isinstance(v, (bool, int, float)) or v is None:
        return v
    for attr in ('value', 'enum'):
        if hasattr(v, attr):
            return plain(getattr(v, attr))
    return str(v)


psd = PSDImage.open(io.BytesIO(sys.stdin.buffer.read()))
out = {'frames': [], 'active': None, 'loop': None, 'layers': {}}
for key, r in psd.image_resources.items():
    d = r.data
    if not (isinstance(d, bytes) and d[:4] == b'mani'):
        continue
    off = 12
    while off + 12 <= len(d):
        _, block, n = struct.unpack('>4s4sI', d[off:off + 12])
        if block == b'AnDs':
            desc = plain(DescriptorBlock.frombytes(d[off + 12:off + 12 + n]))
            infos = {f['FrID']: f for f in desc.get('FrIn', [])}
            sets = desc.get('FSts', [{}])[0]
            out['active'] = sets.get('AFrm')
            out['loop'] = sets.get('LCnt')
            for fid in sets.get('FsFr', []):
                f = infos[fid]
                out['frames'].append({'id': fid, 'delay': f.get('FrDl', 0), 'disposal': f.get('FrDs')})
        off += 12 + n + (n % 2)
for layer in psd.descendants():
    items = layer.tagged_blocks.get_data(Tag.METADATA_SETTING) or []
    entry = {'LaID': None, 'states': [], 'other': {}}
    for item in items:
        data = plain(item.data)
        if item.key == b'mlst':
            entry['LaID'] = data.get('LaID')
            for s in data.get('LaSt', []):
                blend = s.get('blendOptions', {})
                ofst = s.get('Ofst')
                entry['states'].append({'frames': s.get('FrLs', []), 'enab': s.get('enab'),
                                        'ofst': [ofst['Hrzn'], ofst['Vrtc']] if ofst else None,
                                        'opacity': blend.get('Opct')})
        else:
            entry['other'][item.key.decode('latin-1')] = data
    out['layers'][str(layer.layer_id)] = entry
print(json.dumps(out))
