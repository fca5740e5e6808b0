"""The module side: one C++ file per description file, one header per type
holding only what other files use of it, and the module initialisers."""

import os

from .naming import snake, type_file_stem
from .model import DescriptionError
from .plan import byref_word_ok, element_id, generic_header, param_natives, param_plan, result_plan
from .resolve import INTEROP_INTERFACES, builtin_keys
from .words import ENUM_UNDERLYING, RECORDS, SCALARS, SIBLINGS, is_array

HEADER = "// Generated from the API description; do not edit.\n"

# How dispatch looks at an argument of each word (PyShArgKind).
SCALAR_ARG_KINDS = {
    "int8": "kInt8", "int16": "kInt16", "int32": "kInt32", "int64": "kInt64", "uint8": "kUInt8",
    "uint16": "kUInt16", "uint32": "kUInt32", "uint64": "kUInt64", "float": "kFloat", "double": "kFloat",
    "bool": "kBool", "char": "kChar",
    # A timedelta is told from other arguments only by converting it.
    "timespan": "kOther",
    # The sibling module's converter decides what it takes.
    "sketra.GraphicsUnit": "kOther",
}
RECORD_ARG_KINDS = {
    "str": "kStr", "path": "kPath", "bytes": "kBytes", "buffer": "kBuffer", "object": "kVariant", "stream": "kStream",
    # Lists and collections take wrappers and Python sequences alike:
    # nothing can be told without converting.
    "list": "kOther", "collection": "kOther",
}


