# psd-tools' reading of the layer groups, links and selection of a document.
import sys, json, warnings
warnings.simplefilter("error")
from psd_tools import PSDImage
doc = PSDImage.open(sys.argv[1])
records = doc._record.layer_and_mask_information.layer_info.layer_records
r = doc.image_resources
def get(k):
    return list(r.get_data(k)) if r.get_data(k) is not None else None
print(json.dumps([len(records), get(1026), get(1072), get(1069), int(r.get_data(1024))]))
