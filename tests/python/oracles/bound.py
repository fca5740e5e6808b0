# What the scripts run by outside.oracle_with start with: Pillow, and the
# names the test binds for them (a JSON object in argv 1).
import json, sys
from PIL import Image
globals().update(json.loads(sys.argv[1]))
