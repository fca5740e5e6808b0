// Errors of module initialisation and the import helpers.
//
// One rule runs through all of them: a function that raises while another
// Python error is pending chains the new error onto it (the pending one
// becomes both __cause__ and __context__), so that the error at the top of
// a failed import carries the whole story down to its first cause.
#pragma once

#include "pysh.hpp"

// Raises the formatted exception, chained onto the pending one if any.
void PyShlErr_ChainFormat(PyObject* exception, const char* format, ...);
// The same with the message used as a format without arguments.
void PyShlErr_ChainOrFormat(PyObject* exception, const char* text);

void PyShlErr_ModulePyInitError(const char* module_name, int code);
void PyShlErr_ModuleInitializationInternalError(int code);
void PyShlErr_ModuleInitializationInternalError(int code, const char* name);
void PyShlErr_ModuleInitializationInternalError(int code, const char* name1, const char* name2);
void PyShlErr_TypeInitializationInternalError(int code, const char* name);
void PyShlErr_TypeInitializationInternalError(int code, const char* name1, const char* name2);
void PyShlErr_DependencyImportError(const char* module_name);
void PyShlErr_UnableToImportModule(const char* module_name);
void PyShlErr_UnableToImportType(PyObject* attribute_name, const char* module_name);
void PyShlErr_UnableToImportNestedType(const char* outer_type_name, PyObject* nested_name);
void PyShlErr_CapsuleImportError(const char* capsule_name);
void PyShlErr_EnumTypeInitialization(const char* text, const char* enum_name);

// Import helpers: new references, or null with an error pending.
PyObject* PyShImport_ImportType(const char* module_name, const char* attribute_name);
PyObject* PyShImport_ImportTypeEx(const char* module_name, const char* attribute_name);
PyObject* PyShImport_ImportTypeExV(const char* module_name, int count, ...);
// Readies the type and stores a new reference in the module: 0 or -1.
int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name);

// Module-initialisation codes.
enum : int {
    kInitErrVersion = -1001,
    kInitErrAddModule = -1002,
    kInitErrCreateModule = -1003,
    kInitErrVersionType = -1004,
    kInitErrCommonWrappers = -1005,
    kInitErrRootModule = -1006,
    kInitErrHost = -1007,
    kInitErrTennic = -1008,
    kInitErrSiblings = -1009,
    kInitErrEnum = -1013,
    kInitErrAddType = -1014,
    kInitErrReadyType = -1015,
    kInitErrHostMarker = -1016,
    kInitErrAdditionalIfcs = -1017,
    kInitErrImplicitIfcs = -1018,
    kInitErrThreshold = -1019,
    kInitErrStaticMember = -1020,
    kInitErrCastableMarker = -1021,
    kInitErrPackageAttr = -1022,
};
