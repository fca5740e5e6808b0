/*
 * Raises import and initialization errors so that an exception already pending survives as the
 * cause of the new one, and imports types by name on top of that. The PyShlErr functions supply
 * the message texts and all end in chain_formatv, which does the chaining. The PyShImport
 * functions build on each other, from a plain attribute lookup to one that insists on a type and
 * one that walks nested types; each returns a new reference, or null on failure.
 */
#include "errors.hpp"

#include <cstdarg>

namespace {

void chain_formatv(PyObject* exception, const char* format, va_list args) {
    if (!PyErr_Occurred()) {
        PyErr_FormatV(exception, format, args);
        return;
    }
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    // Fetching has cleared the indicator. The fetched value may not be an exception instance yet,
    // and only an instance can carry a traceback or serve as a cause.
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback) {
        // The traceback is stored on the value itself, because the separate traceback reference is
        // dropped here and would be lost.
        if (value) PyException_SetTraceback(value, traceback);
        Py_DECREF(traceback);
    }
    Py_XDECREF(type);

    PyErr_FormatV(exception, format, args);
    if (!value) return;
    PyObject *new_type, *new_value, *new_traceback;
    PyErr_Fetch(&new_type, &new_value, &new_traceback);
    PyErr_NormalizeException(&new_type, &new_value, &new_traceback);
    if (new_value) {
        // Two calls follow that each steal a reference, but only the fetched one is owned, so one
        // more is taken.
        Py_INCREF(value);
        PyException_SetCause(new_value, value);    // steals; also suppresses the context in tracebacks
        PyException_SetContext(new_value, value);  // steals the fetched reference
    } else {
        Py_DECREF(value);
    }
    // Hands all three references back to the interpreter and makes the new error current.
    PyErr_Restore(new_type, new_value, new_traceback);
}

}  // namespace

void PyShlErr_ChainFormat(PyObject* exception, const char* format, ...) {
    va_list args;
    va_start(args, format);
    chain_formatv(exception, format, args);
    va_end(args);
}

void PyShlErr_ChainOrFormat(PyObject* exception, const char* text) {
    PyShlErr_ChainFormat(exception, text);
}

void PyShlErr_ModulePyInitError(const char* module_name, int code) {
    PyShlErr_ChainFormat(PyExc_ImportError, "One or more errors occurred while loading the module '%s' (%i)",
                         module_name, code);
}

void PyShlErr_ModuleInitializationInternalError(int code) {
    PyShlErr_ChainFormat(PyExc_ImportError, "Module initialization internal error (%i)", code);
}

void PyShlErr_ModuleInitializationInternalError(int code, const char* name) {
    PyShlErr_ChainFormat(PyExc_ImportError, "Module initialization internal error (%i) <%s>", code, name);
}

void PyShlErr_ModuleInitializationInternalError(int code, const char* name1, const char* name2) {
    PyShlErr_ChainFormat(PyExc_ImportError, "Module initialization internal error (%i) <%s,%s>", code, name1, name2);
}

void PyShlErr_TypeInitializationInternalError(int code, const char* name) {
    PyShlErr_ChainFormat(PyExc_ImportError, "Type initialization internal error (%i) <%s>", code, name);
}

void PyShlErr_TypeInitializationInternalError(int code, const char* name1, const char* name2) {
    PyShlErr_ChainFormat(PyExc_ImportError, "Type initialization internal error (%i) <%s,%s>", code, name1, name2);
}

void PyShlErr_DependencyImportError(const char* module_name) {
    PyShlErr_ChainFormat(PyExc_ImportError,
                         "Unable to import module dependencies. Cannot import the %s module. The module not found or "
                         "errors occurred while initializing it.",
                         module_name);
}

void PyShlErr_UnableToImportModule(const char* module_name) {
    PyShlErr_ChainFormat(PyExc_ImportError,
                         "Unable to import the specified module %s. The module not found or errors occurred while "
                         "initializing it.",
                         module_name);
}

