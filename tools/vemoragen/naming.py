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


# Namespace parts that are C++ keywords take a trailing underscore.
_CXX_KEYWORDS = {"export", "module", "import", "default", "delete", "new", "operator", "template", "typename",
                 "namespace", "class", "struct", "union", "enum", "private", "public", "protected", "register",
                 "switch", "case", "const", "static", "virtual", "friend", "inline", "int", "char", "bool", "float",
                 "double", "void", "auto", "this", "true", "false", "and", "or", "not", "xor", "concept", "requires"}


# Enumeration members whose names the C library defines as macros
# (<endian.h>, <stdio.h>, <math.h>) take a trailing underscore in C++.
_C_MACROS = {"BIG_ENDIAN", "LITTLE_ENDIAN", "PDP_ENDIAN", "BYTE_ORDER", "EOF", "NULL", "DOMAIN", "OVERFLOW",
             "UNDERFLOW", "INFINITY", "NAN", "TRUE", "FALSE", "EXIT_SUCCESS", "EXIT_FAILURE"}


def cxx_enum_member(name):
    """The C++ identifier of an enumeration member of the interop layer."""
    return name + "_" if name in _C_MACROS else name


def _below_root(namespace):
    parts = namespace.split(".")
    assert parts[:2] == ["Vemora", "PSD"], namespace
    return [p.lower() for p in parts[2:]]


def cxx_namespace(namespace):
    """The interop layer's C++ namespace of the models of a .NET namespace."""
    parts = [p + "_" if p in _CXX_KEYWORDS else p for p in _below_root(namespace)]
    return "::".join(["vemora", "interop", "api"] + parts)


def type_file_stem(area, namespace, name):
    """The path, without suffix, of a type's own generated files: its area
    folder, the namespace below Vemora.PSD as folders, the snake-case name.
    Full names differ, so do these."""
    return "/".join([p for p in [area] if p] + _below_root(namespace) + [snake(name)])
