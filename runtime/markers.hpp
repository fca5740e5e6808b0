// Marker attributes: entries in a type's own dictionary that say whether
// its objects are wrappers of this module, of which kind, and which
// interfaces the class implements.
#pragma once

#include "pysh.hpp"

bool fn_set_obj_type_host_markattr(PyTypeObject* type);
bool fn_set_stc_type_host_markattr(PyTypeObject* type);
bool fn_set_castable_type_markattr(PyTypeObject* type, PyObject* value);
bool fn_set_any_ifcs_markattr(PyTypeObject* type, PyObject* name, int count, PyTypeObject* const* interfaces);
bool fn_set_external_ancestor_markattr(PyTypeObject* type, PyTypeObject* ancestor);

bool fn_is_refobj_has_host_markattr(PyObject* object);
bool fn_is_instance_has_host_markattr(PyObject* object, int* kind);
bool fn_contains_any_ifc_markattr(PyTypeObject* type, PyObject* name, PyTypeObject* interface);
bool fn_contains_additional_ifc_markattr(PyObject* object, PyTypeObject* interface);
bool fn_contains_implicit_ifc_markattr(PyTypeObject* type, PyTypeObject* interface);
bool fn_has_external_ancestor_markattr(PyObject* object, PyTypeObject* ancestor);
