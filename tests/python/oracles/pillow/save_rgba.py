# Saves the RGBA samples on standard input, of the size argv 2 by argv 3,
# as the image file argv 1 (its format by its extension).
import sys
from PIL import Image
w, h = int(sys.argv[2]), int(sys.argv[3])
Image.frombytes("RGBA", (w, h), sys.stdin.buffer.read()).save(sys.argv[1])
