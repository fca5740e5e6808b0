# psd-tools' reading of the adjustment layers of documents, as JSON: per
# file the list of [name, class, fields] of its adjustment layers, bottom
# first (the order of the layer records).
import json, sys, logging
logging.disable(logging.CRITICAL)
import warnings; warnings.simplefilter('ignore')
from psd_tools import PSDImage
from psd_tools.api.layers import AdjustmentLayer

def num(v):
    v = getattr(v, 'value', v)
    return v

def fields(l):
    n = type(l).__name__
    if n == 'BrightnessContrast':
        return dict(brightness=l.brightness, contrast=l.contrast)
    if n == 'Exposure':
        return dict(exposure=l.exposure, offset=l.offset, gamma=l.gamma)
    if n == 'Levels':
        m = l.master
        return dict(master=[m.input_floor, m.input_ceiling, m.output_floor, m.output_ceiling, m.gamma])
    if n == 'Vibrance':
        return dict(vibrance=l.vibrance, saturation=l.saturation)
    if n == 'HueSaturation':
        values = l.colorization if l.enable_colorization else l.master
        return dict(colorize=bool(l.enable_colorization), values=list(values),
                    ranges=[list(a) + list(b) for a, b in l.data])
    if n == 'ColorBalance':
        return dict(balances=list(l.shadows) + list(l.midtones) + list(l.highlights), luminosity=bool(l.luminosity))
    if n == 'BlackAndWhite':
        return dict(weights=[int(num(x)) for x in (l.red, l.yellow, l.green, l.cyan, l.blue, l.magenta)],
                    use_tint=bool(l.use_tint), preset_kind=int(num(l.preset_kind)))
    if n == 'PhotoFilter':
        return dict(density=l.density, luminosity=bool(l.luminosity))
    if n == 'ChannelMixer':
        return dict(monochrome=bool(l.monochrome), data=list(l.data))
    if n == 'Posterize':
        return dict(levels=int(num(l.posterize)))
    if n == 'Threshold':
        return dict(level=int(num(l.threshold)))
    if n == 'SelectiveColor':
        return dict(method=l.method, plates=[list(p) for p in l.data[1:]])
    if n == 'Curves':
        return dict(discrete=bool(l.data.is_map))
    return {}

out = {}
for path in sys.argv[1:]:
    try:
        doc = PSDImage.open(path)
    except Exception:
        out[path] = None
        continue
    out[path] = [[l.name, type(l).__name__, fields(l)] for l in doc.descendants(include_clip=False) if isinstance(l, AdjustmentLayer)]
print(json.dumps(out))
