"""How each parameter and result word crosses, as the emitters need it."""

from dataclasses import dataclass

from .words import ENUM_UNDERLYING, RECORDS, SCALAR_ELEMENT_IDS, SCALARS, SIBLINGS, element_of, is_array


@dataclass
class ParamPlan:
    decl: str         # module side: the local that receives the converted value ({n} is its name)
    converter: str    # module side: the "O&" converter
    address: str      # module side: what the parser gets ({n})
    passed: str       # module side: what the proxy member gets ({n})
    native: str       # the C type as it crosses
    kind: str         # scalar, record, class, value, interface, enum, array, stream


def element_id(api, word):
    if word in SCALAR_ELEMENT_IDS:
        return SCALAR_ELEMENT_IDS[word]
    if word + "[]" in SIBLINGS:
        return SIBLINGS[word + "[]"].converter
    t = api.word_type(word)
    if t is None:
        raise KeyError("no generic element identifier for %r" % word)
    return t.element_id


def generic_header(eid):
    """The module-side header of one generic element kind, relative to gen/module."""
    return "generic/kind_%s.hpp" % eid


def param_plan(api, word):
    if word in SCALARS:
        s = SCALARS[word]
        return ParamPlan("%s {n}{};" % s.c_type, s.converter, "&{n}", "{n}", s.c_type, "scalar")
    if word == "datetime":
        return ParamPlan("int64_t {n}{};", "fn_conv_py_datetime_to_clr_datetime", "&{n}", "{n}", "int64_t",
                         "datetime")
    if word == "guid":
        return ParamPlan("uint8_t {n}[16]{};", "fn_conv_py_uuid_to_clr_guid", "{n}", "{n}", "const uint8_t*", "guid")
    if is_array(word):
        eid = element_id(api, element_of(word))
        return ParamPlan("VariantArg {n}{0, 0, nullptr};", "wrpPygn_conv_py_to_clr_array_" + eid, "&{n}", "&{n}",
                         "const VariantArg*", "array")
    if word in RECORDS:
        holder, conv, native, _ = RECORDS[word]
        if holder == "PyStringArg":
            return ParamPlan("PyStringArg {n}{0, 0, nullptr};", conv, "&{n}", "&{n}", native, "record")
        if holder == "PyEphStrArgBuilder":
            return ParamPlan("PyEphStrArgBuilder {n};", conv, "&{n}", "{n}.str()", native, "record")
        if holder == "PyBytesArgBuilder":  # bytes and buffer
            return ParamPlan("PyBytesArgBuilder {n};", conv, "&{n}", "{n}.get_info()", native, "record")
        return ParamPlan("VariantArg {n}{0, 0, nullptr};", conv, "&{n}", "&{n}", native,
                         word if word in ("stream", "list", "collection") else "record")
    t = api.word_type(word)
    conv = "wrpPy_conv_py_to_clr_" + t.tag
    if t.is_enum:
        c = ENUM_UNDERLYING[t.underlying]
        return ParamPlan("%s {n}{};" % c, conv, "&{n}", "{n}", c, "enum")
    if t.kind == "class":
        return ParamPlan("void* {n} = nullptr;", conv, "&{n}", "{n}", "void*", "class")
    if t.kind in ("struct", "interface"):
        return ParamPlan("VariantArg {n}{0, 0, nullptr};", conv, "&{n}", "&{n}", "const VariantArg*",
                         "value" if t.kind == "struct" else "interface")
    raise KeyError("type %s cannot be a parameter" % t.name)


def byref_word_ok(api, word):
    """By reference go the words that cross as one plain value: scalars and
    enumerations."""
    if word in SCALARS:
        return True
    t = api.word_type(word)
    return t is not None and t.is_enum


def param_natives(api, p):
    """The C types of a parameter as it crosses: a by-reference parameter
    passes its in-value and the address .NET writes the out-value to."""
    native = param_plan(api, p.word).native
    return [native, native + "*"] if p.by_ref else [native]


@dataclass
class ResultPlan:
    native: str        # the C return type, "void" when the result comes through an out record
    out_record: str    # "PyObjectOutArg" / "PyCollectionArg" / ""
    kind: str


def result_plan(api, word):
    if word == "void":
        return ResultPlan("void", "", "void")
    if word in SCALARS:
        return ResultPlan(SCALARS[word].c_type, "", "scalar")
    if word in ("str", "bytes", "object"):
        return ResultPlan("PyObject*", "", word)
    if word == "stream":
        return ResultPlan("void", "PyCollectionArg", "stream")
    if word in ("list", "collection"):
        return ResultPlan("void", "PyCollectionArg", word)
    if word == "datetime":
        return ResultPlan("void", "int64_t", "datetime")
    if word == "guid":
        return ResultPlan("void", "uint8_t", "guid")
    if word in SIBLINGS:
        sibling = SIBLINGS[word]
        if sibling.kind == "value":
            return ResultPlan("void", sibling.record, "sibling_value")
        if sibling.kind == "enum":
            return ResultPlan("int32_t", "", "sibling_enum")
        if sibling.kind == "array":
            return ResultPlan("void*", "", "sibling_array")
        return ResultPlan("void*", "", "sibling")
    if is_array(word):
        return ResultPlan("void*", "", "array")
    t = api.word_type(word)
    if t.is_enum:
        return ResultPlan(ENUM_UNDERLYING[t.underlying], "", "enum")
    if t.kind == "interface":
        return ResultPlan("void", "PyObjectOutArg", "interface")
    return ResultPlan("void*", "", "class")


def native_signature(api, t, attempt_or_member, params, result_word, instance):
    """(return type, [argument types]) of a member's native function."""
    rp = result_plan(api, result_word)
    args = (["void*"] if instance else []) + [n for p in params for n in param_natives(api, p)]
    if rp.out_record:
        args.append(rp.out_record + "*")
    return rp.native, args
