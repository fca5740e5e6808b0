/*
 * Carries calls between Python and .NET for the wrapper types. A call enters through fn_dispatch
 * or fn_dispatch_init, which pick an overload; the overload parses its arguments with the
 * converters here, and the fn_result functions turn what .NET returns into a Python object or an
 * error. The same pieces serve the casting builtins, the enumerations and the set-up of static
 * members. Proxies must be bound before use, and a PyHostState records whether a type and its
 * dependencies managed that. Throughout, a pending Python exception outranks the value .NET
 * returned.
 */
#include "template.hpp"

#include "identifiers.hpp"

#include <cstdarg>
#include <vector>

// ------------------------------------------------------------ host proxies

void PyShHostProxy::bind(std::initializer_list<std::pair<const char*, void**>> members) {
    // The assembly name comes from ExchangeHost, so its initialize() must have run before a proxy
    // binds.
    PyShMemberBinder binder(ExchangeHost::get_instance().get_assembly_name(), type_key_);
    for (const auto& m : members)
        if (!binder.bind(m.first, m.second)) break;
    // Copied out because the binder dies with this call. After a failure error_ names the first
    // missing member, and the slots listed after it were not written.
    not_valid_ = binder.failed();
    error_ = binder.error_msg();
}

// ------------------------------------------------------------------ validity

PyHostState fn_build_host_state(const PyShHostProxy& own, std::initializer_list<PyShIsNotValid> dependencies) {
    // The type's own binding is judged first. Dependencies are asked in order and only when it
    // succeeded, and the first invalid one supplies the message.
    PyHostState state;
    if (own.is_not_valid()) {
        state.not_valid = true;
        state.message = own.error_msg();
        return state;
    }
    for (PyShIsNotValid dependency : dependencies) {
        std::string msg;
        if (dependency(&msg)) {
            state.not_valid = true;
            state.chained = true;
            state.message = msg;
            break;
        }
    }
    return state;
}

// Returns true when the type is unusable and leaves a TypeError pending, so a caller can write: if
// raised, return the failure value. A fault taken from a dependency gets a second, general error
// on top of its message.
bool fn_raise_host_state(const PyHostState& state) {
    if (!state.not_valid) return false;
    PyErr_SetString(PyExc_TypeError, state.message.c_str());
    if (state.chained) PyShlErr_ChainFormat(PyExc_TypeError, "one or more refereced type is not initialized");
    return true;
}

// The same answer as fn_raise_host_state but without touching the Python error state. msg may be
// null when the text is not wanted.
bool fn_query_host_state(const PyHostState& state, std::string* msg) {
    if (!state.not_valid) return false;
    if (msg) *msg = state.message;
    return true;
}

// ----------------------------------------------------------------- parsing

bool fn_parse_attempt(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords,
                      PyObject** error_value, ...) {
    va_list va;
    va_start(va, error_value);
    int ok = PyArg_VaParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords), va);
    va_end(va);
    if (ok) return true;
    // With a null error_value the parser's exception simply stays pending. Otherwise it is taken
    // off the interpreter and handed to the caller, so that the next overload starts with no error
    // set.
    if (error_value) {
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        // Type and traceback are dropped, while the reference to value passes to *error_value.
        // None stands in for a missing value because run_attempts reads a null slot as: the
        // arguments did parse.
        Py_XDECREF(type);
        Py_XDECREF(traceback);
        *error_value = value ? value : (Py_INCREF(Py_None), Py_None);
    }
    return false;
}

