// Untyped arguments, wrapper handles, nullable and by-reference
// parameters, GUIDs and version numbers.
#include "convert.hpp"

#include "errors.hpp"
#include "identifiers.hpp"
#include "markers.hpp"
#include "wrapper.hpp"

#include <datetime.h>
#include <cstring>

namespace {

// The conversion below computes kRefHandle and kValueHandle as kind + 1 and never names them, so
// they must stay 1 and 2 to match kinds 0 and 1.
enum VariantTag : int32_t {
    kNone = 0,
    kRefHandle = 1,
    kValueHandle = 2,
    kStr = 3,
    kBuffer = 4,
    kBool = 5,
    kInt = 6,
    kFloat = 7,
    kDecimal = 8,
    kDecimalTuple = 9,
    kDateTime = 10,
    kDate = 11,
    kTime = 12,
    kTimeDelta = 13,
    kUuid = 14,
    kList = 15,
    kTuple = 16,
};

// 1 instance, 0 not, -1 error (import or instance test failed).
int is_instance_of(PyObject* object, const char* module, const char* type) {
    PyShRef t(PyShImport_ImportType(module, type));
    if (!t) return -1;
    return PyObject_IsInstance(object, t.get());
}

}  // namespace

// Returns 1 on success and 0 on failure. The order of the tests matters where types inherit from
// each other: bool comes before int and datetime before date, or True and a datetime would get the
// wrong tag. No reference is taken, so out->value is borrowed from the caller.
int fn_conv_py_variant_to_clr_variant(PyObject* object, VariantArg* out) {
    out->value = object;
    if (object == Py_None) {
        out->tag = kNone;
        return 1;
    }
    if (PyBool_Check(object)) {
        out->tag = kBool;
        return 1;
    }
    int r = PyShLong_Check(object);
    if (r < 0) return 0;
    if (r) {
        out->tag = kInt;
        return 1;
    }
    if (PyFloat_Check(object)) {
        out->tag = kFloat;
        return 1;
    }
    static const struct {
        const char* module;
        const char* type;
        int32_t tag;
    } kStandardTypes[] = {
        {"decimal", "DecimalTuple", kDecimalTuple}, {"decimal", "Decimal", kDecimal}, {"uuid", "UUID", kUuid}};
    // The instance test lets subclasses match too. DecimalTuple needs its own entry because it is
    // a named tuple, which the exact tuple test below turns away.
    for (const auto& t : kStandardTypes) {
        r = is_instance_of(object, t.module, t.type);
        if (r < 0) return 0;
        if (r) {
            out->tag = t.tag;
            return 1;
        }
    }
    // The datetime check macros read this per-file pointer, so it has to be set before the first
    // of them runs.
    PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
    if (!PyDateTimeAPI) return 0;
    if (PyDelta_Check(object)) {
        out->tag = kTimeDelta;
        return 1;
    }
    if (PyDateTime_Check(object)) {
        out->tag = kDateTime;
        return 1;
    }
    if (PyDate_Check(object)) {
        out->tag = kDate;
        return 1;
    }
    if (PyTime_Check(object)) {
        out->tag = kTime;
        return 1;
    }
    if (PyUnicode_Check(object)) {
        out->tag = kStr;
        return 1;
    }
    if ((PyBytes_Check(object) || PyByteArray_Check(object) || Py_TYPE(object) == &PyMemoryView_Type) &&
        fn_has_buffer_procs(object)) {
        out->tag = kBuffer;
        return 1;
    }
    if (PyList_CheckExact(object)) {
        out->tag = kList;
        return 1;
    }
    if (PyTuple_CheckExact(object)) {
        out->tag = kTuple;
        return 1;
    }
    int kind;
    // A wrapper whose handle is null does not count as a variant: the condition fails and control
    // reaches the TypeError.
    if ((fn_is_this_module_clr_instance(object, &kind) || fn_is_instance_has_host_markattr(object, &kind)) &&
        fn_handle_of(object)) {
        // Kind 0 becomes kRefHandle (1) and kind 1 becomes kValueHandle (2), since 0 already means
        // None here. The value is now the handle, not the Python object.
        out->tag = kind + 1;
        out->value = fn_handle_of(object);
        return 1;
    }
    PyErr_SetString(PyExc_TypeError, "unknown variant type");
    return 0;
}

