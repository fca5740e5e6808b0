import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag
out = []
for l in PSDImage.open(sys.argv[1])._record.layer_and_mask_information.layer_info.layer_records:
    s = l.tagged_blocks.get_data(Tag.SMART_OBJECT_LAYER_DATA1) or l.tagged_blocks.get_data(Tag.SMART_OBJECT_LAYER_DATA2)
    if s is None or b'filterFX' not in s.data:
        continue
    fx = s.data[b'filterFX']
    flags = [bool(fx[k]) for k in (b'enab', b'validAtPosition', b'filterMaskEnable', b'filterMaskLinked',
                                   b'filterMaskExtendWithWhite')]
    filters = []
    for f in fx[b'filterFXList']:
        settings = f.get(b'Fltr')
        filters.append({'name': getattr(f[b'Nm  '], 'value', f[b'Nm  ']).rstrip('\x00'), 'id': int(f[b'filterID']),
                        'enab': bool(f[b'enab']), 'opacity': float(f[b'blendOptions'][b'Opct']),
                        'radius': float(settings[b'Rds ']) if settings is not None and b'Rds ' in settings else None,
                        'amount': float(settings[b'Nose']) if settings is not None and b'Nose' in settings else None})
    out.append({'flags': flags, 'filters': filters})
print(json.dumps(out))
