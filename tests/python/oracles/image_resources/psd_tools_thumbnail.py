# psd-tools' thumbnail of a document: its size and RGB pixels.
import sys, json, logging, warnings
logging.disable(logging.CRITICAL); warnings.simplefilter("ignore")
from psd_tools import PSDImage
im = PSDImage.open(sys.argv[1]).thumbnail().convert("RGB")
print(json.dumps([im.size, [list(p) for p in im.getdata()]]))
