"""Type stubs (.pyi) of the module, one per submodule: every class, value
type, interface, static class and enumeration with its constructors,
methods (each overload, with its keywords and types), properties (read-only
or writable), static attributes and casting builtins.

The stubs sit beside the extension module in the package tree, in the
folder `psd/` of `vemora/` (the layout the import system gives submodules;
the module itself enters none in `sys.modules`, so they are reached as
attributes only: `vemora.psd.fileformats.psd.PsdImage`)."""

from .emit_module import COLLECTION_METHODS, CONTAINER_INTERFACES, LIST_METHODS, container_kind
from .pyface import ANY, ROOT, Ann, Face, checked_keyword, reachable

HEADER = "# Generated from the API description; do not edit.\n"

# Generated classes cannot be subclassed from Python, and a .NET class's
# method may take other overloads than its base's: no override is a
# substitution a caller could rely on.
MYPY_CONFIG = '# mypy: disable-error-code="override"\n'

STDLIB = {"datetime.timedelta": "datetime", "datetime.datetime": "datetime", "uuid.UUID": "uuid"}

ROOT_HELPERS = '''
_T = typing.TypeVar("_T")
_T_co = typing.TypeVar("_T_co", covariant=True)
_S = typing.TypeVar("_S")
_I = typing.TypeVar("_I")

# A path argument: a str, bytes or path-like object.
_Path = typing.Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# A stream argument or result: a Python binary file object (or a .NET
# stream, which reads and writes as one).
_Stream = typing.IO[bytes]


class _Array(typing.Sequence[_T]):
    """A .NET array: indexable, sliced into lists, its items writable."""
    def __len__(self) -> int: ...
    @typing.overload
    def __getitem__(self, __index: int) -> _T: ...
    @typing.overload
    def __getitem__(self, __index: slice) -> typing.List[_T]: ...
    def __setitem__(self, __index: int, __value: _T) -> None: ...
    def __iter__(self) -> typing.Iterator[_T]: ...
    def __contains__(self, __value: object) -> bool: ...
    @property
    def length(self) -> int: ...
    def contains(self, __value: object) -> bool: ...
    def copy(self) -> "_Array[_T]": ...
    def reverse(self) -> None: ...
    def sort(self) -> None: ...
    def get_type(self) -> typing.Any: ...


class _CastResult(typing.Generic[_T_co]):
    """What the casting builtins answer: the cast's code (0: not castable)
    and the object as the asked type, or None."""
    @property
    def code(self) -> int: ...
    @property
    def value(self) -> typing.Optional[_T_co]: ...


class _Mixed(typing.Generic[_S, _I]):
    """A method whose form read on the class is static and read on an
    instance acts on that instance."""
    @typing.overload
    def __get__(self, obj: None, owner: typing.Any) -> _S: ...
    @typing.overload
    def __get__(self, obj: object, owner: typing.Any) -> _I: ...


class _ModuleVersionType:
    @property
    def major(self) -> int: ...
    @property
    def minor(self) -> int: ...
    @property
    def patch(self) -> int: ...
    @property
    def sub(self) -> int: ...
    @property
    def view(self) -> str: ...
    def __lt__(self, __other: "_ModuleVersionType") -> bool: ...
    def __le__(self, __other: "_ModuleVersionType") -> bool: ...
    def __gt__(self, __other: "_ModuleVersionType") -> bool: ...
    def __ge__(self, __other: "_ModuleVersionType") -> bool: ...


VERSION: _ModuleVersionType
_BACKWARD_COMPATIBILITY_THRESHOLD: _ModuleVersionType


def get_pyinstaller_hook_dirs() -> typing.List[str]: ...
'''

# The signatures of the methods the interop list and collection services
# give a class (their names come from the module's tables, so that a new one
# cannot go unstubbed).
CONTAINER_SIGNATURES = {
    "append": "def append(self, __value: typing.Any) -> None: ...",
    "insert": "def insert(self, __index: int, __value: typing.Any) -> None: ...",
    "extend": "def extend(self, __values: typing.Iterable[typing.Any]) -> None: ...",
    "remove": "def remove(self, __value: typing.Any) -> None: ...",
    "pop": "def pop(self, __index: int = ...) -> typing.Any: ...",
    "clear": "def clear(self) -> None: ...",
    "index": "def index(self, __value: typing.Any, __start: int = ..., __stop: int = ...) -> int: ...",
    "count": "def count(self, __value: typing.Any) -> int: ...",
    "contains": "def contains(self, __value: typing.Any) -> bool: ...",
    "sort": "def sort(self, *, key: typing.Any = ..., reverse: bool = ...) -> None: ...",
    "reverse": "def reverse(self) -> None: ...",
    "copy": "def copy(self) -> typing.List[typing.Any]: ...",
}
COLLECTION_SLOTS = [
    "def __len__(self) -> int: ...",
    "def __contains__(self, __value: object) -> bool: ...",
    "def __iter__(self) -> typing.Iterator[typing.Any]: ...",
    "@property\ndef length(self) -> int: ...",
]
LIST_STUBS = COLLECTION_SLOTS + [
    "def __getitem__(self, __index: int) -> typing.Any: ...",
    "def __setitem__(self, __index: int, __value: typing.Any) -> None: ...",
    "def __delitem__(self, __index: int) -> None: ...",
] + [CONTAINER_SIGNATURES[name] for name, _, _ in LIST_METHODS]
COLLECTION_STUBS = COLLECTION_SLOTS + [CONTAINER_SIGNATURES[name] for name, _, _ in COLLECTION_METHODS]


