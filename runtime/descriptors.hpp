// Descriptors and method objects for members the interpreter's own
// descriptors cannot express: static properties read on every access,
// static builtins, instance builtins reachable through the class, and
// methods with one meaning on the class and another on an instance.
#pragma once

#include "pysh.hpp"

extern PyTypeObject wrpPy_tyds_FFFFFFFF_MethodObjectType;
extern PyTypeObject wrpPy_tyds_FFFFFFFF_StaticMethodDescrType;
extern PyTypeObject wrpPy_tyds_FFFFFFFF_InstanceMethodDescrType;
extern PyTypeObject wrpPy_tyds_FFFFFFFF_MixMethodDescrType;
extern PyTypeObject wrpPy_tyds_FFFFFFFF_FieldDescrType;

// Fills the five type objects (once); readying is left to their users.
void fn_setup_descriptor_types();

PyObject* PyShCMethod_New(PyTypeObject* owner, PyMethodDef* definition, PyObject* self);
PyObject* PyShDescr_NewStaticMethod(PyTypeObject* owner, PyMethodDef* definition);
PyObject* PyShDescr_NewInstanceMethod(PyTypeObject* owner, PyMethodDef* definition);
PyObject* PyShDescr_NewMixedMethod(PyTypeObject* owner, PyMethodDef* class_definition,
                                   PyMethodDef* instance_definition);
PyObject* PyShDescr_NewStaticField(PyTypeObject* owner, PyGetSetDef* definition);