namespace {

// Compares types directly instead of calling isinstance, so no Python-level __instancecheck__ can
// run.
bool is_instance(PyObject* object, PyTypeObject* type) {
    return Py_TYPE(object) == type || PyType_IsSubtype(Py_TYPE(object), type);
}

// The fit of an argument to a wrapper converter below: the instances it
// takes at once, or a wrapper of this module that needs .NET's answer, or
// (anything else) the converter's TypeError.
PyShFit fit_wrapper(PyObject* object, PyTypeObject* type, bool none_taken, bool subtypes, bool any_kind) {
    // These are the shortcuts of the converters further down: classes take None and subtypes,
    // values take the exact type, interfaces take None and the exact type. Keep the two in step.
    // An overload refused here although its converter would accept is tried only after the others,
    // and another overload could win the call.
    if ((none_taken && object == Py_None) || Py_TYPE(object) == type ||
        (subtypes && PyType_IsSubtype(Py_TYPE(object), type)))
        return PyShFit::kQuiet;
    int kind;
    bool wrapper = any_kind ? fn_is_instance_has_host_markattr(object, &kind) : fn_is_refobj_has_host_markattr(object);
    return wrapper ? PyShFit::kUnknown : PyShFit::kRefused;
}

// The array converter of the generic wrappers: .NET arrays are wrappers,
// lists and sized sequences cross as they are.
PyShFit fit_array(PyObject* object) {
    if (object == Py_None) return PyShFit::kQuiet;
    // Tested before the sequence check, so a wrapper that is also a sequence is still left for
    // .NET to judge.
    if (fn_is_refobj_has_host_markattr(object)) return PyShFit::kUnknown;
    // A sequence without a length slot is refused. A str has both, so it counts as a sized
    // sequence here.
    if (PyList_Check(object) || (PySequence_Check(object) && Py_TYPE(object)->tp_as_sequence->sq_length))
        return PyShFit::kQuiet;
    return PyShFit::kRefused;
}

// A stream wrapper, or None; a Python stream is told by isinstance with
// the io classes, which runs Python code.
PyShFit fit_stream(PyObject* object, PyTypeObject* type) {
    return object == Py_None || is_instance(object, type) ? PyShFit::kQuiet : PyShFit::kUnknown;
}

// Takes the address of the slot and not the class, because the enumeration is a heap type that
// fn_build_enum stores there at run time. While the slot is null nothing fits.
PyShFit fit_enum(PyObject* object, PyObject* const* slot) {
    PyTypeObject* type = reinterpret_cast<PyTypeObject*>(*slot);
    return type && is_instance(object, type) ? PyShFit::kQuiet : PyShFit::kRefused;
}

PyShFit fit_arg(PyObject* object, const PyShParam& p) {
    // Indexed by the distance from kInt8, so the four signed kinds must stay consecutive and in
    // this order; the unsigned table relies on the same for kUInt8.
    static const int64_t kSignedMax[] = {INT8_MAX, INT16_MAX, INT32_MAX, INT64_MAX};
    static const uint64_t kUnsignedMax[] = {UINT8_MAX, UINT16_MAX, UINT32_MAX, UINT64_MAX};
    // Meaningful for the wrapper and stream kinds. For kEnum the same field holds the address of a
    // slot, which is why that case casts p.type again.
    PyTypeObject* type = static_cast<PyTypeObject*>(const_cast<void*>(p.type));
    switch (p.kind) {
        case PyShArgKind::kInt8:
        case PyShArgKind::kInt16:
        case PyShArgKind::kInt32:
        case PyShArgKind::kInt64: {
            // For kInt16 the index is 1 and max is 32767, so the lower bound is -32767 - 1 =
            // -32768. Writing it this way also avoids overflow for the 64-bit kind.
            int64_t max = kSignedMax[static_cast<int>(p.kind) - static_cast<int>(PyShArgKind::kInt8)];
            return fn_fit_py_long_to_clr_signed(object, -max - 1, max);
        }
        case PyShArgKind::kUInt8:
        case PyShArgKind::kUInt16:
        case PyShArgKind::kUInt32:
        case PyShArgKind::kUInt64:
            return fn_fit_py_ulong_to_clr_unsigned(
                object, kUnsignedMax[static_cast<int>(p.kind) - static_cast<int>(PyShArgKind::kUInt8)]);
        case PyShArgKind::kFloat:
            return fn_fit_py_float_to_clr_double(object);
        case PyShArgKind::kBool:
            return fn_fit_py_bool_to_clr_bool(object);
        case PyShArgKind::kChar:
            return fn_fit_py_string_to_clr_char(object);
        case PyShArgKind::kStr:
            return fn_fit_py_string_to_clr_string(object);
        case PyShArgKind::kPath:
            return fn_fit_py_strorpath_to_clr_string(object);
        case PyShArgKind::kBytes:
        case PyShArgKind::kBuffer:
            return fn_fit_py_bytes_to_clr_bytes(object);
        case PyShArgKind::kVariant:
            return fn_fit_py_variant_to_clr_variant(object);
        case PyShArgKind::kArray:
            return fit_array(object);
        case PyShArgKind::kStream:
            return fit_stream(object, type);
        case PyShArgKind::kClass:
            return fit_wrapper(object, type, true, true, false);
        case PyShArgKind::kValue:
            return fit_wrapper(object, type, false, false, true);
        case PyShArgKind::kInterface:
            return fit_wrapper(object, type, true, false, true);
        case PyShArgKind::kEnum:
            return fit_enum(object, static_cast<PyObject* const*>(p.type));
        case PyShArgKind::kOther:
            break;
    }
    return PyShFit::kUnknown;
}

// The most parameters an overload is looked at for; one with more is
// simply run.
constexpr int kMaxFittedParams = 16;

// True when the attempt cannot parse these arguments and finding so would
// run no Python code: it is passed over, and run only if every overload
// fails, for its message. The checks follow the argument parser's order:
// too many arguments fail first; then each parameter is taken from its
// position or its keyword and converted, a missing one failing there; a
// keyword left over (unknown, or also given by position) fails last.
bool attempt_refused(PyObject* args, PyObject* kwargs, const PyShOverload& o) {
    // False means run the attempt, so anything this check cannot judge goes to the real parser.
    if (!args || !PyTuple_Check(args) || (kwargs && !PyDict_Check(kwargs)) || o.count > kMaxFittedParams) return false;
    Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    Py_ssize_t nkwargs = kwargs ? PyDict_Size(kwargs) : 0;
    // With two parameters, two positional arguments and one keyword make 3 > 2, and the overload
    // is refused without looking at a value.
    if (nargs + nkwargs > o.count) return true;
    // Borrowed references, indexed by parameter; args and kwargs keep them alive during the check.
    PyObject* by_keyword[kMaxFittedParams] = {};
    bool left_over = false;
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    // nkwargs is 0 for null kwargs, so PyDict_Next is not reached with a null dictionary.
    while (nkwargs && PyDict_Next(kwargs, &pos, &key, &value)) {
        // Other keys are looked up with Python-level hashing and equality.
        if (!PyUnicode_CheckExact(key)) return false;
        int i = 0;
        while (i < o.count && PyUnicode_CompareWithASCIIString(key, o.params[i].keyword) != 0) ++i;
        // For parameters x and y called as f(1, x=2), x matches index 0, which is below nargs = 1,
        // so it is left over. The loop below then finds y missing and refuses.
        if (i < nargs || i == o.count)
            left_over = true;
        else
            by_keyword[i] = value;
    }
    for (int i = 0; i < o.count; ++i) {
        PyObject* arg = i < nargs ? PyTuple_GET_ITEM(args, i) : by_keyword[i];
        if (!arg) return true;
        PyShFit fit = fit_arg(arg, o.params[i]);
        if (fit == PyShFit::kRefused) return true;
        // The real converter may run Python code or ask .NET for this argument, so later ones must
        // not be judged ahead of it. A refusal found at an earlier parameter has already returned.
        if (fit == PyShFit::kUnknown) return false;
    }
    return left_over;
}

// Whether a run of an attempt decided the call: a result, or the call's
// own error (no parse error to keep).
bool decided(PyObject* result, PyObject* error) {
    // Null with no parse error means that the arguments fitted and the call itself failed, with
    // its exception pending. The search must stop there, or a further overload would run on top of
    // that error.
    return result || !error;
}

// TypeError whose argument is the list of the str() of the errors, which
// it releases.
void raise_attempt_errors(PyObject** errors, int count) {
    // If the list cannot be made, the loop still runs to release the errors, and the exception
    // already pending is the one the caller sees.
    PyObject* list = PyList_New(count);
    for (int i = 0; i < count; ++i) {
        PyObject* text = list ? PyObject_Str(errors[i]) : nullptr;
        Py_DECREF(errors[i]);
        if (list) {
            // A failing str() gives up the list and keeps its own exception. With list null, the
            // remaining errors are released without calling str() again.
            if (!text) {
                Py_CLEAR(list);
                continue;
            }
            PyList_SET_ITEM(list, i, text);
        }
    }
    if (!list) return;
    PyErr_SetObject(PyExc_TypeError, list);
    Py_DECREF(list);
}

// Runs the overloads; returns the decisive result, or null with either the
// call's error or the TypeError list pending. Overloads that plainly cannot
// parse are passed over; they run only when no overload parses, so that
// the list holds every message in order, as if each had run in turn.
PyObject* run_attempts(PyObject* self, PyObject* args, PyObject* kwargs, const PyShOverload* overloads, int count) {
    // Up to 16 overloads need no heap allocation for their error slots.
    constexpr int kOnStack = 16;
    PyObject* on_stack[kOnStack];
    std::vector<PyObject*> on_heap;
    PyObject** errors = on_stack;
    if (count > kOnStack) {
        on_heap.resize(static_cast<std::size_t>(count));
        errors = on_heap.data();
    }
    // The slots must start as null: it marks an overload as not yet run, or as one whose arguments
    // parsed.
    for (int i = 0; i < count; ++i) errors[i] = nullptr;
    PyObject* result = nullptr;
    int decider = -1;
    // First pass, in declaration order, over the overloads that may fit. It ends at the first one
    // that parses, whether the call then succeeds or raises.
    for (int i = 0; i < count && decider < 0; ++i) {
        if (attempt_refused(args, kwargs, overloads[i])) continue;
        result = overloads[i].attempt(self, args, kwargs, &errors[i]);
        if (decided(result, errors[i])) decider = i;
    }
    // Say that of three overloads 0 and 2 were passed over and 1 failed to parse. This pass runs 0
    // and 2, giving errors 0, 1, 2 in order. One of them can still decide the call if it parses
    // after all.
    for (int i = 0; i < count && decider < 0; ++i) {
        if (errors[i]) continue;  // ran above
        result = overloads[i].attempt(self, args, kwargs, &errors[i]);
        if (decided(result, errors[i])) decider = i;
    }
    if (decider >= 0) {
        // Parse errors of the other overloads are dropped. The result, or the exception raised by
        // the deciding call, is left as it is.
        for (int i = 0; i < count; ++i) Py_XDECREF(errors[i]);
        return result;
    }
    raise_attempt_errors(errors, count);
    return nullptr;
}

}  // namespace

