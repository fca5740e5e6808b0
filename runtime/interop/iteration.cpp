// Disposables as context managers, .NET enumerators as Python iterators,
// .NET enumerables as Python iterables, and the argument converters of the
// three abstractions.
#include "proxies.hpp"
#include "sequence.hpp"
#include "wrappers.hpp"

PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject*) {
    Py_INCREF(self);
    return self;
}

// An exception of the with block is not suppressed: None is returned.
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject*) {
    ObjectHost::get_instance().dispose(fn_handle_of(self));
    return fn_result_void();
}

PyObject* wrpPye_bltp_iter_iter(PyObject* self) {
    Py_INCREF(self);
    return self;
}

PyObject* wrpPye_bltp_iter_iternext(PyObject* self) {
    PyObject* out = nullptr;
    int32_t rc = PyHost_ph_Iter::get_instance().m_MoveNext(fn_handle_of(self), &out);
    if (rc == 0) {
        if (out && PyErr_Occurred()) Py_CLEAR(out);
        return out ? out : fn_missing_element();
    }
    Py_XDECREF(out);
    if (rc == 1) {
        PyErr_SetNone(PyExc_StopIteration);
        return nullptr;
    }
    fn_failed_code(rc, "");
    return nullptr;
}

// Every type with this slot has the enumerable proxy in its validity, so
// no instance exists while "GetEnumerator" is unbound.
PyObject* wrpPye_bltp_iterable_iter(PyObject* self) {
    PyObjectOutArg out{nullptr, 0};
    int32_t rc = PyHost_ph_Iterable::get_instance().m_GetEnumerator(fn_handle_of(self), &out);
    if (rc < 0) {
        if (out.handle) ExchangeHost::get_instance().free_instance(out.handle);
        fn_failed_code(rc, "");
        return nullptr;
    }
    return fn_result_interface(out, &wrpPye_tyds_IterWrapper);
}

namespace {

struct AbstractionTarget {
    PyTypeObject* type;
    const PyHostState& (*state)();
    int32_t (*assignable)(const VariantArg*);
    bool (*python_side)(PyObject*);  // what .NET can drive through callbacks, or null
    const char* message;
};

bool is_python_iterator(PyObject* object) {
    iternextfunc next = Py_TYPE(object)->tp_iternext;
    return next && next != &_PyObject_NextNotImplemented;
}

bool is_python_iterable(PyObject* object) {
    return Py_TYPE(object)->tp_iter || (PySequence_Check(object) && !PyDict_Check(object));
}

int convert(PyObject* object, VariantArg* out, const AbstractionTarget& t) {
    out->reserved = 0;
    if (object == Py_None) {
        out->tag = variant_tags::ColHandle;
        out->value = nullptr;
        return 1;
    }
    int kind;
    if (Py_TYPE(object) == t.type) {
        out->tag = variant_tags::ColHandle;
        out->value = fn_handle_of(object);
        return 1;
    }
    if (fn_is_this_module_clr_instance(object, &kind) && fn_contains_additional_ifc_markattr(object, t.type)) {
        out->tag = kind;
        out->value = fn_handle_of(object);
        return 1;
    }
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(object, out)) {
        if (fn_raise_host_state(t.state())) return 0;
        int32_t ok = t.assignable(out);
        if (PyErr_Occurred()) return 0;
        if (ok) return 1;
    } else if (t.python_side && t.python_side(object)) {
        // Borrowed for the call; .NET takes its own reference to keep it.
        out->tag = variant_tags::ColPyObject;
        out->value = object;
        return 1;
    }
    PyErr_Format(PyExc_TypeError, t.message, Py_TYPE(object)->tp_name);
    return 0;
}

}  // namespace

int wrpPye_conv_py_to_clr_idisposable(PyObject* object, VariantArg* out) {
    static const AbstractionTarget t{
        &wrpPye_tyds_IDisposableWrapper, wrpPye_uafn_idisposable_get_aggregate_host_state,
        [](const VariantArg* v) { return PyHost_ph_Disposable::get_instance().m_btp_IsAssignable(v); }, nullptr,
        "can't build IDisposable value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_iter(PyObject* object, VariantArg* out) {
    static const AbstractionTarget t{
        &wrpPye_tyds_IterWrapper, wrpPye_uafn_iter_get_aggregate_host_state,
        [](const VariantArg* v) { return PyHost_ph_Iter::get_instance().m_btp_IsAssignable(v); }, is_python_iterator,
        "can't build IEnumerator value from '%s'"};
    return convert(object, out, t);
}

int wrpPye_conv_py_to_clr_iterable(PyObject* object, VariantArg* out) {
    static const AbstractionTarget t{
        &wrpPye_tyds_IterableWrapper, wrpPye_uafn_iterable_get_aggregate_host_state,
        [](const VariantArg* v) { return PyHost_ph_Iterable::get_instance().m_btp_IsAssignable(v); },
        is_python_iterable, "can't build IEnumerable value from '%s'"};
    return convert(object, out, t);
}
