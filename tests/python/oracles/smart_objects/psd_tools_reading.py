# psd-tools' reading: the linked-file records (hex data), and per layer in
# document order the placed record and the smart-object descriptor.
import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag

def plain(v):
    if isinstance(v, bytes):
        return v.decode('latin1')
    if isinstance(v, dict) or hasattr(v, 'items'):
        return {plain(k): plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)) or (hasattr(v, '__iter__') and hasattr(v, '__len__')
                                        and not isinstance(v, str)):
        return [plain(x) for x in v]
    if isinstance(v, (bool, int, float, str)) or v is None:
        return v
    if hasattr(v, 'enum'):
        return plain(v.enum)
    if hasattr(v, 'value'):
        return plain(v.value)
    return str(v)

rec = PSDImage.open(sys.argv[1])._record.layer_and_mask_information
blocks = rec.tagged_blocks
files = []
for tag in (Tag.LINKED_LAYER1, Tag.LINKED_LAYER2, Tag.LINKED_LAYER3, Tag.LINKED_LAYER_EXTERNAL):
    b = blocks.get(tag) if blocks is not None else None
    if b is None:
        continue
    for it in b.data:
        files.append({'key': tag.value.decode('latin1'), 'kind': it.kind.value.decode('latin1'),
                      'version': it.version, 'uuid': it.uuid, 'filename': it.filename,
                      'filetype': plain(it.filetype), 'creator': plain(it.creator),
                      'data': (it.data or b'').hex(), 'child_id': it.child_id, 'mod_time': it.mod_time,
                      'lock_state': it.lock_state, 'open': it.open_file is not None})
layers = []
for l in rec.layer_info.layer_records if rec.layer_info else []:
    tb = l.tagged_blocks
    out = {}
    p = tb.get_data(Tag.PLACED_LAYER1) or tb.get_data(Tag.PLACED_LAYER2)
    if p is not None:
        out['placed'] = {'uuid': p.uuid.strip('\x00'), 'page': p.page, 'total_pages': p.total_pages,
                         'anti_alias': p.anti_alias, 'layer_type': plain(p.layer_type),
                         'transform': list(p.transform)}
    s = tb.get_data(Tag.SMART_OBJECT_LAYER_DATA1) or tb.get_data(Tag.SMART_OBJECT_LAYER_DATA2)
    if s is not None:
        out['smart'] = {'version': s.version, 'data': plain(dict(s.data))}
    layers.append(out)
print(json.dumps({'files': files, 'layers': layers}))
