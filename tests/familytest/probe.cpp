// Probes of the runtime's conversions, for the tests: each takes Python
// values, runs one converter, builder or callback of the module runtime
// and returns what it produced.
#include "callbacks.hpp"
#include "convert.hpp"
#include "errors.hpp"
#include "records.hpp"

#include <cstring>
#include <string>

namespace {

PyObject* string_view(const PyStringArg& s) {
    if (s.length < 0) return Py_BuildValue("(iiO)", s.length, s.kind, Py_None);
    PyShRef text(PyUnicode_FromKindAndData(s.kind, s.data, s.length));
    if (!text) return nullptr;
    return Py_BuildValue("(iiO)", s.length, s.kind, text.get());
}

// The bytes a byte converter lets .NET see, or None.
PyObject* bytes_view(PyObject* value, int (*convert)(PyObject*, PyBytesArgBuilder*)) {
    PyBytesArgBuilder b;
    if (!convert(value, &b)) return nullptr;
    const PyBytesArg* info = b.get_info();
    if (info->length < 0) Py_RETURN_NONE;
    return PyBytes_FromStringAndSize(static_cast<const char*>(info->data), info->length);
}

template <class T, class F>
PyObject* scalar(PyObject* value, F convert) {
    T out{};
    if (!convert(value, &out)) return nullptr;
    if constexpr (std::is_same_v<T, bool>) return PyBool_FromLong(out);
    if constexpr (std::is_floating_point_v<T>) return PyFloat_FromDouble(out);
    if constexpr (std::is_signed_v<T>) return PyLong_FromLongLong(out);
    return PyLong_FromUnsignedLongLong(out);
}

}  // namespace

// to_clr(word, value): the converter's output in Python form.
PyObject* probe_to_clr(PyObject*, PyObject* args) {
    const char* word;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &word, &value)) return nullptr;
    std::string w = word;
    if (w == "int8") return scalar<int8_t>(value, fn_conv_py_long_to_clr_int8);
    if (w == "int16") return scalar<int16_t>(value, fn_conv_py_long_to_clr_int16);
    if (w == "int32") return scalar<int32_t>(value, fn_conv_py_long_to_clr_int32);
    if (w == "int64") return scalar<int64_t>(value, fn_conv_py_long_to_clr_int64);
    if (w == "uint8") return scalar<uint8_t>(value, fn_conv_py_ulong_to_clr_uint8);
    if (w == "uint16") return scalar<uint16_t>(value, fn_conv_py_ulong_to_clr_uint16);
    if (w == "uint32") return scalar<uint32_t>(value, fn_conv_py_ulong_to_clr_uint32);
    if (w == "uint64") return scalar<uint64_t>(value, fn_conv_py_ulong_to_clr_uint64);
    if (w == "float") return scalar<float>(value, fn_conv_py_float_to_clr_float);
    if (w == "double") return scalar<double>(value, fn_conv_py_float_to_clr_double);
    if (w == "bool") return scalar<bool>(value, fn_conv_py_bool_to_clr_bool);
    if (w == "char") return scalar<uint16_t>(value, fn_conv_py_string_to_clr_char);
    if (w == "str") {
        PyStringArg s{0, 0, nullptr};
        if (!fn_conv_py_string_to_clr_string(value, &s)) return nullptr;
        return string_view(s);
    }
    if (w == "path") {
        PyEphStrArgBuilder b;
        if (!fn_conv_py_strorpath_to_clr_string(value, &b)) return nullptr;
        return string_view(*b.str());
    }
    if (w == "bytes") return bytes_view(value, fn_conv_py_bytes_to_clr_bytes);
    if (w == "buffer") return bytes_view(value, fn_conv_py_buffer_to_clr_bytes);
    if (w == "datetime") {
        int64_t ticks = 0;
        if (!fn_conv_py_datetime_to_clr_datetime(value, &ticks)) return nullptr;
        return PyLong_FromLongLong(ticks);
    }
    if (w == "datetimeoffset") {
        int64_t v[2] = {0, 0};
        if (!fn_conv_py_datetime_to_clr_datetimeoffset(value, v)) return nullptr;
        return Py_BuildValue("(LL)", static_cast<long long>(v[0]), static_cast<long long>(v[1]));
    }
    if (w == "timespan") {
        int64_t ticks = 0;
        if (!fn_conv_py_datetimedelta_to_clr_timespan(value, &ticks)) return nullptr;
        return PyLong_FromLongLong(ticks);
    }
    if (w == "decimal") {
        uint32_t d[4];
        if (!fn_conv_py_decimal_to_clr_decimal(value, d)) return nullptr;
        return Py_BuildValue("(kkkk)", d[0], d[1], d[2], d[3]);
    }
    if (w == "guid") {
        uint8_t g[16];
        if (!fn_conv_py_uuid_to_clr_guid(value, g)) return nullptr;
        return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(g), 16);
    }
    if (w == "version") {
        PySysVersionArg v{0, {0, 0, 0, 0}};
        if (!fn_conv_py_tuple_to_clr_version(value, &v)) return nullptr;
        return Py_BuildValue("(i(iiii))", v.count, v.parts[0], v.parts[1], v.parts[2], v.parts[3]);
    }
    if (w == "variant") {
        VariantArg v{0, 0, nullptr};
        if (!fn_conv_py_variant_to_clr_variant(value, &v)) return nullptr;
        return PyLong_FromLong(v.tag);
    }
    if (w == "nullable_int32") {
        int32_t out = 0;
        PyNullableArg n{0, reinterpret_cast<PyShConverter>(fn_conv_py_long_to_clr_int32), &out};
        if (!fn_conv_py_nullable_to_clr_nullable(value, &n)) return nullptr;
        if (!n.has_value) Py_RETURN_NONE;
        return PyLong_FromLong(out);
    }
    if (w == "byref_int32") {
        // Converts the input, then stores the value plus one as the output.
        int32_t out = -1;
        PyParamByRef r{nullptr, reinterpret_cast<PyShConverter>(fn_conv_py_long_to_clr_int32), &out};
        if (!fn_conv_py_parbyref_to_clr_parbyref(value, &r)) return nullptr;
        PyObject* result = PyLong_FromLong(out + 1);
        if (!result || fn_push_parbyref_outvalue(r.list, result) < 0) return nullptr;
        Py_RETURN_NONE;
    }
    PyErr_Format(PyExc_ValueError, "unknown word %s", word);
    return nullptr;
}

