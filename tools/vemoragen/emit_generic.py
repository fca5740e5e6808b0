"""The generic collection wrappers: one instance of the C++ template
(generic/generic_template.hpp on the module side, vemora/interop/generic_exports.hpp
on the interop side) per element kind of api/generic/elements.api.

One unit per element kind on each side, so that each instantiation of the
templates compiles on its own and a new kind recompiles nothing else:
gen/module/generic/kind_<id>.hpp (the symbols other generated code uses),
gen/module/generic/kind_<id>.cpp (element description, proxies, type
objects, converters, readers), gen/module/generic/tables.cpp (the
per-element callback table and the registration table) and
gen/interop/generic/kind_<id>.cpp (the element registry entry and the
exported members). An element whose type is not described yet is skipped
with a note in the output.
"""

import os
import re

from .emit_interop import InteropEmitter
from .emit_module import ModuleEmitter
from .model import DescriptionError
from .naming import cxx_namespace
from .plan import generic_header
from .words import SCALAR_ELEMENT_IDS, SCALARS, SIBLINGS, element_of, is_array

HEADER = "// Generated from the API description; do not edit.\n"
MODULE = "vemora.psd._drelon._generic"
READERS = 50  # list readers; the sequence readers follow

# The scalar element kinds with their .NET full names; their C types and
# converters are those of the scalar words, their builders gn::<word>_to_py.
SCALAR_KINDS = {
    "int8": "System.SByte", "int16": "System.Int16", "int32": "System.Int32", "int64": "System.Int64",
    "uint16": "System.UInt16", "uint32": "System.UInt32", "float": "System.Single", "double": "System.Double",
}

# The drawing types of vemora.sketra that are elements: (record type or None
# for a handle, capsule converter, capsule builder, .NET full name). On the
# interop side an element is its record, or a drawing object of the type.
SIBLING_KINDS = {
    "sketra.PointF": ("ShlPointFObject", "wrpPyl_convcaps_py_to_clr_EDE1485C_PointF",
                      "wrpPyl_convcaps_clr_to_py_EDE1485C_PointF", "System.Drawing.PointF"),
    "sketra.Color": ("ShlColorObject", "wrpPyl_convcaps_py_to_clr_52DA2AC5_Color",
                     "wrpPyl_convcaps_clr_to_py_52DA2AC5_Color", "System.Drawing.Color"),
    "sketra.ColorMap": (None, "wrpPyl_convcaps_py_to_clr_9AB10FD3_ColorMap",
                        "wrpPyl_convcaps_clr_to_py_9AB10FD3_ColorMap", "System.Drawing.Imaging.ColorMap"),
}

_HEX8 = re.compile(r"^[0-9A-F]{8}$")


class Element:
    def __init__(self, eid, word, types, reader, where):
        self.id = eid
        self.word = word
        self.has_types = types == "array"
        self.reader = reader
        self.where = where
        self.iterable = False
        self.list = False
        self.type = None        # the described type, for API elements
        self.skipped = None     # why the element is not generated

    @property
    def full_name(self):
        if self.word in SCALAR_KINDS:
            return SCALAR_KINDS[self.word]
        if self.word in SIBLING_KINDS:
            return SIBLING_KINDS[self.word][3]
        return {"str": "System.String", "object": "System.Object", "float[]": "System.Single[]"}.get(
            self.word, self.type.clr_name if self.type else self.word)

    @property
    def kind(self):
        """scalar, string, object, inner, record, sibling, class, struct, interface or enum."""
        if self.word in SCALAR_KINDS:
            return "scalar"
        if self.word in ("str", "object"):
            return {"str": "string", "object": "object"}[self.word]
        if self.word == "float[]":
            return "inner"
        if self.word in SIBLING_KINDS:
            return "record" if SIBLING_KINDS[self.word][0] else "sibling"
        return "enum" if self.type.is_enum else self.type.kind


