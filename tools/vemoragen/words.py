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
    # The sibling drawing module's GraphicsUnit, read by its own converter
    # into the int32 value .NET takes (an argument only).
    Scalar("sketra.GraphicsUnit", "int32_t", "fn_conv_py_sketra_graphics_unit", "", "int32_t"),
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

# Words that are only results: a .NET DateTime (the two-int64 wire form an
# out area receives) and a bitmap of the sibling drawing module (a handle
# its capsule converter wraps).
RESULT_WORDS = {"datetime", "sketra.Bitmap", "guid"}


@dataclass(frozen=True)
class Sibling:
    word: str
    kind: str              # handle, value (a record filled through an out area), enum (int32) or array
    converter: str         # the capsule's .NET-to-Python element; for arrays the element identifier
    record: str = ""       # the value record of vemora/sketra/records.h


# Results made by the converters of the sibling drawing module vemora.sketra:
# a handle it wraps, a value record it reads, an int32 enumeration value or
# a generic array whose elements its converters read.
SIBLINGS = {s.word: s for s in [
    Sibling("sketra.Bitmap", "handle", "wrpPyl_convcaps_clr_to_py_0C548EAB_Bitmap"),
    Sibling("sketra.Brush", "handle", "wrpPyl_convcaps_clr_to_py_318BC93D_Brush"),
    Sibling("sketra.ColorBlend", "handle", "wrpPyl_convcaps_clr_to_py_CB134F16_ColorBlend"),
    Sibling("sketra.ColorMap", "handle", "wrpPyl_convcaps_clr_to_py_9AB10FD3_ColorMap"),
    Sibling("sketra.ColorMatrix", "handle", "wrpPyl_convcaps_clr_to_py_BD0F1185_ColorMatrix"),
    Sibling("sketra.Font", "handle", "wrpPyl_convcaps_clr_to_py_440538F9_Font"),
    Sibling("sketra.GraphicsPath", "handle", "wrpPyl_convcaps_clr_to_py_9FD5C346_GraphicsPath"),
    Sibling("sketra.ImageAttributes", "handle", "wrpPyl_convcaps_clr_to_py_832AD8F2_ImageAttributes"),
    Sibling("sketra.Image", "handle", "wrpPyl_convcaps_clr_to_py_38F75AAE_Image"),
    Sibling("sketra.Matrix", "handle", "wrpPyl_convcaps_clr_to_py_7C71CA59_Matrix"),
    Sibling("sketra.Pen", "handle", "wrpPyl_convcaps_clr_to_py_7C757331_Pen"),
    Sibling("sketra.Region", "handle", "wrpPyl_convcaps_clr_to_py_E74D7825_Region"),
    Sibling("sketra.StringFormat", "handle", "wrpPyl_convcaps_clr_to_py_69488E53_StringFormat"),
    Sibling("sketra.Color", "value", "wrpPyl_convcaps_clr_to_py_52DA2AC5_Color", "ShlColorObject"),
    Sibling("sketra.PointF", "value", "wrpPyl_convcaps_clr_to_py_EDE1485C_PointF", "ShlPointFObject"),
    Sibling("sketra.Rectangle", "value", "wrpPyl_convcaps_clr_to_py_56D518C3_Rectangle", "ShlRectangleObject"),
    Sibling("sketra.RectangleF", "value", "wrpPyl_convcaps_clr_to_py_9003D9E4_RectangleF", "ShlRectangleFObject"),
    Sibling("sketra.RotateFlipType", "enum", "wrpPyl_convcaps_clr_to_py_A553C1D8_RotateFlipType"),
    Sibling("sketra.Color[]", "array", "ADFCB9C9"),
    Sibling("sketra.ColorMap[]", "array", "8D7E2A03"),
    Sibling("sketra.PointF[]", "array", "2A1D6ECF"),
]}
RESULT_WORDS |= set(SIBLINGS)

# A System.Guid: a uuid.UUID, crossing as its 16 bytes in the order of
# `bytes_le`; a result is filled into a 16-byte out area.
GUID = "guid"

# Result words that may also be parameters: a DateTime crosses in as one
# int64, the ticks with the kind in the top two bits.
PARAM_RESULT_WORDS = {"datetime", "guid"}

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