PyObject* fn_dispatch(PyObject* self, PyObject* args, PyObject* kwargs, const PyShOverload* overloads, int count) {
    return run_attempts(self, args, kwargs, overloads, count);
}

// Adapts the dispatch to the convention of __init__, 0 or -1. The object an attempt returns only
// signals success, so it is released.
int fn_dispatch_init(PyObject* self, PyObject* args, PyObject* kwargs, const PyShOverload* overloads, int count) {
    PyObject* r = run_attempts(self, args, kwargs, overloads, count);
    if (!r) return -1;
    Py_DECREF(r);
    return 0;
}

int fn_refuse_delete(PyObject* value, const char* name) {
    // Python calls a setter with a null value for del obj.name. This must be tested before the
    // value is converted.
    if (value) return 0;
    PyErr_Format(PyExc_TypeError, "cannot delete attribute '%s'", name);
    return -1;
}

// ------------------------------------------------------------------ results

PyObject* fn_result_void() {
    // A .NET exception arrives as a pending Python error, so the error state decides and not a
    // return value.
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

// Takes over the reference to result. It is released if an exception is pending, since returning
// an object with an error set is not allowed.
PyObject* fn_result_str(PyObject* result) {
    if (PyErr_Occurred()) {
        Py_XDECREF(result);
        return nullptr;
    }
    if (!result) Py_RETURN_NONE;  // a null .NET string
    return result;
}

// Bytes follow the same rules as text, so a null result becomes None.
PyObject* fn_result_bytes(PyObject* result) {
    return fn_result_str(result);
}

PyObject* fn_result_handle(void* handle, PyTypeObject* type) {
    if (PyErr_Occurred()) {
        // No wrapper will take the handle once an error is pending, so it is released here.
        if (handle) ExchangeHost::get_instance().free_instance(handle);
        return nullptr;
    }
    return fn_conv_clr_clsobj_to_py_clsobj(handle, type);
}

// Unlike fn_result_handle, this one also releases the handle when the conversion itself returns
// null. The converter comes from a sibling module and must have been loaded before.
PyObject* fn_result_sibling(void* handle, PyShConvClrToPy convert) {
    PyObject* result = PyErr_Occurred() ? nullptr : convert(handle);
    if (!result && handle) ExchangeHost::get_instance().free_instance(handle);
    return result;
}

// The result arrives as a record and not a bare handle; on a pending error the handle inside it is
// what has to be released.
PyObject* fn_result_interface(const PyObjectOutArg& out, PyTypeObject* type) {
    if (PyErr_Occurred()) {
        if (out.handle) ExchangeHost::get_instance().free_instance(out.handle);
        return nullptr;
    }
    return fn_conv_clr_ifcimpl_to_py_ifcimpl(out, type);
}

PyObject* fn_result_collection(const PyCollectionArg& out, PyTypeObject* type) {
    if (PyErr_Occurred()) {
        if (out.value && out.kind != 2) ExchangeHost::get_instance().free_instance(out.value);
        return nullptr;
    }
    return fn_conv_clr_absobj_to_py_absobj(out, type);
}

PyObject* fn_result_interface_collection(const PyCollectionArg& out, PyTypeObject* type) {
    if (PyErr_Occurred()) {
        if (out.value && out.kind != result_kinds::PythonObject) ExchangeHost::get_instance().free_instance(out.value);
        return nullptr;
    }
    return fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(out, type);
}

// Stores the new .NET object in the wrapper and follows the 0 or -1 convention of __init__.
// value_type is passed on to fn_set_wrapper_handle on both paths.
int fn_result_ctor(PyObject* self, void* handle, bool value_type) {
    if (PyErr_Occurred()) {
        if (handle) ExchangeHost::get_instance().free_instance(handle);
        // A constructor that failed leaves no object behind, not even the
        // one an earlier __init__ of the wrapper made.
        fn_set_wrapper_handle(self, nullptr, value_type);
        return -1;
    }
    fn_set_wrapper_handle(self, handle, value_type);
    return 0;
}

// ----------------------------------------------- converters of wrapper types

namespace {

// Returns 0, the failure value of an argument converter, so callers can return it directly. The
// type's build_error text must contain exactly one %s, for the name of the type received.
int build_error(PyObject* object, const PyShWrapperType& t) {
    PyErr_Format(PyExc_TypeError, t.build_error, Py_TYPE(object)->tp_name);
    return 0;
}

}  // namespace

// Follows the converter convention of 1 for success and 0 with an exception pending. None becomes
// a null handle, and a wrapper of the type or a subtype gives its handle at once. Another wrapper
// is accepted if .NET calls it assignable.
int fn_conv_py_to_clr_class(PyObject* object, void** out, const PyShWrapperType& t, int32_t (*is_assignable)(void*)) {
    if (object == Py_None) {
        *out = nullptr;
        return 1;
    }
    if (is_instance(object, t.type)) {
        *out = fn_handle_of(object);
        return 1;
    }
    void* handle;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(object, &handle)) {
        // Needed just before the .NET call: is_assignable comes from bound members, which are
        // missing if the type is not valid. The two shortcuts above do not depend on it.
        if (t.invalidate()) return 0;
        int32_t ok = is_assignable(handle);
        // Checked before ok is read, because the answer means nothing if the call raised.
        if (PyErr_Occurred()) return 0;
        if (ok) {
            *out = handle;
            return 1;
        }
    }
    return build_error(object, t);
}

