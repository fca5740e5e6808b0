# psd-tools' reading of the descriptors of the external linked-file
# records: key -> text (an enumerated item by its value). With a second
# argument, it then stores an enumerated licence state in each of them and
# saves the document there.
import json, logging, sys
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag
from psd_tools.psd.descriptor import Enumerated

image = PSDImage.open(sys.argv[1])
blocks = image._record.layer_and_mask_information.tagged_blocks
out = []
for tag in (Tag.LINKED_LAYER1, Tag.LINKED_LAYER2, Tag.LINKED_LAYER3, Tag.LINKED_LAYER_EXTERNAL):
    b = blocks.get(tag) if blocks is not None else None
    for it in (b.data if b is not None else []):
        if it.kind.value != b'liFE':
            continue
        items = {}
        for k, v in it.linked_file.items():
            k = k.decode('latin1') if isinstance(k, bytes) else str(k)
            v = v.enum if hasattr(v, 'enum') else getattr(v, 'value', v)
            items[k] = v.decode('latin1') if isinstance(v, bytes) else v if isinstance(v, (str, int, float)) else str(v)
        out.append(items)
        if len(sys.argv) > 2:
            it.linked_file[b'adobeStockLicenseState'] = Enumerated(b'AdobeStockLicenseState', b'Licensed')
if len(sys.argv) > 2:
    image.save(sys.argv[2])
print(json.dumps(out))
