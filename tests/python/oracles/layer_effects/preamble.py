# What every psd-tools script below starts with: quiet imports, the layer
# records of a document, numbers of descriptor items.
import json, sys, warnings
warnings.simplefilter("ignore")
import logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag

def records_of(doc):
    # Documents of 16 and 32 bits keep their records in a block.
    li = doc._record.layer_and_mask_information
    if li.layer_info is not None and li.layer_info.layer_records:
        return li.layer_info.layer_records
    for tag in ("LAYER_16", "LAYER_32", "LAYER"):
        key = getattr(Tag, tag, None)
        if key is not None and li.tagged_blocks is not None and key in li.tagged_blocks:
            return li.tagged_blocks.get_data(key).layer_records or []
    return []

def number(v):
    return float(getattr(v, "value", v))