// %U takes a Python str object and %s a C string, so attribute_name must be a str.
void PyShlErr_UnableToImportType(PyObject* attribute_name, const char* module_name) {
    PyShlErr_ChainFormat(PyExc_ImportError,
                         "Unable to import the specified type %U from the module %s. The type not found or errors "
                         "occurred while initializing it.",
                         attribute_name, module_name);
}

void PyShlErr_UnableToImportNestedType(const char* outer_type_name, PyObject* nested_name) {
    PyShlErr_ChainFormat(PyExc_ImportError, "%s does not contain nested type %U", outer_type_name, nested_name);
}

void PyShlErr_CapsuleImportError(const char* capsule_name) {
    PyShlErr_ChainFormat(PyExc_ImportError, "can't import capsule '%s'", capsule_name);
}

// Sets text first, replacing any pending exception, so that the chained call turns it into the
// cause of the "is not initialized" error.
void PyShlErr_EnumTypeInitialization(const char* text, const char* enum_name) {
    PyErr_SetString(PyExc_TypeError, text);
    PyShlErr_ChainFormat(PyExc_TypeError, "enum type '%s' is not initialized", enum_name);
}

namespace {

// The attribute must be a type; otherwise TypeError and the attribute is
// released.
PyObject* require_type(PyObject* attribute) {
    // Takes over the reference: the caller gets the same one back or, with null, has nothing left
    // to release.
    if (PyType_Check(attribute)) return attribute;
    PyErr_Format(PyExc_TypeError, "Attribute must be %.200s object, not '%.200s'", "type", Py_TYPE(attribute)->tp_name);
    Py_DECREF(attribute);
    return nullptr;
}

}  // namespace

// The attribute may be any object; no type test is made here, unlike in PyShImport_ImportTypeEx.
// The failed import or lookup stays as the cause of the ImportError.
PyObject* PyShImport_ImportType(const char* module_name, const char* attribute_name) {
    PyShRef module(PyImport_ImportModule(module_name));
    if (!module) {
        PyShlErr_UnableToImportModule(module_name);
        return nullptr;
    }
    PyObject* attribute = PyObject_GetAttrString(module.get(), attribute_name);
    if (!attribute) {
        PyShRef name(PyUnicode_FromString(attribute_name));
        if (name) PyShlErr_UnableToImportType(name.get(), module_name);
    }
    return attribute;
}

PyObject* PyShImport_ImportTypeEx(const char* module_name, const char* attribute_name) {
    PyObject* attribute = PyShImport_ImportType(module_name, attribute_name);
    return attribute ? require_type(attribute) : nullptr;
}

// count includes the first name, which is read before any test, so it must be at least 1. Module m
// with the names Outer and Inner and count 2 yields m.Outer.Inner. Names are str objects.
PyObject* PyShImport_ImportTypeExV(const char* module_name, int count, ...) {
    va_list args;
    va_start(args, count);
    PyObject* first_name = va_arg(args, PyObject*);
    PyObject* current = nullptr;
    if (const char* text = PyUnicode_AsUTF8(first_name)) current = PyShImport_ImportTypeEx(module_name, text);
    for (int i = 1; current && i < count; ++i) {
        PyObject* name = va_arg(args, PyObject*);
        PyObject* nested = PyObject_GetAttr(current, name);
        if (!nested) {
            // Needs the tp_name of current, so the outer type is released only after this. The
            // cast holds because current has passed require_type.
            PyShlErr_UnableToImportNestedType(reinterpret_cast<PyTypeObject*>(current)->tp_name, name);
        } else {
            nested = require_type(nested);
        }
        Py_DECREF(current);
        current = nested;
    }
    va_end(args);
    return current;
}

int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name) {
    if (PyType_Ready(type) < 0) {
        PyShlErr_TypeInitializationInternalError(kInitErrReadyType, type->tp_name);
        return -1;
    }
    // PyModule_AddObject steals this reference on success alone, so the failure branch below has
    // to drop it.
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
        PyShlErr_TypeInitializationInternalError(kInitErrAddType, PyModule_GetName(module), type->tp_name);
        Py_DECREF(type);
        return -1;
    }
    return 0;
}
