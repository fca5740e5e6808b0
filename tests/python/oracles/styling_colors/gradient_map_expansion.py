from preamble import *

g = list(doc)[-1].tagged_blocks.get_data(Tag.GRADIENT_MAP)
print(json.dumps([g.mode, g.expansion]))
