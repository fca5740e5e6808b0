from bound import *

im = Image.open(src).convert("P")
im.save(gif, interlace=True)
Image.open(src).convert("RGB").save(bmp)
print("null")
