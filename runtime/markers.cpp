#include "markers.hpp"

#include "identifiers.hpp"
#include "records.hpp"

namespace {

bool set_marker(PyTypeObject* type, PyObject* name, PyObject* value) {
    return PyDict_SetItem(type->tp_dict, name, value) == 0;
}

// The marker in the type's own dictionary (borrowed), or null; never raises.
PyObject* own_marker(PyTypeObject* type, PyObject* name) {
    if (!type->tp_dict) return nullptr;
    PyObject* value = PyDict_GetItemWithError(type->tp_dict, name);
    if (!value) PyErr_Clear();
    return value;
}

}  // namespace

bool fn_set_obj_type_host_markattr(PyTypeObject* type) {
    return set_marker(type, PyWrpIdMarkattr_VemoraClrHost, Py_None);
}

bool fn_set_stc_type_host_markattr(PyTypeObject* type) {
    return set_marker(type, PyWrpIdMarkattr_VemoraClrHost, Py_Ellipsis);
}

bool fn_set_castable_type_markattr(PyTypeObject* type, PyObject* value) {
    return set_marker(type, PyWrpIdMarkattr_VemoraClrCastableObj, value);
}

bool fn_set_any_ifcs_markattr(PyTypeObject* type, PyObject* name, int count, PyTypeObject* const* interfaces) {
    PyShRef set(PySet_New(nullptr));
    if (!set) return false;
    for (int i = 0; i < count; ++i)
        if (PySet_Add(set.get(), reinterpret_cast<PyObject*>(interfaces[i])) < 0) return false;
    return set_marker(type, name, set.get());
}

bool fn_set_external_ancestor_markattr(PyTypeObject* type, PyTypeObject* ancestor) {
    return set_marker(type, PyWrpIdMarkattr_ExternalAncestor, reinterpret_cast<PyObject*>(ancestor));
}

bool fn_is_refobj_has_host_markattr(PyObject* object) {
    return own_marker(Py_TYPE(object), PyWrpIdMarkattr_VemoraClrHost) == Py_None;
}

bool fn_is_instance_has_host_markattr(PyObject* object, int* kind) {
    PyObject* marker = own_marker(Py_TYPE(object), PyWrpIdMarkattr_VemoraClrHost);
    if (marker == Py_None) {
        *kind = variant_tags::TypedRef;
        return true;
    }
    if (marker == Py_Ellipsis) {
        *kind = variant_tags::TypedValue;
        return true;
    }
    return false;
}

bool fn_contains_any_ifc_markattr(PyTypeObject* type, PyObject* name, PyTypeObject* interface) {
    PyObject* set = own_marker(type, name);
    if (!set || !PySet_Check(set)) return false;
    int r = PySet_Contains(set, reinterpret_cast<PyObject*>(interface));
    if (r < 0) {
        PyErr_Clear();
        return false;
    }
    return r == 1;
}

bool fn_contains_additional_ifc_markattr(PyObject* object, PyTypeObject* interface) {
    return fn_contains_any_ifc_markattr(Py_TYPE(object), PyWrpIdMarkattr_AdditionalInterfaces, interface);
}

bool fn_contains_implicit_ifc_markattr(PyTypeObject* type, PyTypeObject* interface) {
    return fn_contains_any_ifc_markattr(type, PyWrpIdMarkattr_ImplicitInterfaces, interface);
}

bool fn_has_external_ancestor_markattr(PyObject* object, PyTypeObject* ancestor) {
    return own_marker(Py_TYPE(object), PyWrpIdMarkattr_ExternalAncestor) == reinterpret_cast<PyObject*>(ancestor);
}