// As the class converter, but None is not accepted and the shortcut needs the exact type; a
// subtype goes through .NET's answer.
int fn_conv_py_to_clr_value(PyObject* object, VariantArg* out, const PyShWrapperType& t,
                            int32_t (*is_assignable)(const VariantArg*)) {
    if (Py_TYPE(object) == t.type) {
        // Tag 1 here, where the interface converter writes 0 for its own type. The two records are
        // not interchangeable.
        out->tag = 1;
        out->value = fn_handle_of(object);
        return 1;
    }
    // The helper fills *out itself, so acceptance below needs no further write.
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(object, out)) {
        if (t.invalidate()) return 0;
        int32_t ok = is_assignable(out);
        if (PyErr_Occurred()) return 0;
        if (ok) return 1;
    }
    return build_error(object, t);
}

// None is allowed and crosses as tag 0 with a null value. Other wrappers pass either by a marker
// on the Python side or by .NET's answer.
int fn_conv_py_to_clr_interface(PyObject* object, VariantArg* out, const PyShWrapperType& t,
                                int32_t (*is_assignable)(const VariantArg*)) {
    if (object == Py_None) {
        out->tag = 0;
        out->value = nullptr;
        return 1;
    }
    if (Py_TYPE(object) == t.type) {
        out->tag = 0;
        out->value = fn_handle_of(object);
        return 1;
    }
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(object, out)) {
        // A match here accepts the object without a validity check or a call into .NET.
        if (fn_contains_additional_ifc_markattr(object, t.type)) return 1;
        if (t.invalidate()) return 0;
        int32_t ok = is_assignable(out);
        if (PyErr_Occurred()) return 0;
        if (ok) return 1;
    }
    return build_error(object, t);
}

