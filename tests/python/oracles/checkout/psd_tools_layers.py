# What psd-tools reads of a document's layers: kind, name, visibility and
# text of each.
import json, sys
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
print(json.dumps([[l.kind, l.name, l.visible, getattr(l, "text", None)] for l in psd.descendants()]))
