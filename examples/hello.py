"""Imports vemora.psd and shows what it found.

Run with COREHOST_TRACE=1 to see how the host found the runtime and the
assemblies.
"""

import os
import sys

import vemora.psd as psd

print("vemora.psd", psd.VERSION, "(serves modules built against", psd._BACKWARD_COMPATIBILITY_THRESHOLD, "or later)")
print("python", sys.version.split()[0])
for name in ("NETCORE_WRAPPER_NETCORE_DIR_vemora", "NETCORE_WRAPPER_ASSEMBLY_DIR_vemora"):
    print("%s=%s" % (name, os.environ.get(name, "")))
