#include "callbacks.hpp"

#include "errors.hpp"
#include "identifiers.hpp"

#include <new>
#include <string>

// ------------------------------------------------------- error translation

namespace {

// An exception that must reach the caller as itself rather than as text
// carried through .NET: KeyboardInterrupt, SystemExit and the rest that are
// no Exception, and MemoryError. Caught-and-cleared in a callback, it waits
// here while .NET unwinds, and is raised again when the call reports the
// failure. Each thread makes its own calls, so each keeps its own. No
// destructor: references cannot be dropped without the GIL at thread exit.
struct KeptException {
    PyObject* type;
    PyObject* value;
    PyObject* traceback;
    PyObject* text;  // what .NET was given as the error's message, or null

    void clear() {
        Py_CLEAR(type);
        Py_CLEAR(value);
        Py_CLEAR(traceback);
        Py_CLEAR(text);
    }
};

thread_local KeptException kept_exception = {nullptr, nullptr, nullptr, nullptr};

bool passes_through(PyObject* value) {
    return value && (!PyObject_TypeCheck(value, reinterpret_cast<PyTypeObject*>(PyExc_Exception)) ||
                     PyErr_GivenExceptionMatches(value, PyExc_MemoryError));
}

void keep_exception(PyObject* type, PyObject* value, PyObject* traceback) {
    kept_exception.clear();
    Py_XINCREF(type);
    Py_XINCREF(value);
    Py_XINCREF(traceback);
    kept_exception.type = type;
    kept_exception.value = value;
    kept_exception.traceback = traceback;
}

// True when the reported .NET error is the one the kept exception became:
// its message holds the text the exception was given as (a wrapping error
// may add to it).
bool reports_kept_exception(PyObject* message) {
    if (!kept_exception.text) return true;
    if (!message || !PyUnicode_Check(message)) return false;
    Py_ssize_t at = PyUnicode_Find(message, kept_exception.text, 0, PY_SSIZE_T_MAX, 1);
    if (at == -2) PyErr_Clear();
    return at >= 0;
}

}  // namespace

void on_clr_exception(PyObject* first, PyObject* second) {
    if (kept_exception.value) {
        if (reports_kept_exception(second)) {
            PyErr_Restore(kept_exception.type, kept_exception.value, kept_exception.traceback);
            kept_exception.type = kept_exception.value = kept_exception.traceback = nullptr;
            kept_exception.clear();
            Py_XDECREF(first);
            Py_XDECREF(second);
            return;
        }
        // Kept from a callback whose failure .NET handled itself.
        kept_exception.clear();
    }
    PyErr_Format(PyExc_RuntimeError, "Proxy error(%U): %U", first ? first : PyWrpIdTraceBack_Unknown,
                 second ? second : PyWrpIdTraceBack_Unknown);
    Py_XDECREF(first);
    Py_XDECREF(second);
}

namespace {

// The traceback module's formatting of the error, or null with an error
// pending.
PyObject* format_with_traceback(PyObject* type, PyObject* value, PyObject* traceback) {
    PyShRef module(PyImport_ImportModule("traceback"));
    if (!module) {
        if (!PyErr_Occurred()) PyShlErr_UnableToImportModule("traceback");
        return nullptr;
    }
    PyShRef format(PyObject_GetAttr(
        module.get(), traceback ? PyWrpIdTraceBack_FormatException : PyWrpIdTraceBack_FormatExceptionOnly));
    if (!format) return nullptr;
    if (!PyCallable_Check(format.get())) {
        PyErr_Format(PyExc_TypeError, "'%.200s' object is not callable", Py_TYPE(format.get())->tp_name);
        return nullptr;
    }
    PyShRef lines(traceback ? PyObject_CallFunctionObjArgs(format.get(), type, value, traceback, nullptr)
                            : PyObject_CallFunctionObjArgs(format.get(), type, value, nullptr));
    if (!lines) return nullptr;
    return PyUnicode_Join(PyWrpIdStr_Empty, lines.get());
}

// The text made without the traceback module: "name: value\ntraceback",
// "name: value" or "name:". Null when no text could be made (the error
// that prevented it stays pending).
PyObject* fallback_text(PyObject* type, PyObject* value, PyObject* traceback) {
    PyShRef name;
    if (type) {
        PyObject* qualname = PyObject_GetAttr(type, PyWrpIdType_Qualname);
        if (qualname && PyUnicode_Check(qualname)) {
            name.reset(qualname);
        } else {
            Py_XDECREF(qualname);
            PyErr_Clear();
            name.reset(PyObject_Str(type));
        }
    } else {
        Py_INCREF(PyWrpIdTraceBack_Unknown);
        name.reset(PyWrpIdTraceBack_Unknown);
    }
    if (!name) return nullptr;
    if (!value) return PyUnicode_FromFormat("%U:", name.get());
    PyShRef value_text(PyObject_Str(value));
    if (!value_text) return nullptr;
    PyShRef traceback_text;
    if (traceback) {
        traceback_text.reset(PyObject_Str(traceback));
        if (!traceback_text) PyErr_Clear();
    }
    if (traceback_text && PyUnicode_GetLength(traceback_text.get()) > 0)
        return PyUnicode_FromFormat("%U: %U\n%U", name.get(), value_text.get(), traceback_text.get());
    return PyUnicode_FromFormat("%U: %U", name.get(), value_text.get());
}

}  // namespace

