"""Reads API description files.

A description file holds types of one namespace or several:

    namespace Vemora.PSD

    struct Point
      id 25E3123D
      key 25E8868A
      ctor (x: int32, y: int32)
      method Offset (dx: int32, dy: int32)
      static Add (point: Point, size: Size) -> Point
      property X: int32 set
      static property Empty: Point

A member may end in its behaviour: "=> <engine expression>" (a generated
forward), or "model" (a hand-written model member); without either it
raises. A property may forward to a place of the type's record
("=> .ranges[0][2]", read and written through the type's "record" line)
or to the same property of another model object ("=> via <object>");
"check" lines right below a settable property check the value its
generated setter takes. "using <namespace>" lines make another
namespace's types nameable by simple name in the whole file.

Blank lines and text after "#" are ignored, but for the comment lines at
the first column right above a type's header: they describe the type (the
reference and the stubs show them). A type's body is indented.
"""

import re

from .model import MODEL, RAISES, Attempt, Check, DescriptionError, EnumMember, Param, Property, Type
from .naming import snake, upper_snake

KINDS = ("class", "struct", "interface", "static class", "enum", "flags")

_HEADER = re.compile(r"^(class|struct|interface|static class|enum|flags)\s+(\w+)\s*(?::\s*([\w.]+))?\s*$")
_SIGNATURE = re.compile(r"^(?P<name>\w+)?(?:=(?P<py>\w+))?\s*\((?P<params>[^)]*)\)\s*(?:->\s*(?P<result>\S+))?\s*$")
_PROPERTY = re.compile(r"^(?P<name>\w+)(?:=(?P<py>\w+))?\s*:\s*(?P<word>\S+)(?P<set>\s+set)?\s*$")
_ENUM_MEMBER = re.compile(r"^(?P<name>\w+)\s*=\s*(?P<value>-?(?:0x[0-9A-Fa-f]+|\d+))\s*$")
_HEX8 = re.compile(r"^[0-9A-F]{8}$")
_INHERIT = re.compile(r"^(?P<type>[\w.]+)\.(?P<name>\w+)\s+(?P<index>\d{3})$")
_NUMBER = r"-?\d+(?:\.\d+)?"
_CHECK = re.compile(r"^(?:(?P<low>%s)\.\.(?P<high>%s)|\((?P<condition>.+)\))\s+(?P<exception>\w+)\s+"
                    r'"(?P<message>[^"]*)"$' % (_NUMBER, _NUMBER))
EXPORT = "export"
BLOCKING = "blocking"


def _params(text, where):
    params = []
    for item in filter(None, (p.strip() for p in text.split(","))):
        keyword, sep, word = item.partition(":")
        if not sep or not keyword.strip() or not word.strip():
            raise DescriptionError(where, "parameter %r is not 'keyword: word'" % item)
        keyword = keyword.strip()
        by_ref = keyword.startswith("ref ")
        writes_back = keyword.startswith("inout ")
        if by_ref or writes_back:
            keyword = keyword.split(None, 1)[1].strip()
        if not re.match(r"^\w+$", keyword):
            raise DescriptionError(where, "parameter %r is not '[ref|inout] keyword: word'" % item)
        if writes_back and not word.strip().endswith("[]"):
            raise DescriptionError(where, "only an array parameter is written back (%r)" % item)
        params.append(Param(keyword, word.strip(), by_ref=by_ref, writes_back=writes_back))
    return params


def type_key(namespace, name, digits):
    parts = namespace.split(".")
    key = "WrpNs_Vemora.WrpNs_PSD"
    for part in parts[2:]:
        key += ".WrpNs_" + part
    return key + ".WrpCs_%s_%s" % (name[:8], digits)


def parse(text, source):
    """The types of one description file."""
    types, current, namespace, imports = [], None, None, []
    comment = []   # the comment lines at the first column just read
    for number, raw in enumerate(text.splitlines(), 1):
        where = "%s:%d" % (source, number)
        if raw.startswith("#"):
            comment.append(raw[1:].strip())
            continue
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            if not raw.strip():
                comment = []
            continue
        indented = line.startswith(" ")
        line = line.strip()
        summary, comment = " ".join(comment), []
        if not indented:
            current = None
            if line.startswith("namespace "):
                namespace = line.split(None, 1)[1]
                continue
            if line.startswith("using "):
                imports.append(line.split(None, 1)[1])
                continue
            m = _HEADER.match(line)
            if not m:
                raise DescriptionError(where, "expected 'namespace' or a type header, got %r" % line)
            if namespace is None:
                raise DescriptionError(where, "type before any 'namespace' line")
            kind = "static" if m.group(1) == "static class" else m.group(1)
            current = Type(kind=kind, name=m.group(2), namespace=namespace, where=where, source=source,
                           summary=summary)
            if current.is_enum:
                current.underlying = m.group(3) or "int32"
            else:
                current.base_name = m.group(3)
            types.append(current)
            continue
        if current is None:
            raise DescriptionError(where, "indented line outside a type")
        _body_line(current, line, where)
    for t in types:
        t.imports = imports
        _finish(t)
    return types


