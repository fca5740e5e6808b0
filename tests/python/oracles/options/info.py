from bound import *

im = Image.open(path)
info = {k: v for k, v in im.info.items() if isinstance(v, (int, float, str, tuple))}
out = {"format": im.format, "mode": im.mode, "size": im.size, "info": info,
       "progressive": bool(im.info.get("progressive") or im.info.get("progression")),
       "interlace": im.info.get("interlace", 0)}
if im.format == "PNG":
    with open(path, "rb") as f:
        head = f.read(33)
    out["bit_depth"], out["color_type"] = head[24], head[25]
if im.format == "JPEG":
    out["layers"] = im.layers
    out["sampling"] = [im.layer[i][1:3] for i in range(len(im.layer))]
    out["quantization"] = {str(k): list(v) for k, v in im.quantization.items()}
    out["comment"] = im.info.get("comment", b"").decode("latin-1")
    out["icc"] = len(im.info["icc_profile"]) if im.info.get("icc_profile") else None
im = im.convert("RGBA")
out["pixels"] = [list(im.getpixel((x, y))) for y in range(im.size[1]) for x in range(im.size[0])]
print(json.dumps(out))
