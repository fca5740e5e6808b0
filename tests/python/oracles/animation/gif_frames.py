# Frame count, durations (ms), loop and each frame's RGBA bytes of the GIF\non standard input.
import sys, json, base64
from PIL import Image, ImageSequence
im = Image.open(sys.stdin.buffer)
out = {'n': im.n_frames, 'loop': im.info.get('loop'), 'durations': [], 'frames': []}
for f in ImageSequence.Iterator(im):
    out['durations'].append(f.info.get('duration'))
    out['frames'].append(base64.b64encode(f.convert('RGBA').tobytes()).decode())
out['size'] = im.size
print(json.dumps(out))
