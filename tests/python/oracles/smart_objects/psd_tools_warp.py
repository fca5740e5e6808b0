# psd-tools' reading of each smart-object layer's warp: bounds, the custom
# mesh's numbers and units, and the keys of the descriptor.
import json, logging, sys, warnings
logging.disable(logging.CRITICAL)
warnings.simplefilter('ignore')
from psd_tools import PSDImage
from psd_tools.constants import Tag

rec = PSDImage.open(sys.argv[1])._record.layer_and_mask_information
out = []
for l in rec.layer_info.layer_records if rec.layer_info else []:
    s = (l.tagged_blocks.get_data(Tag.SMART_OBJECT_LAYER_DATA1)
         or l.tagged_blocks.get_data(Tag.SMART_OBJECT_LAYER_DATA2))
    if s is None:
        out.append(None)
        continue
    w = s.data[b'warp']
    b = w[b'bounds']
    item = {'keys': [k.decode('latin1') for k in s.data.keys()],
            'bounds': [float(b[k]) for k in (b'Left', b'Top ', b'Rght', b'Btom')],
            'style': str(w[b'warpStyle'].enum.decode('latin1'))}
    c = w.get(b'customEnvelopeWarp')
    if c is not None:
        m = c[b'meshPoints']
        item['h'] = [float(x) for x in m[b'Hrzn'].values]
        item['v'] = [float(x) for x in m[b'Vrtc'].values]
        item['unit'] = m[b'Hrzn'].unit.value.decode('latin1')
    out.append(item)
print(json.dumps(out))
