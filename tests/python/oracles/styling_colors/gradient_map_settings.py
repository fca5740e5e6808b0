from preamble import *

g = list(doc)[-1].tagged_blocks.get_data(Tag.GRADIENT_MAP)
print(json.dumps([bool(g.is_reversed), bool(g.is_dithered), g.name.strip("\x00"),
                  [s.location for s in g.color_stops]]))