def stub_path(m):
    """The stub of a module, relative to the package `vemora`."""
    parts = m.name.split(".")[1:]   # psd, fileformats, ...
    if m.is_package or m.name == ROOT:
        return "/".join(parts + ["__init__.pyi"])
    return "/".join(parts[:-1] + [parts[-1] + ".pyi"])


class _Writer:
    """The text of one module's stub and the imports it needs."""

    def __init__(self, face, module):
        self.face = face
        self.module = module
        self.imports = set()
        self.lines = []

    # ------------------------------------------------------------ names

    def type_name(self, t, scope):
        """How the stub names a described type from `scope` (a class of this
        module, or None at module level)."""
        local = (t.within.name + "." + t.name) if t.within is not None else t.name
        if t.module == self.module.name and not (scope is not None and local.split(".")[0] in self.shadowed(scope)):
            return local
        self.imports.add(t.module)
        return t.module + "." + local

    def shadowed(self, scope):
        """Names a class body defines, which its annotations cannot use for
        module-level names."""
        names = {m.python_name for m in scope.methods}
        names |= {s.python_name for s, _ in scope.mixed}
        names |= {p.python_name for p in scope.properties}
        names |= {e.name for e in self.module.nested_enums(scope)}
        return names

    def render(self, a, scope=None):
        k = a.kind
        if k == "none":
            return "None"
        if k == "builtin":
            if scope is not None and a.value in self.shadowed(scope):
                self.imports.add("builtins")
                return "builtins." + a.value
            return a.value
        if k == "typing":
            self.imports.add("typing")
            return "typing." + a.value
        if k == "stdlib":
            self.imports.add(STDLIB[a.value])
            return a.value
        if k == "type":
            return self.type_name(a.value, scope)
        if k == "helper":
            args = "[%s]" % ", ".join(self.render(x, scope) for x in a.args) if a.args else ""
            if self.module.name == ROOT:
                return a.value + args
            self.imports.add(ROOT)
            return ROOT + "." + a.value + args
        if k == "generic":
            self.imports.add("typing")
            return "typing.%s[%s]" % (a.value, ", ".join(self.render(x, scope) for x in a.args))
        raise AssertionError(k)

    def signature(self, a, scope, self_param=True, name=None):
        params = ["self"] if self_param else []
        for p in a.params:
            params.append("%s: %s" % (checked_keyword(p.keyword, a.where), self.render(self.face.param(p), scope)))
        return "def %s(%s) -> %s: ..." % (name or a.python_name, ", ".join(params),
                                           self.render(self.face.result(a.result), scope))

    # ------------------------------------------------------------ emit

    def emit(self, lines, indent):
        for chunk in lines:
            for line in chunk.split("\n"):
                self.lines.append(("    " * indent + line) if line else "")

    def docstring(self, text, indent):
        if text:
            body = text.replace("\\", "\\\\").replace('"""', '\\"\\"\\"')
            self.emit(['"""%s"""' % body], indent)

    def overloads(self, attempts, scope, indent, static=False, name=None):
        attempts = reachable(self.face, attempts)
        several = len(attempts) > 1
        for a in attempts:
            out = []
            if several:
                self.imports.add("typing")
                out.append("@typing.overload")
            if static:
                out.append("@staticmethod")
            out.append(self.signature(a, scope, self_param=not static, name=name))
            self.emit(out, indent)

    def type_header(self, t, scope):
        if t.is_enum:
            self.imports.add("enum")
            return "class %s(enum.%s):" % (t.name, "IntFlag" if t.kind == "flags" else "IntEnum")
        bases = [self.type_name(b, scope) for b in self.face.bases(t)]
        return "class %s%s:" % (t.name, "(%s)" % ", ".join(bases) if bases else "")

    def enum_body(self, t, indent):
        self.docstring(t.summary, indent)
        self.emit(["%s = %d" % (m.python_name, m.value) for m in t.enum_members], indent)
        self.emit(["def _as_uni_enum(self) -> typing.Any: ..."], indent)
        self.builtins(t, indent)

    def class_body(self, t, indent):
        face = self.face
        self.docstring(t.summary, indent)
        for e in self.module.nested_enums(t):
            self.emit([self.type_header(e, t)], indent)
            self.enum_body(e, indent + 1)
        if t.ctors:
            self.overloads(t.ctors, t, indent, name="__init__")
        for m in t.methods:
            self.overloads(m.attempts, t, indent, static=m.static)
        for s, i in t.mixed:
            self.emit(["%s: %s[%s, %s]" % (s.python_name, self.render(Ann("helper", "_Mixed"), t),
                                           self.mixed_protocol(t, s, True), self.mixed_protocol(t, i, False))],
                      indent)
        for p in t.properties:
            value = self.render(face.result(p.word), t)
            if p.static:
                self.imports.add("typing")
                self.emit(["%s: typing.ClassVar[%s]" % (p.python_name, value)], indent)
                if p.writable:
                    self.emit(["@staticmethod", "def set_%s(__value: %s) -> None: ..." % (
                        p.python_name, self.render(face.ann(p.word, "param"), t))], indent)
                continue
            self.emit(["@property", "def %s(self) -> %s: ..." % (p.python_name, value)], indent)
            if p.writable:
                self.emit(["@%s.setter" % p.python_name, "def %s(self, value: %s) -> None: ..." % (
                    p.python_name, self.render(face.ann(p.word, "param"), t))], indent)
        container = container_kind(t)
        interop = face.interop_names(t)
        if container == "list":
            self.imports.add("typing")
            self.emit(LIST_STUBS, indent)
        elif container == "collection":
            self.imports.add("typing")
            self.emit(COLLECTION_STUBS, indent)
        elif "_IterableWrapper" in interop and any(getattr(i, "name", "") in CONTAINER_INTERFACES
                                                   for i in t.interfaces):
            self.imports.add("typing")
            self.emit(["def __iter__(self) -> typing.Iterator[typing.Any]: ..."], indent)
        if t.items is not None:
            self.emit(["def __getitem__(self, __index: int) -> %s: ..." % self.type_name(t.items, t)], indent)
        if t.disposable:
            self.emit(["def __enter__(self) -> %s: ..." % self.type_name(t, t),
                       "def __exit__(self, *args: object) -> None: ..."], indent)
        self.builtins(t, indent)

    def mixed_protocol(self, t, m, static):
        """The name of a private protocol class with the call signatures of
        one side of a mixed method (written after the module's types)."""
        name = "_%s_%s_%s" % (t.name, m.python_name, "static" if static else "instance")
        self.pending.append((name, t, m))
        return name

    def builtins(self, t, indent):
        """get_type and the casting builtins, which every type carries."""
        cast = self.render(Ann("helper", "_CastResult", (Ann("type", t),)), t)
        self.imports.add("typing")
        self.emit(["def get_type(self) -> typing.Any: ...",
                   "def _cast_from(self, __t: object) -> %s: ..." % self.render(
                       Ann("helper", "_CastResult", (ANY,)), t),
                   "@staticmethod\ndef _type_of() -> typing.Any: ...",
                   "@staticmethod\ndef _cast_to(__x: object) -> %s: ..." % cast,
                   "@staticmethod\ndef _cast_as(__x: object) -> %s: ..." % cast,
                   "@staticmethod\ndef _is_assignable(__x: object) -> bool: ...",
                   "@staticmethod\ndef _reinterpret_obj(__x: object) -> %s: ..." % self.type_name(t, t)], indent)

    def text(self):
        m = self.module
        self.pending = []
        body_start = len(self.lines)
        for t in ordered(self.face.module_types(m)):
            self.emit(["", ""], 0)
            self.emit([self.type_header(t, None)], 0)
            if t.is_enum:
                self.enum_body(t, 1)
            else:
                self.class_body(t, 1)
        while self.pending:
            name, t, side = self.pending.pop(0)
            self.imports.add("typing")
            self.emit(["", "", "class %s(typing.Protocol):" % name], 0)
            self.overloads(side.attempts, t, 1, name="__call__")
        body = self.lines[body_start:]
        head = [HEADER.rstrip("\n"), MYPY_CONFIG.rstrip("\n")]
        if m.name == ROOT:
            self.imports |= {"os", "typing"}
        for name in sorted(self.imports):
            if name != m.name:
                head.append("import %s" % name)
        # The submodules are attributes of their parent.
        children = ["from . import %s as %s" % (c.short, c.short) for c in m.children]
        if children:
            head += [""] + children
        if m.name == ROOT:
            head += ROOT_HELPERS.rstrip("\n").split("\n")
        return "\n".join(head + body) + "\n"


def ordered(types):
    """Base classes and extended interfaces before the types that name them
    in their headers (stubs are read in order by some tools)."""
    by_name = {t.full_name: t for t in types}
    out, done = [], set()

    def visit(t):
        if t.full_name in done:
            return
        done.add(t.full_name)
        for b in ([t.base] if t.base is not None else []) + [i for i in t.interfaces if hasattr(i, "attempts")]:
            if b.full_name in by_name:
                visit(b)
        out.append(t)

    for t in types:
        visit(t)
    return out


class StubEmitter:

    def __init__(self, api):
        self.api = api
        self.face = Face(api)

    def files(self):
        out = {"gen/stubs/py.typed": ""}
        for m in self.api.modules.values():
            out["gen/stubs/" + stub_path(m)] = _Writer(self.face, m).text()
        return out
