# A small JPEG 2000 file written by Pillow, on standard output.
import io, sys
from PIL import Image
out = io.BytesIO()
Image.new('RGB', (40, 30), (10, 20, 30)).save(out, 'JPEG2000')
sys.stdout.buffer.write(out.getvalue())
