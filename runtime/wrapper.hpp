// The CLR object wrapper: one Python object per .NET object reaching
// Python, holding exactly one handle, and the slot functions every
// generated type shares.
#pragma once

#include "pysh.hpp"
#include "records.hpp"

struct PyClrObject {
    PyObject_HEAD void* handle;  // owned; null until constructed
};

// Slots of reference wrappers and of value-type wrappers.
void wrapClrObject_tp_dealloc(PyObject* self);
void wrapClrStruct_tp_dealloc(PyObject* self);
Py_hash_t wrapClrObject_hash(PyObject* self);
Py_hash_t wrapClrStruct_hash(PyObject* self);
PyObject* wrapClrObject_str(PyObject* self);
PyObject* wrapClrStruct_str(PyObject* self);
PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op);
PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op);
PyObject* wrapClrObject_get_type(PyObject* self, PyObject* unused);
PyObject* wrapClrStruct_get_type(PyObject* self, PyObject* unused);
int wrapClrObject_tp_init_fault(PyObject* self, PyObject* args, PyObject* kwargs);

// A new wrapper of exactly `type` owning `handle`; on failure the handle is
// released and null returned with the error pending.
PyObject* fn_py_clr_type_generic_new(void* handle, PyTypeObject* type);
// None for a null handle, else a new wrapper of the declared type.
PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* type);

bool fn_is_this_module_clr_instance(PyObject* object, int* kind);
bool fn_is_this_module_clr_object(PyObject* object);
int fn_py_unknown_to_clr_unknown(PyObject* object, void** out);
PyObject* fn_py_return_none();

inline void* fn_handle_of(PyObject* wrapper) {
    return reinterpret_cast<PyClrObject*>(wrapper)->handle;
}
// The handle of a wrapper on which a member is called, or null with
// ValueError set when the wrapper was never constructed.
void* fn_require_handle(PyObject* self);

// Replaces the handle a wrapper holds (a second __init__ releases the first).
void fn_set_wrapper_handle(PyObject* wrapper, void* handle, bool value_type);

// A fixed stack of N temporary references handed over one after another;
// those not handed over are released.
template <unsigned N>
class PyTrPyObjStack {
public:
    PyTrPyObjStack() = default;
    PyTrPyObjStack(const PyTrPyObjStack&) = delete;
    PyTrPyObjStack& operator=(const PyTrPyObjStack&) = delete;
    ~PyTrPyObjStack() {
        for (unsigned i = cursor_; i < N; ++i) Py_XDECREF(slots_[i]);
    }
    PyObject** operator[](unsigned i) { return &slots_[i]; }
    void advance() { ++cursor_; }
    PyObject** slots() { return slots_; }

private:
    PyObject* slots_[N] = {};
    unsigned cursor_ = 0;
};