// -------------------------------------------------------- casting builtins

namespace {

// Takes over the reference to value, which may be null, so callers can pass a fresh object and
// return the outcome directly.
PyObject* cast_result(int32_t code, PyObject* value) {
    PyObject* r = PyShCastOpResult_New(code, value);
    Py_XDECREF(value);
    return r;
}

// A status that reports failure is a failure, with or without a reason.
PyObject* failed_status(const char* what) {
    // Keeps a more specific exception if one is pending. Otherwise it sets one, because returning
    // null without an exception makes the interpreter raise SystemError.
    if (!PyErr_Occurred()) PyErr_Format(PyExc_RuntimeError, "%s failed without a reason", what);
    return nullptr;
}

// Turns a cast status into a result object: -1 is an error, 0 means the cast does not apply, and
// another code goes out together with the converted object. It takes over the handle in out and
// releases it in the first two cases.
PyObject* finish_cast(int32_t code, void* out, PyTypeObject* type) {
    if (code == -1) {
        if (out) ExchangeHost::get_instance().free_instance(out);
        return failed_status("the cast");
    }
    if (code == 0) {
        if (out) ExchangeHost::get_instance().free_instance(out);
        return cast_result(0, nullptr);
    }
    PyObject* object = fn_conv_clr_clsobj_to_py_clsobj(out, type);
    // Null with an exception is a failure. Null without one still reports the cast's code, just
    // with no value.
    if (!object) return PyErr_Occurred() ? nullptr : cast_result(code, nullptr);
    // None is swapped for a null value, so the result constructor sees one form for no object.
    if (object == Py_None) {
        Py_DECREF(object);
        return cast_result(code, nullptr);
    }
    return cast_result(code, object);
}

}  // namespace

PyObject* fn_builtin_type_of(const PyShBuiltins& b) {
    // A true answer from invalidate() means that an exception is pending and the .NET members must
    // not be called.
    if (b.invalidate()) return nullptr;
    void* out = nullptr;
    int32_t status = b.type_of(&out);
    // A status of 0 is an error only together with an exception. An exception beside another
    // status is caught in fn_result_sibling, which also releases the handle.
    if (status == 0 && PyErr_Occurred()) return nullptr;
    return fn_result_sibling(out, wrpPyl_convcaps_clr_to_py_C08ECFAB_Type);
}

PyObject* fn_builtin_cast_to(const PyShBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    VariantArg arg{0, 0, nullptr};
    // An argument that gives no handle is answered with a code 0 result, not with a null return.
    if (!fn_conv_py_obj_to_clr_gen_handle(x, &arg)) return cast_result(0, nullptr);
    void* out = nullptr;
    int32_t code = b.cast_to(&arg, &out);
    return finish_cast(code, out, b.type);
}

PyObject* fn_builtin_cast_as(const PyShBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    void* out = nullptr;
    int32_t code;
    // class_kind selects a bare handle or a variant record for crossing to .NET. Both forms use
    // the converters that refuse a null handle, unlike fn_builtin_cast_to.
    if (b.class_kind) {
        void* handle;
        if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(x, &handle)) return cast_result(0, nullptr);
        code = b.cast_as_handle(handle, &out);
    } else {
        VariantArg arg{0, 0, nullptr};
        if (!fn_conv_py_obj_to_clr_gen_not_null_handle(x, &arg)) return cast_result(0, nullptr);
        code = b.cast_as_variant(&arg, &out);
    }
    return finish_cast(code, out, b.type);
}