class Elements:
    """The element kinds in registration order."""

    def __init__(self, path, source):
        self.elements = []
        self.order = []       # ("array" | "iterable" | "list", element) in registration order
        self.iterators = []
        by_id = {}
        with open(path, encoding="utf-8") as fh:
            for number, raw in enumerate(fh, 1):
                where = "%s:%d" % (source, number)
                words = raw.split("#", 1)[0].split()
                if not words:
                    continue
                head, rest = words[0], words[1:]
                if head == "element":
                    e = self._element(rest, where)
                    if e.id in by_id:
                        raise DescriptionError(where, "element %s is listed twice" % e.id)
                    by_id[e.id] = e
                    self.elements.append(e)
                    self.order.append(("array", e))
                elif head in ("iterable", "list"):
                    if len(rest) != 1 or rest[0] not in by_id or not by_id[rest[0]].has_types:
                        raise DescriptionError(where, "'%s' names an earlier element with an array type" % head)
                    setattr(by_id[rest[0]], head, True)
                    self.order.append((head, by_id[rest[0]]))
                elif head == "iterators":
                    for eid in rest:
                        if eid not in by_id or not by_id[eid].has_types:
                            raise DescriptionError(where, "iterator of %s, which has no array type" % eid)
                        self.iterators.append(by_id[eid])
                else:
                    raise DescriptionError(where, "unknown line %r" % raw.strip())
        with_types = [e for e in self.elements if e.has_types]
        if sorted(e.id for e in self.iterators) != sorted(e.id for e in with_types):
            raise DescriptionError(source, "the iterators lines must name every element with an array type once")
        positions = sorted(e.reader for e in self.elements if e.reader is not None)
        if positions != list(range(READERS)):
            raise DescriptionError(source, "the reader positions must be 0 to %d, each once" % (READERS - 1))
        self.by_id = by_id

    @staticmethod
    def _element(words, where):
        if len(words) not in (3, 5) or words[2] not in ("array", "argument") or \
                (len(words) == 5 and words[3] != "reader"):
            raise DescriptionError(where, "expected 'element <id> <element> array|argument [reader <position>]'")
        if not _HEX8.match(words[0]):
            raise DescriptionError(where, "element identifiers are eight upper-case hex digits")
        reader = int(words[4]) if len(words) == 5 else None
        if words[2] == "argument" and reader is None:
            raise DescriptionError(where, "an argument-only element needs a reader")
        return Element(words[0], words[1], words[2], reader, where)


