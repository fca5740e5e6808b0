from bound import *

im = Image.new("I;16", (20, 11))
for y in range(11):
    for x in range(20):
        im.putpixel((x, y), (x * 3119 + y * 977 * x) % 65536)
im.save(path)
print("null")
