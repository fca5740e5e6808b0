#include "common/version.h"

#include <initializer_list>

namespace vemora::siblings {
namespace {

VersionObject* as_version(PyObject* self) { return reinterpret_cast<VersionObject*>(self); }

template <int32_t VersionObject::*Part>
PyObject* get_part(PyObject* self, void*) {
    return PyLong_FromLong(as_version(self)->*Part);
}

PyObject* get_view(PyObject* self, void*) {
    PyObject* view = as_version(self)->view;
    Py_INCREF(view);
    return view;
}

PyGetSetDef version_getset[] = {
    getset_entry("major", get_part<&VersionObject::major>),
    getset_entry("minor", get_part<&VersionObject::minor>),
    getset_entry("patch", get_part<&VersionObject::patch>),
    getset_entry("sub", get_part<&VersionObject::sub>),
    getset_entry("view", get_view),
    kGetSetEnd,
};

void version_dealloc(PyObject* self) {
    Py_XDECREF(as_version(self)->view);
    Py_TYPE(self)->tp_free(self);
}

PyObject* version_str(PyObject* self) { return get_view(self, nullptr); }

PyObject* version_repr(PyObject* self) {
    return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, as_version(self)->view);
}

// 32-bit FNV-1a over the four parts, each as 4 bytes little-endian, so that
// equal versions hash equal on every platform whatever their texts.
Py_hash_t version_hash(PyObject* self) {
    const VersionObject* version = as_version(self);
    uint32_t hash = 0x811C9DC5u;
    for (int32_t part : {version->major, version->minor, version->patch, version->sub}) {
        const uint32_t bits = static_cast<uint32_t>(part);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 0x01000193u;
        }
    }
    const Py_hash_t result = static_cast<int32_t>(hash);
    return result == -1 ? -2 : result;
}

int compare_parts(const VersionObject* a, const VersionObject* b) {
    for (auto part : {&VersionObject::major, &VersionObject::minor, &VersionObject::patch,
                      &VersionObject::sub}) {
        if (a->*part != b->*part) {
            return a->*part < b->*part ? -1 : 1;
        }
    }
    return 0;
}

// Only two versions of this very module compare; a version of another
// module of the family, or a tuple, is neither equal nor ordered.
PyObject* version_richcompare(PyObject* a, PyObject* b, int op) {
    if (Py_TYPE(a) != Py_TYPE(b)) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const int order = compare_parts(as_version(a), as_version(b));
    bool result;
    switch (op) {
    case Py_LT: result = order < 0; break;
    case Py_LE: result = order <= 0; break;
    case Py_EQ: result = order == 0; break;
    case Py_NE: result = order != 0; break;
    case Py_GT: result = order > 0; break;
    case Py_GE: result = order >= 0; break;
    default: Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(result);
}

}  // namespace

PyTypeObject version_type(const char* name) {
    PyTypeObject type = static_type(name, sizeof(VersionObject), nullptr);
    type.tp_dealloc = version_dealloc;
    type.tp_repr = version_repr;
    type.tp_str = version_str;
    type.tp_hash = version_hash;
    type.tp_richcompare = version_richcompare;
    type.tp_getset = version_getset;
    return type;
}

PyObject* version_new(PyTypeObject* type, const VersionSpec& spec) {
    PyRef view{PyUnicode_FromString(spec.text)};
    if (!view) {
        return nullptr;
    }
    VersionObject* version = PyObject_New(VersionObject, type);
    if (!version) {
        return nullptr;
    }
    version->major = spec.major;
    version->minor = spec.minor;
    version->patch = spec.patch;
    version->sub = spec.sub;
    version->view = view.release();
    return reinterpret_cast<PyObject*>(version);
}

int add_version_attributes(PyObject* module, PyTypeObject* type) {
    if (PyType_Ready(type) < 0) {
        return -1;
    }
    Py_INCREF(type);
    if (add_object(module, "_ModuleVersionType", reinterpret_cast<PyObject*>(type)) < 0 ||
        add_object(module, "VERSION", version_new(type, kSiblingVersion)) < 0 ||
        add_object(module, "_BACKWARD_COMPATIBILITY_THRESHOLD", version_new(type, kSiblingThreshold)) < 0) {
        return -1;
    }
    return 0;
}

PyObject* create_module(PyModuleDef* definition, PyTypeObject* version_type) {
    PyRef module{PyModule_Create(definition)};
    if (!module || add_version_attributes(module.get(), version_type) < 0) {
        return nullptr;
    }
    return module.release();
}

}  // namespace vemora::siblings
