from bound import *

# A gradient with some alpha, `width` by `height`, taken to `mode` and saved
# by Pillow as `path` in the format `fmt` (none: by its extension) with the
# save options `save`.
im = Image.new("RGBA", (width, height))
for y in range(height):
    for x in range(width):
        im.putpixel((x, y), (x * 10 % 256, y * 15 % 256, (x * y) % 256, 255 - x * 4))
im.convert(mode).save(path, fmt, **save)
print("null")
