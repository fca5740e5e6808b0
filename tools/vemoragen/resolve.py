"""Links the described types, derives member keys and binding order, and
checks what can be checked."""

import os
import re

from .model import MODEL, DescriptionError, Method, Module, has_behaviour
from .naming import module_name
from .parser import parse, place_forwards
from .words import ENUM_UNDERLYING, PARAM_RESULT_WORDS, RECORDS, RESULT_WORDS, SCALARS, element_of, is_array

# Interop wrapper types that descriptions may name as interfaces, with the
# validity query of the service behind them.
INTEROP_INTERFACES = {
    "_IDisposableWrapper": ("wrpPye_tyds_IDisposableWrapper", "wrpPye_bltp_idisposable_is_not_valid"),
    "_IterableWrapper": ("wrpPye_tyds_IterableWrapper", "wrpPye_bltp_iterable_is_not_valid"),
    "_IColWrapper": ("wrpPye_tyds_IColWrapper", "wrpPye_bltp_icollection_is_not_valid"),
    "_IListWrapper": ("wrpPye_tyds_IListWrapper", "wrpPye_bltp_ilist_is_not_valid"),
}


class InteropType:
    """An interop wrapper type named in interface lists."""

    def __init__(self, name):
        self.name = self.full_name = name
        self.type_object, self.validity = INTEROP_INTERFACES[name]
        self.kind = "interop"
        self.interfaces = []
        self.base = None


def builtin_keys(t):
    if t.kind == "static":
        return ["btp_TypeOf"]
    if t.kind == "interface":
        return ["btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"]
    if t.is_enum:
        return ["btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_AsUniEnum", "btp_CastAs",
                "btp_IsAssignable", "btp_GetType"]
    keys = ["btp_TypeOf", "btp_CastTo"]
    if t.kind == "class" and t.items_name and not t.items_from_name:
        keys.insert(0, "btp_SqGetItem")
    if t.cast_from:
        keys.append("btp_CastFrom")
    return keys + ["btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"]