def cstr(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


class ProxyCall(str):
    """A call of a proxy member; with_out() adds the out record."""

    def __new__(cls, proxy, key, args):
        obj = super().__new__(cls, "%s::get_instance().%s(%s)" % (proxy, key, ", ".join(args)))
        obj.parts = (proxy, key, list(args))
        return obj

    def with_out(self):
        proxy, key, args = self.parts
        return "%s::get_instance().%s(%s)" % (proxy, key, ", ".join(args + ["&out"]))


# The interop collection interfaces whose services fill a class's container
# slots and list methods.
CONTAINER_INTERFACES = ("_IListWrapper", "_IColWrapper", "_IterableWrapper")

# The methods those services give, in method-table order.
LIST_METHODS = [("append", "wrpPye_bltp_ilist_append", "METH_O"),
                ("insert", "wrpPye_bltp_ilist_insert", "METH_VARARGS"),
                ("extend", "wrpPye_bltp_ilist_extend", "METH_O"),
                ("remove", "wrpPye_bltp_ilist_remove", "METH_O"),
                ("pop", "wrpPye_bltp_ilist_pop", "METH_VARARGS"),
                ("clear", "wrpPye_bltp_ilist_clear", "METH_NOARGS"),
                ("index", "wrpPye_bltp_ilist_index_by", "METH_VARARGS"),
                ("count", "wrpPye_bltp_ilist_count", "METH_O"),
                ("contains", "wrpPye_bltp_ilist_contains", "METH_O"),
                ("sort", "wrpPye_bltp_ilist_sort", "METH_VARARGS | METH_KEYWORDS"),
                ("reverse", "wrpPye_bltp_ilist_reverse", "METH_NOARGS"),
                ("copy", "wrpPye_bltp_ilist_copy", "METH_NOARGS")]
COLLECTION_METHODS = [("contains", "wrpPye_bltp_icol_contains", "METH_O"),
                      ("count", "wrpPye_bltp_icol_count", "METH_O"),
                      ("copy", "wrpPye_bltp_icol_copy", "METH_NOARGS")]


def container_kind(t):
    """"list", "collection" or None: the container protocol of a class."""
    if t.kind != "class":
        return None
    names = {getattr(i, "name", None) for i in t.interfaces}
    if "_IListWrapper" in names:
        return "list"
    if "_IColWrapper" in names:
        return "collection"
    return None


def is_iterable(t):
    return t.kind == "class" and any(getattr(i, "name", None) in CONTAINER_INTERFACES for i in t.interfaces)


class ModuleEmitter:

    def __init__(self, api):
        self.api = api

    # ------------------------------------------------------------ naming

    @staticmethod
    def proxy(t):
        return "PyHost_cs_" + t.tag

    @staticmethod
    def type_object(t):
        return "wrpPy_tyds_" + t.tag

    def type_ref(self, t):
        """An expression of type PyTypeObject* for a type (class or interop)."""
        if getattr(t, "kind", None) == "interop":
            return "&" + t.type_object
        return "&" + self.type_object(t)

    def validity_query(self, t):
        if getattr(t, "kind", None) == "interop":
            return t.validity
        return "wrpPy_bltp_%s_is_not_valid" % t.tag

    def prefixes(self, t):
        """(overloaded group, single method, property) function prefixes."""
        if t.kind == "interface":
            return "wrpPy_hgfn_", "wrpPy_htfn_", "wrpPy_phfn_"
        return "wrpPy_mgfn_", "wrpPy_mtfn_", "wrpPy_pafn_"

    # ------------------------------------------------------- declarations

    def header(self, t):
        """The type's header, relative to gen/module: what other units use of it."""
        return type_file_stem(os.path.dirname(t.source), t.namespace, t.name) + ".hpp"

    def header_text(self, t):
        """Only what other units use: the type object, the validity query, the
        static installer, the converters and, of an interface, the table
        entries interfaces extending it list. Everything else is file-local,
        so that a new member recompiles the type's own unit only."""
        out = [HEADER, "#pragma once\n", '#include "template.hpp"\n', "#include <string>\n",
               "// %s" % t.clr_name]
        if t.is_enum:
            c = ENUM_UNDERLYING[t.underlying]
            out.append("extern PyObject* %s;" % self.type_object(t))
            out.append("bool wrpPy_bltp_%s_is_not_valid(std::string* msg);" % t.tag)
            out.append("PyObject* wrpPy_eypi_%s();" % t.tag)
            out.append("int wrpPy_conv_py_to_clr_%s(PyObject* object, %s* out);" % (t.tag, c))
            out.append("PyObject* wrpPy_conv_clr_to_py_%s(%s value);" % (t.tag, c))
            return "\n".join(out) + "\n"
        out.append("extern PyTypeObject %s;" % self.type_object(t))
        out.append("bool wrpPy_bltp_%s_is_not_valid(std::string* msg);" % t.tag)
        if self._has_statics(t):
            out.append("int wrpPy_eypi_%s();" % t.tag)
        if t.kind == "class":
            if t.items is not None and t.items_from is None:
                out.append("PyObject* wrpPy_blts_%s_sq_item(PyObject* self, Py_ssize_t index);" % t.tag)
            out.append("int wrpPy_conv_py_to_clr_%s(PyObject* object, void** out);" % t.tag)
            out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle);" % t.tag)
            # The exported pieces: attempts that the dispatchers of derived
            # types try after their own.
            for a in t.own_attempts():
                if a.exported:
                    out.append("PyObject* %s(PyObject* self, PyObject* args, PyObject* kwargs, "
                               "PyObject** error_value);" % self.attempt_name(t, a))
        elif t.kind in ("struct", "interface"):
            out.append("int wrpPy_conv_py_to_clr_%s(PyObject* object, VariantArg* out);" % t.tag)
            if t.kind == "struct":
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle);" % t.tag)
            else:
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(const PyObjectOutArg& out);" % t.tag)
        if t.kind == "interface":
            for m, fn, noargs in self.method_functions(t):
                out.append("PyObject* %s(PyObject* self, PyObject* args%s);" % (fn, "" if noargs else
                                                                                ", PyObject* kwargs"))
            for p in t.instance_properties():
                getter, setter = self.property_names(t, p)
                out.append("PyObject* %s(PyObject* self, void*);" % getter)
                if p.writable:
                    out.append("int %s(PyObject* self, PyObject* value, void*);" % setter)
        return "\n".join(out) + "\n"

    def used_types(self, t):
        """The described types whose headers the type's own code needs."""
        out = []

        def add(x):
            if x is not None and getattr(x, "kind", None) != "interop" and x is not t and all(x is not y for y in out):
                out.append(x)
        add(t.base)
        for d in t.depends:
            add(d)
        for a in t.attempts:
            if a.inherited:
                add(a.owner)
        for i in t.interfaces:
            add(i)
        add(t.items)
        add(t.items_from)
        if t.kind == "interface":
            for b in self.base_interfaces(t):
                add(b)
        for word in self._words(t):
            if word != "void" and not is_array(word):
                add(self.api.word_type(word))
        return out

    def used_elements(self, t):
        """The generic element kinds of the type's array words."""
        return sorted({element_id(self.api, w[:-2]) for w in self._words(t) if is_array(w)})

    def _words(self, t):
        for a in t.ctors + t.attempts:
            for p in a.params:
                yield p.word
            yield a.result
        for p in t.properties:
            yield p.word

    def method_functions(self, t):
        """(method, function name, noargs) of the method table's own methods."""
        group_prefix, single_prefix, _ = self.prefixes(t)
        out = []
        for m in [m for m in t.methods if len(m.attempts) > 1]:
            out.append((m, "%s%s_000_%s" % (group_prefix, t.tag, m.python_name), False))
        for m in [m for m in t.methods if len(m.attempts) == 1]:
            out.append((m, "%s%s_000_%s" % (single_prefix, t.tag, m.python_name), not m.attempts[0].params))
        return out

    def property_names(self, t, p):
        prefix = self.prefixes(t)[2]
        return ("%s%s_000_get_%s" % (prefix, t.tag, p.python_name),
                "%s%s_000_set_%s" % (prefix, t.tag, p.python_name) if p.writable else "nullptr")

    def base_interfaces(self, t):
        """The described interfaces an interface extends, depth first, once each."""
        out = []

        def walk(i):
            for b in i.interfaces:
                if getattr(b, "kind", None) == "interface" and b not in out:
                    out.append(b)
                    walk(b)
        walk(t)
        return out

    @staticmethod
    def _has_statics(t):
        return bool(t.static_properties() or t.mixed)

    def attempt_name(self, t, a):
        """The function of an attempt. Exported pieces are numbered among
        the exported attempts of their method; the other attempts of a
        method that has exported ones are named by their member key, so
        that the two numberings never meet."""
        if a.inherited:
            return "wrpPy_htgn_%s_%03d_%s" % (a.owner.tag, a.piece, a.python_name)
        if a.exported:
            return "wrpPy_htgn_%s_%03d_%s" % (t.tag, a.piece, a.python_name)
        if any(x.exported and x.python_name == a.python_name for x in t.own_attempts()):
            return "wrpPy_htgn_%s_%s" % (t.tag, a.key)
        return "wrpPy_htgn_%s_%03d_%s" % (t.tag, a.index, a.python_name)

    # -------------------------------------------------------------- files

    def source_file(self, types):
        headers = []
        elements = set()
        for t in types:
            for h in [t] + self.used_types(t):
                if self.header(h) not in headers:
                    headers.append(self.header(h))
            elements.update(self.used_elements(t))
        # callbacks.hpp: the builder of char results.
        includes = ['#include "template.hpp"', '#include "callbacks.hpp"', '#include "interop/wrappers.hpp"',
                    '#include <limits>']
        includes += ['#include "%s"' % h for h in sorted(headers)]
        includes += ['#include "%s"' % generic_header(e) for e in sorted(elements)]
        out = [HEADER] + includes + [""]
        for t in types:
            if t.is_enum:
                out.append(self.enum(t))
            else:
                out.append(self.wrapper_type(t))
        return "\n".join(out)

    def files(self):
        """{path: text} of the module's generated files (gen/module/...)."""
        out = {}
        for t in self.api.types:
            out["gen/module/" + self.header(t)] = self.header_text(t)
        for source, types in sorted(self.api.types_by_source().items()):
            out["gen/module/%s.cpp" % os.path.splitext(source)[0]] = self.source_file(types)
        out["gen/module/modules.cpp"] = self.modules_file()
        return out

    # ------------------------------------------------------------ proxies

    def member_signatures(self, t):
        """(key, return type, argument types) of every member, in binding order."""
        sig = {}
        for a in t.ctors:
            sig[a.key] = ("void*", [n for p in a.params for n in param_natives(self.api, p)])
        for a in t.own_attempts():
            rp = result_plan(self.api, a.result)
            args = ([] if a.static else ["void*"]) + [n for p in a.params for n in param_natives(self.api, p)]
            if rp.out_record:
                args.append(rp.out_record + "*")
            sig[a.key] = (rp.native, args)
        for p in t.properties:
            rp = result_plan(self.api, p.word)
            head = [] if p.static else ["void*"]
            sig[p.get_key] = (rp.native, head + ([rp.out_record + "*"] if rp.out_record else []))
            if p.writable:
                sig[p.set_key] = ("void", head + [param_plan(self.api, p.word).native])
        if t.is_enum:
            c = ENUM_UNDERLYING[t.underlying]
            enum_sigs = {
                "btp_TypeOf": ("int32_t", ["void**"]), "btp_CastTo": ("int32_t", ["const VariantArg*", c + "*"]),
                "btp_ReInterpretObj": ("int32_t", ["void*", c + "*"]),
                "btp_AsUniEnum": ("int32_t", [c, "void**"]), "btp_CastAs": ("int32_t", ["void*", c + "*"]),
                "btp_IsAssignable": ("int32_t", ["void*"]), "btp_GetType": ("int32_t", [c, "void**"]),
            }
            sig.update(enum_sigs)
        else:
            handle_kind = t.kind == "class"
            sig["btp_TypeOf"] = ("int32_t", ["void**"])
            sig["btp_CastTo"] = ("int32_t", ["const VariantArg*", "void**"])
            sig["btp_CastFrom"] = ("int32_t", ["void*", "void*", "void**"])
            sig["btp_ReInterpretObj"] = ("int32_t", ["void*", "void**"])
            sig["btp_CastAs"] = ("int32_t", ["void*" if handle_kind else "const VariantArg*", "void**"])
            sig["btp_IsAssignable"] = ("int32_t", ["void*" if handle_kind else "const VariantArg*"])
            # The item slot: the receiver, the index, the item's handle out;
            # 0 an item, 2 past the end.
            sig["btp_SqGetItem"] = ("int32_t", ["void*", "int32_t", "void**"])
        return [(k,) + sig[k] for k in t.binding_order]

    def proxy_class(self, t):
        name = self.proxy(t)
        members = self.member_signatures(t)
        lines = ["class %s final : public PyShHostProxy {" % name, "public:"]
        lines.append("    static const %s& get_instance() {" % name)
        lines.append("        static const %s instance;" % name)
        lines.append("        return instance;")
        lines.append("    }")
        blocking = {a.key for a in t.own_attempts() if a.blocking}
        for key, ret, args in members:
            params = ", ".join("%s a%d" % (a, i) for i, a in enumerate(args))
            names = ", ".join("a%d" % i for i in range(len(args)))
            unlock = "PyShAllowThreads unlocked; " if key in blocking else ""
            lines.append("    %s %s(%s) const { %sreturn m_%s(%s); }" % (ret, key, params, unlock, key, names))
        for key, ret, args in members:
            lines.append("    %s (*m_%s)(%s) = nullptr;" % (ret, key, ", ".join(args)))
        lines.append("")
        lines.append("private:")
        lines.append("    %s() : PyShHostProxy(%s) {" % (name, cstr(t.key)))
        binds = ",\n            ".join("member(%s, m_%s)" % (cstr(k), k) for k, _, _ in members)
        lines.append("        bind({%s});" % binds)
        lines.append("    }")
        lines.append("};")
        return "\n".join(lines)

    def validity(self, t):
        deps = []
        if t.base is not None:
            deps.append(self.validity_query(t.base))
        if t.disposable:
            deps.append("wrpPye_bltp_idisposable_is_not_valid")
        for d in t.depends:
            deps.append(self.validity_query(d))
        if t.kind == "interface":
            deps += [self.validity_query(i) for i in t.interfaces if getattr(i, "kind", None) != "interop"]
        # A class that is a .NET collection also needs the interop services
        # that serve its container protocol, in the order it lists them.
        deps += [i.validity for i in t.interfaces if i.name in CONTAINER_INTERFACES]
        tag = t.tag
        return "\n".join([
            "static const PyHostState& wrpPy_uafn_%s_get_aggregate_host_state() {" % tag,
            "    static const PyHostState state = fn_build_host_state(%s::get_instance(), {%s});" %
            (self.proxy(t), ", ".join(deps)),
            "    return state;",
            "}",
            "bool wrpPy_bltp_%s_is_not_valid(std::string* msg) {" % tag,
            "    return fn_query_host_state(wrpPy_uafn_%s_get_aggregate_host_state(), msg);" % tag,
            "}",
            "static bool wrpPy_uafn_%s_invalidate() { return fn_raise_host_state(wrpPy_uafn_%s_get_aggregate_host_state()); }"
            % (tag, tag),
        ])

    # --------------------------------------------------------- conversion

    def parse_block(self, params, error_value, indent="    "):
        """Locals and the parse call of an attempt; (lines, passed arguments)."""
        lines = []
        passed = []
        keywords = ", ".join(cstr(p.keyword) for p in params)
        lines.append("%sstatic const char* const kw[] = {%s%snullptr};" % (indent, keywords, ", " if params else ""))
        parse_args = []
        for i, p in enumerate(params):
            pp = param_plan(self.api, p.word)
            n = "a%d" % i
            lines.append(indent + pp.decl.replace("{n}", n))
            if p.by_ref:
                # The list's first item (or the type's default) goes in; .NET
                # writes the out-value into its own slot.
                lines.append(indent + pp.decl.replace("{n}", n + "_out"))
                lines.append("%sPyParamByRef %s_ref{nullptr, fn_converter(&%s), %s};" %
                             (indent, n, pp.converter, pp.address.replace("{n}", n)))
                parse_args.append("fn_converter(&fn_conv_py_parbyref_to_clr_parbyref), &%s_ref" % n)
                passed += [pp.passed.replace("{n}", n), "&%s_out" % n]
                continue
            parse_args.append("fn_converter(&%s), %s" % (pp.converter, pp.address.replace("{n}", n)))
            passed.append(pp.passed.replace("{n}", n))
        fmt = "O&" * len(params)
        # Without parameters the NOARGS entry calls the attempt with no tuple.
        guard = "" if params else "args && "
        lines.append("%sif (%s!fn_parse_attempt(args, kwargs, %s, kw, %s%s)) return nullptr;" %
                     (indent, guard, cstr(fmt), error_value, "".join(", " + a for a in parse_args)))
        return lines, passed

    def result_code(self, word, call, indent="    "):
        """Statements that make the call and return its converted result."""
        rp = result_plan(self.api, word)
        k = rp.kind
        if k == "void":
            return ["%s%s;" % (indent, call), "%sreturn fn_result_void();" % indent]
        if k == "scalar":
            build = SCALARS[word].builder.format(v="r")
            return ["%sauto r = %s;" % (indent, call), "%sif (fn_call_failed()) return nullptr;" % indent,
                    "%sreturn %s;" % (indent, build)]
        if k in ("str", "object"):
            return ["%sreturn fn_result_str(%s);" % (indent, call)]
        if k == "bytes":
            return ["%sreturn fn_result_bytes(%s);" % (indent, call)]
        if k == "enum":
            t = self.api.word_type(word)
            return ["%sauto r = %s;" % (indent, call), "%sif (fn_call_failed()) return nullptr;" % indent,
                    "%sreturn wrpPy_conv_clr_to_py_%s(r);" % (indent, t.tag)]
        if k == "array":
            eid = element_id(self.api, word[:-2])
            return ["%sreturn fn_result_handle(%s, &wrpPygn_tyds_%s_ArrayWrapper);" % (indent, call, eid)]
        if k == "class":
            t = self.api.word_type(word)
            return ["%sreturn fn_result_handle(%s, &%s);" % (indent, call, self.type_object(t))]
        if k == "interface":
            t = self.api.word_type(word)
            return ["%sPyObjectOutArg out{nullptr, 0};" % indent, "%s%s;" % (indent, call.with_out()),
                    "%sreturn fn_result_interface(out, &%s);" % (indent, self.type_object(t))]
        if k == "datetime":
            proxy, key, args = call.parts
            return ["%sint64_t out[2] = {0, 0};" % indent,
                    "%s%s::get_instance().%s(%s);" % (indent, proxy, key, ", ".join(args + ["out"])),
                    "%sif (fn_call_failed()) return nullptr;" % indent,
                    "%sreturn fn_conv_clr_datetime_to_py_datetime(out);" % indent]
        if k == "guid":
            proxy, key, args = call.parts
            return ["%suint8_t out[16] = {};" % indent,
                    "%s%s::get_instance().%s(%s);" % (indent, proxy, key, ", ".join(args + ["out"])),
                    "%sif (fn_call_failed()) return nullptr;" % indent,
                    "%sreturn fn_conv_clr_guid_to_py_uuid(out);" % indent]
        if k == "sibling":
            # The sibling's wrapper takes the handle over, a null one included.
            return ["%sreturn fn_result_sibling(%s, %s);" % (indent, call, SIBLINGS[word].converter)]
        if k == "sibling_enum":
            return ["%sint32_t r = %s;" % (indent, call), "%sif (fn_call_failed()) return nullptr;" % indent,
                    "%sreturn %s(r);" % (indent, SIBLINGS[word].converter)]
        if k == "sibling_value":
            # Zero-filled, so that the sibling never reads bytes .NET left unwritten.
            return ["%s%s out{};" % (indent, rp.out_record), "%s%s;" % (indent, call.with_out()),
                    "%sif (fn_call_failed()) return nullptr;" % indent,
                    "%sreturn %s(&out);" % (indent, SIBLINGS[word].converter)]
        if k == "sibling_array":
            return ["%sreturn fn_result_handle(%s, &wrpPygn_tyds_%s_ArrayWrapper);" %
                    (indent, call, SIBLINGS[word].converter)]
        if k == "stream":
            return ["%sPyCollectionArg out{0, nullptr, 0};" % indent,
                    "%s%s;" % (indent, call.with_out()),
                    "%sreturn fn_result_collection(out, &wrpPye_tyds_StreamWrapper);" % indent]
        if k in ("list", "collection"):
            # A result that a Python object handed to .NET may satisfy too.
            declared = "wrpPye_tyds_IListWrapper" if k == "list" else "wrpPye_tyds_IColWrapper"
            return ["%sPyCollectionArg out{0, nullptr, 0};" % indent,
                    "%s%s;" % (indent, call.with_out()),
                    "%sreturn fn_result_interface_collection(out, &%s);" % (indent, declared)]
        raise AssertionError(k)

    def byref_result_code(self, a, call, indent="    "):
        """The call of an attempt with by-reference parameters: the result is
        made first; then every out-value is converted, and only when all are,
        each is stored into its list (item 0 replaced, or appended to an
        empty list)."""
        refs = [(i, p) for i, p in enumerate(a.params) if p.by_ref]
        for _, p in refs:
            if not byref_word_ok(self.api, p.word):
                raise DescriptionError(a.where, "%s cannot be passed by reference" % p.written)
        out = ["%sPyShRef result([&]() -> PyObject* {" % indent]
        out += self.result_code(a.result, call, indent + "    ")
        out.append("%s}());" % indent)
        out.append("%sif (!result) return nullptr;" % indent)
        out.append("%sPyTrPyObjStack<%d> outs;" % (indent, len(refs)))
        for k, (i, p) in enumerate(refs):
            v = "a%d_out" % i
            if p.word in SCALARS:
                build = SCALARS[p.word].builder.format(v=v)
            else:
                build = "wrpPy_conv_clr_to_py_%s(%s)" % (self.api.word_type(p.word).tag, v)
            out.append("%s*outs[%d] = %s;" % (indent, k, build))
            out.append("%sif (!*outs[%d]) return nullptr;" % (indent, k))
        for k, (i, p) in enumerate(refs):
            out.append("%souts.advance();" % indent)
            out.append("%sif (fn_push_parbyref_outvalue(a%d_ref.list, *outs[%d]) < 0) return nullptr;" %
                       (indent, i, k))
        out.append("%sreturn result.release();" % indent)
        return out

    def call(self, t, key, args):
        return ProxyCall(self.proxy(t), key, args)

    # ------------------------------------------------------ wrapper types

    def wrapper_type(self, t):
        tag = t.tag
        value = "true" if t.is_value else "false"
        out = ["// " + "-" * 70, "// %s" % t.clr_name, "namespace {", "", self.proxy_class(t), "", "}  // namespace",
               "", self.validity(t), ""]
        out.append("namespace {")
        # object creation
        out += ["PyObject* wrpPy_tpsb_%s_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {" % tag,
                "    if (wrpPy_uafn_%s_invalidate()) return nullptr;" % tag,
                "    return PyType_GenericNew(type, args, kwargs);", "}", ""]
        if t.ctors:
            for a in t.ctors:
                out.append("PyObject* wrpPy_htgn_%s_ctor_%03d(PyObject* self, PyObject* args, PyObject* kwargs, "
                           "PyObject** error_value) {" % (tag, a.index))
                lines, passed = self.parse_block(a.params, "error_value")
                out += lines
                out.append("    void* r = %s;" % self.call(t, a.key, passed))
                out.append("    if (fn_result_ctor(self, r, %s) < 0) return nullptr;" % value)
                out.append("    Py_RETURN_NONE;")
                out.append("}")
            out.append("int wrpPy_tpsb_%s_tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {" % tag)
            if len(t.ctors) == 1:
                out.append("    PyObject* r = wrpPy_htgn_%s_ctor_000(self, args, kwargs, nullptr);" % tag)
                out.append("    if (!r) return -1;")
                out.append("    Py_DECREF(r);")
                out.append("    return 0;")
            else:
                out += self.overload_table([("wrpPy_htgn_%s_ctor_%03d" % (tag, a.index), a) for a in t.ctors])
                out.append("    return fn_dispatch_init(self, args, kwargs, overloads, %d);" % len(t.ctors))
            out.append("}")
            out.append("")
        out.append("}  // namespace")
        out.append("")
        # attempts and methods
        group_prefix, single_prefix, prop_prefix = self.prefixes(t)
        table = []
        if t.disposable:
            table.append('{"__enter__", reinterpret_cast<PyCFunction>(wrpPye_bltp_idisposable_enter), METH_NOARGS, nullptr}')
            table.append('{"__exit__", reinterpret_cast<PyCFunction>(wrpPye_bltp_idisposable_exit), METH_VARARGS, nullptr}')
        # An interface's method and property functions are listed by the
        # interfaces that extend it; everything else stays in this unit.
        shared = t.kind == "interface"
        container = container_kind(t)
        for name, fn, flags in {"list": LIST_METHODS, "collection": COLLECTION_METHODS}.get(container, []):
            table.append(self.method_entry(name, fn, flags, False))
        out.append("namespace {")
        for m in t.methods:
            out += self.attempts(t, m)
        if shared:
            out.append("}  // namespace")
        for m, fn, noargs in self.method_functions(t):
            if len(m.attempts) > 1:
                out += self.group_function(t, m, fn)
            else:
                out += self.single_function(t, m, fn, noargs)
            table.append(self.method_entry(m.python_name, fn, "METH_NOARGS" if noargs else
                                           "METH_VARARGS | METH_KEYWORDS", m.static))
        if t.kind == "interface":
            for base in self.base_interfaces(t):
                for m, fn, noargs in self.method_functions(base):
                    table.append(self.method_entry(m.python_name, fn, "METH_NOARGS" if noargs else
                                                   "METH_VARARGS | METH_KEYWORDS", m.static))
        mixed_records = []
        for static_m, instance_m in t.mixed:
            out += self.attempts(t, static_m) + self.attempts(t, instance_m)
            rec_i = "wrpPy_mxml_%s_000_%s" % (tag, instance_m.python_name)
            rec_s = "wrpPy_mxml_%s_001_%s" % (tag, static_m.python_name)
            fi = "wrpPy_mxfn_%s_000_%s" % (tag, instance_m.python_name)
            fs = "wrpPy_mxfn_%s_001_%s" % (tag, static_m.python_name)
            out += self.group_or_single(t, instance_m, fi)
            out += self.group_or_single(t, static_m, fs)
            out.append("PyMethodDef %s[] = {%s, {nullptr, nullptr, 0, nullptr}};" %
                       (rec_i, self.method_entry(instance_m.python_name, fi, "METH_VARARGS | METH_KEYWORDS", False)))
            out.append("PyMethodDef %s[] = {%s, {nullptr, nullptr, 0, nullptr}};" %
                       (rec_s, self.method_entry(static_m.python_name, fs, "METH_VARARGS | METH_KEYWORDS", True)))
            mixed_records.append((static_m.python_name, rec_s, rec_i))
        if not shared:
            out.append("}  // namespace")
        table.append('{"get_type", reinterpret_cast<PyCFunction>(%s), METH_NOARGS, nullptr}' %
                     ("wrapClrStruct_get_type" if t.is_value else "wrapClrObject_get_type"))
        # properties
        getset = []
        if container:
            getset.append('{const_cast<char*>("length"), wrpPye_bltp_icol_length, nullptr, nullptr, nullptr}')
        if not shared:
            out.append("namespace {")
        for p in t.instance_properties():
            out += self.property_functions(t, p, prop_prefix)
            getter, setter = self.property_names(t, p)
            getset.append("{const_cast<char*>(%s), %s, %s, nullptr, nullptr}" % (cstr(p.python_name), getter, setter))
        if t.kind == "interface":
            for base in self.base_interfaces(t):
                for p in base.instance_properties():
                    getter, setter = self.property_names(base, p)
                    getset.append("{const_cast<char*>(%s), %s, %s, nullptr, nullptr}" % (cstr(p.python_name), getter, setter))
        if shared:
            out.append("namespace {")
        statics = []
        for i, p in enumerate(t.static_properties()):
            out += self.static_property_functions(t, p, i)
            statics.append((p.python_name, "wrpPy_sgsf_%s_%03d_%s" % (tag, i, p.python_name)))
            if p.writable:
                table.append('{%s, reinterpret_cast<PyCFunction>(wrpPy_spvg_%s_%03d_set_%s), METH_O | METH_STATIC, '
                             'nullptr}' % (cstr("set_" + p.python_name), tag, i, p.python_name))
        out.append("}  // namespace")
        out += self.builtins(t)
        out += self.item_slot(t)
        table += self.builtin_entries(t)
        out += self.converters(t)
        # tables
        out.append("namespace {")
        out.append("PyMethodDef wrpPy_tymd_%s[] = {" % tag)
        for e in table:
            out.append("    %s," % e)
        out.append("    {nullptr, nullptr, 0, nullptr}};")
        out.append("PyGetSetDef wrpPy_typd_%s[] = {" % tag)
        for e in getset:
            out.append("    %s," % e)
        out.append("    {nullptr, nullptr, nullptr, nullptr, nullptr}};")
        out += self.container_slots(t)
        out += self.item_table(t)
        out.append("}  // namespace")
        if self._has_statics(t):
            entries = ["{%s, %s, nullptr, nullptr}" % (cstr(n), d) for n, d in statics]
            entries += ["{%s, nullptr, %s, %s}" % (cstr(n), s, i) for n, s, i in mixed_records]
            out.append("int wrpPy_eypi_%s() {" % tag)
            out.append("    static const PyShStaticEntry entries[] = {%s};" % ", ".join(entries))
            out.append("    return fn_install_statics(&%s, entries, %d);" % (self.type_object(t), len(entries)))
            out.append("}")
        # the type object
        out.append("PyTypeObject %s = [] {" % self.type_object(t))
        out.append("    PyTypeObject t = fn_static_type_base();")
        out.append("    t.tp_name = %s;" % cstr(t.dotted))
        out.append("    fn_set_wrapper_slots(&t, %s);" % value)
        out.append("    t.tp_new = wrpPy_tpsb_%s_tp_new;" % tag)
        out.append("    t.tp_init = %s;" % ("wrpPy_tpsb_%s_tp_init" % tag if t.ctors else "wrapClrObject_tp_init_fault"))
        out.append("    t.tp_methods = wrpPy_tymd_%s;" % tag)
        out.append("    t.tp_getset = wrpPy_typd_%s;" % tag)
        if t.base is not None:
            out.append("    t.tp_base = &%s;" % self.type_object(t.base))
        if container:
            out.append("    t.tp_as_sequence = &wrpPy_tysd_%s;" % tag)
        elif t.items is not None:
            out.append("    t.tp_as_sequence = &wrpPy_tysd_%s;" % tag)
        if container == "list":
            out.append("    t.tp_as_mapping = &wrpPy_tygd_%s;" % tag)
        if is_iterable(t):
            out.append("    t.tp_iter = wrpPye_bltp_iterable_iter;")
        out.append("    return t;")
        out.append("}();")
        return "\n".join(out) + "\n"

    def item_slot(self, t):
        """The item slot of a class that is a read-only sequence of its
        items: 0, 1, 2, ... reach .NET unchanged (negative ones too, there
        being no length slot), and .NET's "end" ends iteration."""
        if t.items is None or t.items_from is not None:
            return []
        tag = t.tag
        return [
            "PyObject* wrpPy_blts_%s_sq_item(PyObject* self, Py_ssize_t index) {" % tag,
            "    if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max()) {",
            '        PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", index);',
            "        return nullptr;",
            "    }",
            "    void* item = nullptr;",
            "    const int32_t status = %s::get_instance().btp_SqGetItem(fn_handle_of(self), "
            "static_cast<int32_t>(index), &item);" % self.proxy(t),
            "    if (status == 2) {",
            '        PyErr_SetString(PyExc_IndexError, "list index out of range");',
            "        return nullptr;",
            "    }",
            "    if (status != 0 || fn_call_failed()) return nullptr;",
            "    return wrpPy_conv_clr_to_py_%s(item);" % t.items.tag,
            "}",
        ]

    @staticmethod
    def item_table(t):
        if t.items is None:
            return []
        owner = t.items_owner
        return ["PySequenceMethods wrpPy_tysd_%s = [] {" % t.tag, "    PySequenceMethods s{};",
                "    s.sq_item = wrpPy_blts_%s_sq_item;" % owner.tag, "    return s;", "}();"]

    @staticmethod
    def container_slots(t):
        """The sequence and mapping slots of a collection class: the interop
        list's for a list, the collection's (no item access) otherwise."""
        kind = container_kind(t)
        if kind is None:
            return []
        tag = t.tag
        if kind == "list":
            slots = [("sq_length", "wrpPye_bltp_icol_sq_length"), ("sq_concat", "wrpPye_bltp_ilist_sq_concat"),
                     ("sq_repeat", "wrpPye_bltp_ilist_sq_repeat"), ("sq_item", "wrpPye_bltp_ilist_sq_item"),
                     ("sq_ass_item", "wrpPye_bltp_ilist_sq_ssitem"),
                     ("sq_contains", "wrpPye_bltp_ilist_sq_contains"),
                     ("sq_inplace_concat", "wrpPye_bltp_ilist_sq_inplace_concat"),
                     ("sq_inplace_repeat", "wrpPye_bltp_ilist_sq_inplace_repeat")]
        else:
            slots = [("sq_length", "wrpPye_bltp_icol_sq_length"), ("sq_concat", "wrpPye_bltp_icol_sq_concat"),
                     ("sq_repeat", "wrpPye_bltp_icol_sq_repeat"), ("sq_contains", "wrpPye_bltp_icol_sq_contains")]
        out = ["PySequenceMethods wrpPy_tysd_%s = [] {" % tag, "    PySequenceMethods s{};"]
        out += ["    s.%s = %s;" % (slot, fn) for slot, fn in slots]
        out += ["    return s;", "}();"]
        if kind == "list":
            out.append("PyMappingMethods wrpPy_tygd_%s{wrpPye_bltp_icol_sq_length, wrpPye_bltp_ilist_mp_subscript, "
                       "wrpPye_bltp_ilist_mp_ssubscript};" % tag)
        return out

    @staticmethod
    def method_entry(name, fn, flags, static):
        if static:
            flags += " | METH_STATIC"
        return "{%s, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(%s)), %s, nullptr}" % (
            cstr(name), fn, flags)

    def attempts(self, t, m):
        """The attempt functions of a method (inherited ones are the owner's).
        Called inside the unit's anonymous namespace; an exported piece
        steps out of it."""
        out = []
        for a in m.attempts:
            if a.inherited:
                continue
            if a.exported:
                out.append("}  // namespace")
            out.append("PyObject* %s(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** error_value) {" %
                       self.attempt_name(t, a))
            if a.static:
                out.append("    (void)self;")
            else:
                out.append("    void* h = fn_require_handle(self);")
                out.append("    if (!h) return nullptr;")
            lines, passed = self.parse_block(a.params, "error_value")
            out += lines
            call_args = ([] if a.static else ["h"]) + passed
            call = self.call(a.owner, a.key, call_args)
            if any(p.by_ref for p in a.params):
                out += self.byref_result_code(a, call)
            else:
                out += self.result_code(a.result, call)
            out.append("}")
            if a.exported:
                out.append("namespace {")
        return out

    def group_function(self, t, m, fn):
        out = ["PyObject* %s(PyObject* self, PyObject* args, PyObject* kwargs) {" % fn]
        if m.static:
            out.append("    if (wrpPy_uafn_%s_invalidate()) return nullptr;" % t.tag)
        out += self.overload_table([(self.attempt_name(t, a), a) for a in m.attempts])
        out.append("    return fn_dispatch(self, args, kwargs, overloads, %d);" % len(m.attempts))
        out.append("}")
        return out

    def overload_table(self, attempts, indent="    "):
        """The dispatch table of (attempt function, attempt) pairs: each
        attempt with the keywords and argument kinds of its parameters."""
        lines = []
        rows = []
        for i, (fn, a) in enumerate(attempts):
            if a.params:
                lines.append("%sstatic const PyShParam p%d[] = {%s};" %
                             (indent, i, ", ".join(self.param_shape(p) for p in a.params)))
                rows.append("{%s, p%d, %d}" % (fn, i, len(a.params)))
            else:
                rows.append("{%s, nullptr, 0}" % fn)
        lines.append("%sstatic const PyShOverload overloads[] = {%s};" % (indent, ", ".join(rows)))
        return lines

    def param_shape(self, p):
        """A PyShParam initialiser: how the parameter's converter treats an
        argument (runtime/template.hpp)."""
        word = p.word
        kind, type_ref = "kOther", "nullptr"
        if p.by_ref:
            pass  # a list, whatever its element: the by-reference converter decides
        elif word in SCALARS:
            kind = SCALAR_ARG_KINDS.get(word, "kOther")
        elif is_array(word):
            kind = "kArray"
        elif word in RECORDS:
            kind = RECORD_ARG_KINDS.get(word, "kOther")
            if word == "stream":
                type_ref = "&wrpPye_tyds_StreamWrapper"
        elif word in ("datetime", "guid"):
            pass  # date, time and datetime objects alike: the converter decides
        else:
            t = self.api.word_type(word)
            if t.is_enum:
                kind, type_ref = "kEnum", "&" + self.type_object(t)
            elif t.kind in ("class", "struct", "interface"):
                kind = {"class": "kClass", "struct": "kValue", "interface": "kInterface"}[t.kind]
                type_ref = "&" + self.type_object(t)
        return "{%s, PyShArgKind::%s, %s}" % (cstr(p.keyword), kind, type_ref)

    def single_function(self, t, m, fn, noargs):
        if noargs:
            out = ["PyObject* %s(PyObject* self, PyObject*) {" % fn]
            if m.static:
                out.append("    if (wrpPy_uafn_%s_invalidate()) return nullptr;" % t.tag)
            out.append("    return %s(self, nullptr, nullptr, nullptr);" % self.attempt_name(t, m.attempts[0]))
            out.append("}")
            return out
        out = ["PyObject* %s(PyObject* self, PyObject* args, PyObject* kwargs) {" % fn]
        if m.static:
            out.append("    if (wrpPy_uafn_%s_invalidate()) return nullptr;" % t.tag)
        out.append("    return %s(self, args, kwargs, nullptr);" % self.attempt_name(t, m.attempts[0]))
        out.append("}")
        return out

    def group_or_single(self, t, m, fn):
        if len(m.attempts) > 1:
            return self.group_function(t, m, fn)
        return self.single_function(t, m, fn, False)

    def property_functions(self, t, p, prefix):
        tag = t.tag
        out = ["PyObject* %s%s_000_get_%s(PyObject* self, void*) {" % (prefix, tag, p.python_name),
               "    void* h = fn_require_handle(self);", "    if (!h) return nullptr;"]
        out += self.result_code(p.word, self.call(t, p.get_key, ["h"]))
        out.append("}")
        if p.writable:
            pp = param_plan(self.api, p.word)
            out.append("int %s%s_000_set_%s(PyObject* self, PyObject* value, void*) {" % (prefix, tag, p.python_name))
            out.append("    if (fn_refuse_delete(value, %s) < 0) return -1;" % cstr(p.python_name))
            out.append("    void* h = fn_require_handle(self);")
            out.append("    if (!h) return -1;")
            out.append("    " + pp.decl.replace("{n}", "a0"))
            out.append("    if (!%s(value, %s)) return -1;" % (pp.converter, pp.address.replace("{n}", "a0")))
            out.append("    %s;" % self.call(t, p.set_key, ["h", pp.passed.replace("{n}", "a0")]))
            out.append("    return fn_call_failed() ? -1 : 0;")
            out.append("}")
        return out

    def static_property_functions(self, t, p, i):
        tag = t.tag
        out = ["PyObject* wrpPy_spvg_%s_%03d_get_%s(PyObject*, void*) {" % (tag, i, p.python_name),
               "    if (wrpPy_uafn_%s_invalidate()) return nullptr;" % tag]
        out += self.result_code(p.word, self.call(t, p.get_key, []))
        out.append("}")
        out.append("PyGetSetDef wrpPy_sgsf_%s_%03d_%s[] = {{const_cast<char*>(%s), wrpPy_spvg_%s_%03d_get_%s, nullptr, "
                   "nullptr, nullptr}, "
                   "{nullptr, nullptr, nullptr, nullptr, nullptr}};" % (tag, i, p.python_name, cstr(p.python_name),
                                                                      tag, i, p.python_name))
        if p.writable:
            pp = param_plan(self.api, p.word)
            out.append("PyObject* wrpPy_spvg_%s_%03d_set_%s(PyObject*, PyObject* value) {" % (tag, i, p.python_name))
            out.append("    if (wrpPy_uafn_%s_invalidate()) return nullptr;" % tag)
            out.append("    " + pp.decl.replace("{n}", "a0"))
            out.append("    if (!%s(value, %s)) return nullptr;" % (pp.converter, pp.address.replace("{n}", "a0")))
            out.append("    %s;" % self.call(t, p.set_key, [pp.passed.replace("{n}", "a0")]))
            out.append("    return fn_result_void();")
            out.append("}")
        return out

    # ---------------------------------------------------------- builtins

    def builtins(self, t):
        tag = t.tag
        p = self.proxy(t)
        out = ["namespace {"]
        if t.kind == "static":
            out.append("PyObject* wrpPy_blts_%s_000_type_of(PyObject*, PyObject*) {" % tag)
            out.append("    static const PyShBuiltins b{&%s, wrpPy_uafn_%s_invalidate, false, %s::get_instance()."
                       "m_btp_TypeOf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};" %
                       (self.type_object(t), tag, p))
            out.append("    return fn_builtin_type_of(b);")
            out.append("}")
        else:
            cls = t.kind == "class"
            keys = set(builtin_keys(t))
            fields = [
                "&" + self.type_object(t), "wrpPy_uafn_%s_invalidate" % tag, "true" if cls else "false",
                "%s::get_instance().m_btp_TypeOf" % p,
                "%s::get_instance().m_btp_CastTo" % p,
                "%s::get_instance().m_btp_ReInterpretObj" % p if "btp_ReInterpretObj" in keys else "nullptr",
                "%s::get_instance().m_btp_CastAs" % p if cls else "nullptr",
                "nullptr" if cls else "%s::get_instance().m_btp_CastAs" % p,
                "%s::get_instance().m_btp_IsAssignable" % p if cls else "nullptr",
                "nullptr" if cls else "%s::get_instance().m_btp_IsAssignable" % p,
                "%s::get_instance().m_btp_CastFrom" % p if t.cast_from else "nullptr",
            ]
            out.append("const PyShBuiltins& wrpPy_bldt_%s() {" % tag)
            out.append("    static const PyShBuiltins b{%s};" % ", ".join(fields))
            out.append("    return b;")
            out.append("}")
            out.append("PyObject* wrpPy_blts_%s_000_type_of(PyObject*, PyObject*) { return fn_builtin_type_of("
                       "wrpPy_bldt_%s()); }" % (tag, tag))
            for name in ("cast_to", "cast_as", "is_assignable"):
                out.append("PyObject* wrpPy_blts_%s_000_%s(PyObject*, PyObject* x) { return fn_builtin_%s("
                           "wrpPy_bldt_%s(), x); }" % (tag, name, name, tag))
            if "btp_ReInterpretObj" in keys:
                out.append("PyObject* wrpPy_blts_%s_000_reinterpret_obj(PyObject*, PyObject* x) { return "
                           "fn_builtin_reinterpret(wrpPy_bldt_%s(), x); }" % (tag, tag))
            if t.cast_from:
                out.append("PyObject* wrpPy_blts_%s_000_cast_from(PyObject* self, PyObject* x) { return "
                           "fn_builtin_cast_from(wrpPy_bldt_%s(), self, x); }" % (tag, tag))
        if t.kind in ("static", "interface"):
            out.append("PyObject* wrpPy_blts_%s_000_reinterpret_obj(PyObject*, PyObject* x) { return "
                       "fn_builtin_reinterpret_refused(&%s, x); }" % (tag, self.type_object(t)))
        if not t.cast_from:
            out.append("PyObject* wrpPy_blts_%s_000_cast_from(PyObject*, PyObject*) { return fn_builtin_cast_stub(); }"
                       % tag)
        if t.kind == "static":
            out.append("PyObject* wrpPy_blts_%s_000_cast_to(PyObject*, PyObject*) { return fn_builtin_cast_stub(); }"
                       % tag)
            out.append("PyObject* wrpPy_blts_%s_000_cast_as(PyObject*, PyObject*) { return fn_builtin_cast_stub(); }"
                       % tag)
            out.append("PyObject* wrpPy_blts_%s_000_is_assignable(PyObject*, PyObject*) { Py_RETURN_FALSE; }" % tag)
        out.append("}  // namespace")
        return out

    def builtin_entries(self, t):
        tag = t.tag
        e = lambda name, flags: '{"_%s", reinterpret_cast<PyCFunction>(wrpPy_blts_%s_000_%s), %s, nullptr}' % (
            name, tag, name, flags)
        return [e("type_of", "METH_NOARGS | METH_STATIC"), e("cast_to", "METH_O | METH_STATIC"),
                e("cast_from", "METH_O"), e("reinterpret_obj", "METH_O | METH_STATIC"),
                e("cast_as", "METH_O | METH_STATIC"), e("is_assignable", "METH_O | METH_STATIC")]

    def converters(self, t):
        tag = t.tag
        if t.kind == "static":
            return []
        message = "can't build %s value from '%%s'" % t.name
        p = self.proxy(t)
        out = []
        if t.kind == "class":
            out.append("int wrpPy_conv_py_to_clr_%s(PyObject* object, void** out) {" % tag)
            out.append("    static const PyShWrapperType type{&%s, wrpPy_uafn_%s_invalidate, %s};" %
                       (self.type_object(t), tag, cstr(message)))
            out.append("    return fn_conv_py_to_clr_class(object, out, type, [](void* h) { return %s::get_instance()"
                       ".btp_IsAssignable(h); });" % p)
            out.append("}")
            out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle) { return fn_conv_clr_clsobj_to_py_clsobj("
                       "handle, &%s); }" % (tag, self.type_object(t)))
        else:
            fn = "fn_conv_py_to_clr_value" if t.kind == "struct" else "fn_conv_py_to_clr_interface"
            out.append("int wrpPy_conv_py_to_clr_%s(PyObject* object, VariantArg* out) {" % tag)
            out.append("    static const PyShWrapperType type{&%s, wrpPy_uafn_%s_invalidate, %s};" %
                       (self.type_object(t), tag, cstr(message)))
            out.append("    return %s(object, out, type, [](const VariantArg* v) { return %s::get_instance()"
                       ".btp_IsAssignable(v); });" % (fn, p))
            out.append("}")
            if t.kind == "struct":
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle) { return fn_conv_clr_clsobj_to_py_clsobj("
                           "handle, &%s); }" % (tag, self.type_object(t)))
            else:
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(const PyObjectOutArg& out) { return "
                           "fn_conv_clr_ifcimpl_to_py_ifcimpl(out, &%s); }" % (tag, self.type_object(t)))
        return out

    # ------------------------------------------------------- enumerations

    def enum(self, t):
        tag = t.tag
        c = ENUM_UNDERLYING[t.underlying]
        unsigned = "true" if t.underlying.startswith("uint") else "false"
        width = {"int32": 4, "uint32": 4, "int16": 2, "uint16": 2, "uint8": 1, "int64": 8, "uint64": 8}[t.underlying]
        p = self.proxy(t)
        out = ["// " + "-" * 70, "// %s" % t.clr_name, "PyObject* %s = nullptr;" % self.type_object(t),
               "namespace {", "", self.proxy_class(t), "", "}  // namespace", "", self.validity(t), "",
               "namespace {"]
        names = ", ".join(cstr(m.python_name) for m in t.enum_members)
        values = ", ".join("INT64_C(%d)" % m.value if m.value >= -2**63 and m.value < 2**63 else
                           "static_cast<int64_t>(UINT64_C(%d))" % m.value for m in t.enum_members)
        out.append("const char* const wrpPy_enmn_%s[] = {%s};" % (tag, names or "nullptr"))
        out.append("const int64_t wrpPy_enmv_%s[] = {%s};" % (tag, values or "0"))
        adapters = [
            "[](void** o) { return %s::get_instance().btp_TypeOf(o); }" % p,
            "[](const VariantArg* s, void* o) { return %s::get_instance().btp_CastTo(s, static_cast<%s*>(o)); }"
            % (p, c),
            "[](void* h, void* o) { return %s::get_instance().btp_ReInterpretObj(h, static_cast<%s*>(o)); }" % (p, c),
            "[](uint64_t v, void** o) { return %s::get_instance().btp_AsUniEnum(static_cast<%s>(v), o); }" % (p, c),
            "[](void* h, void* o) { return %s::get_instance().btp_CastAs(h, static_cast<%s*>(o)); }" % (p, c),
            "[](void* h) { return %s::get_instance().btp_IsAssignable(h); }" % p,
            "[](uint64_t v, void** o) { return %s::get_instance().btp_GetType(static_cast<%s>(v), o); }" % (p, c),
        ]
        out.append("const PyShEnumBuiltins wrpPy_enbt_%s{&%s, wrpPy_uafn_%s_invalidate, %s, %d,\n    %s};" %
                   (tag, self.type_object(t), tag, unsigned, width, ",\n    ".join(adapters)))
        b = "wrpPy_enbt_%s" % tag
        out.append("PyObject* wrpPy_blts_%s_000_type_of(PyObject*, PyObject*) { return fn_enum_builtin_type_of(%s); }"
                   % (tag, b))
        for name, fn, argname in (("cast_to", "cast_to", "x"), ("reinterpret_obj", "reinterpret", "x"),
                                  ("cast_as", "cast_as", "x"), ("is_assignable", "is_assignable", "x")):
            out.append("PyObject* wrpPy_blts_%s_000_%s(PyObject*, PyObject* x) { return fn_enum_builtin_%s(%s, x); }" %
                       (tag, name, fn, b))
        out.append("PyObject* wrpPy_blts_%s_000_as_uni_enum(PyObject* self, PyObject*) { return "
                   "fn_enum_builtin_as_uni_enum(%s, self); }" % (tag, b))
        out.append("PyObject* wrpPy_blts_%s_000_get_type(PyObject* self, PyObject*) { return "
                   "fn_enum_builtin_get_type(%s, self); }" % (tag, b))
        out.append("PyObject* wrpPy_blts_%s_000_cast_from(PyObject*, PyObject*) { return fn_builtin_cast_stub(); }"
                   % tag)
        entry = lambda name, flags: '{"%s", reinterpret_cast<PyCFunction>(wrpPy_blts_%s_000_%s), %s, nullptr}' % (
            name, tag, name.lstrip("_"), flags)
        out.append("PyMethodDef wrpPy_amml_%s[] = {" % tag)
        for name, flags in (("_type_of", "METH_NOARGS | METH_STATIC"), ("_cast_to", "METH_O | METH_STATIC"),
                            ("_cast_from", "METH_O"), ("_reinterpret_obj", "METH_O | METH_STATIC"),
                            ("_as_uni_enum", "METH_NOARGS"), ("_cast_as", "METH_O | METH_STATIC"),
                            ("_is_assignable", "METH_O | METH_STATIC"), ("get_type", "METH_NOARGS")):
            out.append("    %s," % entry(name, flags))
        out.append("    {nullptr, nullptr, 0, nullptr}};")
        out.append("}  // namespace")
        out.append("PyObject* wrpPy_eypi_%s() {" % tag)
        out.append("    static const PyShEnumSpec spec{%s, %s, %s, %s, wrpPy_enmn_%s, wrpPy_enmv_%s, %d, "
                   "wrpPy_amml_%s};" % (cstr(t.name), cstr(t.dotted), "true" if t.kind == "flags" else "false",
                                        unsigned, tag, tag, len(t.enum_members), tag))
        out.append("    return fn_build_enum(spec, &%s);" % self.type_object(t))
        out.append("}")
        out.append("int wrpPy_conv_py_to_clr_%s(PyObject* object, %s* out) {" % (tag, c))
        out.append("    uint64_t v;")
        out.append("    if (!fn_conv_py_to_clr_enum(object, %s, %s, %s, &v)) return 0;" %
                   (self.type_object(t), cstr("can't build %s value from '%%s'" % t.name), unsigned))
        # A flag value may carry bits beyond the underlying width; cutting
        # them off would hand .NET another value than the caller's.
        if t.underlying not in ("uint64", "int64"):
            if unsigned == "true":
                fits = "v <= static_cast<uint64_t>(std::numeric_limits<%s>::max())" % c
            else:
                fits = ("static_cast<int64_t>(v) >= std::numeric_limits<%s>::min() && "
                        "static_cast<int64_t>(v) <= std::numeric_limits<%s>::max()" % (c, c))
            out.append("    if (!(%s)) {" % fits)
            out.append("        PyErr_Format(PyExc_OverflowError, %s, object);" %
                       cstr("%s value %%S does not fit its %s underlying type" % (t.name, t.underlying)))
            out.append("        return 0;")
            out.append("    }")
        out.append("    *out = static_cast<%s>(v);" % c)
        out.append("    return 1;")
        out.append("}")
        build = {"int32": "PyLong_FromLong", "int16": "PyLong_FromLong", "uint8": "PyLong_FromLong",
                 "uint16": "PyLong_FromLong", "uint32": "PyLong_FromUnsignedLong", "int64": "PyLong_FromLongLong",
                 "uint64": "PyLong_FromUnsignedLongLong"}[t.underlying]
        out.append("PyObject* wrpPy_conv_clr_to_py_%s(%s value) { return fn_conv_clr_to_py_enum(%s, %s(value)); }" %
                   (tag, c, self.type_object(t), build))
        return "\n".join(out) + "\n"

    # ------------------------------------------------------------ modules

    def modules_file(self):
        out = [HEADER, '#include "template.hpp"', '#include "interop/wrappers.hpp"']
        out += ['#include "%s"' % h for h in sorted(self.header(t) for t in self.api.types)]
        out += ["", "int fn_add_root_support_types(PyObject* root);", "extern PyModuleDef wrpPy_mlds_AFE8B5DB_psd;"]
        out += ["PyObject* wrpPy_mlit_%s_%s();" % (m.id, m.short) for m in self.api.modules.values()] + [""]
        for m in sorted(self.api.modules.values(), key=lambda m: m.name):
            out += self.module_init(m)
        return "\n".join(out) + "\n"

    def module_init(self, m):
        root = m.namespace == "Vemora.PSD"
        deff = "wrpPy_mlds_%s_%s" % (m.id, m.short)
        out = []
        if not root:
            out.append("namespace {")
            out.append("PyModuleDef %s = fn_module_def(%s, nullptr);" % (deff, cstr(m.name)))
            out.append("}  // namespace")
        out.append("PyObject* wrpPy_mlit_%s_%s() {" % (m.id, m.short))
        children = ["{wrpPy_mlit_%s_%s, %s}" % (c.id, c.short, cstr(c.short)) for c in m.children]
        classes = [t for t in m.types if not t.is_enum]
        enums = [t for t in m.types if t.is_enum and t.within is None]
        external = []
        for t in classes:
            for i in t.interfaces:
                if (getattr(i, "kind", None) == "interop" or i.namespace != m.namespace) and \
                        self.type_ref(i) not in external:
                    external.append(self.type_ref(i))
        ready = external + ["&" + self.type_object(t) for t in classes]
        out.append("    static const PyShChildEntry children[] = {%s};" % (", ".join(children) or "{nullptr, nullptr}"))
        out.append("    static PyTypeObject* const ready[] = {%s};" % (", ".join(ready) or "nullptr"))
        out.append("    static const PyShEnumEntry enums[] = {%s};" % (", ".join(
            "{wrpPy_eypi_%s, %s, %s}" % (t.tag, cstr(t.name), cstr(t.dotted)) for t in enums) or "{nullptr, nullptr, nullptr}"))
        for t in classes:
            if t.interfaces:
                out.append("    static PyTypeObject* const ifcs_%s[] = {%s};" %
                           (t.tag, ", ".join(self.type_ref(i) for i in t.interfaces)))
        entries = []
        for t in classes:
            ifcs = ("ifcs_%s, %d" % (t.tag, len(t.interfaces))) if t.interfaces else "nullptr, 0"
            statics = "wrpPy_eypi_%s" % t.tag if self._has_statics(t) else "nullptr"
            nested = m.nested_enums(t)
            if nested:
                out.append("    static const PyShEnumEntry nested_%s[] = {%s};" % (t.tag, ", ".join(
                    "{wrpPy_eypi_%s, %s, %s}" % (e.tag, cstr(e.name), cstr(e.dotted)) for e in nested)))
            entries.append("{&%s, u%s, %s, %s, %s, %s, %s}" % (
                self.type_object(t), cstr(t.clr_name), cstr(t.name), ifcs, "true" if t.is_value else "false",
                statics, ("nested_%s, %d" % (t.tag, len(nested))) if nested else "nullptr, 0"))
        out.append("    static const PyShClassEntry classes[] = {%s};" %
                   (",\n        ".join(entries) or "{nullptr, nullptr, nullptr, nullptr, 0, false, nullptr, nullptr, 0}"))
        package_name = m.name if m.is_package or root else m.name.rsplit(".", 1)[0]
        out.append("    static const PyShModuleSpec spec{&%s, %s, %s, %s, children, %d, ready, %d, enums, %d, "
                   "classes, %d};" % ("wrpPy_mlds_AFE8B5DB_psd" if root else deff, cstr(package_name),
                                      "true" if (m.is_package or root) else "false",
                                      "fn_add_root_support_types" if root else "nullptr", len(children),
                                      len(ready), len(enums), len(classes)))
        out.append("    return fn_build_module(spec);")
        out.append("}")
        return out