// from_clr(word, value): the builder's Python value for a wire value.
PyObject* probe_from_clr(PyObject*, PyObject* args) {
    const char* word;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &word, &value)) return nullptr;
    std::string w = word;
    if (w == "datetime" || w == "datetimeoffset") {
        long long a, b = 0;
        if (!PyArg_ParseTuple(value, "L|L", &a, &b)) return nullptr;
        int64_t v[2] = {a, b};
        return w == "datetime" ? fn_conv_clr_datetime_to_py_datetime(v) : fn_conv_clr_datetimeoffset_to_py_datetime(v);
    }
    if (w == "timespan") return fn_conv_clr_timespan_to_py_datetimedelta(PyLong_AsLongLong(value));
    if (w == "decimal") {
        uint32_t d[4];
        if (!PyArg_ParseTuple(value, "kkkk", &d[0], &d[1], &d[2], &d[3])) return nullptr;
        return fn_conv_clr_decimal_to_py_decimal(d);
    }
    if (w == "guid") {
        if (!PyBytes_Check(value) || PyBytes_GET_SIZE(value) != 16) {
            PyErr_SetString(PyExc_ValueError, "16 bytes expected");
            return nullptr;
        }
        return fn_conv_clr_guid_to_py_uuid(reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(value)));
    }
    if (w == "version") {
        PySysVersionArg v{-1, {0, 0, 0, 0}};
        if (value != Py_None) {
            Py_ssize_t n = PyTuple_Size(value);
            if (n < 0) return nullptr;
            v.count = static_cast<int32_t>(n);
            for (Py_ssize_t i = 0; i < n && i < 4; ++i)
                v.parts[i] = static_cast<int32_t>(PyLong_AsLong(PyTuple_GET_ITEM(value, i)));
        }
        return fn_conv_clr_version_to_py_tuple(v);
    }
    if (w == "utf16" || w == "unraisable" || w == "char") {
        // value: a list of UTF-16 code units
        std::u16string units;
        Py_ssize_t n = PyList_Size(value);
        if (n < 0) return nullptr;
        for (Py_ssize_t i = 0; i < n; ++i) units += static_cast<char16_t>(PyLong_AsLong(PyList_GET_ITEM(value, i)));
        if (w == "char") return fn_conv_clr_char_to_py_string(units.empty() ? 0 : units[0]);
        if (w == "utf16") return fn_conv_clr_string_to_py_string(units.data(), static_cast<int32_t>(units.size()));
        PyObject* s = fn_conv_clr_string_to_py_unraisable(units.data(), static_cast<int32_t>(units.size()));
        if (!s && !PyErr_Occurred()) Py_RETURN_NONE;
        return s;
    }
    if (w == "bytes") {
        char* data;
        Py_ssize_t n;
        if (PyBytes_AsStringAndSize(value, &data, &n) < 0) return nullptr;
        return fn_conv_clr_bytes_to_py_bytes(reinterpret_cast<const uint8_t*>(data), static_cast<int32_t>(n));
    }
    PyErr_Format(PyExc_ValueError, "unknown word %s", word);
    return nullptr;
}

