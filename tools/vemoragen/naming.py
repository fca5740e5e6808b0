"""Python names from .NET names.

Words are split at case changes and digit runs; digit runs join the word
before them unless the name has a digit directly followed by a capital
somewhere, in which case every digit run stands alone (but still joins a
one-letter word before it).
"""

import re

_WORD = re.compile(r"[A-Z]+(?=[A-Z][a-z])|[A-Z][a-z]+|[A-Z]+|[a-z]+|[0-9]+")


def words(name):
    """The words of a .NET name, with digit runs joined as the rules say."""
    raw = _WORD.findall(name)
    separate = re.search(r"[0-9][A-Z]", name) is not None
    out = []
    for w in raw:
        if w.isdigit() and out:
            if not separate or len(out[-1]) == 1:
                out[-1] += w
                continue
        out.append(w)
    return out


def snake(name):
    """lower_snake_case of a .NET name (methods, properties, keywords)."""
    return "_".join(w.lower() for w in words(name))


def upper_snake(name):
    """UPPER_SNAKE_CASE (constants, read-only fields, enumeration members)."""
    return snake(name).upper()


def module_name(namespace):
    """The Python module of a .NET namespace below Vemora.PSD."""
    parts = namespace.split(".")
    assert parts[:2] == ["Vemora", "PSD"], namespace
    return ".".join(["vemora", "psd"] + [p.lower() for p in parts[2:]])
