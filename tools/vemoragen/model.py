"""The API description as objects: modules, types and their members."""

from dataclasses import dataclass, field
from typing import List, Optional


class DescriptionError(Exception):
    """An error in the API description, with its place."""

    def __init__(self, where, message):
        super().__init__("%s: %s" % (where, message))


@dataclass
class Param:
    keyword: str
    word: str                # resolved: a scalar or record word, or a type's full name (arrays: "...[]")
    written: str = ""        # as the description writes it (messages quote this)
    # Passed by reference: the caller hands a list whose first item goes in
    # and receives the value .NET gives back.
    by_ref: bool = False
    # An array given as a Python list gets the array's elements back into
    # the list once the member returns.
    writes_back: bool = False

    def __post_init__(self):
        self.written = self.written or self.word


# What a member key does on the interop side: nothing yet (a generated
# default raises), a hand-written model member, or a generated forward to an
# engine expression.
RAISES, MODEL = "", "model"


def has_behaviour(body):
    return body != RAISES


@dataclass
class Attempt:
    """One overload: a constructor or a method signature."""
    clr_name: str            # .NET method name, or the type name for constructors
    params: List[Param]
    result: str              # a word, or "void"
    static: bool
    where: str
    index: int = 0           # NNN: position within the .NET name's group
    key: str = ""            # member key, e.g. "call_000_Offset"
    python_name: str = ""
    owner: Optional["Type"] = None   # the type that declares it (inherited attempts)
    body: str = RAISES       # RAISES, MODEL or a forward expression
    # An exported piece: callable by the dispatchers of other types, as
    # wrpPy_htgn_<H>_<Name>_<piece>_<name>; `piece` numbers the exported
    # attempts of one Python method, 000 first.
    exported: bool = False
    piece: int = -1
    # A long operation: the module lets other Python threads run while
    # .NET works on it.
    blocking: bool = False
    # An inherited attempt ("inherit Base.Name NNN"): the owner's exported
    # attempt `source`, tried in this place of the method; it has no member
    # key of the inheriting type.
    inherited: bool = False
    source: Optional["Attempt"] = None


@dataclass
class Method:
    """A Python method: the attempts tried in order under one name."""
    python_name: str
    static: bool
    attempts: List[Attempt] = field(default_factory=list)


@dataclass
class Property:
    clr_name: str
    python_name: str
    word: str
    writable: bool
    static: bool
    where: str
    get_body: str = RAISES
    set_body: str = RAISES
    # A forward to a place of the type's record (".ranges[0][2]"): the
    # parser turns it into the get and set forwards once the file is read.
    place: str = ""
    # A forward to the property of the same name of another model object
    # ("=> via settings<BlncResource>()"), likewise turned into the two.
    via: str = ""
    # What the generated setter checks of the value first, in order.
    checks: List["Check"] = field(default_factory=list)

    @property
    def get_key(self):
        return ("getsa_" if self.static else "get_") + self.clr_name

    @property
    def set_key(self):
        return ("setsa_" if self.static else "set_") + self.clr_name


@dataclass
class Check:
    """A check of the value a generated setter takes: a range ("1..100",
    the value from `low` to `high`, NaN outside) or a C++ condition over
    `v` that must hold; failing, the setter raises `exception` (an engine
    exception) with `message`, in which "{v}" stands for the value."""
    exception: str
    message: str
    where: str
    low: Optional[str] = None
    high: Optional[str] = None
    condition: Optional[str] = None


@dataclass
class EnumMember:
    python_name: str
    value: int