PyObject* fn_builtin_is_assignable(const PyShBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    // Stays 0 when x gives no handle, so a plain Python object is answered with False.
    int32_t r = 0;
    if (b.class_kind) {
        void* handle;
        if (fn_conv_py_obj_to_clr_refobj_not_null_handle(x, &handle)) r = b.is_assignable_handle(handle);
    } else {
        VariantArg arg{0, 0, nullptr};
        if (fn_conv_py_obj_to_clr_gen_not_null_handle(x, &arg)) r = b.is_assignable_variant(&arg);
    }
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(r != 0);
}

namespace {

// The object handle `_reinterpret_obj()` reads its bits from.
bool reinterpret_source(PyObject* x, void** object) {
    if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object(x, object)) return true;
    // The converter's own error is replaced by one that names the builtin and the type received.
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
                 Py_TYPE(x)->tp_name);
    return false;
}

}  // namespace

PyObject* fn_builtin_reinterpret(const PyShBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    void* object = nullptr;
    if (!reinterpret_source(x, &object)) return nullptr;
    void* out = nullptr;
    int32_t status = b.reinterpret(object, &out);
    // Success needs both a non-zero status and no pending exception. In the other cases the
    // handle, if there is one, is released before the error goes out.
    if (status != 0 && !PyErr_Occurred()) return fn_result_handle(out, b.type);
    if (out) ExchangeHost::get_instance().free_instance(out);
    return failed_status("the reinterpretation");
}

// Raises TypeError for whatever x is, naming the type of x and the target type, both cut at 100
// characters.
PyObject* fn_builtin_reinterpret_refused(PyTypeObject* type, PyObject* x) {
    PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(x)->tp_name, type->tp_name);
    return nullptr;
}

// Casts self to a type known at run time, given as a .NET Type argument. The outcome is wrapped by
// the sibling's Object converter, not by one for a fixed wrapper type.
PyObject* fn_builtin_cast_from(const PyShBuiltins& b, PyObject* self, PyObject* t) {
    void* type_handle = nullptr;
    if (!wrpPyl_trancaps_py_to_clr_C08ECFAB_Type(t, &type_handle)) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "_cast_from() expects a .Net Type argument, got a %.100s object",
                     Py_TYPE(t)->tp_name);
        return nullptr;
    }
    void* out = nullptr;
    int32_t code = b.cast_from(fn_handle_of(self), type_handle, &out);
    if (code == -1) return failed_status("the cast");
    if (code == 0) return cast_result(0, nullptr);
    PyObject* object = wrpPyl_convcaps_clr_to_py_359C4ED8_Object(out);
    if (!object && out) ExchangeHost::get_instance().free_instance(out);
    if (!object) return PyErr_Occurred() ? nullptr : cast_result(code, nullptr);
    return cast_result(code, object);
}

// Answers code 0 and no value without asking .NET.
PyObject* fn_builtin_cast_stub() {
    return PyShCastOpResult_New(0, nullptr);
}

// ----------------------------------------------------------- enumerations

PyObject* fn_build_enum(const PyShEnumSpec& spec, PyObject** slot) {
    // CPython 3.5's enum module has no IntFlag: flag sets are IntEnum there.
#if PY_VERSION_HEX >= 0x03060000
    PyShRef base(PyShImport_ImportType("enum", spec.flags ? "IntFlag" : "IntEnum"));
#else
    PyShRef base(PyShImport_ImportType("enum", "IntEnum"));
#endif
    if (!base) return nullptr;
    PyShRef members(PyTuple_New(spec.member_count));
    if (!members) return nullptr;
    // Builds (name, value) pairs, the form in which the enum classes take their members when
    // called as functions.
    for (int i = 0; i < spec.member_count; ++i) {
        // Values are stored as signed 64-bit numbers. For an unsigned enumeration the same bits
        // are read back unsigned, so a stored -1 becomes 18446744073709551615.
        PyObject* value = spec.is_unsigned ? PyLong_FromUnsignedLongLong(static_cast<uint64_t>(spec.member_values[i]))
                                           : PyLong_FromLongLong(spec.member_values[i]);
        PyObject* name = value ? PyUnicode_FromString(spec.member_names[i]) : nullptr;
        PyObject* pair = name ? Py_BuildValue("(NN)", name, value) : nullptr;
        if (!pair) {
            Py_XDECREF(value);
            return nullptr;
        }
        // The tuple takes over the reference to pair.
        PyTuple_SET_ITEM(members.get(), i, pair);
    }
    PyObject* type = PyObject_CallFunction(base.get(), "sO", spec.name, members.get());
    *slot = type;
    if (!type) return nullptr;
    // The enum module guesses the module from the calling Python frame;
    // there is none here, so name it.
    std::string dotted = spec.dotted;
    // Keeps the part before the last dot: a.b.Color gives a.b. The dotted name must contain a dot.
    PyShRef module(PyUnicode_FromStringAndSize(dotted.data(), static_cast<Py_ssize_t>(dotted.rfind('.'))));
    if (!module || PyObject_SetAttrString(type, "__module__", module.get()) < 0) {
        // Clearing the slot drops the one reference held so far, so type must not be used
        // afterwards.
        Py_CLEAR(*slot);
        return nullptr;
    }
    PyTypeObject* as_type = reinterpret_cast<PyTypeObject*>(type);
    if (!fn_set_castable_type_markattr(as_type, Py_Ellipsis)) {
        PyShlErr_TypeInitializationInternalError(kInitErrCastableMarker, spec.dotted);
        Py_CLEAR(*slot);
        return nullptr;
    }
    // A null builtins table adds nothing; otherwise the table ends at the entry whose ml_name is
    // null.
    for (PyMethodDef* def = spec.builtins; def && def->ml_name; ++def) {
        // METH_STATIC in the flags picks the kind of descriptor: static builtins take no member,
        // the others receive it as self.
        bool instance = !(def->ml_flags & METH_STATIC);
        PyShRef descr(instance ? PyShDescr_NewInstanceMethod(as_type, def) : PyShDescr_NewStaticMethod(as_type, def));
        if (!descr || PyObject_SetAttrString(type, def->ml_name, descr.get()) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrStaticMember, spec.dotted, def->ml_name);
            Py_CLEAR(*slot);
            return nullptr;
        }
    }
    Py_INCREF(type);  // the slot keeps one reference, the caller gets one
    return type;
}

