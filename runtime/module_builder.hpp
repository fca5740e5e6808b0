// Builds one module of the generated tree from its tables: the module,
// its child modules, the readied types, the enumerations and the classes
// with their markers and static members, and the package attributes. The
// root module and every generated submodule run the same steps.
#pragma once

#include "pysh.hpp"

struct PyShEnumEntry {
    PyObject* (*build)();     // the enumeration builder (a new reference, or null)
    const char* name;         // simple name
    const char* dotted_name;  // for messages
};

struct PyShClassEntry {
    PyTypeObject* type;
    const char16_t* clr_name;  // .NET full name, for the type registry
    const char* name;          // simple name
    PyTypeObject* const* interfaces;
    int interface_count;
    bool value_type;
    int (*install_statics)();  // static members and mixed methods, or null
    const PyShEnumEntry* nested_enums;
    int nested_enum_count;
};

struct PyShChildEntry {
    PyObject* (*init)();
    const char* attribute;
};

struct PyShModuleSpec {
    PyModuleDef* definition;
    const char* package_name;  // own name for packages, the parent's for leaves
    bool is_package;
    int (*after_create)(PyObject* module);  // the root's support types, or null
    const PyShChildEntry* children;
    int child_count;
    PyTypeObject* const* ready_types;  // interfaces from elsewhere first, then own types
    int ready_count;
    const PyShEnumEntry* enums;
    int enum_count;
    const PyShClassEntry* classes;
    int class_count;
};

// The new module, or null with the initialisation error reported.
PyObject* fn_build_module(const PyShModuleSpec& spec);
