"""What a Python user sees of the described types: the type of every
parameter, result and property, the overloads of each method, the bases
and interfaces of each class. The type stubs and the Markdown reference are
both written from it, so that they say the same."""

import keyword
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

from .words import SIBLINGS, element_of, is_array

ROOT = "vemora.psd"


@dataclass(frozen=True)
class Ann:
    """A type annotation.

    kind:  "builtin" (value: int, float, ...), "typing" (value: Any, ...),
           "stdlib" (value: "datetime.datetime"), "type" (a described type),
           "helper" (a private helper of the root stub: _Array, _CastResult,
           _Path, _Stream), "generic" (value: the constructor, args: its
           arguments), "none"
    """
    kind: str
    value: object = None
    args: Tuple["Ann", ...] = ()


ANY = Ann("typing", "Any")
NONE = Ann("none")


def builtin(name):
    return Ann("builtin", name)


def optional(a):
    return a if a.kind == "typing" and a.value == "Any" else Ann("generic", "Optional", (a,))


def generic(name, *args):
    return Ann("generic", name, tuple(args))


SCALAR_ANNS = {
    "bool": builtin("bool"), "char": builtin("str"),
    "int8": builtin("int"), "int16": builtin("int"), "int32": builtin("int"), "int64": builtin("int"),
    "uint8": builtin("int"), "uint16": builtin("int"), "uint32": builtin("int"), "uint64": builtin("int"),
    "float": builtin("float"), "double": builtin("float"),
    "timespan": Ann("stdlib", "datetime.timedelta"),
    "datetime": Ann("stdlib", "datetime.datetime"),
    "guid": Ann("stdlib", "uuid.UUID"),
    # An argument the sibling drawing module converts: its enumeration or
    # the plain integer.
    "sketra.GraphicsUnit": builtin("int"),
}


class Face:
    """The Python face of a linked description."""

    def __init__(self, api):
        self.api = api
        # Classes that other described classes derive from: a result
        # declared as one of them may be a derived object.
        self.derived = {}
        for t in api.types:
            b = t.base
            while b is not None:
                self.derived.setdefault(b.full_name, []).append(t)
                b = b.base

    # ------------------------------------------------------------- words

    def ann(self, word, role):
        """The annotation of a word as a parameter ("param"), result
        ("result") or property value (the result's)."""
        if word in SCALAR_ANNS:
            return SCALAR_ANNS[word]
        if word == "str":
            return optional(builtin("str")) if role == "param" else builtin("str")
        if word == "path":
            return Ann("helper", "_Path")
        if word == "bytes":
            return optional(builtin("bytes")) if role == "param" else builtin("bytes")
        if word == "buffer":
            return generic("Union", builtin("bytearray"), builtin("memoryview"))
        if word == "object":
            return builtin("object") if role == "param" else ANY
        if word == "stream":
            return optional(Ann("helper", "_Stream")) if role == "param" else Ann("helper", "_Stream")
        if word in ("list", "collection"):
            return generic("Sequence", ANY) if role == "param" else ANY
        if word in SIBLINGS:
            # The sibling drawing module's objects carry no stubs of their own.
            return ANY
        if is_array(word):
            inner = self.ann(element_of(word), "element")
            return generic("Sequence", inner) if role == "param" else Ann("helper", "_Array", (inner,))
        t = self.api.word_type(word)
        a = Ann("type", t)
        if role == "param" and t.kind in ("class", "interface"):
            return optional(a)
        return a

    def param(self, p):
        a = self.ann(p.word, "param")
        if p.by_ref:
            # A list that is empty or holds the value that goes in; the value
            # that comes back is stored at index 0.
            return optional(generic("List", self.ann(p.word, "result")))
        if p.writes_back:
            return generic("List", self.ann(element_of(p.word), "element"))
        return a

    def result(self, word):
        return NONE if word == "void" else self.ann(word, "result")

    def subclasses(self, t):
        """The described classes derived from `t`: those deriving from it
        directly first, then theirs, each by name."""
        def depth(d):
            n, b = 1, d.base
            while b is not t:
                n, b = n + 1, b.base
            return n
        return sorted(self.derived.get(t.full_name, []), key=lambda d: (depth(d), d.name))

    def cast_note_type(self, word):
        """The class a result is declared as, when described classes derive
        from it (the result is a wrapper of the declared class: the casts
        reach the derived ones), else None."""
        if word == "void":
            return None
        if is_array(word):
            word = element_of(word)
        t = self.api.word_type(word)
        if t is not None and t.kind == "class" and self.subclasses(t):
            return t
        return None

    # ------------------------------------------------------------- types

    def bases(self, t):
        """The stub bases of a class or interface: its base class, then the
        described interfaces it implements that no other base already brings."""
        out = [t.base] if t.base is not None else []
        inherited = set()
        for b in out:
            inherited |= self.all_interface_names(b)
        listed = [i for i in t.interfaces if hasattr(i, "attempts")]
        for i in listed:
            if i.full_name in inherited:
                continue
            # An interface another listed one extends comes through that one.
            if any(i.full_name in self.all_interface_names(j) - {j.full_name} for j in listed if j is not i):
                continue
            if i not in out:
                out.append(i)
        return out

    def all_interface_names(self, t):
        seen, stack = set(), [t]
        while stack:
            x = stack.pop()
            for i in getattr(x, "interfaces", []):
                if hasattr(i, "attempts") and i.full_name not in seen:
                    seen.add(i.full_name)
                    stack.append(i)
            if getattr(x, "base", None) is not None:
                stack.append(x.base)
        if t.kind == "interface":
            seen.add(t.full_name)
        return seen

    @staticmethod
    def interop_names(t):
        return {i.name for i in t.all_interfaces() if not hasattr(i, "attempts")}

    def module_types(self, m):
        """The types a module holds at its top level (nested enumerations
        live in their classes)."""
        return [t for t in m.types if t.within is None]


def checked_keyword(name, where):
    if keyword.iskeyword(name):
        raise ValueError("%s: %r cannot be written in a stub" % (where, name))
    return name


def ann_key(a):
    """A hashable key that tells annotations apart (types by full name)."""
    value = a.value.full_name if a.kind == "type" else a.value
    return (a.kind, value, tuple(ann_key(x) for x in a.args))


_INT, _FLOAT = ann_key(builtin("int")), ann_key(builtin("float"))


def _covers(a, b):
    """Whether every value of annotation key `b` is also one of `a` (an int
    argument is taken where a float is: the float converter accepts it)."""
    if a == b or (a == _FLOAT and b == _INT):
        return True
    if a[0] == "generic" and a[1] == "Optional":
        return _covers(a[2][0], b) or (b[0] == "generic" and b[1] == "Optional" and _covers(a[2][0], b[2][0]))
    return False


def reachable(face, attempts):
    """The attempts a call can reach, in order: an attempt whose every
    argument an earlier one with the same keywords takes too is never run
    (the first attempt whose arguments parse is the one called), and two
    .NET overloads that differ only in the width of an integer are one
    signature in Python."""
    out = []
    for a in attempts:
        keys = [(p.keyword, ann_key(face.param(p))) for p in a.params]
        shadowed = False
        for b, bkeys in out:
            if len(bkeys) == len(keys) and all(k1 == k2 and _covers(t2, t1) for (k1, t1), (k2, t2) in zip(keys, bkeys)):
                shadowed = True
                break
        if not shadowed:
            out.append((a, keys))
    return [a for a, _ in out]
