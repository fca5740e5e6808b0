import sys
from PIL import Image
Image.new("RGBA", (int(sys.argv[2]), int(sys.argv[3])), (255, 255, 255, 255)).save(sys.argv[1])
