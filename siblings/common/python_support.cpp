#include "common/python_support.h"

#include <cstring>

namespace vemora::siblings {

PyTypeObject static_type(const char* name, Py_ssize_t basicsize, const char* doc) {
    // The header macro is written for a list of initialisers; an array of
    // one takes it as it is, trailing comma included.
    static const PyVarObject header[] = {PyVarObject_HEAD_INIT(nullptr, 0)};
    PyTypeObject type{};
    type.ob_base = header[0];
    type.tp_name = name;
    type.tp_basicsize = basicsize;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_doc = doc;
    return type;
}

const char* short_name(PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot ? dot + 1 : type->tp_name;
}

int add_object(PyObject* module, const char* name, PyObject* owned) {
    if (!owned) {
        return -1;
    }
    // PyModule_AddObject takes the reference only when it succeeds.
    if (PyModule_AddObject(module, name, owned) < 0) {
        Py_DECREF(owned);
        return -1;
    }
    return 0;
}

int add_type(PyObject* module, PyTypeObject* type) {
    if (PyType_Ready(type) < 0) {
        return -1;
    }
    Py_INCREF(type);
    return add_object(module, short_name(type), reinterpret_cast<PyObject*>(type));
}

int add_capsule(PyObject* module, const char* capsule_name, const VemoraCapsuleSlot* table) {
    const char* dot = std::strrchr(capsule_name, '.');
    const char* attribute = dot ? dot + 1 : capsule_name;
    void* pointer = const_cast<void*>(static_cast<const void*>(table));
    return add_object(module, attribute, PyCapsule_New(pointer, capsule_name, nullptr));
}

int add_exports(PyObject* const* modules, const TypeExport* exports, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        PyObject* module = modules[exports[i].module];
        if (add_type(module, exports[i].type) < 0 ||
            add_capsule(module, exports[i].capsule_name, exports[i].table) < 0) {
            return -1;
        }
    }
    return 0;
}

PyObject* equality_result(int op, bool equal) {
    if (op != Py_EQ && op != Py_NE) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    if ((op == Py_EQ) == equal) {
        Py_RETURN_TRUE;
    }
    Py_RETURN_FALSE;
}

}  // namespace vemora::siblings
