from bound import *

import random
random.seed(4)
im = Image.new("RGB", (96, 64))
im.putdata([(128 + random.randint(-20, 20),) * 3 for _ in range(96 * 64)])
im.save(path)
print("null")
