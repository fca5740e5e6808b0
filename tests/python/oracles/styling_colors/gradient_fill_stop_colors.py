from preamble import *

fx = list(doc)[-1].tagged_blocks.get_data(Tag.OBJECT_BASED_EFFECTS_LAYER_INFO)
out = []
for stop in fx[b"GrFl"][b"Grad"][b"Clrs"]:
    c = stop[b"Clr "]
    out.append([c.classID.decode(), {k.decode(): round(float(v), 2) for k, v in c.items()}])
print(json.dumps(out))
