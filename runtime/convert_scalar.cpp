// Integers, floating-point numbers, booleans, characters, strings, paths
// and byte buffers.
#include "convert.hpp"

#include "errors.hpp"
#include "identifiers.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

// Returns 1 for an acceptable integer, 0 for anything else and -1 with an error set when the enum
// lookup fails. bool is a subclass of int, so it has to be refused explicitly; an IntEnum member
// passes.
int PyShLong_Check(PyObject* object) {
    if (PyLong_CheckExact(object)) return 1;
    if (PyBool_Check(object) || !PyLong_Check(object)) return 0;
    // Another int subclass counts only when it is an enumeration member.
    PyShRef enum_type(PyShImport_ImportType("enum", "Enum"));
    if (!enum_type) return -1;
    return PyObject_IsInstance(object, enum_type.get());
}

namespace {

bool require_integer(PyObject* object) {
    int r = PyShLong_Check(object);
    // Only 0 needs a message here; for -1 the error is already set, and formatting another would
    // hide it.
    if (r == 0) PyErr_Format(PyExc_TypeError, "integer argument expected, got '%s'", Py_TYPE(object)->tp_name);
    return r == 1;
}

// Goes through long long and then checks the range of T: for int8_t, -128 passes and 128 is
// refused. An int too big for long long fails earlier, with the OverflowError raised by Python.
template <class T>
int convert_signed(PyObject* object, T* out, const char* range_message) {
    if (!require_integer(object)) return 0;
    long long v = PyLong_AsLongLong(object);
    // -1 is both a valid value and the error signal, so only PyErr_Occurred tells them apart.
    if (v == -1 && PyErr_Occurred()) return 0;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        PyErr_Format(PyExc_OverflowError, range_message, static_cast<long>(v));
        return 0;
    }
    *out = static_cast<T>(v);
    return 1;
}

// Needs no lower bound check, because PyLong_AsUnsignedLongLong itself raises OverflowError for
// negative numbers.
template <class T>
int convert_unsigned(PyObject* object, T* out, const char* range_message) {
    if (!require_integer(object)) return 0;
    unsigned long long v = PyLong_AsUnsignedLongLong(object);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return 0;
    if (v > std::numeric_limits<T>::max()) {
        PyErr_Format(PyExc_OverflowError, range_message, static_cast<unsigned long>(v));
        return 0;
    }
    *out = static_cast<T>(v);
    return 1;
}

