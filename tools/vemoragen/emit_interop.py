"""The interop side: per type a header of its generated model base and one
of its model (the hand-written part, if any, under the generated class that
declares every member key), and per description file the delegates, the
generated member definitions (forwards and raising defaults) and the export
and coverage tables."""

import os
import re

from .model import MODEL, RAISES, DescriptionError, Param, has_behaviour
from .naming import cxx_enum_member, cxx_namespace, type_file_stem
from .plan import result_plan
from .resolve import builtin_keys

# Python keywords that C++ reserves (parameter names of the models).
CXX_KEYWORDS = {"template", "class", "new", "delete", "operator", "this", "union", "default", "private",
                "public", "protected", "register", "namespace", "typename", "virtual", "friend", "explicit"}
from .words import ENUM_UNDERLYING, SCALARS, SIBLINGS, element_of, is_array

HEADER = "// Generated from the API description; do not edit.\n"


def cstr(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def stem(source):
    return os.path.splitext(source)[0]


def is_interop(t):
    return getattr(t, "kind", None) == "interop"


class InteropEmitter:

    def __init__(self, api, models_root):
        self.api = api
        self.models_root = models_root  # interop/api: the hand-written models

    # ---------------------------------------------------------- file names

    @staticmethod
    def type_stem(t):
        return "gen/interop/" + type_file_stem(os.path.dirname(t.source), t.namespace, t.name)

    def base_header(self, t):
        return self.type_stem(t) + "_base.hpp"

    def model_header(self, t):
        return self.type_stem(t) + "_model.hpp"

    def handwritten(self, t):
        """The hand-written models of a description file: interop/api/<file>.hpp.
        When it exists it holds the hand-written part <Name>Model of every
        class, value type and static class of that file."""
        rel = stem(t.source) + ".hpp"
        return ("api/" + rel) if os.path.exists(os.path.join(self.models_root, rel)) else None

    # --------------------------------------------------------- C++ names

    @staticmethod
    def cx(t, ns=None):
        """A type's model as C++ names it from the models of namespace `ns`
        (None: from anywhere)."""
        if ns is not None and t.namespace == ns:
            return t.name
        return "::%s::%s" % (cxx_namespace(t.namespace), t.name)

    @staticmethod
    def gen_base(t, ns=None):
        if ns is not None and t.namespace == ns:
            return "gen::%sBase" % t.name
        return "::%s::gen::%sBase" % (cxx_namespace(t.namespace), t.name)

    def type_info_name(self, t, ns=None):
        if t.is_enum:
            return self.cx(t, ns) + "_type_info"
        if t.kind in ("interface", "class", "struct") or ns is None:
            return self.cx(t, ns) + "::type_info"
        return self.gen_base(t, ns) + "::type_info"

    # --------------------------------------------------------- model types

    def model_param(self, word, ns=None):
        if word in SCALARS:
            return "char16_t" if word == "char" else SCALARS[word].c_type
        if word in ("str", "path"):
            return "const String&"
        if word == "bytes":
            return "const Bytes&"
        if word == "buffer":
            return "const Buffer&"
        if word == "stream":
            return "const StreamRef&"
        if word == "object":
            return "const ObjectRef&"
        if word == "list":
            return "const std::shared_ptr<IList>&"
        if word == "collection":
            return "const std::shared_ptr<ICollection>&"
        if word == "datetime":
            return "const DateTimeValue&"
        if word == "guid":
            return "const GuidValue&"
        if is_array(word):
            return "const std::shared_ptr<%s>&" % self.array_type(element_of(word), ns)
        t = self.api.word_type(word)
        if t.is_enum:
            return self.cx(t, ns)
        if t.kind == "struct":
            return "const %s&" % self.cx(t, ns)
        return "const std::shared_ptr<%s>&" % self.cx(t, ns)

    def model_result(self, word, ns=None):
        if word == "void":
            return "void"
        if word in SCALARS:
            return "char16_t" if word == "char" else SCALARS[word].c_type
        if word == "str":
            return "String"
        if word == "bytes":
            return "ByteArray"
        if word == "stream":
            return "StreamRef"
        if word in ("object", "list", "collection"):
            return "ObjectRef"  # lists and collections: an object implementing IList or ICollection
        if word == "datetime":
            return "DateTimeValue"
        if word == "guid":
            return "GuidValue"
        if word in SIBLINGS:
            sibling = SIBLINGS[word]
            if sibling.kind == "value":
                return sibling.record  # written into the caller's record
            if sibling.kind == "enum":
                return "int32_t"
            if sibling.kind == "array":
                return "std::shared_ptr<%s>" % self.sibling_array_type(element_of(word))
            return "ObjectRef"  # a drawing object the sibling wraps
        if is_array(word):
            return "std::shared_ptr<%s>" % self.array_type(element_of(word), ns)
        t = self.api.word_type(word)
        if t.is_enum or t.kind == "struct":
            return self.cx(t, ns)
        return "std::shared_ptr<%s>" % self.cx(t, ns)

    def element_type(self, element, ns=None):
        if element in SCALARS:
            return SCALARS[element].c_type
        if element == "str":
            return "String"
        if element == "object":
            return "ObjectRef"
        if is_array(element):  # jagged arrays (float[][]): arrays of arrays
            return "std::shared_ptr<%s>" % self.array_type(element_of(element), ns)
        t = self.api.word_type(element)
        if t.kind == "struct" or t.is_enum:
            return self.cx(t, ns)
        return "std::shared_ptr<%s>" % self.cx(t, ns)

    def array_type(self, element, ns=None):
        return "Array<%s>" % self.element_type(element, ns)

    @staticmethod
    def sibling_element_type(element):
        """The element type of a typed array of a drawing type of the sibling
        module: its value record, or a drawing object of that type."""
        sibling = SIBLINGS[element]
        if sibling.kind == "value":
            return sibling.record
        if sibling.kind == "handle":
            return "DrawingElement<kDrawing%sType>" % element.split(".", 1)[1]
        raise ValueError("arrays of the sibling's %s are not modelled" % element)

    def sibling_array_type(self, element):
        return "Array<%s>" % self.sibling_element_type(element)

    def uses_sibling_arrays(self, t):
        """Whether a member of the type crosses an array of the sibling's types."""
        return any(w in SIBLINGS and SIBLINGS[w].kind == "array"
                   for _, _, params, result, _, _, _ in self.members(t)
                   for w in [p.word for p in params] + [result])

    def unpack(self, word, name):
        if word == "char":
            return "static_cast<char16_t>(%s)" % name
        if word in SCALARS:
            return name
        if word in ("str", "path"):
            return "string_arg(%s)" % name
        if word == "bytes":
            return "bytes_arg(%s)" % name
        if word == "buffer":
            return "buffer_arg(%s)" % name
        if word == "stream":
            return "stream_arg(%s)" % name
        if word == "object":
            return "variant_arg(%s)" % name
        if word == "list":
            return "list_arg(%s)" % name
        if word == "collection":
            return "collection_arg(%s)" % name
        if word == "datetime":
            return "datetime_arg(%s)" % name
        if word == "guid":
            return "guid_arg(%s)" % name
        if is_array(word):
            e = self.api.word_type(element_of(word))
            if e is not None:
                return "%s(%s)" % (self.conversion(e, "array_arg"), name)
            return "array_arg<%s>(%s)" % (self.array_type(element_of(word)), name)
        t = self.api.word_type(word)
        if t.is_enum:
            return "static_cast<%s>(%s)" % (self.cx(t), name)
        return "%s(%s)" % (self.conversion(t, "arg"), name)

    def pack(self, word, expr):
        """A statement list that returns the packed result of `expr`."""
        if word == "void":
            return ["%s;" % expr]
        if word == "char":
            return ["return static_cast<uint16_t>(%s);" % expr]
        if word in SCALARS:
            return ["return %s;" % expr]
        if word == "str":
            return ["return string_result(%s);" % expr]
        if word == "bytes":
            return ["return bytes_result(%s);" % expr]
        if word == "object":
            return ["return variant_result(%s);" % expr]
        if word == "stream":
            return ["stream_result(%s, out);" % expr]
        if word in ("list", "collection"):
            return ["collection_result(%s, out);" % expr]
        if word == "datetime":
            return ["datetime_result(%s, out);" % expr]
        if word == "guid":
            return ["guid_result(%s, out);" % expr]
        if word in SIBLINGS:
            kind = SIBLINGS[word].kind
            if kind == "value":
                return ["record_result(%s, out);" % expr]
            if kind == "enum":
                return ["return %s;" % expr]
            return ["return class_result(%s);" % expr]
        if is_array(word):
            e = self.api.word_type(element_of(word))
            if e is not None:
                return ["return %s(%s);" % (self.conversion(e, "array_result"), expr)]
            return ["return class_result(%s);" % expr]
        t = self.api.word_type(word)
        if t.is_enum:
            return ["return static_cast<%s>(%s);" % (ENUM_UNDERLYING[t.underlying], expr)]
        if t.kind == "struct":
            return ["return box(%s);" % expr]  # a value result: the unit has the complete model
        if t.kind == "interface":
            return ["%s(%s, out);" % (self.conversion(t, "result"), expr)]
        return ["return %s(%s);" % (self.conversion(t, "result"), expr)]

    # ------------------------------------------- conversions of named types
    #
    # A delegates unit compiles the complete models of its own types only
    # (with their bases and interfaces). Every other type it names reaches it
    # through a forward declaration and the conversions below, defined once
    # in the type's own unit (those of its arrays in its element kind's unit),
    # so that neither the other type's model nor its engine headers are
    # compiled here, and a new member recompiles no unit that merely names
    # the type. Value results are the exception: a value crosses whole, so
    # the unit includes the model of a value type it returns.

    CONVERSIONS = ("arg", "result", "array_arg", "array_result", "array_write_back")

    def conversion(self, t, what):
        """The name of a type's conversion `what`, noted as used by the unit
        being written."""
        uses = self.__dict__.get("_uses")
        if uses is not None and (t, what) not in uses:
            uses.append((t, what))
        return "::%s::gen::%s_%s" % (cxx_namespace(t.namespace), what, t.name)

    def conversion_signature(self, t, what):
        """The declaration of a type's conversion `what`, in its namespace
        (without `gen::`)."""
        name = "%s_%s" % (what, t.name)
        element = self.element_type(t.full_name, t.namespace)
        if what == "array_arg":
            return "std::shared_ptr<Array<%s>> %s(const VariantArg* arg)" % (element, name)
        if what == "array_result":
            return "void* %s(const std::shared_ptr<Array<%s>>& array)" % (name, element)
        if what == "array_write_back":
            return "void %s(const VariantArg* arg, const std::shared_ptr<Array<%s>>& array)" % (name, element)
        if t.kind == "struct":
            return "const %s& %s(const VariantArg* arg)" % (t.name, name)
        if t.kind == "interface":
            if what == "arg":
                return "std::shared_ptr<%s> %s(const VariantArg* arg)" % (t.name, name)
            return "void %s(const std::shared_ptr<%s>& view, PyObjectOutArg* out)" % (name, t.name)
        if what == "arg":
            return "std::shared_ptr<%s> %s(void* handle)" % (t.name, name)
        return "void* %s(const std::shared_ptr<%s>& object)" % (name, t.name)

    def conversion_body(self, t, what):
        element = self.element_type(t.full_name, t.namespace)
        if what == "array_arg":
            return "return array_arg<Array<%s>>(arg);" % element
        if what == "array_result":
            return "return class_result(array);"
        if what == "array_write_back":
            return "write_back_array_arg(arg, array);"
        if t.kind == "struct":
            return "return value_arg<%s>(arg);" % t.name
        if t.kind == "interface":
            return "return interface_arg<%s>(arg);" % t.name if what == "arg" else "interface_result(view, out);"
        return "return class_arg<%s>(handle);" % t.name if what == "arg" else "return class_result(object);"

    def conversions_of(self, t):
        """What a type's own unit defines: the argument conversion of a value
        type, both conversions of a class or an interface."""
        if t.kind == "struct":
            return ["arg"]
        if t.kind in ("class", "interface"):
            return ["arg", "result"]
        return []

    def conversion_definitions(self, t, whats):
        """The definitions of conversions `whats` of type `t`, in namespace gen
        of its own namespace."""
        out = ["namespace gen {"]
        for what in whats:
            out.append("%s { %s }" % (self.conversion_signature(t, what), self.conversion_body(t, what)))
        out.append("}  // namespace gen")
        return out

    def conversion_declarations(self, uses, own):
        """The forward declarations of the named types and of their
        conversions that a unit uses, each in its own namespace; `own`: the
        types the unit defines."""
        out = []
        by_type = []
        for t, what in uses:
            if t in own and what in self.conversions_of(t):
                continue
            for entry in by_type:
                if entry[0] is t:
                    entry[1].append(what)
                    break
            else:
                by_type.append((t, [what]))
        for t, whats in sorted(by_type, key=lambda x: (cxx_namespace(x[0].namespace), x[0].name)):
            decls = " ".join("%s;" % self.conversion_signature(t, w)
                             for w in self.CONVERSIONS if w in whats)
            if t.is_enum:
                decl = "enum class %s : %s;" % (t.name, ENUM_UNDERLYING[t.underlying])
            else:
                decl = "class %s;" % t.name
            out.append("namespace %s { %s namespace gen { %s } }" % (cxx_namespace(t.namespace), decl, decls))
        return out

    @staticmethod
    def native(c_type):
        """A native type as the interop layer spells it (Python objects are opaque)."""
        return c_type.replace("PyObject*", "PyRef")

    @staticmethod
    def failure(ret):
        if ret == "void":
            return None
        if ret.endswith("*"):
            return "nullptr"
        if ret == "bool":
            return "false"
        return "%s{}" % ret

    # ----------------------------------------------------- members of types

    def members(self, t):
        """(key, kind, params, result, static, item, body) of the type's own members."""
        out = []
        for a in t.ctors:
            out.append((a.key, "ctor", a.params, t.full_name, True, a, a.body))
        for a in t.own_attempts():
            out.append((a.key, "call", a.params, a.result, a.static, a, a.body))
        for p in t.properties:
            out.append((p.get_key, "get", [], p.word, p.static, p, p.get_body))
            if p.writable:
                # "v": a value model's own state is "value".
                out.append((p.set_key, "set", [Param("v", p.word)], "void", p.static, p, p.set_body))
        return out

    def describe(self, t, kind, item):
        if kind == "ctor":
            sig = ", ".join("%s %s" % (p.written, p.keyword) for p in item.params)
            return "%s.%s(%s)" % (t.clr_name, ".ctor", sig)
        if kind == "call":
            sig = ", ".join("%s %s" % (p.written, p.keyword) for p in item.params)
            return "%s.%s(%s)" % (t.clr_name, item.clr_name, sig)
        return "%s.%s (%s)" % (t.clr_name, item.clr_name, kind)

    def model_signature(self, key, params, result, ns=None, names=True, owner=None):
        """The member's C++ signature; `names` may be a set of the parameter
        names to write (the others stay unnamed)."""
        def param(p):
            named = names is True or (names and p.keyword in names)
            # A keyword that C++ reserves gets a trailing underscore.
            name = p.keyword + "_" if p.keyword in CXX_KEYWORDS else p.keyword
            # By reference: the model reads the in-value and leaves the out-value.
            ty = self.model_param(p.word, ns) + ("&" if p.by_ref else "")
            return ("%s %s" % (ty, name)) if named else ty
        args = ", ".join(param(p) for p in params)
        name = ("%s::%s" % (owner, key)) if owner else key
        return "%s %s(%s)" % (self.model_result(result, ns), name, args)

    def interface_keys(self, t):
        """The (key, parameter words) of every member the type's interfaces
        declare: a member of the type with the same key and parameters
        overrides it (a class member may share an interface member's key
        with other parameters, and then only hides it)."""
        keys = set()
        for i in t.all_clr_interfaces():
            if is_interop(i):
                continue
            for j in [i] + i.all_interfaces():
                if not is_interop(j):
                    keys |= {(m[0], tuple(p.word for p in m[2])) for m in self.members(j)}
        return keys

    # ---------------------------------------------------------- base header

    def base_header_text(self, t):
        ns = t.namespace
        includes = ['#include "vemora/interop/model.hpp"', '#include "vemora/interop/collections.hpp"']
        if self.uses_sibling_arrays(t):
            includes.append('#include "vemora/interop/drawing_elements.hpp"')
        for other in self.complete_needs(t):
            includes.append('#include "%s"' % self.model_header(other))
        out = [HEADER, "#pragma once\n"] + includes + [""]
        # Forward declarations, each in its own namespace.
        for other in self.referenced(t) + ([] if t.is_enum or t.kind == "interface" else [t]):
            if other not in self.complete_needs(t):
                if other.is_enum:
                    decl = "enum class %s : %s;" % (other.name, ENUM_UNDERLYING[other.underlying])
                else:
                    decl = "class %s;" % other.name
                out.append("namespace %s { %s }" % (cxx_namespace(other.namespace), decl))
        out.append("\nnamespace %s {\n" % cxx_namespace(ns))
        if t.is_enum:
            c = ENUM_UNDERLYING[t.underlying]
            out.append("enum class %s : %s {" % (t.name, c))
            for m in t.enum_members:
                out.append("    %s = %s," % (cxx_enum_member(m.python_name), self.enum_literal(m.value, t.underlying)))
            out.append("};")
            out.append("extern const TypeInfo %s_type_info;" % t.name)
            out.append("extern const EnumInfo %s_enum_info;" % t.name)
            # Found by argument-dependent lookup where arrays of the
            # enumeration box and unbox their elements.
            out.append("inline const EnumInfo& enum_info(%s) { return %s_enum_info; }" % (t.name, t.name))
        elif t.kind == "interface":
            out += self.interface_class(t)
        else:
            bases = []
            if t.kind == "struct":
                bases.append("ValueModel<%s>" % t.name)
            elif t.kind == "class":
                # Inside namespace gen a base named like a generated base
                # (LinearGradientBrushBase) would name gen's own class: say
                # where the base lives.
                bases.append(self.cx(t.base) if t.base is not None else "Object")
            inherited = set(x.full_name for x in t.base.all_clr_interfaces()) if t.base is not None else set()
            own = [i for i in t.interfaces + t.clr_interfaces if not is_interop(i) and i.full_name not in inherited]
            implied = set()
            for i in own:
                implied |= set(x.full_name for x in i.all_interfaces())
            bases += ["virtual " + self.cx(i, ns) for i in own if i.full_name not in implied]
            out.append("namespace gen {")
            out.append("class %sBase%s {" % (t.name, (" : " + ", ".join("public " + b for b in bases)) if bases else ""))
            out.append("public:")
            out.append("    static const TypeInfo type_info;")
            if t.kind in ("class", "struct"):
                out.append("    const TypeInfo& type() const override { return type_info; }")
            out.append("};")
            out.append("}  // namespace gen")
        out.append("\n}  // namespace %s" % cxx_namespace(ns))
        return "\n".join(out) + "\n"

    def complete_needs(self, t):
        """Types whose complete models the type's base header needs."""
        out = []
        if t.base is not None:
            out.append(t.base)
        out += [i for i in t.interfaces + t.clr_interfaces if not is_interop(i)]
        return out

    @staticmethod
    def enum_literal(value, underlying):
        c = ENUM_UNDERLYING[underlying]
        return "static_cast<%s>(%dLL)" % (c, value) if value < 0 else "static_cast<%s>(%dULL)" % (c, value)

    def interface_class(self, t):
        ns = t.namespace
        bases = [self.cx(i, ns) for i in t.interfaces if not is_interop(i)]
        bases = bases or ["GeneratedInterface"]
        out = ["class %s : %s {" % (t.name, ", ".join("public virtual " + b for b in bases)),
               "public:", "    static const TypeInfo type_info;", "    virtual ~%s() = default;" % t.name]
        for key, kind, params, result, static, item, body in self.members(t):
            out.append("    virtual %s;" % self.model_signature(key, params, result, ns))
        out.append("};")
        return out

    def referenced(self, t):
        """Described types whose complete models the file's code needs."""
        seen = []

        def add(x):
            if x is not None and not is_interop(x) and x not in seen:
                seen.append(x)

        add(t.base)
        for i in t.interfaces + t.clr_interfaces:
            add(i)
        add(t.items)
        for key, kind, params, result, static, item, body in self.members(t):
            for w in [p.word for p in params] + [result]:
                if w == "void":
                    continue
                if is_array(w):
                    w = element_of(w)
                add(self.api.word_type(w))
        return [x for x in seen if x is not t]

    # --------------------------------------------------------- model header

    def has_subclass(self, t):
        return any(x.base is t for x in self.api.types)

    def model_parent(self, t):
        return ("%sModel" % t.name) if self.handwritten(t) else self.gen_base(t, t.namespace)

    def model_header_text(self, t):
        out = [HEADER, "#pragma once\n", '#include "%s"' % self.base_header(t)]
        if t.is_enum or t.kind == "interface":
            return "\n".join(out) + "\n"  # fully generated: no model of its own
        hand = self.handwritten(t)
        if hand:
            if t.base is not None and getattr(t.base, "source", None) == t.source:
                # The derived model's generated base needs the base's complete
                # model class, whose header is this same hand-written header:
                # which unit compiles depends on which model it includes first.
                raise DescriptionError(t.where, "%s derives from %s of the same description file; with a "
                                       "hand-written part it is described in a file of its own" %
                                       (t.full_name, t.base.full_name))
            out.append('#include "%s"' % hand)
        else:
            behaviour = [item for _, _, _, _, _, item, body in self.members(t) if has_behaviour(body)]
            if behaviour:
                raise DescriptionError(behaviour[0].where, "%s has behaviour but no hand-written part (%s)" %
                                       (t.full_name, "interop/api/%s.hpp" % stem(t.source)))
        ns = t.namespace
        parent = self.model_parent(t)
        overriding = self.interface_keys(t)
        out.append("\nnamespace %s {\n" % cxx_namespace(ns))
        out.append("// Every member key of %s: defined by hand (%s), or generated" % (t.full_name, hand or "none") +
                   " as a forward to the engine or as a default that raises.")
        out.append("class %s%s : public %s {" % (t.name, "" if self.has_subclass(t) else " final", parent))
        out.append("public:")
        out.append("    using %s::%s;" % (parent, parent.rsplit("::", 1)[-1]))
        for key, kind, params, result, static, item, body in self.members(t):
            sig = self.model_signature(key, params, result, ns)
            if static:
                out.append("    static %s;" % sig)
            else:
                out.append("    %s%s;" % (sig, " override" if (key, tuple(p.word for p in params)) in overriding else ""))
        if t.items is not None and t.items_from is None:
            # Written by hand: the item at `index` into `item`, false past the end.
            out.append("    bool btp_SqGetItem(int32_t index, %s& item);" % self.element_type(t.items.full_name, ns))
        out.append("};")
        out.append("\n}  // namespace %s" % cxx_namespace(ns))
        return "\n".join(out) + "\n"

    # ------------------------------------------- generated member definitions

    def definitions(self, t):
        """The members without a hand-written body: forwards and raising defaults."""
        out = []
        for key, kind, params, result, static, item, body in self.members(t):
            if body == MODEL:
                continue
            if body == RAISES:
                sig = self.model_signature(key, params, result, t.namespace, names=False, owner=t.name)
                out.append("%s { not_implemented(%s); }" % (sig, cstr(self.describe(t, kind, item))))
                continue
            used = {p.keyword for p in params if re.search(r"\b%s\b" % re.escape(p.keyword), body)}
            checks = item.checks if kind == "set" else []
            if checks:
                used.add("v")
            sig = self.model_signature(key, params, result, t.namespace, names=used, owner=t.name)
            statements = [self.check(item, c) for c in checks] + [self.forward(t, kind, result, body, item)]
            out.append("%s { %s }" % (sig, " ".join(statements)))
        return out

    def check(self, p, c):
        """A setter's check of its value: the statement that raises when it fails."""
        r = self.api.word_type(p.word)
        value = "static_cast<long long>(v)" if r is not None and r.is_enum else "v"
        if c.condition is None:
            holds = "%s >= %s && %s <= %s" % (value, c.low, value, c.high)
        else:
            holds = c.condition
        parts = []
        for i, text in enumerate(c.message.split("{v}")):
            if i:
                parts.append("std::to_string(%s)" % value)
            if text:
                parts.append(cstr(text) if parts else "std::string(%s)" % cstr(text))
        message = " + ".join(parts) or '""'
        return "if (!(%s)) throw engine::%s(%s);" % (holds, c.exception, message)

    def forward(self, t, kind, result, expr, item):
        """The body of a forward: the engine expression, its result in the model's form."""
        ns = t.namespace
        if kind == "ctor":
            return ("return %s;" % expr) if t.is_value else "return std::make_shared<%s>(%s);" % (t.name, expr)
        if result == "void":
            return "%s;" % expr
        if is_array(result):
            return "return make_array<%s>(%s);" % (self.element_type(element_of(result), ns), expr)
        r = self.api.word_type(result)
        if r is None or r.kind == "struct":
            return "return %s;" % expr
        if r.is_enum:
            return "return static_cast<%s>(%s);" % (self.cx(r, ns), expr)
        if r.kind == "class":
            return "return std::make_shared<%s>(%s);" % (self.cx(r, ns), expr)
        raise DescriptionError(item.where, "a forward cannot make a %s result" % r.kind)

    # ------------------------------------------------------------ delegates

    def delegates_text(self, source, types):
        self._uses = []
        try:
            body = []
            for t in types:
                body.append("\nnamespace %s {\n" % cxx_namespace(t.namespace))
                body += self.type_info(t)
                if t.kind == "interface":
                    body += self.interface_defaults(t)
                elif not t.is_enum:
                    body += self.definitions(t)
                if self.conversions_of(t):
                    body += self.conversion_definitions(t, self.conversions_of(t))
                body.append("\n}  // namespace %s" % cxx_namespace(t.namespace))
            body.append("\nnamespace {\n")
            body.append("using namespace vemora::interop;\n")
            for t in types:
                body += self.type_delegates(t)
            body.append("}  // namespace")
            uses = self._uses
        finally:
            del self._uses
        includes = set(self.model_header(x) for x in types)
        for t in types:
            includes |= set(self.model_header(x) for x in self.complete_needs_of_unit(t))
        out = [HEADER, '#include "vemora/interop/exports.hpp"', '#include "vemora/interop/guard.hpp"']
        if any(p.checks for t in types for p in t.properties):
            out += ['#include "vemora/engine/error.hpp"', "#include <cmath>", "#include <string>"]  # the setters' checks
        if any(self.handwritten(t) for t in types):
            out.append('#include "api/convert.hpp"')  # the forwards' arrays
        out += ['#include "%s"' % i for i in sorted(includes)]
        declarations = self.conversion_declarations(uses, types)
        if declarations:
            out.append("\n// The other types this file names, through their own units' conversions.")
            out += declarations
        out += body
        return "\n".join(out) + "\n"

    def complete_needs_of_unit(self, t):
        """Other types whose complete models the type's delegates and
        definitions need: value types it returns (a value crosses whole), and
        what the forwards make or reach into (the engine expression may use
        any parameter's model)."""
        seen = []

        def add(word):
            if word in (None, "void"):
                return
            if is_array(word):
                word = element_of(word)
            x = self.api.word_type(word)
            if x is not None and not is_interop(x) and x is not t and x not in seen:
                seen.append(x)

        for key, kind, params, result, static, item, body in self.members(t):
            r = self.api.word_type(result) if result != "void" and not is_array(result) else None
            if r is not None and r.kind == "struct":
                add(result)
            if t.kind == "interface" or body in (MODEL, RAISES):
                continue
            # A forward: it makes its result and hands its parameters to the engine.
            if kind != "ctor":
                add(result)
            for p in params:
                if re.search(r"\b%s\b" % re.escape(p.keyword), body):
                    add(p.word)
        if t.items is not None and t.items.kind != "class":
            add(t.items.full_name)
        return seen

    def interface_defaults(self, t):
        """The interface's members as the .NET interface itself has them: not implemented."""
        out = []
        for key, kind, params, result, static, item, body in self.members(t):
            sig = self.model_signature(key, params, result, t.namespace, names=False, owner=t.name)
            out.append("%s { not_implemented(%s); }" % (sig, cstr(self.describe(t, kind, item))))
        return out

    def type_info(self, t):
        ns = t.namespace
        kinds = {"class": "Class", "struct": "ValueType", "interface": "Interface", "static": "StaticClass",
                 "enum": "Enum", "flags": "Enum"}
        ifcs = ", ".join("&%s" % self.type_info_name(i, ns) for i in t.interfaces + t.clr_interfaces
                         if not is_interop(i))
        if t.is_enum:
            base = "&kEnumType"
        elif t.kind == "struct":
            base = "&kValueTypeType"
        elif t.kind == "class":
            # By its full name: inside the definition of gen::<Name>Base a
            # base class named <Name>Base would be the generated class itself.
            base = "&%s" % self.type_info_name(t.base) if t.base is not None else "&kObjectType"
        else:
            base = "nullptr"
        owner = ("%s_type_info" % t.name) if t.is_enum else (
            "%s::type_info" % t.name if t.kind == "interface" else "gen::%sBase::type_info" % t.name)
        out = ["const TypeInfo %s{%s, TypeInfo::Kind::%s, %s, {%s}};" % (owner, cstr(t.clr_name), kinds[t.kind],
                                                                      base, ifcs)]
        if t.is_enum:
            names = ", ".join(cstr(m.python_name) for m in t.enum_members)
            values = ", ".join("%dULL" % (m.value & 0xFFFFFFFFFFFFFFFF) for m in t.enum_members)
            out.append("static const char* const %s_names[] = {%s};" % (t.name, names or "nullptr"))
            out.append("static const std::uint64_t %s_values[] = {%s};" % (t.name, values or "0"))
            out.append("const EnumInfo %s_enum_info{&%s_type_info, %s_names, %s_values, %d, %d, %s};" % (
                t.name, t.name, t.name, t.name, len(t.enum_members),
                {"int32": 4, "uint32": 4, "int16": 2, "uint16": 2, "uint8": 1, "int64": 8, "uint64": 8}[t.underlying],
                "true" if t.kind == "flags" else "false"))
        return out

    def type_delegates(self, t):
        from .emit_module import ModuleEmitter
        signatures = {k: (self.native(r), [self.native(x) for x in a])
                      for k, r, a in ModuleEmitter(self.api).member_signatures(t)}
        out = ["// %s" % t.clr_name]
        exports = []
        coverage = []
        if t.is_enum:
            for key in t.binding_order:
                out += self.enum_builtin(t, key, signatures[key])
                exports.append((key, self.delegate_name(t, key)))
                coverage.append((key, "true"))
        else:
            for key, kind, params, result, static, item, body in self.members(t):
                ret, args = signatures[key]
                out += self.delegate(t, key, kind, params, result, static, item, ret, args)
                exports.append((key, self.delegate_name(t, key)))
                coverage.append((key, "true" if self.has_behaviour(t, key, body) else "false"))
            for key in builtin_keys(t):
                out += self.builtin(t, key, signatures[key])
                exports.append((key, self.delegate_name(t, key)))
                coverage.append((key, "true"))
        k = "k" + t.tag
        out.append("const MemberExport %sMembers[] = {" % k)
        for key, fn in exports:
            out.append("    {%s, export_fn(&%s)}," % (cstr(key), fn))
        out.append("};")
        out.append("const TypeExport %sExport{%s, %sMembers, std::size(%sMembers)};" % (k, cstr(t.key), k, k))
        out.append("const TypeExportRegistrar %sRegistrar(%sExport);" % (k, k))
        out.append("const MemberCoverage %sCoverage[] = {" % k)
        for key, expr in coverage:
            out.append("    {%s, %s, %s}," % (cstr(t.key), cstr(key), expr))
        out.append("};")
        out.append("const CoverageRegistrar %sCoverageRegistrar(%sCoverage, std::size(%sCoverage));\n" % (k, k, k))
        return out

    @staticmethod
    def delegate_name(t, key):
        return "d_%s_%s" % (t.tag, key)

    def implementers(self, t):
        # Asked once per interface member: computed once per interface, by
        # identity (comparing described types field by field is slow).
        cache = self.__dict__.setdefault("_implementers", {})
        if id(t) not in cache:
            cache[id(t)] = [x for x in self.api.types if any(i is t for i in x.all_clr_interfaces())]
        return cache[id(t)]

    def has_behaviour(self, t, key, body):
        """Whether a member key has behaviour; an interface's has it where
        one of its implementing models gives its own, or where the interface
        marks it `model`: implemented by hand-written interop classes that
        are no described type (engine plug-ins that Python sees only through
        the interface)."""
        if t.kind != "interface":
            return has_behaviour(body)
        if body == MODEL:
            return True
        return any(k == key and has_behaviour(b)
                   for x in self.implementers(t) if x.kind in ("class", "struct")
                   for k, _, _, _, _, _, b in self.members(x))

    def delegate(self, t, key, kind, params, result, static, item, ret, args):
        names = ["p%d" % i for i in range(len(args))]
        decl = ", ".join("%s %s" % (a, n) for a, n in zip(args, names))
        out_arg = result_plan(self.api, result).out_record if kind != "ctor" else ""
        first = 0 if (static or kind == "ctor") else 1
        # A by-reference parameter takes two native arguments: its in-value
        # and where its out-value goes. The model works on a local copy,
        # written out once the member returns.
        unpacked, before, after = [], [], []
        slot = first
        for i, p in enumerate(params):
            if p.by_ref:
                local = "ref%d" % i
                before.append("auto %s = %s;" % (local, self.unpack(p.word, names[slot])))
                after.append("*%s = static_cast<%s>(%s);" % (names[slot + 1], args[slot], local))
                unpacked.append(local)
                slot += 2
            elif p.writes_back:
                local = "arr%d" % i
                before.append("auto %s = %s;" % (local, self.unpack(p.word, names[slot])))
                e = self.api.word_type(element_of(p.word))
                back = self.conversion(e, "array_write_back") if e is not None else "write_back_array_arg"
                after.append("%s(%s, %s);" % (back, names[slot], local))
                unpacked.append(local)
                slot += 1
            else:
                unpacked.append(self.unpack(p.word, names[slot]))
                slot += 1
        model = self.cx(t)
        if t.kind == "interface":
            target = "interface_self<%s>(p0)." % model
        elif static or kind == "ctor":
            target = model + "::"
        elif key == "get_Disposed":
            # The one member a disposed object still answers.
            target = "any_self_of<%s>(p0)." % model
        elif kind == "call" and getattr(item, "blocking", False):
            # A long operation that reads the whole document (a save): the
            # document refuses its own callbacks' calls meanwhile.
            target = "self_of<%s>(p0, CallFrame::Entry::Exclusive)." % model
        else:
            target = "self_of<%s>(p0)." % model
        if before and target.startswith(("self_of", "interface_self")):
            # The object the member is called on is entered before the
            # arguments are unpacked, as in a call without locals.
            before.insert(0, "auto& self = %s;" % target[:-1])
            target = "self."
        expr = "%s%s(%s)" % (target, key, ", ".join(unpacked))
        if kind == "ctor":
            packed = ["return box(%s);" % expr] if t.is_value else ["return class_result(%s);" % expr]
        else:
            packed = self.pack(result, expr)
        if before:
            if result == "void":
                packed = before + packed + after
            else:
                packed = before + ["auto&& r = %s;" % expr] + after + self.pack(result, "r")
        if out_arg:
            # the out record is the last native argument
            packed = [line.replace(", out)", ", %s)" % names[-1]) for line in packed]
        fn = self.delegate_name(t, key)
        fail = self.failure(ret)
        if fail is None:
            return ["void %s(%s) {" % (fn, decl), "    guarded_void([&] { %s });" % " ".join(packed), "}"]
        return ["%s %s(%s) {" % (ret, fn, decl), "    return guarded<%s>(%s, [&] { %s });" % (ret, fail, " ".join(packed)),
                "}"]

    def builtin(self, t, key, signature):
        ret, args = signature
        names = ["p%d" % i for i in range(len(args))]
        decl = ", ".join("%s %s" % (a, n) for a, n in zip(args, names))
        info = self.type_info_name(t)
        if key == "btp_SqGetItem":
            item = self.element_type(t.items.full_name)
            return ["%s %s(%s) {" % (ret, self.delegate_name(t, key), decl),
                    "    return guarded<%s>(-1, [&] {" % ret,
                    "        %s item;" % item,
                    "        if (!self_of<%s>(p0).btp_SqGetItem(p1, item)) return 2;" % self.cx(t),
                    "        *p2 = %s;" % (("%s(item)" % self.conversion(t.items, "result")) if t.items.kind == "class"
                                   else "class_result(item)"),
                    "        return 0;",
                    "    });",
                    "}"]
        bodies = {
            "btp_TypeOf": "builtins::type_of(%s, p0)" % info,
            "btp_CastTo": "builtins::cast_to(%s, p0, p1)" % info,
            "btp_CastFrom": "builtins::cast_from(p0, p1, p2)",
            "btp_ReInterpretObj": "builtins::reinterpret(%s, p0, p1)" % info,
            "btp_CastAs": "builtins::cast_as(%s, p0, p1)" % info,
            "btp_IsAssignable": "builtins::is_assignable(%s, p0)" % info,
        }
        return ["%s %s(%s) { return guarded<%s>(%s, [&] { return %s; }); }" % (
            ret, self.delegate_name(t, key), decl, ret,
            "-1" if key in ("btp_CastTo", "btp_CastAs", "btp_CastFrom") else "0", bodies[key])]

    def enum_builtin(self, t, key, signature):
        ret, args = signature
        names = ["p%d" % i for i in range(len(args))]
        decl = ", ".join("%s %s" % (a, n) for a, n in zip(args, names))
        info = self.cx(t) + "_enum_info"
        type_info = self.type_info_name(t)
        bodies = {
            "btp_TypeOf": "builtins::type_of(%s, p0)" % type_info,
            "btp_CastTo": "enum_builtins::cast_to(%s, p0, p1)" % info,
            "btp_ReInterpretObj": "enum_builtins::reinterpret(%s, p0, p1)" % info,
            "btp_AsUniEnum": "enum_builtins::box(%s, static_cast<std::uint64_t>(p0), p1)" % info,
            "btp_CastAs": "enum_builtins::cast_as(%s, p0, p1)" % info,
            "btp_IsAssignable": "enum_builtins::is_assignable(%s, p0)" % info,
            "btp_GetType": "((void)p0, builtins::type_of(%s, p1))" % type_info,
        }
        return ["%s %s(%s) { return guarded<%s>(%s, [&] { return %s; }); }" % (
            ret, self.delegate_name(t, key), decl, ret, "-1" if key in ("btp_CastTo", "btp_CastAs") else "0",
            bodies[key])]

    def files(self):
        """{path: text} of every generated interop file."""
        out = {}
        for t in self.api.types:
            out[self.base_header(t)] = self.base_header_text(t)
            out[self.model_header(t)] = self.model_header_text(t)
        for source, types in self.api.types_by_source().items():
            out["gen/interop/%s.cpp" % stem(source)] = self.delegates_text(source, types)
        return out
