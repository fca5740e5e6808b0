from bound import *

im = Image.open(path)
print(json.dumps(list(im.getdata())))