class GenericEmitter:

    def __init__(self, api, path, models_root):
        self.api = api
        self.elements = Elements(path, os.path.relpath(path, api.root))
        self.interop = InteropEmitter(api, models_root)
        self._resolve()

    # --------------------------------------------------------- resolution

    def _resolve(self):
        by_full_name = {t.clr_name: t for t in self.api.types}
        words = dict(SCALAR_ELEMENT_IDS)
        for e in self.elements.elements:
            if e.word in SCALAR_KINDS or e.word in ("str", "object", "float[]"):
                if words.pop(e.word, e.id) != e.id:
                    raise DescriptionError(e.where, "%s has the element identifier %s in the vocabulary" %
                                           (e.word, SCALAR_ELEMENT_IDS[e.word]))
            elif e.word in SIBLING_KINDS:
                pass
            else:
                e.type = by_full_name.get(e.word)
                if e.type is None:
                    e.skipped = "the element type is not described yet"
                elif e.type.element_id != e.id:
                    raise DescriptionError(e.where, "%s has the type key digits %s" % (e.word, e.type.element_id))
                elif e.kind == "enum" and e.type.underlying != "int32":
                    raise DescriptionError(e.where, "enumeration elements cross as int32")
        if words:
            raise DescriptionError(self.elements.elements[0].where,
                                   "element kinds missing for %s" % ", ".join(sorted(words)))
        generated = {e.id: e for e in self.generated()}
        for t in self.api.types:
            for word, inward in self._array_words(t):
                eid = self._element_id(element_of(word), t)
                if eid not in generated:
                    raise DescriptionError(t.where, "%s uses %s, an element kind that is not generated" % (t.name, word))
                # Arrays cross in through the element's reader and out as its
                # array type: a kind without one cannot go that way.
                if inward and generated[eid].reader is None:
                    raise DescriptionError(t.where, "%s takes %s, but element %s has no reader" % (t.name, word, eid))
                if not inward and not generated[eid].has_types:
                    raise DescriptionError(t.where, "%s returns %s, but element %s has no array type" %
                                           (t.name, word, eid))

    def _element_id(self, word, t):
        if word in SCALAR_ELEMENT_IDS:
            return SCALAR_ELEMENT_IDS[word]
        if word + "[]" in SIBLINGS:
            return SIBLINGS[word + "[]"].converter
        other = self.api.word_type(word)
        if other is None:
            raise DescriptionError(t.where, "no element kind for arrays of %s" % word)
        return other.element_id

    @staticmethod
    def _array_words(t):
        """(array word, whether it crosses inward) of every member."""
        for a in t.ctors + t.own_attempts():
            for p in a.params:
                if is_array(p.word):
                    yield p.word, True
            if is_array(a.result):
                yield a.result, False
        for p in t.properties:
            if is_array(p.word):
                yield p.word, False
                if p.writable:
                    yield p.word, True

    def generated(self):
        return [e for e in self.elements.elements if not e.skipped]

    # ------------------------------------------------------------- naming

    @staticmethod
    def spec(e):
        return "gn_" + e.id

    @staticmethod
    def type_object(e, kind):
        return "wrpPygn_tyds_%s_%sWrapper" % (e.id, kind)

    @staticmethod
    def python_name(e, kind):
        return "_%sWrapper_%s" % (kind, e.id)

    def kind_type(self, e):
        """The module-side kind: (C++ type, Arg C type)."""
        k = e.kind
        if k == "scalar":
            scalar = SCALARS[e.word]
            return "gn::ScalarKind<%s, %s, gn::%s_to_py>" % (scalar.c_type, scalar.converter, e.word), scalar.c_type
        if k == "string":
            return "gn::StringKind", "PyStringArg"
        if k == "object":
            return "gn::ObjectKind", "VariantArg"
        if k == "inner":
            inner = self.elements.by_id[SCALAR_ELEMENT_IDS["float"]]
            return ("gn::InnerArrayKind<wrpPygn_conv_py_to_clr_array_%s, &%s>" %
                    (inner.id, self.type_object(inner, "Array")), "VariantArg")
        if k == "record":
            record, conv, build, _ = SIBLING_KINDS[e.word]
            return "gn::RecordKind<%s, &%s, &%s>" % (record, conv, build), record
        if k == "sibling":
            _, conv, build, _ = SIBLING_KINDS[e.word]
            return "gn::SiblingHandleKind<&%s, &%s>" % (conv, build), "void*"
        tag = e.type.tag
        conv, res = "wrpPy_conv_py_to_clr_" + tag, "wrpPy_conv_clr_to_py_" + tag
        return {
            "class": ("gn::ClassKind<%s, %s>" % (conv, res), "void*"),
            "struct": ("gn::ValueKind<%s, %s>" % (conv, res), "VariantArg"),
            "interface": ("gn::InterfaceKind<%s, %s>" % (conv, res), "VariantArg"),
            "enum": ("gn::EnumKind<%s, %s>" % (conv, res), "int32_t"),
        }[k]

    # ------------------------------------------------------ module header

    def module_header(self, e):
        out = [HEADER, "#pragma once\n", '#include "pysh.hpp"', '#include "records.hpp"\n', "#include <string>\n",
               "// %s %s" % (e.id, e.full_name)]
        if e.has_types:
            kinds = ["Array", "Iter"] + (["Iterable"] if e.iterable else []) + (["List"] if e.list else [])
            for kind in kinds:
                out.append("extern PyTypeObject %s;" % self.type_object(e, kind))
            out.append("bool wrpPygn_bltp_%s_iter_is_not_valid(std::string* msg);" % e.id)
            out.append("bool wrpPygn_bltp_%s_iterable_is_not_valid(std::string* msg);" % e.id)
            out.append("PyObject* wrpPygn_bltp_%s_iterable_iter(PyObject* self);" % e.id)
            if e.list:
                out.append("bool wrpPygn_bltp_%s_list_is_not_valid(std::string* msg);" % e.id)
        out.append("bool wrpPygn_bltp_%s_array_is_not_valid(std::string* msg);" % e.id)
        if e.reader is not None:
            out.append("int wrpPygn_conv_py_to_clr_array_%s(PyObject* object, VariantArg* out);" % e.id)
            for which, entries in (("pylist", 2), ("pyseq", 1)):
                out.append("extern void* const m_pygn_%s_%s_callbacks[%d];" % (which, e.id, entries))
        return "\n".join(out) + "\n"

    # ------------------------------------------------------ module source

    def module_source(self, e):
        """The unit of one element kind."""
        includes = [generic_header(e.id)]
        if e.type is not None:
            includes.append(ModuleEmitter(self.api).header(e.type))
        if e.kind == "inner":
            includes.append(generic_header(SCALAR_ELEMENT_IDS["float"]))
        out = [HEADER, '#include "template.hpp"', '#include "interop/wrappers.hpp"', '#include "generic_template.hpp"']
        out += ['#include "%s"' % i for i in includes]
        return "\n".join(out + self.module_element(e)) + "\n"

    def module_tables(self):
        """The tables over every element kind."""
        out = [HEADER, '#include "template.hpp"', '#include "interop/wrappers.hpp"', '#include "generic_template.hpp"']
        out += ['#include "%s"' % generic_header(e.id) for e in self.generated()]
        out += ["", "// The %d element kinds; a skipped one has no types and no readers." % len(self.elements.elements)]
        for e in self.elements.elements:
            if e.skipped:
                out.append("// %s %s: skipped, %s." % (e.id, e.full_name, e.skipped))
        out += self.callback_table()
        out += self.registration_table()
        return "\n".join(out) + "\n"

    def module_element(self, e):
        spec = self.spec(e)
        kind, arg = self.kind_type(e)
        flags = ["gn::kArray"] if e.has_types else []
        flags += ["gn::kIterable"] if e.iterable else []
        flags += ["gn::kList"] if e.list else []
        ref = lambda k, present: ("&" + self.type_object(e, k)) if present else "nullptr"
        out = ["", "// %s %s %s" % ("-" * 60, e.id, e.full_name), "namespace {", "struct %s {" % spec,
               '    static constexpr char kId[] = "%s";' % e.id,
               "    using Kind = %s;" % kind,
               "    static constexpr unsigned kTypes = %s;" % (" | ".join(flags) or "0"),
               "    static constexpr PyTypeObject* kArrayType = %s;" % ref("Array", e.has_types),
               "    static constexpr PyTypeObject* kIterType = %s;" % ref("Iter", e.has_types),
               "    static constexpr PyTypeObject* kIterableType = %s;" % ref("Iterable", e.iterable),
               "    static constexpr PyTypeObject* kListType = %s;" % ref("List", e.list),
               "};",
               "using PyHost_gn_Array_%s = gn::ArrayProxy<%s>;" % (e.id, spec)]
        if e.has_types:
            out.append("using PyHost_gn_Iter_%s = gn::IterProxy<%s>;" % (e.id, spec))
            out.append("using PyHost_gn_Iterable_%s = gn::IterableProxy<%s>;" % (e.id, spec))
        if e.list:
            out.append("using PyHost_gn_List_%s = gn::ListProxy<%s>;" % (e.id, spec))
        out.append("}  // namespace")
        if e.has_types:
            for k, maker, present in (("Array", "array_type", True), ("Iter", "iter_type", True),
                                      ("Iterable", "iterable_type", e.iterable), ("List", "list_type", e.list)):
                if present:
                    out.append('PyTypeObject %s = gn::%s<%s>("%s.%s");' % (self.type_object(e, k), maker, spec,
                                                                          MODULE, self.python_name(e, k)))
            out.append("bool wrpPygn_bltp_%s_iter_is_not_valid(std::string* msg) { return fn_query_host_state("
                       "gn::iter_state<%s>(), msg); }" % (e.id, spec))
            out.append("bool wrpPygn_bltp_%s_iterable_is_not_valid(std::string* msg) { return "
                       "gn::iterable_is_not_valid<%s>(msg); }" % (e.id, spec))
            out.append("PyObject* wrpPygn_bltp_%s_iterable_iter(PyObject* self) { return gn::iterable_iter<%s>(self); }"
                       % (e.id, spec))
            if e.list:
                out.append("bool wrpPygn_bltp_%s_list_is_not_valid(std::string* msg) { return fn_query_host_state("
                           "gn::list_state<%s>(), msg); }" % (e.id, spec))
        out.append("bool wrpPygn_bltp_%s_array_is_not_valid(std::string* msg) { return fn_query_host_state("
                   "gn::array_state<%s>(), msg); }" % (e.id, spec))
        if e.reader is not None:
            out.append("int wrpPygn_conv_py_to_clr_array_%s(PyObject* object, VariantArg* out) { return "
                       "gn::array_arg<%s>(object, out); }" % (e.id, spec))
            out.append('extern "C" int32_t fn_clbk_pylist_%s_get_item(PyObject* list, int32_t index, %s* out) {' %
                       (e.id, arg))
            out.append("    return gn::list_reader<%s>(list, index, out);" % spec)
            out.append("}")
            out.append('extern "C" int32_t fn_clbk_pyseq_%s_get_item(PyObject* sequence, int32_t index, '
                       'PyObject** item, %s* out) {' % (e.id, arg))
            out.append("    return gn::sequence_reader<%s>(sequence, index, item, out);" % spec)
            out.append("}")
            out.append('extern "C" int32_t fn_clbk_pylist_%s_set_item(PyObject* list, int32_t index, %s::Kind::Out* '
                       'value) {' % (e.id, spec))
            out.append("    return gn::list_writer<%s>(list, index, value);" % spec)
            out.append("}")
            # A list's table: its reader, then its writer.
            out.append("void* const m_pygn_pylist_%s_callbacks[2] = {reinterpret_cast<void*>(&fn_clbk_pylist_%s_get_item), "
                       "reinterpret_cast<void*>(&fn_clbk_pylist_%s_set_item)};" % (e.id, e.id, e.id))
            out.append("void* const m_pygn_pyseq_%s_callbacks[1] = {reinterpret_cast<void*>(&fn_clbk_pyseq_%s_get_item)};"
                       % (e.id, e.id))
        return out

    def callback_table(self):
        by_position = {e.reader: e for e in self.elements.elements if e.reader is not None}
        out = ["", "// The per-element callback table: the list readers, then the sequence readers in the same",
               "// order. A position without a reader is null; the interop layer refuses arrays of it.",
               "extern void* const m_all_py_generic_callbacks[%d];" % (2 * READERS),
               "void* const m_all_py_generic_callbacks[%d] = {" % (2 * READERS)]
        for which, offset in (("pylist", 0), ("pyseq", READERS)):
            for p in range(READERS):
                e = by_position[p]
                entry = "nullptr" if e.skipped else "const_cast<void**>(m_pygn_%s_%s_callbacks)" % (which, e.id)
                out.append("    %s,  // %d %s" % (entry, p + offset, e.id))
        out.append("};")
        return out

    def registration_table(self):
        interop = lambda name: "&wrpPye_tyds_%sWrapper" % name
        entries = []
        registered = [(k, e) for k, e in self.elements.order if not e.skipped and (k != "array" or e.has_types)]
        registered += [("iter", e) for e in self.elements.iterators if not e.skipped]
        for k, e in registered:
            if k == "array":
                ifcs = [interop("IList"), interop("ICol"), interop("Iterable")]
                if e.iterable:
                    ifcs.append("&" + self.type_object(e, "Iterable"))
                name = "Array"
            elif k == "iterable":
                ifcs, name = [interop("Iterable")], "Iterable"
            elif k == "list":
                ifcs = ["&" + self.type_object(e, "Iterable"), interop("Iterable"), interop("IList"), interop("ICol")]
                name = "List"
            else:
                ifcs, name = [interop("IDisposable"), interop("Iter")], "Iter"
            entries.append('    {&%s, "%s", {%s}, %d},' % (self.type_object(e, name), self.python_name(e, name),
                                                          ", ".join(ifcs), len(ifcs)))
        return ["", "// The types in registration order.", "extern const gn::TypeEntry wrpPygn_type_entries[];",
                "extern const int wrpPygn_type_entry_count;", "const gn::TypeEntry wrpPygn_type_entries[] = {"] + \
            entries + ["};", "const int wrpPygn_type_entry_count = %d;" % len(entries)]

    # ----------------------------------------------------- interop source

    def interop_type(self, e):
        """The element type T of the interop side's templates."""
        k = e.kind
        if k == "scalar":
            c = SCALARS[e.word].c_type
            return c if c in ("float", "double") else "std::" + c
        if k in ("string", "object", "inner"):
            return {"string": "String", "object": "ObjectRef", "inner": "std::shared_ptr<Array<float>>"}[k]
        if k in ("record", "sibling"):
            return self.interop.sibling_element_type(e.word)
        if k in ("struct", "enum"):
            return self.interop.cx(e.type)
        return "std::shared_ptr<%s>" % self.interop.cx(e.type)

    def interop_source(self, e):
        """The interop unit of one element kind."""
        out = [HEADER, '#include "vemora/interop/generic_exports.hpp"']
        if e.type:
            out.append('#include "%s"' % self.interop.model_header(e.type))
        if e.kind in ("record", "sibling"):
            out.append('#include "vemora/interop/drawing_elements.hpp"')
        if e.has_types:
            flags = ["kArray", "kEnumerator", "kEnumerable"] + (["kFullEnumerable"] if e.iterable else []) + \
                    (["kList"] if e.list else [])
        else:
            flags = ["kArgumentOnly"]
        out += ["", "namespace {", "", "using namespace vemora::interop;", "using namespace vemora::interop::generic;",
                "", "// %s %s" % (e.id, e.full_name),
                'const ElementKindRegistrar kKind_%s(ElementKind{"%s", "%s", %d, array_from_arg<%s>});' %
                (e.id, e.full_name, e.id, -1 if e.reader is None else e.reader, self.interop_type(e)),
                'const ElementExports kExports_%s = ElementExports::of<%s>("%s", %s);' %
                (e.id, self.interop_type(e), e.id, " | ".join(flags)),
                "const bool kRegistered_%s = (kExports_%s.register_all(), true);" % (e.id, e.id),
                "", "}  // namespace"]
        if e.type is not None:
            # The conversions of the type's arrays that the delegates units
            # naming them declare (they do not compile the element's model).
            whats = (["array_arg", "array_write_back"] if e.reader is not None else []) + (
                ["array_result"] if e.has_types else [])
            if whats:
                out += ["", "namespace %s {" % cxx_namespace(e.type.namespace), ""]
                out += self.interop.conversion_definitions(e.type, whats)
                out += ["", "}  // namespace %s" % cxx_namespace(e.type.namespace)]
        return "\n".join(out) + "\n"

    def files(self):
        # Every element kind has its units, a skipped one a note only, so that
        # the units follow elements.api and describing a type adds none.
        out = {"gen/module/generic/tables.cpp": self.module_tables()}
        note = lambda e, reason: "%s// %s %s: skipped, %s.\n" % (HEADER, e.id, e.full_name, reason)
        for e in self.elements.elements:
            if e.skipped:
                out["gen/module/generic/kind_%s.cpp" % e.id] = note(e, e.skipped)
            else:
                out["gen/module/" + generic_header(e.id)] = self.module_header(e)
                out["gen/module/generic/kind_%s.cpp" % e.id] = self.module_source(e)
            out["gen/interop/generic/kind_%s.cpp" % e.id] = note(e, e.skipped) if e.skipped else self.interop_source(e)
        return out