bool fn_conv_py_to_clr_enum(PyObject* object, PyObject* enum_type, const char* build_error, bool is_unsigned,
                            uint64_t* out) {
    PyTypeObject* t = reinterpret_cast<PyTypeObject*>(enum_type);
    // A plain int is refused even if a member has its value. A class that was never built, seen as
    // a null enum_type, refuses everything.
    if (!enum_type || !(Py_TYPE(object) == t || PyType_IsSubtype(Py_TYPE(object), t))) {
        PyErr_Format(PyExc_TypeError, build_error, Py_TYPE(object)->tp_name);
        return false;
    }
    if (is_unsigned) {
        unsigned long long v = PyLong_AsUnsignedLongLong(object);
        // The all-ones value is both the error return and a valid number, so the pending exception
        // tells them apart. The signed branch does the same for -1.
        if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
        *out = v;
    } else {
        // Negative members are sign-extended into *out: -1 is stored as 64 one bits, whatever the
        // enumeration's width.
        long long v = PyLong_AsLongLong(object);
        if (v == -1 && PyErr_Occurred()) return false;
        *out = static_cast<uint64_t>(v);
    }
    return true;
}

// Takes over the reference to value and passes a null one through, so it can wrap a PyLong
// constructor directly. Calling the class looks the member up by value, and an IntEnum raises
// ValueError for an unknown one.
PyObject* fn_conv_clr_to_py_enum(PyObject* enum_type, PyObject* value) {
    if (!value) return nullptr;
    PyObject* member = PyObject_CallFunctionObjArgs(enum_type, value, nullptr);
    Py_DECREF(value);
    return member;
}

namespace {

// The member's integer at the underlying width.
bool enum_value(const PyShEnumBuiltins& b, PyObject* self, uint64_t* out) {
    return fn_conv_py_to_clr_enum(self, *b.type, "can't build enumeration value from '%s'", b.is_unsigned, out);
}

PyObject* enum_member(const PyShEnumBuiltins& b, uint64_t raw) {
    PyObject* v;
    // raw may carry bits above the underlying width, so it is cut to size before Python sees it.
    switch (b.width) {
        case 1:
            v = PyLong_FromLong(static_cast<uint8_t>(raw));
            break;
        case 2:
            v = b.is_unsigned ? PyLong_FromLong(static_cast<uint16_t>(raw))
                              : PyLong_FromLong(static_cast<int16_t>(raw));
            break;
        case 4:
            // With raw 0xFFFFFFFF an unsigned enumeration gives 4294967295 and a signed one -1.
            // The wrong cast would look up a member that does not exist.
            v = b.is_unsigned ? PyLong_FromUnsignedLong(static_cast<uint32_t>(raw))
                              : PyLong_FromLong(static_cast<int32_t>(raw));
            break;
        default:
            v = b.is_unsigned ? PyLong_FromUnsignedLongLong(raw) : PyLong_FromLongLong(static_cast<int64_t>(raw));
    }
    return fn_conv_clr_to_py_enum(*b.type, v);
}

// Reads the status codes as finish_cast does, but the value is a plain number, so there is no
// handle to release.
PyObject* enum_cast_finish(const PyShEnumBuiltins& b, int32_t code, uint64_t raw) {
    if (code == -1) return failed_status("the cast");
    if (code == 0) return cast_result(0, nullptr);
    PyObject* member = enum_member(b, raw);
    // If no member could be made, the exception pending from the lookup is returned and not a cast
    // result.
    if (!member) return PyErr_Occurred() ? nullptr : cast_result(code, nullptr);
    return cast_result(code, member);
}

}  // namespace

