#include "version.hpp"

#include "errors.hpp"
#include "identifiers.hpp"

#include <structmember.h>
#include <cstring>

PyTypeObject wrpPy_tyds_FFFFFFFF_ModuleVersionType = fn_static_type_base();

namespace {

PyShVersionObject* as_version(PyObject* o) {
    return reinterpret_cast<PyShVersionObject*>(o);
}

void version_dealloc(PyObject* self) {
    Py_XDECREF(as_version(self)->view);
    Py_TYPE(self)->tp_free(self);
}

PyObject* version_str(PyObject* self) {
    PyObject* view = as_version(self)->view;
    Py_INCREF(view);
    return view;
}

PyObject* version_repr(PyObject* self) {
    return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, as_version(self)->view);
}

// 32-bit FNV-1a over the four parts, each 4 bytes little-endian.
Py_hash_t version_hash(PyObject* self) {
    PyShVersionObject* v = as_version(self);
    const int32_t parts[4] = {v->major, v->minor, v->patch, v->sub};
    uint32_t h = 0x811C9DC5u;
    for (int32_t part : parts) {
        auto u = static_cast<uint32_t>(part);
        for (int byte = 0; byte < 4; ++byte) {
            h ^= (u >> (8 * byte)) & 0xFFu;
            h *= 0x01000193u;
        }
    }
    Py_hash_t result = static_cast<int32_t>(h);
    return result == -1 ? -2 : result;
}

