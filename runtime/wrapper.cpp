#include "wrapper.hpp"

#include "convert.hpp"
#include "identifiers.hpp"
#include "markers.hpp"
#include "services.hpp"
#include "sibling_capsules.hpp"

namespace {

PyClrObject* as_clr(PyObject* o) {
    return reinterpret_cast<PyClrObject*>(o);
}

void release(void* handle, bool value_type) {
    if (!handle) return;
    const ExchangeHost& exchange = ExchangeHost::get_instance();
    if (value_type)
        exchange.free_struct(handle);
    else
        exchange.free_instance(handle);
}

void dealloc(PyObject* self, bool value_type) {
    PyClrObject* o = as_clr(self);
    // Releasing may report an error; keep whatever was pending around it.
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    release(o->handle, value_type);
    o->handle = nullptr;
    if (PyErr_Occurred()) PyErr_WriteUnraisable(self);
    PyErr_Restore(type, value, traceback);
    Py_TYPE(self)->tp_free(self);
}

// A wrapper made by __new__ alone holds no handle; nothing of it may reach
// .NET, so it hashes and prints by identity.
Py_hash_t identity_hash(PyObject* self) {
    auto p = reinterpret_cast<uintptr_t>(self);
    Py_hash_t h = static_cast<Py_hash_t>((p >> 4) | (p << (8 * sizeof(p) - 4)));
    return h == -1 ? -2 : h;
}

Py_hash_t hash(PyObject* self, bool value_type) {
    if (!fn_handle_of(self)) return identity_hash(self);
    const ObjectHost& objects = ObjectHost::get_instance();
    int32_t h = value_type ? objects.get_hash_code_of_stc(fn_handle_of(self))
                           : objects.get_hash_code_of_obj(fn_handle_of(self));
    if (PyErr_Occurred()) return -1;
    return h == -1 ? -2 : static_cast<Py_hash_t>(h);
}

PyObject* str(PyObject* self, bool value_type) {
    PyObject *kept_type = nullptr, *kept_value = nullptr, *kept_traceback = nullptr;
    bool kept = PyErr_Occurred() != nullptr;
    if (kept) PyErr_Fetch(&kept_type, &kept_value, &kept_traceback);

    const ObjectHost& objects = ObjectHost::get_instance();
    PyObject* out = nullptr;
    int32_t status = !fn_handle_of(self) ? 0
                     : value_type        ? objects.to_string_of_stc(fn_handle_of(self), &out)
                                         : objects.to_string_of_obj(fn_handle_of(self), &out);
    PyObject* result;
    if (status == 1 && out)
        result = out;
    else if (PyErr_Occurred())
        result = nullptr;
    else
        result = PyUnicode_FromFormat("<%s object at %p>", Py_TYPE(self)->tp_name, self);

    if (kept) {
        if (PyErr_Occurred()) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
        PyErr_Restore(kept_type, kept_value, kept_traceback);
    }
    return result;
}

PyObject* richcompare(PyObject* self, PyObject* other, int op, bool value_type) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    if (self == other) return PyBool_FromLong(op == Py_EQ);
    if (!fn_handle_of(self)) Py_RETURN_NOTIMPLEMENTED;
    VariantArg arg{0, 0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(other, &arg)) Py_RETURN_NOTIMPLEMENTED;
    const ObjectHost& objects = ObjectHost::get_instance();
    bool equal =
        value_type ? objects.equals_of_stc(fn_handle_of(self), &arg) : objects.equals_of_obj(fn_handle_of(self), &arg);
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

PyObject* get_type(PyObject* self, bool value_type) {
    if (!fn_require_handle(self)) return nullptr;
    const ObjectHost& objects = ObjectHost::get_instance();
    void* out = nullptr;
    int32_t status =
        value_type ? objects.get_stc_type(fn_handle_of(self), &out) : objects.get_obj_type(fn_handle_of(self), &out);
    if (status == 0 && PyErr_Occurred()) return nullptr;
    PyObject* type = wrpPyl_convcaps_clr_to_py_C08ECFAB_Type(out);
    if (!type && out) ExchangeHost::get_instance().free_instance(out);
    return type;
}

}  // namespace

void wrapClrObject_tp_dealloc(PyObject* self) {
    dealloc(self, false);
}
void wrapClrStruct_tp_dealloc(PyObject* self) {
    dealloc(self, true);
}
Py_hash_t wrapClrObject_hash(PyObject* self) {
    return hash(self, false);
}
Py_hash_t wrapClrStruct_hash(PyObject* self) {
    return hash(self, true);
}
PyObject* wrapClrObject_str(PyObject* self) {
    return str(self, false);
}
PyObject* wrapClrStruct_str(PyObject* self) {
    return str(self, true);
}
PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op) {
    return richcompare(self, other, op, false);
}
PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op) {
    return richcompare(self, other, op, true);
}
PyObject* wrapClrObject_get_type(PyObject* self, PyObject*) {
    return get_type(self, false);
}
PyObject* wrapClrStruct_get_type(PyObject* self, PyObject*) {
    return get_type(self, true);
}

int wrapClrObject_tp_init_fault(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "type has no available constructor");
    return -1;
}

PyObject* fn_py_clr_type_generic_new(void* handle, PyTypeObject* type) {
    PyObject* wrapper = type->tp_new(type, nullptr, nullptr);
    if (!wrapper) {
        // A value handle goes back through the struct release.
        release(handle, type->tp_dealloc == wrapClrStruct_tp_dealloc);
        return nullptr;
    }
    as_clr(wrapper)->handle = handle;
    return wrapper;
}

PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* type) {
    if (!handle) Py_RETURN_NONE;
    return fn_py_clr_type_generic_new(handle, type);
}

bool fn_is_this_module_clr_instance(PyObject* object, int* kind) {
    destructor d = Py_TYPE(object)->tp_dealloc;
    if (d == wrapClrObject_tp_dealloc) {
        *kind = variant_tags::TypedRef;
        return true;
    }
    if (d == wrapClrStruct_tp_dealloc) {
        *kind = variant_tags::TypedValue;
        return true;
    }
    return false;
}

bool fn_is_this_module_clr_object(PyObject* object) {
    return Py_TYPE(object)->tp_dealloc == wrapClrObject_tp_dealloc;
}

int fn_py_unknown_to_clr_unknown(PyObject* object, void** out) {
    *out = fn_handle_of(object);
    return 1;
}

PyObject* fn_py_return_none() {
    Py_RETURN_NONE;
}

void* fn_require_handle(PyObject* self) {
    void* handle = fn_handle_of(self);
    if (!handle) PyErr_Format(PyExc_ValueError, "the %.200s object is not initialized", Py_TYPE(self)->tp_name);
    return handle;
}

void fn_set_wrapper_handle(PyObject* wrapper, void* handle, bool value_type) {
    PyClrObject* o = as_clr(wrapper);
    void* old = o->handle;
    o->handle = handle;
    release(old, value_type);
}