// Narrowing that is defined for every double: values beyond the float
// range become infinities, NaN stays NaN.
float narrow_to_float(double d) {
    // NaN compares false with everything, so it would slip past both range tests below; it is
    // settled first.
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    if (d > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (d < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

}  // namespace

// T is deduced from the out pointer in this and the following wrappers, so the pointer type sets
// the range and must agree with the message.
int fn_conv_py_long_to_clr_int8(PyObject* o, int8_t* out) {
    return convert_signed(o, out, "value '%li' is out of the INT8 range");
}
int fn_conv_py_long_to_clr_int16(PyObject* o, int16_t* out) {
    return convert_signed(o, out, "value '%li' is out of the INT16 range");
}
int fn_conv_py_long_to_clr_int32(PyObject* o, int32_t* out) {
    return convert_signed(o, out, "value '%li' is out of the INT32 range");
}
int fn_conv_py_long_to_clr_int64(PyObject* o, int64_t* out) {
    return convert_signed(o, out, "value '%li' is out of the INT64 range");
}
int fn_conv_py_ulong_to_clr_uint8(PyObject* o, uint8_t* out) {
    return convert_unsigned(o, out, "value '%lu' is out of the UINT8 range");
}
int fn_conv_py_ulong_to_clr_uint16(PyObject* o, uint16_t* out) {
    return convert_unsigned(o, out, "value '%lu' is out of the UINT16 range");
}
int fn_conv_py_ulong_to_clr_uint32(PyObject* o, uint32_t* out) {
    return convert_unsigned(o, out, "value '%lu' is out of the UINT32 range");
}
int fn_conv_py_ulong_to_clr_uint64(PyObject* o, uint64_t* out) {
    return convert_unsigned(o, out, "value '%lu' is out of the UINT64 range");
}

// Takes a float or an integer as PyShLong_Check defines it, so True is refused. Integers from
// -2^63 to 2^64 - 1 are accepted, and those beyond 2^53 may be rounded to the nearest double.
int fn_conv_py_float_to_clr_double(PyObject* object, double* out) {
    if (PyFloat_Check(object)) {
        double d = PyFloat_AsDouble(object);
        if (d == -1.0 && PyErr_Occurred()) return 0;
        *out = d;
        return 1;
    }
    int r = PyShLong_Check(object);
    if (r < 0) return 0;
    if (r == 0) {
        PyErr_Format(PyExc_TypeError, "numeric argument expected, got '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    long long v = PyLong_AsLongLong(object);
    if (v == -1 && PyErr_Occurred()) {
        // The signed attempt has failed, perhaps only because the value is 2^63 or more. Its error
        // must go first: 2^64 - 1 equals the error signal of the unsigned call, and a stale error
        // would make it look like a failure.
        PyErr_Clear();
        unsigned long long u = PyLong_AsUnsignedLongLong(object);
        if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return 0;
        *out = static_cast<double>(u);
        return 1;
    }
    *out = static_cast<double>(v);
    return 1;
}

int fn_conv_py_float_to_clr_float(PyObject* object, float* out) {
    double d;
    if (!fn_conv_py_float_to_clr_double(object, &d)) return 0;
    *out = narrow_to_float(d);
    return 1;
}

// Accepts True and False alone, with no truth test on other objects. Both are singletons, so
// comparing identity is enough.
int fn_conv_py_bool_to_clr_bool(PyObject* object, bool* out) {
    if (!PyBool_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    *out = object == Py_True;
    return 1;
}

namespace {

// Before Python 3.12 a string could exist without its final storage, and the kind, length and data
// macros may be used only once it is ready. The original error is replaced by a TypeError.
bool ready(PyObject* str) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(str) < 0) {
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return false;
    }
#else
    (void)str;
#endif
    return true;
}

}  // namespace

int fn_conv_py_string_to_clr_char(PyObject* object, uint16_t* out) {
    if (!PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    if (!ready(object)) return 0;
    PyShRef encoded(PyUnicode_AsUTF16String(object));
    if (!encoded) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
        return 0;
    }
    if (!PyBytes_Check(encoded.get())) {
        PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'",
                     Py_TYPE(encoded.get())->tp_name);
        return 0;
    }
    // Two bytes of mark plus two for one unit. An empty string gives 2 bytes, while "ab" or a
    // character outside the basic plane, which needs a surrogate pair, gives 6; these are refused.
    if (PyBytes_GET_SIZE(encoded.get()) != 4) {
        PyErr_SetString(PyExc_TypeError, "string must contain one UTF-16 code unit");
        return 0;
    }
    // The byte-order mark comes first; the unit follows in native order.
    const char* data = PyBytes_AS_STRING(encoded.get());
    uint16_t unit;
    std::memcpy(&unit, data + 2, 2);
    *out = unit;
    return 1;
}

// None becomes length -1, the mark for a null string, and the other fields stay untouched. An
// empty string has length 0, so the two remain distinct.
int fn_conv_py_string_to_clr_string(PyObject* object, PyStringArg* out) {
    if (object == Py_None) {
        out->length = -1;
        return 1;
    }
    if (!PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "can't build String from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return fn_conv_py_string_to_clr_string_value(object, out);
}

// Expects a str; callers test the type first. The characters are not copied: data points into the
// object's own storage, so the object must stay alive as long as out is used.
int fn_conv_py_string_to_clr_string_value(PyObject* object, PyStringArg* out) {
    if (!ready(object)) return 0;
    int kind = PyUnicode_KIND(object);
    if (kind != 1 && kind != 2 && kind != 4) {
        PyErr_Format(PyExc_TypeError, "unknown unicode encoding '%i'", kind);
        return 0;
    }
    // Length counts code points, not UTF-16 units, and kind is the number of bytes each one takes.
    Py_ssize_t length = PyUnicode_GET_LENGTH(object);
    if (length > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the string length (%zi) is out of the INT32 range", length);
        return 0;
    }
    out->length = static_cast<int32_t>(length);
    out->kind = kind;
    out->data = PyUnicode_DATA(object);
    return 1;
}

// A str is lent directly, as in the plain string converter. Bytes and path objects are first
// decoded into a new string, which then has to be kept alive through owner.
int fn_conv_py_strorpath_to_clr_string(PyObject* object, PyEphStrArgBuilder* builder) {
    PyEphStrArg* out = builder->get();
    if (object == Py_None) {
        out->str.length = -1;
        return 1;
    }
    if (PyUnicode_Check(object)) return fn_conv_py_string_to_clr_string_value(object, &out->str);
    PyObject* decoded = nullptr;
#if PY_VERSION_HEX >= 0x03060000
    if (!PyUnicode_FSDecoder(object, &decoded)) return 0;
#else
    // Before Python 3.6 the decoder knows nothing of path objects, so pathlib paths are recognised
    // by type and turned into text with str().
    if (PyBytes_Check(object)) {
        if (!PyUnicode_FSDecoder(object, &decoded)) return 0;
    } else {
        PyShRef pure_path(PyShImport_ImportType("pathlib", "PurePath"));
        if (!pure_path) return 0;
        int is_path = PyObject_IsInstance(object, pure_path.get());
        if (is_path < 0) return 0;
        if (!is_path) {
            PyErr_Format(PyExc_TypeError, "path should be string, bytes, or os.PathLike, not %.200s",
                         Py_TYPE(object)->tp_name);
            return 0;
        }
        decoded = PyObject_Str(object);
        if (!decoded) return 0;
    }
#endif
    // On failure nobody else holds the decoded string yet, so it is released here.
    if (!fn_conv_py_string_to_clr_string_value(decoded, &out->str)) {
        Py_DECREF(decoded);
        return 0;
    }
    // Hands over the reference to the decoded string, since out->str.data points into it;
    // releasing it here would leave that pointer dangling.
    out->owner = decoded;
    return 1;
}

// Fills info from a view that remains open on success, because data points into the exporter's
// memory. Any error from the exporter is replaced by a BufferError.
int fn_read_py_buffer(PyObject* object, Py_buffer* view, PyBytesArg* info, bool writable) {
    if (PyObject_GetBuffer(object, view, writable ? PyBUF_WRITABLE : PyBUF_SIMPLE) < 0) {
        PyErr_Clear();
        PyErr_SetString(PyExc_BufferError, "can't get internal buffer");
        return 0;
    }
    // Set before the checks below, because when one of them fails the view is still held and has
    // to be released through this flag.
    info->acquired = 1;
    if (!PyBuffer_IsContiguous(view, 'C')) {
        PyErr_SetString(PyExc_BufferError, "buffer is not contiguous");
        return 0;
    }
    if (view->len > INT32_MAX) {
        PyErr_SetString(PyExc_BufferError, "buffer is too long");
        return 0;
    }
    info->length = static_cast<int32_t>(view->len);
    info->data = view->buf;
    return 1;
}

int fn_conv_py_bytes_to_clr_bytes_value(PyObject* object, Py_buffer* view, PyBytesArg* info) {
    if (object == Py_None) {
        info->length = -1;
        return 1;
    }
    if (!fn_has_buffer_procs(object)) {
        PyErr_Format(PyExc_TypeError, "can't build byte[] from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return fn_read_py_buffer(object, view, info);
}

int fn_conv_py_bytes_to_clr_bytes(PyObject* object, PyBytesArgBuilder* out) {
    return fn_conv_py_bytes_to_clr_bytes_value(object, out->get_view(), out->get_info());
}

// Like the bytes converter, but asks for a writable view, so a bytes object is refused while a
// bytearray is accepted.
int fn_conv_py_buffer_to_clr_bytes(PyObject* object, PyBytesArgBuilder* out) {
    if (object == Py_None) {
        out->get_info()->length = -1;
        return 1;
    }
    if (!fn_has_buffer_procs(object)) {
        PyErr_Format(PyExc_TypeError, "can't build byte[] from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    if (!fn_read_py_buffer(object, out->get_view(), out->get_info(), true)) {
        // If no view was obtained, or only a read-only one, the error becomes a TypeError about
        // writability. A writable view that is not contiguous or is too long keeps its
        // BufferError.
        if (out->get_view()->readonly || !out->get_info()->acquired)
            PyErr_Format(PyExc_TypeError, "a writable buffer is required, not '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------ fitting
//
// Each mirrors its converter above up to the first step that could run
// Python code: the integer test asks the enum module about int
// subclasses, the path decoder calls __fspath__, buffer views of other
// types may call back into Python.

namespace {

// bool and the types that are not int fail the integer test without
// looking further; another int subclass needs the enum module.
PyShFit fit_not_exact_integer(PyObject* object) {
    return PyBool_Check(object) || !PyLong_Check(object) ? PyShFit::kRefused : PyShFit::kUnknown;
}

}  // namespace

// Gives a final answer for exact ints: with the limits -128 and 127, 127 is kQuiet and 128 is
// kRefused. The overflow variant of the call reports a too large int through its flag and sets no
// exception.
PyShFit fn_fit_py_long_to_clr_signed(PyObject* object, int64_t min, int64_t max) {
    if (!PyLong_CheckExact(object)) return fit_not_exact_integer(object);
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(object, &overflow);
    return !overflow && v >= min && v <= max ? PyShFit::kQuiet : PyShFit::kRefused;
}

// 2^63 and above set the overflow flag, which is why the 64-bit case is decided by max alone.
// kQuiet is no promise of success there: 2^64 gets it too, and the converter then raises
// OverflowError.
PyShFit fn_fit_py_ulong_to_clr_unsigned(PyObject* object, uint64_t max) {
    if (!PyLong_CheckExact(object)) return fit_not_exact_integer(object);
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(object, &overflow);
    // Above the signed range only the 64-bit converter may still take it.
    if (overflow > 0) return max == UINT64_MAX ? PyShFit::kQuiet : PyShFit::kRefused;
    return !overflow && v >= 0 && static_cast<uint64_t>(v) <= max ? PyShFit::kQuiet : PyShFit::kRefused;
}

// Float subclasses are quiet as well, since PyFloat_AsDouble reads their stored value without
// calling a method.
PyShFit fn_fit_py_float_to_clr_double(PyObject* object) {
    if (PyFloat_Check(object) || PyLong_CheckExact(object)) return PyShFit::kQuiet;
    return fit_not_exact_integer(object);
}

PyShFit fn_fit_py_bool_to_clr_bool(PyObject* object) {
    return PyBool_Check(object) ? PyShFit::kQuiet : PyShFit::kRefused;
}

// Looks at the type alone. "ab" is kQuiet although the converter refuses it, because that refusal
// runs no Python code.
PyShFit fn_fit_py_string_to_clr_char(PyObject* object) {
    return PyUnicode_Check(object) ? PyShFit::kQuiet : PyShFit::kRefused;
}

PyShFit fn_fit_py_string_to_clr_string(PyObject* object) {
    return object == Py_None || PyUnicode_Check(object) ? PyShFit::kQuiet : PyShFit::kRefused;
}

// None and str are settled by the first test; what follows depends on how the converter decodes
// paths in this Python version.
PyShFit fn_fit_py_strorpath_to_clr_string(PyObject* object) {
    if (object == Py_None || PyUnicode_Check(object)) return PyShFit::kQuiet;
#if PY_VERSION_HEX >= 0x03060000
    // The decoder takes bytes as they are; other buffers may warn or call
    // back, and anything else is asked for its __fspath__. An object with
    // neither is refused by a plain look-up in its type.
    if (PyBytes_CheckExact(object)) return PyShFit::kQuiet;
    // _PyType_Lookup searches the type and its bases directly, without running attribute hooks. A
    // subclass of bytes lands here too, as it exports a buffer but is not exactly bytes.
    if (fn_has_buffer_procs(object) || _PyType_Lookup(Py_TYPE(object), PyWrpIdPath_FsPath)) return PyShFit::kUnknown;
    return PyShFit::kRefused;
#else
    // The older converter may import pathlib and run an instance check, so nothing can be ruled
    // out beforehand.
    return PyShFit::kUnknown;
#endif
}

// Only exact bytes and bytearray have a known exporter. Their subclasses and other exporters, such
// as memoryview, are kUnknown.
PyShFit fn_fit_py_bytes_to_clr_bytes(PyObject* object) {
    if (object == Py_None) return PyShFit::kQuiet;
    if (!fn_has_buffer_procs(object)) return PyShFit::kRefused;
    return PyBytes_CheckExact(object) || PyByteArray_CheckExact(object) ? PyShFit::kQuiet : PyShFit::kUnknown;
}
