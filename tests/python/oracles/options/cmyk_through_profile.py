from bound import *

from PIL import ImageCms
im = Image.open(path)
t = ImageCms.buildTransform(ImageCms.ImageCmsProfile(profile), ImageCms.createProfile("sRGB"),
                            "CMYK", "RGB", renderingIntent=0, flags=8192)
rgb = ImageCms.applyTransform(im, t)
print(json.dumps([rgb.getpixel((8 * i + 4, 4)) for i in range(count)]))
