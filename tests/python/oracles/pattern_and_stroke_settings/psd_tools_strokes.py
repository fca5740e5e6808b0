# What psd-tools reads of the stroke styles, by record index.
import json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
p = PSDImage.open(sys.argv[1])
out = {}
records = p._record.layer_and_mask_information.layer_info.layer_records
for i, r in enumerate(records):
    for k, b in r.tagged_blocks.items():
        if (k.value if hasattr(k, 'value') else k) == b'vstk':
            d = b.data
            def enum(key):
                v = d.get(key)
                return v.enum.decode('latin-1') if v is not None else None
            dashes = d.get(b'strokeStyleLineDashSet')
            content = d.get(b'strokeStyleContent')
            out[str(i)] = {'enabled': bool(d.get(b'strokeEnabled')),
                           'width': float(d.get(b'strokeStyleLineWidth')),
                           'cap': enum(b'strokeStyleLineCapType'), 'join': enum(b'strokeStyleLineJoinType'),
                           'alignment': enum(b'strokeStyleLineAlignment'),
                           'dashes': [float(x) for x in dashes] if dashes is not None else [],
                           'content': content.classID.decode('latin-1') if content is not None else None,
                           'color': {k.decode('latin-1'): float(v) for k, v in content.get(b'Clr ').items()
                                     if hasattr(v, '__float__')} if content is not None and
                                    content.get(b'Clr ') is not None else None}
print(json.dumps(out))