class Api:
    """Every described type, linked."""

    def __init__(self, roots):
        """roots: one description folder, or several read as one (the first
        holds the generic element kinds)."""
        roots = [roots] if isinstance(roots, str) else list(roots)
        self.root = roots[0]
        self.types = []
        self.sources = []   # every type description file, in reading order
        self.modules = {}
        module_ids = {}
        required = []   # (where, type key) the description must hold
        for root in roots:
            for dirpath, dirnames, filenames in os.walk(root):
                dirnames.sort()
                for f in sorted(filenames):
                    path = os.path.join(dirpath, f)
                    rel = os.path.relpath(path, root)
                    if f == "modules.api":
                        module_ids.update(_read_modules(path, rel))
                    elif f == "type_keys.api":
                        required += _read_type_keys(path, rel)
                    elif f == "elements.api":
                        continue  # the generic element kinds (emit_generic)
                    elif f.endswith(".api"):
                        self.sources.append(rel)
                        with open(path, encoding="utf-8") as fh:
                            self.types += parse(fh.read(), rel)
        # Types are known by their full names; simple names only find them
        # from a description (resolve).
        self.by_full_name, self.by_simple_name = {}, {}
        for t in self.types:
            if t.full_name in self.by_full_name:
                raise DescriptionError(t.where, "type %s is described twice (also %s)" %
                                       (t.full_name, self.by_full_name[t.full_name].where))
            self.by_full_name[t.full_name] = t
            self.by_simple_name.setdefault(t.name, []).append(t)
        for t in self.types:
            self._link(t)
        for t in self.types:
            place_forwards(t)
        for t in self.types:
            self._inherit(t)
        for t in self.types:
            _methods(t)
            _binding_order(t)
        self._check()
        self._check_required(required)
        self._modules(module_ids)

    def types_by_source(self):
        """{description file: its types} of every file, one with none too, so
        that the generated units follow the files and not their contents."""
        out = {s: [] for s in self.sources}
        for t in self.types:
            out[t.source].append(t)
        return out

    def find(self, full_name):
        """The type of a .NET full name."""
        return self.by_full_name[full_name]

    def lookup(self, name, user, where):
        """The type a description names from inside `user`: a full name, or a
        simple name found in the user's own namespace first, then in the
        namespaces its file imports, then anywhere; more than one candidate
        at the first place that has any is an error naming them."""
        if name in INTEROP_INTERFACES:
            return InteropType(name)
        if "." in name:
            t = self.by_full_name.get(name)
            if t is None:
                raise DescriptionError(where, "unknown type %r" % name)
            return t
        candidates = self.by_simple_name.get(name, [])
        for place in ([user.namespace], user.imports, None):
            found = [t for t in candidates if place is None or t.namespace in place]
            if len(found) > 1:
                raise DescriptionError(where, "type name %r is ambiguous: %s" %
                                       (name, ", ".join(sorted(t.full_name for t in found))))
            if found:
                return found[0]
        raise DescriptionError(where, "unknown type %r" % name)

    def _link(self, t):
        if t.within_name:
            t.within = self.lookup(t.within_name, t, t.where)
            if t.within.kind != "class" or t.within.namespace != t.namespace:
                raise DescriptionError(t.where, "%s is kept within a class of its own namespace" % t.name)
        if t.base_name:
            t.base = self.lookup(t.base_name, t, t.where)
        if t.items_name:
            t.items = self.lookup(t.items_name, t, t.where)
            if t.items.kind != "class":
                raise DescriptionError(t.where, "the items of %s are no class" % t.name)
        if t.items_from_name:
            t.items_from = self.lookup(t.items_from_name, t, t.where)
        t.interfaces = [self.lookup(n, t, t.where) for n in t.interface_names]
        t.clr_interfaces = [self.lookup(n, t, t.where) for n in t.clr_interface_names]
        for i in t.clr_interfaces:
            if i.kind != "interface":
                raise DescriptionError(t.where, "%s is no interface" % i.full_name)
        t.depends = [self.lookup(n, t, t.where) for n in t.depends_names]
        if t.is_enum and t.underlying not in ENUM_UNDERLYING:
            raise DescriptionError(t.where, "unknown enumeration width %r" % t.underlying)
        for a in t.ctors + t.own_attempts():
            for p in a.params:
                if p.word in RESULT_WORDS - PARAM_RESULT_WORDS:
                    raise DescriptionError(a.where, "%s is a result word only" % p.word)
                p.word = self.resolve_word(p.word, t, a.where)
            if a.result in RESULT_WORDS:
                continue
            if a.result != "void":
                a.result = self.resolve_word(a.result, t, a.where)
        for p in t.properties:
            p.word = self.resolve_word(p.word, t, p.where)
            if p.writable and p.word in RESULT_WORDS - PARAM_RESULT_WORDS:
                raise DescriptionError(p.where, "%s is a result word only" % p.word)
        if t.kind == "interface":
            for item, body in [(a, a.body) for a in t.own_attempts()] + [(p, b) for p in t.properties
                                                                   for b in (p.get_body, p.set_body)]:
                # `model` says that hand-written classes which are no described
                # type implement the member; a forward has nothing to forward to.
                if has_behaviour(body) and body != MODEL:
                    raise DescriptionError(item.where, "an interface member has no behaviour of its own; "
                                                       "its implementers' models give it")

    def _inherit(self, t):
        """Links each inherited attempt to the exported attempt it names, of
        a class the type derives from."""
        for a in t.attempts:
            if a.exported and t.kind != "class":
                raise DescriptionError(a.where, "only the attempts of classes are exported")
            if not a.inherited:
                continue
            if t.kind != "class":
                raise DescriptionError(a.where, "only classes inherit attempts")
            owner = self.lookup(a.owner, t, a.where)
            ancestors, b = [], t.base
            while b is not None:
                ancestors.append(b)
                b = b.base
            if all(owner is not x for x in ancestors):
                raise DescriptionError(a.where, "%s does not derive from %s, whose attempt it inherits" %
                                       (t.full_name, owner.full_name))
            key = "call_%03d_%s" % (a.index, a.clr_name)
            found = [x for x in owner.own_attempts() if x.key == key]
            if not found:
                raise DescriptionError(a.where, "%s has no attempt %s" % (owner.full_name, key))
            source = found[0]
            if not source.exported:
                raise DescriptionError(a.where, "%s.%s is not exported (mark it 'export')" % (owner.name, key))
            a.source, a.owner, a.key = source, owner, key
            a.params, a.result, a.python_name, a.piece = source.params, source.result, source.python_name, source.piece

    def resolve_word(self, word, user, where):
        """A word as the emitters read it: type names become full names."""
        if is_array(word):
            return self.resolve_word(element_of(word), user, where) + "[]"
        if word in SCALARS or word in RECORDS or word in RESULT_WORDS:
            return word
        return self.lookup(word, user, where).full_name

    def word_type(self, word):
        """The described type a resolved word names, or None for scalars and records."""
        if is_array(word) or word in SCALARS or word in RECORDS or word in RESULT_WORDS:
            return None
        return self.by_full_name[word]

    def _check(self):
        element_ids = {}
        for t in self.types:
            if t.stated_keys is not None and t.stated_keys != len(t.binding_order):
                raise DescriptionError(t.where, "%s binds %d member keys, the description states %d" %
                                       (t.full_name, len(t.binding_order), t.stated_keys))
            eid = t.element_id
            if not t.is_enum and eid in element_ids:
                raise DescriptionError(t.where, "type key digits %s also used by %s" % (eid, element_ids[eid]))
            element_ids[eid] = t.full_name
            if t.kind == "interface":
                _check_inherited_keys(t)

    def _check_required(self, required):
        """Every type key the list names belongs to a described type, so that
        a type of the library cannot be left out unnoticed."""
        described = {t.key for t in self.types}
        missing = [(where, key) for where, key in required if key not in described]
        if missing:
            raise DescriptionError(missing[0][0], "no type is described with the type key%s %s" %
                                   ("s" if len(missing) > 1 else "", ", ".join(key for _, key in missing)))

    def _modules(self, module_ids):
        for t in self.types:
            ns = t.namespace
            while True:
                if ns not in self.modules:
                    if ns not in module_ids:
                        raise DescriptionError(t.where, "namespace %s has no entry in modules.api" % ns)
                    self.modules[ns] = Module(module_name(ns), ns, module_ids[ns])
                if ns == "Vemora.PSD":
                    break
                ns = ns.rsplit(".", 1)[0]
            self.modules[t.namespace].types.append(t)
        if "Vemora.PSD" not in self.modules:
            self.modules["Vemora.PSD"] = Module("vemora.psd", "Vemora.PSD", module_ids.get("Vemora.PSD", "AFE8B5DB"))
        for ns, m in self.modules.items():
            if ns != "Vemora.PSD":
                self.modules[ns.rsplit(".", 1)[0]].children.append(m)
        for m in self.modules.values():
            # Ordinal order of the .NET names (code units, case-sensitive).
            m.children.sort(key=lambda c: c.namespace)
            m.types.sort(key=lambda t: t.name)

    @property
    def root_module(self):
        return self.modules["Vemora.PSD"]


