from bound import *

im = Image.open(path).convert("RGB")
print(json.dumps([list(p) for p in im.getdata()]))