def _behaviour(rest, where, parts=1):
    """The member line without its behaviour, and the behaviour of each of
    its `parts` keys (a property's get and set: "=> get; set")."""
    sig, arrow, forward = rest.partition("=>")
    sig = sig.rstrip()
    if arrow:
        bodies = [b.strip() for b in forward.split(";")]
        if len(bodies) > parts or not all(bodies):
            raise DescriptionError(where, "expected '=> <expression>'%s" % (" or '=> <get>; <set>'" if parts > 1 else ""))
        return sig, bodies + [RAISES] * (parts - len(bodies))
    if sig == MODEL or sig.endswith(" " + MODEL):
        return sig[:-len(MODEL)].rstrip(), [MODEL] * parts
    return sig, [RAISES] * parts


def _body_line(t, line, where):
    head, _, rest = line.partition(" ")
    rest = rest.strip()
    # The property a "check" line below it belongs to.
    above, t.open_property = t.open_property, None
    if head == "check":
        _check_line(above, rest, where)
        t.open_property = above
    elif head == "record":
        read, sep, edit = rest.partition(";")
        read, edit = read.strip(), edit.strip()
        if not sep or not read or not edit.endswith(")") or t.record_read:
            raise DescriptionError(where, "expected one 'record <read>; <edit call>' line")
        t.record_read, t.record_edit = read, edit
    elif head == "id":
        if not _HEX8.match(rest):
            raise DescriptionError(where, "type identifier must be eight upper-case hex digits")
        t.id = rest
    elif head == "key":
        t.key = rest if "." in rest else type_key(t.namespace, t.name, rest)
        if "." not in rest and not _HEX8.match(rest):
            raise DescriptionError(where, "type key digits must be eight upper-case hex digits")
    elif head == "clr":
        t.clr_name = rest
    elif head == "within":
        if not t.is_enum:
            raise DescriptionError(where, "only an enumeration is kept within a class")
        t.within_name = rest
    elif head == "implements":
        t.interface_names += [n.strip() for n in rest.split(",") if n.strip()]
    elif head == "clr_implements":
        if t.kind != "class":
            raise DescriptionError(where, "only a class implements interfaces on the .NET side alone")
        t.clr_interface_names += [n.strip() for n in rest.split(",") if n.strip()]
    elif head == "depends":
        t.depends_names += [n.strip() for n in rest.split(",") if n.strip()]
    elif head == "cast_from" and not rest:
        t.cast_from = True
    elif head == "keys":
        t.stated_keys = int(rest)
    elif head == "bind":
        t.bind += rest.split()
    elif head == "items":
        words = rest.split()
        if t.kind != "class" or len(words) not in (1, 3) or (len(words) == 3 and words[1] != "from"):
            raise DescriptionError(where, "expected 'items <class>' or 'items <class> from <class>' in a class")
        t.items_name = words[0]
        t.items_from_name = words[2] if len(words) == 3 else None
    elif head == "ctor":
        rest, (body,) = _behaviour(rest, where)
        m = _SIGNATURE.match(rest)
        if not m or m.group("name") or m.group("result"):
            raise DescriptionError(where, "expected 'ctor (params)'")
        params = _params(m.group("params"), where)
        if any(p.by_ref for p in params):
            raise DescriptionError(where, "a constructor takes no parameter by reference")
        t.ctors.append(Attempt(t.name, params, "void", True, where, body=body))
    elif head in ("method", "static") and not rest.startswith(("property ", "field ")):
        rest, (body,) = _behaviour(rest, where)
        exported = blocking = False
        # The words after the signature, in either order.
        while True:
            if rest == EXPORT or rest.endswith(" " + EXPORT):
                exported, rest = True, rest[:-len(EXPORT)].rstrip()
            elif rest == BLOCKING or rest.endswith(" " + BLOCKING):
                blocking, rest = True, rest[:-len(BLOCKING)].rstrip()
            else:
                break
        if exported and head == "static":
            raise DescriptionError(where, "only instance attempts are exported")
        m = _SIGNATURE.match(rest)
        if not m or not m.group("name"):
            raise DescriptionError(where, "expected '%s Name (params) [-> result] [export] [blocking]'" % head)
        params = _params(m.group("params"), where)
        if blocking and any(p.word in ("list", "collection") or p.word.endswith("[]") for p in params):
            # Their elements are read through the generic callbacks while
            # .NET runs, which need the interpreter lock held throughout.
            raise DescriptionError(where, "a blocking attempt takes no list, collection or array")
        a = Attempt(m.group("name"), params, m.group("result") or "void",
                    head == "static", where, body=body, exported=exported, blocking=blocking)
        a.python_name = m.group("py") or snake(a.clr_name)
        t.attempts.append(a)
    elif head == "inherit":
        m = _INHERIT.match(rest)
        if not m:
            raise DescriptionError(where, "expected 'inherit Type.Name NNN'")
        a = Attempt(m.group("name"), [], "void", False, where, index=int(m.group("index")), inherited=True)
        a.owner = m.group("type")  # a type name until resolution
        t.attempts.append(a)
    elif head in ("property", "field") or (head == "static" and rest.startswith(("property ", "field "))):
        static = head == "static"
        kind = rest.split(None, 1)[0] if static else head
        body = rest.split(None, 1)[1] if static else rest
        two_parts = ";" in body.partition("=>")[2]
        body, (get_body, set_body) = _behaviour(body, where, 2)
        m = _PROPERTY.match(body)
        if not m:
            raise DescriptionError(where, "expected '%s Name: word [set]'" % kind)
        writable = bool(m.group("set"))
        if two_parts and not writable:
            raise DescriptionError(where, "a read-only %s has no set behaviour" % kind)
        bodies = (get_body, set_body if writable else RAISES)
        name = m.group("name")
        python = m.group("py") or (upper_snake(name) if kind == "field" else snake(name))
        p = Property(name, python, m.group("word"), writable, static, where, *bodies)
        if not two_parts and get_body.startswith((".", "[")):
            if static:
                raise DescriptionError(where, "a static %s has no record to reach into" % kind)
            p.place, p.get_body = get_body, RAISES
        elif not two_parts and get_body.startswith("via "):
            if static:
                raise DescriptionError(where, "a static %s forwards to no other object" % kind)
            p.via = get_body[4:].strip()
            p.get_body = "%s->get_%s()" % (p.via, name)
            if writable:
                p.set_body = "%s->set_%s(v)" % (p.via, name)
        t.properties.append(p)
        t.open_property = p
    elif t.is_enum and _ENUM_MEMBER.match(line):
        m = _ENUM_MEMBER.match(line)
        t.enum_members.append(EnumMember(m.group("name"), int(m.group("value"), 0)))
    else:
        raise DescriptionError(where, "unknown line %r" % line)