def _read_modules(path, rel):
    ids = {}
    with open(path, encoding="utf-8") as fh:
        for number, raw in enumerate(fh, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 3 or line[0] != "module":
                raise DescriptionError("%s:%d" % (rel, number), "expected 'module <namespace> <id>'")
            ids[line[1]] = line[2]
    return ids


def _read_type_keys(path, rel):
    keys = []
    with open(path, encoding="utf-8") as fh:
        for number, raw in enumerate(fh, 1):
            line = raw.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) != 1 or not re.fullmatch(r"WrpNs_Vemora(\.WrpNs_\w+)*\.WrpCs_\w+_[0-9A-F]{8}", line[0]):
                raise DescriptionError("%s:%d" % (rel, number), "expected one type key")
            keys.append(("%s:%d" % (rel, number), line[0]))
    return keys


def _member_signatures(t):
    """The member keys of a type with what crosses for each: parameter words
    and result of an attempt, the word and writability of a property."""
    out = {}
    for a in t.attempts:
        out[a.key] = (a.where, "(%s) -> %s" % (", ".join(("ref " if p.by_ref else "inout " if p.writes_back else "") + p.word
                                            for p in a.params), a.result))
    for p in t.properties:
        out[p.get_key] = (p.where, p.word)
        if p.writable:
            out[p.set_key] = (p.where, p.word)
    return out


def _check_inherited_keys(t):
    """An interface's delegates are bound by member key on every interface it
    extends: one key with two signatures would bind the wrong delegate."""
    own = _member_signatures(t)
    for base in t.all_interfaces():
        if not hasattr(base, "attempts"):
            continue
        for key, (where, signature) in _member_signatures(base).items():
            mine = own.get(key)
            if mine is not None and mine[1] != signature:
                raise DescriptionError(mine[0], "%s redeclares %s of %s as %s; it is %s there" %
                                       (t.full_name, key, base.full_name, mine[1], signature))


def _methods(t):
    """Python methods in method-table order; a name with static and instance
    attempts becomes a mixed method."""
    groups = {}
    order = []
    for a in t.attempts:
        k = (a.python_name, a.static)
        if k not in groups:
            groups[k] = Method(a.python_name, a.static)
            order.append(k)
        groups[k].attempts.append(a)
    mixed_names = {name for (name, static) in order if (name, not static) in groups}
    for k in order:
        name, static = k
        if name in mixed_names:
            if static:
                t.mixed.append((groups[(name, True)], groups[(name, False)]))
        else:
            t.methods.append(groups[k])


def _binding_order(t):
    keys = [a.key for a in t.ctors]
    by_name = {}
    for a in t.own_attempts():
        by_name.setdefault(a.clr_name, []).append(a)
    groups = list(by_name.values())
    # An overloaded method's keys come first, its inherited attempts counted.
    tried = {}
    for a in t.attempts:
        tried[a.clr_name] = tried.get(a.clr_name, 0) + 1
    several = lambda g: tried[g[0].clr_name] > 1
    for g in [g for g in groups if several(g)] + [g for g in groups if not several(g)]:
        keys += [a.key for a in g]
    for static in (False, True):
        for p in t.properties:
            if p.static == static:
                keys.append(p.get_key)
                if p.writable:
                    keys.append(p.set_key)
    keys += builtin_keys(t)
    if t.bind:
        if sorted(t.bind) != sorted(keys):
            missing = sorted(set(keys) - set(t.bind))
            extra = sorted(set(t.bind) - set(keys))
            raise DescriptionError(t.where, "'bind' of %s lists other keys than it has (missing %s, extra %s)" %
                                   (t.name, missing, extra))
        keys = list(t.bind)
    t.binding_order = keys