PyObject* fn_enum_builtin_type_of(const PyShEnumBuiltins& b) {
    if (b.invalidate()) return nullptr;
    void* out = nullptr;
    // The order matters: the call must finish before the error state is read, and && keeps it so.
    if (b.type_of(&out) == 0 && PyErr_Occurred()) return nullptr;
    return fn_result_sibling(out, wrpPyl_convcaps_clr_to_py_C08ECFAB_Type);
}

namespace {

// Hands a member's value to .NET and wraps the handle it gives back.
PyObject* enum_value_to_object(const PyShEnumBuiltins& b, PyObject* self, int32_t (*call)(uint64_t, void**),
                               PyShConvClrToPy wrap) {
    if (b.invalidate()) return nullptr;
    uint64_t v;
    // Reads the member's number first, so an object of the wrong type never reaches .NET.
    if (!enum_value(b, self, &v)) return nullptr;
    void* out = nullptr;
    if (call(v, &out) == 0 && PyErr_Occurred()) return nullptr;
    return wrap(out);
}

}  // namespace

PyObject* fn_enum_builtin_get_type(const PyShEnumBuiltins& b, PyObject* self) {
    return enum_value_to_object(b, self, b.get_type, wrpPyl_convcaps_clr_to_py_C08ECFAB_Type);
}

PyObject* fn_enum_builtin_as_uni_enum(const PyShEnumBuiltins& b, PyObject* self) {
    return enum_value_to_object(b, self, b.as_uni_enum, wrpPyl_convcaps_clr_to_py_738AFABA_Enum);
}

PyObject* fn_enum_builtin_cast_to(const PyShEnumBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    VariantArg arg{0, 0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(x, &arg)) return cast_result(0, nullptr);
    uint64_t raw = 0;
    int32_t code = b.cast_to(&arg, &raw);
    return enum_cast_finish(b, code, raw);
}

PyObject* fn_enum_builtin_cast_as(const PyShEnumBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    void* handle;
    // Takes a bare non-null handle, where fn_enum_builtin_cast_to passes a variant record to .NET.
    if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(x, &handle)) return cast_result(0, nullptr);
    uint64_t raw = 0;
    int32_t code = b.cast_as(handle, &raw);
    return enum_cast_finish(b, code, raw);
}

PyObject* fn_enum_builtin_reinterpret(const PyShEnumBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    void* object = nullptr;
    if (!reinterpret_source(x, &object)) return nullptr;
    uint64_t raw = 0;
    int32_t status = b.reinterpret(object, &raw);
    // As for wrapper types, a non-zero status counts as success only if no exception is pending.
    if (status != 0 && !PyErr_Occurred()) return enum_member(b, raw);
    return failed_status("the reinterpretation");
}

PyObject* fn_enum_builtin_is_assignable(const PyShEnumBuiltins& b, PyObject* x) {
    if (b.invalidate()) return nullptr;
    void* handle;
    int32_t r = 0;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(x, &handle)) r = b.is_assignable(handle);
    // An exception raised by the conversion or by .NET wins over the answer in r.
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(r != 0);
}

// ---------------------------------------------------------- static members

int fn_install_statics(PyTypeObject* type, const PyShStaticEntry* entries, int count) {
    for (int i = 0; i < count; ++i) {
        const PyShStaticEntry& e = entries[i];
        // An entry with a field becomes a static field. Without one it is a mixed method, built
        // from a class-side and an instance-side definition.
        PyShRef descr(e.field ? PyShDescr_NewStaticField(type, e.field)
                              : PyShDescr_NewMixedMethod(type, e.class_side, e.instance_side));
        // Written straight into tp_dict, because a static type refuses ordinary attribute
        // assignment. The type must have been readied, or tp_dict is still null.
        if (!descr || PyDict_SetItemString(type->tp_dict, e.name, descr.get()) < 0) {
            PyShlErr_TypeInitializationInternalError(kInitErrStaticMember, type->tp_name, e.name);
            return -1;
        }
    }
    // Needed after direct changes to tp_dict: it drops the interpreter's cached lookups, which
    // could otherwise miss the new members.
    PyType_Modified(type);
    return 0;
}

// Must run before the type is readied, since PyType_Ready reads these slots. Class and value
// wrappers share a layout and differ in the functions chosen here.
void fn_set_wrapper_slots(PyTypeObject* type, bool value_type) {
    type->tp_basicsize = sizeof(PyClrObject);
    type->tp_itemsize = 0;
    // Assigned and not added, so further flags have to be set after this call. The default set
    // does not allow Python subclasses.
    type->tp_flags = Py_TPFLAGS_DEFAULT;
    type->tp_alloc = PyType_GenericAlloc;
    type->tp_dealloc = value_type ? wrapClrStruct_tp_dealloc : wrapClrObject_tp_dealloc;
    type->tp_repr = value_type ? wrapClrStruct_str : wrapClrObject_str;
    // Hash and comparison are set together. A type that defines one without the other does not
    // inherit the missing one.
    type->tp_hash = value_type ? wrapClrStruct_hash : wrapClrObject_hash;
    type->tp_richcompare = value_type ? wrapClrStruct_tp_richcompare : wrapClrObject_tp_richcompare;
}
