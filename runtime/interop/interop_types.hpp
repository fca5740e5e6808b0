// How the interop and generic wrapper types are made: static type objects
// with the CLR object wrapper's release, hash and comparison, the
// constructor fault, no string form and the version-tag flag only, so
// that they cannot be subclassed from Python.
#pragma once

#include "../pysh.hpp"

struct PyShInteropTypeSlots {
    const char* name;
    Py_ssize_t basic_size;  // 0: the CLR object wrapper
    newfunc new_slot;
    getiterfunc iter;
    iternextfunc iternext;
    PySequenceMethods* sequence;
    PyMappingMethods* mapping;
    PyGetSetDef* properties;
    PyMethodDef* methods;
    PyTypeObject* base;
};

PyTypeObject fn_interop_type(const PyShInteropTypeSlots& slots);

// A method-table entry for any of the interpreter's calling conventions.
template <class F>
PyCFunction fn_method(F* f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// A one-property table (a read-only attribute) per getter.
template <getter Get>
PyGetSetDef* fn_property_table(const char* name) {
    static PyGetSetDef table[] = {{const_cast<char*>(name), Get, nullptr, nullptr, nullptr},
                                  {nullptr, nullptr, nullptr, nullptr, nullptr}};
    return table;
}