// Judges the argument without converting it. Strings, lists and wrappers get kUnknown although the
// conversion above has tags for them, and so does a subclass of int.
PyShFit fn_fit_py_variant_to_clr_variant(PyObject* object) {
    // The tests above up to float run no Python code; the standard types
    // after them are imported.
    if (object == Py_None || PyBool_Check(object) || PyLong_CheckExact(object) || PyFloat_Check(object))
        return PyShFit::kQuiet;
    return PyShFit::kUnknown;
}

bool fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* object, void** handle) {
    if (!fn_is_refobj_has_host_markattr(object)) return false;
    *handle = fn_handle_of(object);
    return true;
}

// Stores the bare kind as the tag, without the + 1 of the variant conversion, so the result must
// not be read with the VariantTag numbers.
bool fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* object, VariantArg* out) {
    int kind;
    if (!fn_is_instance_has_host_markattr(object, &kind)) return false;
    out->tag = kind;
    out->value = fn_handle_of(object);
    return true;
}

// None passes as a null handle and leaves out->tag as it was, so a reader must test value before
// tag.
bool fn_conv_py_obj_to_clr_gen_handle(PyObject* object, VariantArg* out) {
    if (object == Py_None) {
        out->value = nullptr;
        return true;
    }
    return fn_conv_py_obj_to_clr_gen_not_null_handle(object, out);
}

// Reads the bare kind numbering: tag 0 selects class_type and any other tag struct_type. A null
// value gives None whatever the tag.
PyObject* fn_conv_clr_vlarr_to_py_vlarr(const VariantArg& result, PyTypeObject* class_type, PyTypeObject* struct_type) {
    if (!result.value) Py_RETURN_NONE;
    return fn_py_clr_type_generic_new(result.value, result.tag == 0 ? class_type : struct_type);
}

// None succeeds without writing anything, so the caller has to set has_value to 0 beforehand. It
// becomes 1 only after the inner converter has returned exactly 1, so a failed conversion never
// looks like a present value.
int fn_conv_py_nullable_to_clr_nullable(PyObject* object, PyNullableArg* out) {
    if (object == Py_None) return 1;
    if (out->converter(object, out->output) != 1) return 0;
    out->has_value = 1;
    return 1;
}

namespace {

int byref_type_error(PyObject* object) {
    PyErr_Format(PyExc_TypeError, "argument should be empty list or list contains default value, not '%.200s'",
                 Py_TYPE(object)->tp_name);
    return 0;
}

}  // namespace

// The list serves as a box: [5] passes 5 to the converter, while [] and [None] succeed and leave
// out->output untouched, so the caller has to preset it. Elements after the first are ignored.
// out->list is borrowed.
int fn_conv_py_parbyref_to_clr_parbyref(PyObject* object, PyParamByRef* out) {
    if (!PyList_CheckExact(object)) return byref_type_error(object);
    out->list = object;
    if (PyList_GET_SIZE(object) == 0) return 1;
    PyObject* first = PyList_GET_ITEM(object, 0);
    if (first == Py_None) return 1;
    Py_INCREF(first);  // the converter may run Python code that changes the list
    int ok = out->converter(first, out->output);
    Py_DECREF(first);
    return ok == 1 ? 1 : 0;
}

int fn_push_parbyref_outvalue(PyObject* list, PyObject* value) {
    if (PyList_GET_SIZE(list) > 0) {
        if (PyList_SetItem(list, 0, value) < 0) return -1;  // steals even on failure
        return 0;
    }
    int r = PyList_Append(list, value);
    // PyList_Append takes a reference of its own, unlike PyList_SetItem, so the caller's is
    // dropped here, also on failure.
    Py_DECREF(value);
    return r;
}

