from bound import *

im = Image.new("CMYK", (8 * len(inks), 8))
for i, ink in enumerate(inks):
    im.paste(tuple(ink), (8 * i, 0, 8 * i + 8, 8))
im.save(path, "JPEG", quality=100, subsampling=0, icc_profile=open(profile, "rb").read())
print("null")