int32_t fn_catch_and_clear_py_error(PyObject** text, PyStringArg* view) {
    if (!PyErr_Occurred()) return -1;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);

    PyObject* message = nullptr;
    PyObject *sec_type = nullptr, *sec_value = nullptr, *sec_traceback = nullptr;
    if (value) {
        message = format_with_traceback(type, value, traceback);
        if (!message) PyErr_Fetch(&sec_type, &sec_value, &sec_traceback);
    }
    if (!message) message = fallback_text(type, value, traceback);
    if (passes_through(value)) {
        keep_exception(type, value, traceback);
        Py_XINCREF(message);
        kept_exception.text = message;
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);

    int32_t result = -1;
    if (message) {
        if (fn_conv_py_string_to_clr_string_value(message, view)) {
            *text = message;
            result = 0;
        } else {
            Py_DECREF(message);
        }
    }
    // .NET was told no text: any failure it reports is the kept one's.
    if (result != 0 && kept_exception.value) Py_CLEAR(kept_exception.text);
    if (sec_type) {
        if (PyErr_Occurred()) {
            Py_XDECREF(sec_type);
            Py_XDECREF(sec_value);
            Py_XDECREF(sec_traceback);
        } else {
            PyErr_Restore(sec_type, sec_value, sec_traceback);
        }
    }
    if (PyErr_Occurred()) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
    return result;
}

PyObject* fn_conv_clr_string_to_py_unraisable(const char16_t* data, int32_t count) {
    PyObject* s = fn_conv_clr_string_to_py_string(data, count);
    if (!s) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
    return s;
}

// ---------------------------------------------------------------- builders

PyObject* fn_conv_clr_string_to_py_string_value(const char16_t* data, int64_t count) {
    if (count < 0 || count > PY_SSIZE_T_MAX / 2) {
        PyErr_Format(PyExc_ValueError, "invalid string length %lld", static_cast<long long>(count));
        return nullptr;
    }
    if (count == 0) return PyUnicode_FromStringAndSize("", 0);
    if (!data) {
        PyErr_SetString(PyExc_ValueError, "null string data");
        return nullptr;
    }
    int byteorder = -1;  // little endian
    return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(data), static_cast<Py_ssize_t>(count) * 2, "strict",
                                 &byteorder);
}

PyObject* fn_conv_clr_string_to_py_string(const char16_t* data, int32_t count) {
    return fn_conv_clr_string_to_py_string_value(data, count);
}

PyObject* fn_conv_clr_char_to_py_string(uint16_t unit) {
    const char16_t c = unit;
    return fn_conv_clr_string_to_py_string_value(&c, 1);
}

PyObject* fn_conv_clr_bytes_to_py_bytes(const uint8_t* data, int32_t count) {
    if (count < 0) {
        PyErr_Format(PyExc_ValueError, "invalid byte count %d", count);
        return nullptr;
    }
    return PyByteArray_FromStringAndSize(count ? reinterpret_cast<const char*>(data) : nullptr, count);
}

void* fn_create_u16_buffer(const char16_t* data, int32_t count) {
    if (count < 0 || (count > 0 && !data)) return nullptr;
    try {
        return count ? new std::u16string(data, static_cast<std::size_t>(count)) : new std::u16string();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// -------------------------------------------------------------- object API

PyObject* fn_get_py_none() {
    Py_RETURN_NONE;
}
void fn_xinc_ref(PyObject* object) {
    Py_XINCREF(object);
}
void fn_xdec_ref(PyObject* object) {
    Py_XDECREF(object);
}

void* const m_py_obj_api_callbacks[3] = {
    reinterpret_cast<void*>(PYSH_LOCKED(fn_get_py_none)),
    reinterpret_cast<void*>(PYSH_LOCKED(fn_xinc_ref)),
    reinterpret_cast<void*>(PYSH_LOCKED(fn_xdec_ref)),
};
