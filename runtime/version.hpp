// Version objects of the module family and the dependency check.
#pragma once

#include "pysh.hpp"

struct PyShVersionObject {
    PyObject_HEAD int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t sub;
    PyObject* view;  // the text form, made from the text given at creation
};

extern PyTypeObject wrpPy_tyds_FFFFFFFF_ModuleVersionType;

// Fills the type object (once); readying is left to its users.
void fn_setup_version_type();
PyObject* PyShVersionAttr_Create(int major, int minor, int patch, int sub, const char* text);
PyObject* PyShVersionAttr_GetView(PyObject* version);  // borrowed
// Sign of (reference - version), lexicographic over the four parts.
int PyShVersionAttr_Compare(const int reference[4], PyObject* version);
// True for a version object of this module or of another family module.
bool fn_is_family_version(PyObject* object);
// Imports `dependency` and checks threshold <= reference <= VERSION.
PyObject* PyShImport_ImportRefModule(const char* importer, const char* dependency, const int reference[4]);