// catch_and_clear(exception): raises it, runs the catch-and-clear callback
// and returns (result, text, error still pending).
PyObject* probe_catch_and_clear(PyObject*, PyObject* exception) {
    if (exception != Py_None) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception)), exception);
    PyObject* text = nullptr;
    PyStringArg view{0, 0, nullptr};
    int32_t rc = fn_catch_and_clear_py_error(&text, &view);
    bool pending = PyErr_Occurred() != nullptr;
    PyErr_Clear();
    PyObject* result = Py_BuildValue("(iOO)", rc, text ? text : Py_None, pending ? Py_True : Py_False);
    Py_XDECREF(text);
    return result;
}

// clr_exception(first, second): the exception callback with these texts.
PyObject* probe_clr_exception(PyObject*, PyObject* args) {
    PyObject *first, *second;
    if (!PyArg_ParseTuple(args, "OO", &first, &second)) return nullptr;
    Py_XINCREF(first == Py_None ? nullptr : first);
    Py_XINCREF(second == Py_None ? nullptr : second);
    on_clr_exception(first == Py_None ? nullptr : first, second == Py_None ? nullptr : second);
    return nullptr;
}

// fit(word, value): what overload dispatch's look at the value tells about
// that word's converter: "refused", "quiet" or "unknown".
PyObject* probe_fit(PyObject*, PyObject* args) {
    const char* word;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "sO", &word, &value)) return nullptr;
    std::string w = word;
    PyShFit fit;
    if (w == "int8")
        fit = fn_fit_py_long_to_clr_signed(value, INT8_MIN, INT8_MAX);
    else if (w == "int16")
        fit = fn_fit_py_long_to_clr_signed(value, INT16_MIN, INT16_MAX);
    else if (w == "int32")
        fit = fn_fit_py_long_to_clr_signed(value, INT32_MIN, INT32_MAX);
    else if (w == "int64")
        fit = fn_fit_py_long_to_clr_signed(value, INT64_MIN, INT64_MAX);
    else if (w == "uint8")
        fit = fn_fit_py_ulong_to_clr_unsigned(value, UINT8_MAX);
    else if (w == "uint16")
        fit = fn_fit_py_ulong_to_clr_unsigned(value, UINT16_MAX);
    else if (w == "uint32")
        fit = fn_fit_py_ulong_to_clr_unsigned(value, UINT32_MAX);
    else if (w == "uint64")
        fit = fn_fit_py_ulong_to_clr_unsigned(value, UINT64_MAX);
    else if (w == "float" || w == "double")
        fit = fn_fit_py_float_to_clr_double(value);
    else if (w == "bool")
        fit = fn_fit_py_bool_to_clr_bool(value);
    else if (w == "char")
        fit = fn_fit_py_string_to_clr_char(value);
    else if (w == "str")
        fit = fn_fit_py_string_to_clr_string(value);
    else if (w == "path")
        fit = fn_fit_py_strorpath_to_clr_string(value);
    else if (w == "bytes" || w == "buffer")
        fit = fn_fit_py_bytes_to_clr_bytes(value);
    else if (w == "variant")
        fit = fn_fit_py_variant_to_clr_variant(value);
    else {
        PyErr_Format(PyExc_ValueError, "unknown word %s", word);
        return nullptr;
    }
    if (PyErr_Occurred()) return nullptr;  // a look must never raise
    return PyUnicode_FromString(fit == PyShFit::kRefused ? "refused" : fit == PyShFit::kQuiet ? "quiet" : "unknown");
}
