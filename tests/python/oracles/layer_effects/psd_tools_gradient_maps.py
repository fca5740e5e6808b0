from preamble import *

result = {}
for path in sys.argv[1:]:
    doc = PSDImage.open(path)
    per = []
    for i, rec in enumerate(records_of(doc)):
        if Tag.GRADIENT_MAP in rec.tagged_blocks:
            g = rec.tagged_blocks.get_data(Tag.GRADIENT_MAP)
            per.append([i, [[s.location, s.midpoint] for s in g.color_stops],
                        [[s.location, s.midpoint, s.opacity] for s in g.transparency_stops]])
    result[path] = per
print(json.dumps(result))