@dataclass
class Type:
    kind: str                 # class, struct, interface, static, enum, flags
    name: str
    namespace: str
    where: str
    base_name: Optional[str] = None
    underlying: str = "int32"
    id: str = ""
    key: str = ""             # full type key
    clr_name: str = ""
    interface_names: List[str] = field(default_factory=list)
    # Interfaces the .NET class implements beyond its Python interface sets
    # (assignable, castable and callable on the .NET side only).
    clr_interface_names: List[str] = field(default_factory=list)
    depends_names: List[str] = field(default_factory=list)
    cast_from: bool = False
    stated_keys: Optional[int] = None
    bind: List[str] = field(default_factory=list)
    # The engine record the type's place forwards reach into: an expression
    # that reads it, and the call that writes a change back (the change, a
    # callable over the record, is its last argument, added by the
    # generator).
    record_read: str = ""
    record_edit: str = ""
    # While the file is read: the property a "check" line may follow.
    open_property: Optional[Property] = field(default=None, repr=False, compare=False)
    within_name: Optional[str] = None  # an enumeration kept in a class's dictionary, not in the module
    # A class that is a read-only indexable sequence: the item class, and
    # the class whose item member it uses (None: its own btp_SqGetItem).
    items_name: Optional[str] = None
    items_from_name: Optional[str] = None
    ctors: List[Attempt] = field(default_factory=list)
    attempts: List[Attempt] = field(default_factory=list)   # methods, in file order (inherited ones too)
    properties: List[Property] = field(default_factory=list)
    enum_members: List[EnumMember] = field(default_factory=list)
    source: str = ""          # the description file, relative to the api root
    summary: str = ""         # what the comment above the header says of the type
    imports: List[str] = field(default_factory=list)     # the file's 'using' namespaces
    # Filled by resolution:
    base: Optional["Type"] = None
    within: Optional["Type"] = None
    items: Optional["Type"] = None
    items_from: Optional["Type"] = None
    interfaces: List["Type"] = field(default_factory=list)
    clr_interfaces: List["Type"] = field(default_factory=list)
    depends: List["Type"] = field(default_factory=list)
    methods: List[Method] = field(default_factory=list)      # method table order
    mixed: List[tuple] = field(default_factory=list)        # (static Method, instance Method)
    binding_order: List[str] = field(default_factory=list)

    @property
    def is_enum(self):
        return self.kind in ("enum", "flags")

    @property
    def is_value(self):
        return self.kind == "struct"

    @property
    def module(self):
        from .naming import module_name
        return module_name(self.namespace)

    @property
    def dotted(self):
        if self.within_name:
            return self.module + "." + self.within_name + "." + self.name
        return self.module + "." + self.name

    @property
    def full_name(self):
        """The .NET full name: what identifies the type everywhere."""
        return self.clr_name or self.namespace + "." + self.name

    @property
    def tag(self):
        """<H>_<Name>: the part every generated symbol of the type carries."""
        return "%s_%s" % (self.id, self.name)

    @property
    def element_id(self):
        """The second identifier of the type key (names generic wrappers)."""
        return self.key.rsplit("_", 1)[1]

    @property
    def items_owner(self):
        """The class whose btp_SqGetItem serves the item slot, or None."""
        if self.items is None:
            return None
        return self.items_from or self

    @property
    def disposable(self):
        return any(i.name == "_IDisposableWrapper" for i in self.all_interfaces())

    def all_interfaces(self):
        seen, out, t = set(), [], self
        while t is not None:
            for i in t.interfaces:
                if i.full_name not in seen:
                    seen.add(i.full_name)
                    out.append(i)
            t = t.base
        return out

    def all_clr_interfaces(self):
        """Every interface of the .NET class: its Python interface sets and
        those it implements on the .NET side alone, its bases' included."""
        seen, out, t = set(), [], self
        while t is not None:
            for i in t.interfaces + t.clr_interfaces:
                if i.full_name not in seen:
                    seen.add(i.full_name)
                    out.append(i)
            t = t.base
        return out

    def own_attempts(self):
        """The attempts of the type's own member keys (not the inherited ones)."""
        return [a for a in self.attempts if not a.inherited]

    def instance_properties(self):
        return [p for p in self.properties if not p.static]

    def static_properties(self):
        return [p for p in self.properties if p.static]


@dataclass
class Module:
    name: str                 # dotted Python name
    namespace: str
    id: str
    children: List["Module"] = field(default_factory=list)
    types: List[Type] = field(default_factory=list)

    def nested_enums(self, t):
        """The enumerations kept in class `t`'s dictionary."""
        return [e for e in self.types if e.within is t]

    @property
    def is_package(self):
        return bool(self.children)

    @property
    def short(self):
        return self.name.rsplit(".", 1)[1]
