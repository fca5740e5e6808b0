# What each psd-tools script starts with: quiet imports and the document
# named by its argument.
import json, sys, warnings
warnings.simplefilter("ignore")
import logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag
doc = PSDImage.open(sys.argv[1])
