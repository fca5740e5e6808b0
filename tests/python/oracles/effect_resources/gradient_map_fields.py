# psd-tools' reading of the first gradient-map record of each file.
import json, sys, warnings
warnings.simplefilter("ignore")
import logging
logging.disable(logging.CRITICAL)
from psd_tools import PSDImage
from psd_tools.constants import Tag
out = {}
for path in sys.argv[1:]:
    doc = PSDImage.open(path)
    for layer in doc.descendants():
        g = layer._record.tagged_blocks.get_data(Tag.GRADIENT_MAP)
        if g is not None:
            out[path] = {"reversed": g.is_reversed, "dithered": g.is_dithered, "name": g.name.rstrip("\x00"),
                         "method": getattr(g, "method", b"Gcls").decode("latin-1"), "expansion": g.expansion,
                         "interpolation": g.interpolation, "mode": g.mode, "seed": g.random_seed,
                         "show_transparency": g.show_transparency, "use_vector_color": g.use_vector_color,
                         "roughness": g.roughness, "color_model": g.color_model}
            break
print(json.dumps(out))