// Reports failure through the Python error indicator alone and then leaves out unwritten. bytes_le
// holds the first three fields in little-endian order, as a Guid does:
// 00112233-4455-6677-8899-aabbccddeeff starts with 33 22 11 00 55 44 77 66.
void fn_conv_py_uuid_to_clr_guid_value(PyObject* uuid, uint8_t out[16]) {
    PyShRef bytes(PyObject_GetAttr(uuid, PyWrpIdUuid_BytesLe));
    if (!bytes) return;
    if (!PyBytes_Check(bytes.get()) || PyBytes_GET_SIZE(bytes.get()) != 16) {
        PyErr_SetString(PyExc_ValueError, "bytes_le must be 16 bytes");
        return;
    }
    std::memcpy(out, PyBytes_AS_STRING(bytes.get()), 16);
}

int fn_conv_py_uuid_to_clr_guid(PyObject* object, uint8_t out[16]) {
    int r = is_instance_of(object, "uuid", "UUID");
    if (r < 0) return 0;
    if (!r) {
        PyErr_Format(PyExc_TypeError, "can't build Guid from '%s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    fn_conv_py_uuid_to_clr_guid_value(object, out);
    // The copy above returns nothing, so the indicator decides; an exception already pending on
    // entry would turn a good conversion into a failure.
    return PyErr_Occurred() ? 0 : 1;
}

PyObject* fn_conv_clr_guid_to_py_uuid(const uint8_t value[16]) {
    PyShRef uuid_type(PyShImport_ImportType("uuid", "UUID"));
    if (!uuid_type) return nullptr;
    PyShRef args(PyTuple_New(0));
    if (!args) return nullptr;
    PyShRef kwargs(Py_BuildValue("{s:y#}", "bytes_le", reinterpret_cast<const char*>(value), Py_ssize_t{16}));
    if (!kwargs) return nullptr;
    return PyObject_Call(uuid_type.get(), args.get(), kwargs.get());
}

// None gives count -1, and (1, 2, 3) gives count 3. count is written last, so a failure leaves it
// unchanged although some parts may already be overwritten.
int fn_conv_py_tuple_to_clr_version(PyObject* object, PySysVersionArg* out) {
    if (object == Py_None) {
        out->count = -1;
        return 1;
    }
    if (!PyTuple_Check(object)) {
        PyErr_Format(PyExc_TypeError, "a tuple or None is required, not '%.200s'", Py_TYPE(object)->tp_name);
        return 0;
    }
    Py_ssize_t n = PyTuple_GET_SIZE(object);
    if (n < 2 || n > 4) {
        PyErr_Format(PyExc_ValueError,
                     "a version number tuple must contains at least 2 and at most %zd elements (%zd given)",
                     Py_ssize_t{4}, n);
        return 0;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = PyTuple_GET_ITEM(object, i);
        if (!PyLong_Check(item)) {
            PyErr_Format(PyExc_ValueError, "an element of a version number tuple must be integer, not %.200s",
                         Py_TYPE(item)->tp_name);
            return 0;
        }
        long long v = PyLong_AsLongLong(item);
        // -1 is a legal result as well as the error mark, so the indicator tells them apart: the
        // integer -1 goes on to the range test, one beyond 64 bits ends here.
        if (v == -1 && PyErr_Occurred()) return 0;
        if (v < 0) {
            PyErr_Format(PyExc_ValueError,
                         "an element of a version number tuple must be greater or equal zero, not %zd",
                         static_cast<Py_ssize_t>(v));
            return 0;
        }
        // Parts cross as 32-bit numbers; larger ones are refused, not cut.
        if (v > INT32_MAX) {
            PyErr_Format(PyExc_OverflowError, "value '%li' is out of the INT32 range", static_cast<long>(v));
            return 0;
        }
        out->parts[i] = static_cast<int32_t>(v);
    }
    out->count = static_cast<int32_t>(n);
    return 1;
}

PyObject* fn_conv_clr_version_to_py_tuple(const PySysVersionArg& value) {
    if (value.count < 0) Py_RETURN_NONE;
    int32_t n = value.count > 4 ? 4 : value.count;
    PyShRef tuple(PyTuple_New(n));
    if (!tuple) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        PyObject* part = PyLong_FromLong(value.parts[i]);
        if (!part) return nullptr;
        PyTuple_SET_ITEM(tuple.get(), i, part);
    }
    return tuple.release();
}
