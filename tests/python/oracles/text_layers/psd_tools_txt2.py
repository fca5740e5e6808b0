# What psd-tools reads of a saved document's text engine block: the texts
# of its objects, the last frame and the last object's frame index.
import json, sys, logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag
from plain import plain


data = PSDImage.open(sys.argv[1])._record.layer_and_mask_information.tagged_blocks.get_data(Tag.TEXT_ENGINE_DATA)
objects = data['DocumentObjects']['TextObjects']
print(json.dumps({'texts': [str(plain(o['Model']['Text'])) for o in objects],
                  'frame': plain(data['DocumentResources']['TextFrameSet']['Resources'][-1]['Resource']),
                  'link': plain(objects[-1]['View']['Frames'][0]['Resource'])}))
