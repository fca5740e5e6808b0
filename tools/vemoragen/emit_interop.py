"""The interop side: per description file a header of generated model
bases, a model header (the hand-written models, or empty defaults) and the
delegates with their export and coverage tables."""

import os

from .plan import param_plan, result_plan
from .resolve import builtin_keys
from .naming import snake
from .words import ENUM_UNDERLYING, SCALARS, element_of, is_array

HEADER = "// Generated from the API description; do not edit.\n"


def cstr(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def stem(source):
    return os.path.splitext(source)[0]


class InteropEmitter:

    def __init__(self, api, models_root):
        self.api = api
        self.models_root = models_root  # interop/api: the hand-written models

    # ---------------------------------------------------------- file names

    @staticmethod
    def area(t):
        return os.path.dirname(t.source)

    def base_header(self, t):
        return "gen/interop/%s/%s_base.hpp" % (self.area(t), snake(t.name))

    def model_header(self, t):
        return "gen/interop/%s/%s_model.hpp" % (self.area(t), snake(t.name))

    def handwritten(self, t):
        """The hand-written models of a description file: interop/api/<file>.hpp.
        When it exists it defines the model of every type of that file."""
        rel = stem(t.source) + ".hpp"
        return ("api/" + rel) if os.path.exists(os.path.join(self.models_root, rel)) else None

    # --------------------------------------------------------- model types

    def model_param(self, word):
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
        if is_array(word):
            return "const std::shared_ptr<%s>&" % self.array_type(element_of(word))
        t = self.api.word_type(word)
        if t.is_enum:
            return t.name
        if t.kind == "struct":
            return "const %s&" % t.name
        return "const std::shared_ptr<%s>&" % t.name

    def model_result(self, word):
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
        if word == "object":
            return "ObjectRef"
        if is_array(word):
            return "std::shared_ptr<%s>" % self.array_type(element_of(word))
        t = self.api.word_type(word)
        if t.is_enum or t.kind == "struct":
            return t.name
        return "std::shared_ptr<%s>" % t.name

    def array_type(self, element):
        if element in SCALARS:
            return "Array<%s>" % SCALARS[element].c_type
        if element == "str":
            return "Array<String>"
        t = self.api.word_type(element)
        if t.kind == "struct" or t.is_enum:
            return "Array<%s>" % t.name
        return "Array<std::shared_ptr<%s>>" % t.name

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
        if is_array(word):
            return "array_arg<%s>(%s)" % (self.array_type(element_of(word)), name)
        t = self.api.word_type(word)
        if t.is_enum:
            return "static_cast<%s>(%s)" % (t.name, name)
        if t.kind == "struct":
            return "value_arg<%s>(%s)" % (t.name, name)
        if t.kind == "class":
            return "class_arg<%s>(%s)" % (t.name, name)
        return "interface_arg<%s>(%s)" % (t.name, name)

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
        if is_array(word):
            return ["return class_result(%s);" % expr]
        t = self.api.word_type(word)
        if t.is_enum:
            return ["return static_cast<%s>(%s);" % (ENUM_UNDERLYING[t.underlying], expr)]
        if t.kind == "struct":
            return ["return box(%s);" % expr]
        if t.kind == "interface":
            return ["interface_result(%s, out);" % expr]
        return ["return class_result(%s);" % expr]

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
        """(key, kind, params, result, static) of the type's own members."""
        out = []
        for a in t.ctors:
            out.append((a.key, "ctor", a.params, t.name, True, a))
        for a in t.attempts:
            out.append((a.key, "call", a.params, a.result, a.static, a))
        for p in t.properties:
            out.append((p.get_key, "get", [], p.word, p.static, p))
            if p.writable:
                from .model import Param
                out.append((p.set_key, "set", [Param("value", p.word)], "void", p.static, p))
        return out

    def describe(self, t, kind, item):
        if kind == "ctor":
            sig = ", ".join("%s %s" % (p.word, p.keyword) for p in item.params)
            return "%s.%s(%s)" % (t.clr_name, ".ctor", sig)
        if kind == "call":
            sig = ", ".join("%s %s" % (p.word, p.keyword) for p in item.params)
            return "%s.%s(%s)" % (t.clr_name, item.clr_name, sig)
        return "%s.%s (%s)" % (t.clr_name, item.clr_name, kind)

    def model_signature(self, key, params, result, names=True):
        args = ", ".join(("%s %s" % (self.model_param(p.word), p.keyword)) if names else self.model_param(p.word)
                         for p in params)
        return "%s %s(%s)" % (self.model_result(result), key, args)

    # ---------------------------------------------------------- base header

    def base_header_text(self, t):
        includes = ['#include "vemora/interop/model.hpp"', '#include "vemora/interop/collections.hpp"']
        for other in self.complete_needs(t):
            includes.append('#include "%s"' % self.model_header(other))
        out = [HEADER, "#pragma once\n"] + includes + ["\nnamespace vemora::interop::api {\n"]
        for other in self.referenced(t):
            if other not in self.complete_needs(t):
                if other.is_enum:
                    out.append("enum class %s : %s;" % (other.name, ENUM_UNDERLYING[other.underlying]))
                else:
                    out.append("class %s;" % other.name)
        if t.is_enum:
            c = ENUM_UNDERLYING[t.underlying]
            out.append("enum class %s : %s {" % (t.name, c))
            for m in t.enum_members:
                out.append("    %s = %s," % (m.python_name, self.enum_literal(m.value, t.underlying)))
            out.append("};")
            out.append("extern const TypeInfo %s_type_info;" % t.name)
            out.append("extern const EnumInfo %s_enum_info;" % t.name)
        elif t.kind == "interface":
            out += self.interface_class(t)
        else:
            out.append("class %s;" % t.name)
            bases = []
            if t.kind == "struct":
                bases.append("ValueModel<%s>" % t.name)
            elif t.kind == "class":
                bases.append(t.base.name if t.base is not None else "Object")
            inherited = set(x.name for x in t.base.all_interfaces()) if t.base is not None else set()
            own = [i for i in t.interfaces if getattr(i, "kind", None) != "interop" and i.name not in inherited]
            implied = set()
            for i in own:
                implied |= set(x.name for x in i.all_interfaces())
            bases += ["virtual " + i.name for i in own if i.name not in implied]
            out.append("namespace gen {")
            out.append("class %sBase%s {" % (t.name, (" : " + ", ".join("public " + b for b in bases)) if bases else ""))
            out.append("public:")
            out.append("    static const TypeInfo type_info;")
            if t.kind in ("class", "struct"):
                out.append("    const TypeInfo& type() const override { return type_info; }")
            out.append("};")
            out.append("}  // namespace gen")
        out.append("\n}  // namespace vemora::interop::api")
        return "\n".join(out) + "\n"

    def complete_needs(self, t):
        """Types whose complete models the type's base header needs."""
        out = []
        if t.base is not None:
            out.append(t.base)
        out += [i for i in t.interfaces if getattr(i, "kind", None) != "interop"]
        return out

    @staticmethod
    def enum_literal(value, underlying):
        c = ENUM_UNDERLYING[underlying]
        return "static_cast<%s>(%dLL)" % (c, value) if value < 0 else "static_cast<%s>(%dULL)" % (c, value)

    def interface_class(self, t):
        bases = [i.name for i in t.interfaces if getattr(i, "kind", None) != "interop"]
        bases = bases or ["GeneratedInterface"]
        out = ["class %s : %s {" % (t.name, ", ".join("public virtual " + b for b in bases)),
               "public:", "    static const TypeInfo type_info;", "    virtual ~%s() = default;" % t.name]
        for key, kind, params, result, static, item in self.members(t):
            out.append("    virtual %s;" % self.model_signature(key, params, result))
        out.append("};")
        return out

    def interface_defaults(self, t):
        """The interface's members as the .NET interface itself has them: not implemented."""
        out = []
        for key, kind, params, result, static, item in self.members(t):
            sig = self.model_signature(key, params, result, names=False).replace(" %s(" % key,
                                                                                 " %s::%s(" % (t.name, key), 1)
            out.append("%s { not_implemented(%s); }" % (sig, cstr(self.describe(t, kind, item))))
        return out

    def referenced(self, t):
        """Described types whose complete models the file's code needs."""
        seen = []

        def add(x):
            if x is not None and getattr(x, "kind", None) != "interop" and x not in seen:
                seen.append(x)

        add(t.base)
        for i in t.interfaces:
            add(i)
        for key, kind, params, result, static, item in self.members(t):
            for w in [p.word for p in params] + [result]:
                if w == "void":
                    continue
                if is_array(w):
                    w = element_of(w)
                add(self.api.word_type(w))
        return [x for x in seen if x is not t]

    # --------------------------------------------------------- model header

    def model_header_text(self, t):
        out = [HEADER, "#pragma once\n", '#include "%s"' % self.base_header(t)]
        if t.is_enum or t.kind == "interface":
            return "\n".join(out) + "\n"  # fully generated: no model of its own
        hand = self.handwritten(t)
        if hand:
            out.append('#include "%s"' % hand)
        else:
            out.append("\nnamespace vemora::interop::api {")
            out.append("class %s : public gen::%sBase {};" % (t.name, t.name))
            out.append("}  // namespace vemora::interop::api")
        return "\n".join(out) + "\n"

    # ------------------------------------------------------------ delegates

    def delegates_text(self, source, types):
        includes = set()
        for t in types:
            includes.add(self.model_header(t))
            for other in self.referenced(t):
                includes.add(self.model_header(other))
            if t.kind == "interface":
                for impl in self.implementers(t):
                    if impl.kind in ("class", "struct"):
                        includes.add(self.model_header(impl))
        out = [HEADER, '#include "vemora/interop/exports.hpp"', '#include "vemora/interop/guard.hpp"']
        out += ['#include "%s"' % i for i in sorted(includes)]
        out.append("\nnamespace vemora::interop::api {\n")
        for t in types:
            out += self.type_info(t)
            if t.kind == "interface":
                out += self.interface_defaults(t)
        out.append("\n}  // namespace vemora::interop::api\n")
        out.append("namespace {\n")
        out.append("using namespace vemora::interop;")
        out.append("using namespace vemora::interop::api;\n")
        for t in types:
            out += self.type_delegates(t)
        out.append("}  // namespace")
        return "\n".join(out) + "\n"

    def type_info(self, t):
        kinds = {"class": "Class", "struct": "ValueType", "interface": "Interface", "static": "StaticClass",
                 "enum": "Enum", "flags": "Enum"}
        ifcs = ", ".join("&%s::type_info" % i.name for i in t.interfaces if getattr(i, "kind", None) != "interop")
        if t.is_enum:
            base = "&kEnumType"
        elif t.kind == "struct":
            base = "&kValueTypeType"
        elif t.kind == "class":
            base = "&gen::%sBase::type_info" % t.base.name if t.base is not None else "&kObjectType"
            if t.base is not None:
                base = "&%s::type_info" % t.base.name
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

    def model_of(self, t):
        return t.name

    def type_delegates(self, t):
        from .emit_module import ModuleEmitter
        signatures = {k: (self.native(r), [self.native(x) for x in a])
                      for k, r, a in ModuleEmitter(self.api).member_signatures(t)}
        out = ["// %s" % t.clr_name]
        exports = []
        coverage = []
        prefix = "%s_" % t.name
        if t.is_enum:
            for key in t.binding_order:
                out += self.enum_builtin(t, key, signatures[key])
                exports.append((key, "d_%s%s" % (prefix, key)))
                coverage.append((key, "true"))
        else:
            for key, kind, params, result, static, item in self.members(t):
                ret, args = signatures[key]
                out += self.delegate(t, key, kind, params, result, static, item, ret, args)
                exports.append((key, "d_%s%s" % (prefix, key)))
                coverage.append((key, self.coverage_expr(t, key, kind, static)))
            for key in builtin_keys(t):
                out += self.builtin(t, key, signatures[key])
                exports.append((key, "d_%s%s" % (prefix, key)))
                coverage.append((key, "true"))
        out.append("const MemberExport k%sMembers[] = {" % t.name)
        for key, fn in exports:
            out.append("    {%s, export_fn(&%s)}," % (cstr(key), fn))
        out.append("};")
        out.append("const TypeExport k%sExport{%s, k%sMembers, std::size(k%sMembers)};" % (t.name, cstr(t.key), t.name,
                                                                                       t.name))
        out.append("const TypeExportRegistrar k%sRegistrar(k%sExport);" % (t.name, t.name))
        out.append("const MemberCoverage k%sCoverage[] = {" % t.name)
        for key, expr in coverage:
            out.append("    {%s, %s, %s}," % (cstr(t.key), cstr(key), expr))
        out.append("};")
        out.append("const CoverageRegistrar k%sCoverageRegistrar(k%sCoverage, std::size(k%sCoverage));\n" % (
            t.name, t.name, t.name))
        return out

    def implementers(self, t):
        # Asked once per interface member: computed once per interface, by
        # identity (comparing described types field by field is slow).
        cache = self.__dict__.setdefault("_implementers", {})
        if id(t) not in cache:
            cache[id(t)] = [x for x in self.api.types if any(i is t for i in x.all_interfaces())]
        return cache[id(t)]

    def coverage_expr(self, t, key, kind, static):
        if t.kind == "interface":
            impls = [x for x in self.implementers(t) if x.kind in ("class", "struct")]
            checks = ["[] { if constexpr (requires { &%s::%s; }) return is_own<%s>(&%s::%s); else return false; }()"
                      % (x.name, key, x.name, x.name, key) for x in impls]
            return " || ".join(checks) or "false"
        return "has_%s_%s<%s>()" % (t.name, key, t.name)

    def delegate(self, t, key, kind, params, result, static, item, ret, args):
        names = ["p%d" % i for i in range(len(args))]
        decl = ", ".join("%s %s" % (a, n) for a, n in zip(args, names))
        out_arg = result_plan(self.api, result).out_record if kind != "ctor" else ""
        first = 0 if (static or kind == "ctor") else 1
        unpacked = [self.unpack(p.word, names[first + i]) for i, p in enumerate(params)]
        fn = "d_%s_%s" % (t.name, key)
        impl = "impl_%s_%s" % (t.name, key)
        call_args = ", ".join(unpacked)
        body = []
        if t.kind == "interface":
            target = "interface_self<M>(p0)."
        elif static or kind == "ctor":
            target = "M::"
        else:
            target = "self_of<M>(p0)."
        expr = "%s%s(%s)" % (target, key, call_args)
        if kind == "ctor":
            packed = ["return box(%s);" % expr] if t.is_value else ["return class_result(%s);" % expr]
        else:
            packed = self.pack(result, expr)
        if out_arg:
            # the out record is the last native argument
            packed = [line.replace(", out)", ", %s)" % names[-1]) for line in packed]
        out = []
        if t.kind != "interface":
            out.append("template <class M> constexpr bool has_%s_%s() {" % (t.name, key))
            out.append("    if constexpr (requires { &M::%s; }) return is_own<M>(&M::%s);" % (key, key))
            out.append("    else return false;")
            out.append("}")
        out.append("template <class M> %s %s(%s) {" % (ret, impl, decl))
        if t.kind == "interface":
            out += ["    " + line for line in packed]
        else:
            out.append("    if constexpr (has_%s_%s<M>()) {" % (t.name, key))
            out += ["        " + line for line in packed]
            out.append("    } else {")
            for n in names:
                out.append("        (void)%s;" % n)
            out.append("        not_implemented(%s);" % cstr(self.describe(t, kind, item)))
            out.append("    }")
        out.append("}")
        fail = self.failure(ret)
        call = "%s<%s>(%s)" % (impl, t.name, ", ".join(names))
        if fail is None:
            out.append("void %s(%s) { guarded_void([&] { %s; }); }" % (fn, decl, call))
        else:
            out.append("%s %s(%s) { return guarded<%s>(%s, [&] { return %s; }); }" % (ret, fn, decl, ret, fail, call))
        return out

    def builtin(self, t, key, signature):
        ret, args = signature
        names = ["p%d" % i for i in range(len(args))]
        decl = ", ".join("%s %s" % (a, n) for a, n in zip(args, names))
        info = "%s::type_info" % t.name
        bodies = {
            "btp_TypeOf": "builtins::type_of(%s, p0)" % info,
            "btp_CastTo": "builtins::cast_to(%s, p0, p1)" % info,
            "btp_CastFrom": "builtins::cast_from(p0, p1, p2)",
            "btp_ReInterpretObj": "builtins::reinterpret(%s, p0, p1)" % info,
            "btp_CastAs": "builtins::cast_as(%s, p0, p1)" % info,
            "btp_IsAssignable": "builtins::is_assignable(%s, p0)" % info,
        }
        return ["%s d_%s_%s(%s) { return guarded<%s>(%s, [&] { return %s; }); }" % (
            ret, t.name, key, decl, ret, "-1" if key in ("btp_CastTo", "btp_CastAs", "btp_CastFrom") else "0",
            bodies[key])]

    def enum_builtin(self, t, key, signature):
        ret, args = signature
        names = ["p%d" % i for i in range(len(args))]
        decl = ", ".join("%s %s" % (a, n) for a, n in zip(args, names))
        info = "%s_enum_info" % t.name
        c = ENUM_UNDERLYING[t.underlying]
        bodies = {
            "btp_TypeOf": "builtins::type_of(%s_type_info, p0)" % t.name,
            "btp_CastTo": "enum_builtins::cast_to(%s, p0, p1)" % info,
            "btp_ReInterpretObj": "enum_builtins::reinterpret(%s, p0, p1)" % info,
            "btp_AsUniEnum": "enum_builtins::box(%s, static_cast<std::uint64_t>(p0), p1)" % info,
            "btp_CastAs": "enum_builtins::cast_as(%s, p0, p1)" % info,
            "btp_IsAssignable": "enum_builtins::is_assignable(%s, p0)" % info,
            "btp_GetType": "((void)p0, builtins::type_of(%s_type_info, p1))" % t.name,
        }
        return ["%s d_%s_%s(%s) { return guarded<%s>(%s, [&] { return %s; }); }" % (
            ret, t.name, key, decl, ret, "-1" if key in ("btp_CastTo", "btp_CastAs") else "0", bodies[key])]

    def files(self):
        """{path: text} of every generated interop file."""
        out = {}
        for t in self.api.types:
            out[self.base_header(t)] = self.base_header_text(t)
            out[self.model_header(t)] = self.model_header_text(t)
        for source, types in self.api.types_by_source().items():
            out["gen/interop/%s.cpp" % stem(source)] = self.delegates_text(source, types)
        return out
