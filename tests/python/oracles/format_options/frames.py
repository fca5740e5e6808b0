from bound import *

im = Image.open(path)
out = {"format": im.format, "mode": im.mode, "size": list(im.size), "frames": getattr(im, "n_frames", 1),
       "pixels": []}
for i in range(out["frames"]):
    im.seek(i)
    f = im.convert("RGBA")
    out["pixels"].append([list(f.getpixel((x, y))) for y in range(f.size[1]) for x in range(f.size[0])])
print(json.dumps(out))
