"""The conversion vocabulary: what each parameter or result word means on
both sides of the boundary."""

from dataclasses import dataclass


@dataclass(frozen=True)
class Scalar:
    word: str
    c_type: str            # as it crosses
    converter: str         # Python to .NET (an "O&" converter)
    builder: str           # .NET to Python: a C expression template over {v}
    model_type: str        # as the interop model sees it


SCALARS = {s.word: s for s in [
    Scalar("bool", "bool", "fn_conv_py_bool_to_clr_bool", "PyBool_FromLong({v})", "bool"),
    Scalar("int8", "int8_t", "fn_conv_py_long_to_clr_int8", "PyLong_FromLong({v})", "int8_t"),
    Scalar("int16", "int16_t", "fn_conv_py_long_to_clr_int16", "PyLong_FromLong({v})", "int16_t"),
    Scalar("int32", "int32_t", "fn_conv_py_long_to_clr_int32", "PyLong_FromLong({v})", "int32_t"),
    Scalar("int64", "int64_t", "fn_conv_py_long_to_clr_int64", "PyLong_FromLongLong({v})", "int64_t"),
    Scalar("uint8", "uint8_t", "fn_conv_py_ulong_to_clr_uint8", "PyLong_FromUnsignedLong({v})", "uint8_t"),
    Scalar("uint16", "uint16_t", "fn_conv_py_ulong_to_clr_uint16", "PyLong_FromUnsignedLong({v})", "uint16_t"),
    Scalar("uint32", "uint32_t", "fn_conv_py_ulong_to_clr_uint32", "PyLong_FromUnsignedLong({v})", "uint32_t"),
    Scalar("uint64", "uint64_t", "fn_conv_py_ulong_to_clr_uint64", "PyLong_FromUnsignedLongLong({v})", "uint64_t"),
    Scalar("float", "float", "fn_conv_py_float_to_clr_float", "PyFloat_FromDouble({v})", "float"),
    Scalar("double", "double", "fn_conv_py_float_to_clr_double", "PyFloat_FromDouble({v})", "double"),
    Scalar("char", "uint16_t", "fn_conv_py_string_to_clr_char", "fn_conv_clr_char_to_py_string({v})", "char16_t"),
    # System.TimeSpan: a timedelta, crossing as 100-nanosecond ticks.
    Scalar("timespan", "int64_t", "fn_conv_py_datetimedelta_to_clr_timespan",
           "fn_conv_clr_timespan_to_py_datetimedelta({v})", "int64_t"),
]}

# Words whose values cross as records filled by a holder object.
RECORDS = {
    # word: (holder type, converter, C type crossing, model type)
    "str": ("PyStringArg", "fn_conv_py_string_to_clr_string", "const PyStringArg*", "String"),
    "path": ("PyEphStrArgBuilder", "fn_conv_py_strorpath_to_clr_string", "const PyStringArg*", "String"),
    "bytes": ("PyBytesArgBuilder", "fn_conv_py_bytes_to_clr_bytes", "const PyBytesArg*", "Bytes"),
    "buffer": ("PyBytesArgBuilder", "fn_conv_py_buffer_to_clr_bytes", "const PyBytesArg*", "Buffer"),
    "object": ("VariantArg", "fn_conv_py_variant_to_clr_variant", "const VariantArg*", "Variant"),
    "stream": ("VariantArg", "wrpPye_conv_py_to_clr_stream", "const VariantArg*", "StreamRef"),
    # Untyped .NET lists and collections (System.Collections.IList,
    # ICollection): a .NET one by handle, a Python list or sequence read
    # in place.
    "list": ("VariantArg", "wrpPye_conv_py_to_clr_ilist", "const VariantArg*", "ListRef"),
    "collection": ("VariantArg", "wrpPye_conv_py_to_clr_icollection", "const VariantArg*", "CollectionRef"),
}

# A System.Guid crosses as a uuid.UUID, its 16 bytes in bytes_le order (a
# parameter as those bytes, a result into a 16-byte out area).
# Words that are only results: a .NET DateTime (the two-int64 wire form an
# out area receives) and a bitmap of the sibling drawing module (a handle
# its capsule converter wraps).
RESULT_WORDS = {"datetime", "uuid", "sketra.Bitmap"}

# Result words that may also be parameters: a DateTime crosses in as one
# int64, the ticks with the kind in the top two bits.
PARAM_RESULT_WORDS = {"datetime", "uuid"}

ENUM_UNDERLYING = {
    "int32": "int32_t", "int16": "int16_t", "uint16": "uint16_t", "uint8": "uint8_t",
    "uint32": "uint32_t", "uint64": "uint64_t", "int64": "int64_t",
}


def is_array(word):
    return word.endswith("[]")


def element_of(word):
    return word[:-2]

# Element identifiers of the generic wrappers for non-described elements
# (api/generic/elements.api lists them with the others).
SCALAR_ELEMENT_IDS = {
    "int8": "CF33F510",
    "int16": "A2718E40",
    "int32": "A4A29720",
    "int64": "E7C32114",
    "uint16": "57AC8DC4",
    "uint32": "110A8374",
    "float": "FCB07591",
    "double": "1BA766B5",
    "str": "CBE911FC",
    "object": "F372CE9B",
    "float[]": "F25B175D",
}
