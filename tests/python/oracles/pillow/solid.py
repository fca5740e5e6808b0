from bound import *

# An image of one colour: `width` by `height` of RGB `color`, saved by
# Pillow as `path` with the save options `save`.
Image.new("RGB", (width, height), tuple(color)).save(path, **save)
print("null")