int compare_parts(const int32_t a[4], const int32_t b[4]) {
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

void parts_of(PyObject* o, int32_t out[4]) {
    PyShVersionObject* v = as_version(o);
    out[0] = v->major;
    out[1] = v->minor;
    out[2] = v->patch;
    out[3] = v->sub;
}

PyObject* version_richcompare(PyObject* a, PyObject* b, int op) {
    if (Py_TYPE(a) != &wrpPy_tyds_FFFFFFFF_ModuleVersionType || Py_TYPE(b) != &wrpPy_tyds_FFFFFFFF_ModuleVersionType)
        Py_RETURN_NOTIMPLEMENTED;
    int32_t pa[4], pb[4];
    parts_of(a, pa);
    parts_of(b, pb);
    int c = compare_parts(pa, pb);
    bool r;
    switch (op) {
        case Py_LT:
            r = c < 0;
            break;
        case Py_LE:
            r = c <= 0;
            break;
        case Py_EQ:
            r = c == 0;
            break;
        case Py_NE:
            r = c != 0;
            break;
        case Py_GT:
            r = c > 0;
            break;
        case Py_GE:
            r = c >= 0;
            break;
        default:
            Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong(r);
}

PyObject* get_view(PyObject* self, void*) {
    return version_str(self);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyMemberDef version_members[] = {
    {const_cast<char*>("major"), T_INT, offsetof(PyShVersionObject, major), READONLY, nullptr},
    {const_cast<char*>("minor"), T_INT, offsetof(PyShVersionObject, minor), READONLY, nullptr},
    {const_cast<char*>("patch"), T_INT, offsetof(PyShVersionObject, patch), READONLY, nullptr},
    {const_cast<char*>("sub"), T_INT, offsetof(PyShVersionObject, sub), READONLY, nullptr},
    {nullptr},
};
PyGetSetDef version_getset[] = {
    {const_cast<char*>("view"), get_view, nullptr, nullptr, nullptr},
    {nullptr},
};
#pragma GCC diagnostic pop

}  // namespace

void fn_setup_version_type() {
    PyTypeObject& t = wrpPy_tyds_FFFFFFFF_ModuleVersionType;
    if (!t.tp_name) {
        t.tp_name = "vemora.psd._ModuleVersionType";
        t.tp_basicsize = sizeof(PyShVersionObject);
        t.tp_flags = Py_TPFLAGS_DEFAULT;
        t.tp_dealloc = version_dealloc;
        t.tp_str = version_str;
        t.tp_repr = version_repr;
        t.tp_hash = version_hash;
        t.tp_richcompare = version_richcompare;
        t.tp_members = version_members;
        t.tp_getset = version_getset;
        // no tp_new: instances come only from PyShVersionAttr_Create
    }
}

PyObject* PyShVersionAttr_Create(int major, int minor, int patch, int sub, const char* text) {
    fn_setup_version_type();
    if (PyType_Ready(&wrpPy_tyds_FFFFFFFF_ModuleVersionType) < 0) return nullptr;
    auto* v = PyObject_New(PyShVersionObject, &wrpPy_tyds_FFFFFFFF_ModuleVersionType);
    if (!v) return nullptr;
    v->major = major;
    v->minor = minor;
    v->patch = patch;
    v->sub = sub;
    v->view = PyUnicode_FromString(text);
    if (!v->view) {
        Py_DECREF(v);
        return nullptr;
    }
    return reinterpret_cast<PyObject*>(v);
}

PyObject* PyShVersionAttr_GetView(PyObject* version) {
    return as_version(version)->view;
}

int PyShVersionAttr_Compare(const int reference[4], PyObject* version) {
    int32_t ref[4] = {reference[0], reference[1], reference[2], reference[3]};
    int32_t ver[4];
    parts_of(version, ver);
    return compare_parts(ref, ver);
}

// A family version object: this module's own type, or another family
// module's type of the same layout and name ("vemora.<module>._ModuleVersionType").
bool fn_is_family_version(PyObject* object) {
    PyTypeObject* t = Py_TYPE(object);
    if (t == &wrpPy_tyds_FFFFFFFF_ModuleVersionType) return true;
    static const char suffix[] = "._ModuleVersionType";
    const char* name = t->tp_name;
    std::size_t len = name ? std::strlen(name) : 0;
    return len > sizeof(suffix) && std::strncmp(name, "vemora.", 7) == 0 &&
           std::strcmp(name + len - (sizeof(suffix) - 1), suffix) == 0 &&
           t->tp_basicsize == static_cast<Py_ssize_t>(sizeof(PyShVersionObject)) && t->tp_itemsize == 0 &&
           t->tp_dealloc != nullptr && PyUnicode_Check(as_version(object)->view);
}

namespace {

// A family version attribute of the module, or null (no error) when it is
// missing or of another kind.
PyObject* family_version_attr(PyObject* module, PyObject* name) {
    PyObject* attr = PyObject_GetAttr(module, name);
    if (!attr) {
        PyErr_Clear();
        return nullptr;
    }
    if (!fn_is_family_version(attr)) {
        Py_DECREF(attr);
        return nullptr;
    }
    return attr;
}

}  // namespace

PyObject* PyShImport_ImportRefModule(const char* importer, const char* dependency, const int reference[4]) {
    PyShRef module(PyImport_ImportModule(dependency));
    if (!module) {
        PyShlErr_DependencyImportError(dependency);
        return nullptr;
    }
    PyShRef version(family_version_attr(module.get(), PyWrpIdOwn_Version));
    if (!version) {
        PyErr_Format(PyExc_ImportError,
                     "Unable to import module dependencies. Cannot import the %s module. The %s module found does "
                     "not have 'VERSION' attribute to check version compatibility.",
                     dependency, dependency);
        return nullptr;
    }
    if (PyShVersionAttr_Compare(reference, version.get()) > 0) {
        PyErr_Format(PyExc_ImportError,
                     "Unable to import module dependencies. Cannot import the %s module. The %s module found has a "
                     "version ('%U') that is lower than the referenced version of that module ('%i.%i.%i.%i').",
                     dependency, dependency, PyShVersionAttr_GetView(version.get()), reference[0], reference[1],
                     reference[2], reference[3]);
        return nullptr;
    }
    PyShRef threshold(family_version_attr(module.get(), PyWrpIdOwn_BackwardCompatibilityThreshold));
    if (!threshold) {
        PyErr_Format(PyExc_ImportError,
                     "Unable to import module dependencies. Cannot import the %s module. The %s module found does "
                     "not have 'BACKWARD_COMPATIBILITY_THRESHOLD' attribute to check version compatibility.",
                     dependency, dependency);
        return nullptr;
    }
    if (PyShVersionAttr_Compare(reference, threshold.get()) < 0) {
        PyErr_Format(PyExc_ImportError,
                     "Unable to import module dependencies. Cannot import the %s module. The installed version of "
                     "the module ('%U') is not compatible with the referenced vesion of the module "
                     "('%i.%i.%i.%i'). The installed version of the module is not compatible with the module "
                     "versions < '%U'. Update dendend module '%s' to a latest version.",
                     dependency, PyShVersionAttr_GetView(version.get()), reference[0], reference[1], reference[2],
                     reference[3], PyShVersionAttr_GetView(threshold.get()), importer);
        return nullptr;
    }
    return module.release();
}