def _check_line(p, rest, where):
    if p is None or not p.writable:
        raise DescriptionError(where, "a check belongs right below a settable property")
    if not p.place and not p.via and p.set_body in (MODEL, RAISES):
        raise DescriptionError(where, "only a generated setter checks its value (%s)" % p.clr_name)
    m = _CHECK.match(rest)
    if not m:
        raise DescriptionError(where, "expected 'check <low>..<high> <Exception> \"<message>\"' "
                                      "or 'check (<condition>) <Exception> \"<message>\"'")
    p.checks.append(Check(m.group("exception"), m.group("message"), where, m.group("low"), m.group("high"),
                          m.group("condition")))


def place_forwards(t):
    """The type's forwards to places of its record as get and set forwards;
    the record is the type's own or its nearest base's (once bases are
    known)."""
    owner = t
    while owner is not None and not owner.record_read:
        owner = owner.base
    for p in t.properties:
        if not p.place:
            continue
        if owner is None:
            raise DescriptionError(p.where, "%s forwards to a place of a record, but neither %s nor a base of it "
                                            "has a 'record' line" % (p.clr_name, t.name))
        p.get_body = "(%s)%s" % (owner.record_read, p.place)
        if p.writable:
            at = "r" + p.place
            change = "[&](auto& r) { %s = static_cast<std::remove_cvref_t<decltype(%s)>>(v); }" % (at, at)
            call = owner.record_edit[:-1].rstrip()
            p.set_body = "%s%s%s)" % (call, "" if call.endswith("(") else ", ", change)


def _finish(t):
    if not t.id:
        raise DescriptionError(t.where, "type %s has no 'id'" % t.name)
    if not t.key:
        raise DescriptionError(t.where, "type %s has no 'key'" % t.name)
    if not t.clr_name:
        # A nested type's .NET name joins its class's with '+'.
        t.clr_name = t.namespace + "." + (t.within_name + "+" if t.within_name else "") + t.name
    # Overload indices count within each .NET name, in attempt order.
    for i, a in enumerate(t.ctors):
        a.index, a.key, a.owner = i, "ctor_%03d_%s" % (i, t.name), t
    counts = {}
    for a in t.own_attempts():
        a.index = counts.get(a.clr_name, 0)
        counts[a.clr_name] = a.index + 1
        a.key, a.owner = "call_%03d_%s" % (a.index, a.clr_name), t
    pieces = {}
    for a in t.own_attempts():
        if a.exported:
            a.piece = pieces.get(a.python_name, 0)
            pieces[a.python_name] = a.piece + 1
