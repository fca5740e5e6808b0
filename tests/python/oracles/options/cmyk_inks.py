from bound import *

im = Image.open(path)
print(json.dumps([im.mode] + [im.getpixel((8 * i + 4, 4)) for i in range(count)]))
