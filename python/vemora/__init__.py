"""The vemora family of imaging modules."""

import os as _os

_here = _os.path.dirname(_os.path.abspath(__file__))
_platform = _os.path.join(_here, "_platform")

# The bundled runtime and assemblies serve unless the user points the host
# elsewhere; a variable that is set (even to an empty text) is left alone.
for _name, _folder in (("NETCORE_WRAPPER_NETCORE_DIR_vemora", "runtime"),
                       ("NETCORE_WRAPPER_ASSEMBLY_DIR_vemora", "assemblies")):
    if _name not in _os.environ and _os.path.isdir(_os.path.join(_platform, _folder)):
        _os.environ[_name] = _os.path.join(_platform, _folder)

del _name, _folder, _here, _platform
