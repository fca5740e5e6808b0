// Value conversion between Python and the forms that cross to .NET.
//
// Converters from Python follow the argument parser's converter protocol:
// (object, out) returning 1, or 0 with a Python error set. Builders from
// .NET return a new reference, or null with a Python error set.
#pragma once

#include "pysh.hpp"
#include "records.hpp"

// ------------------------------------------------------------ fitting

// What a look at an argument tells about its conversion, without running
// Python code, raising or touching the object: overload dispatch uses it
// to pass over the attempts that cannot parse without paying for their
// exceptions.
enum class PyShFit {
    kRefused,  // the converter fails, and runs no Python code doing so
    kQuiet,    // the converter runs no Python code (it may still fail)
    kUnknown,  // it may run Python code, or no cheap look tells
};

PyShFit fn_fit_py_long_to_clr_signed(PyObject* object, int64_t min, int64_t max);
PyShFit fn_fit_py_ulong_to_clr_unsigned(PyObject* object, uint64_t max);
PyShFit fn_fit_py_float_to_clr_double(PyObject* object);
PyShFit fn_fit_py_bool_to_clr_bool(PyObject* object);
PyShFit fn_fit_py_string_to_clr_char(PyObject* object);
PyShFit fn_fit_py_string_to_clr_string(PyObject* object);
PyShFit fn_fit_py_strorpath_to_clr_string(PyObject* object);
// Both byte converters: bytes and buffers .NET writes into.
PyShFit fn_fit_py_bytes_to_clr_bytes(PyObject* object);
PyShFit fn_fit_py_variant_to_clr_variant(PyObject* object);

// ------------------------------------------------------------- scalars

// 1 an integer, 0 not an integer, -1 the test failed (error set).
int PyShLong_Check(PyObject* object);

int fn_conv_py_long_to_clr_int8(PyObject* object, int8_t* out);
int fn_conv_py_long_to_clr_int16(PyObject* object, int16_t* out);
int fn_conv_py_long_to_clr_int32(PyObject* object, int32_t* out);
int fn_conv_py_long_to_clr_int64(PyObject* object, int64_t* out);
int fn_conv_py_ulong_to_clr_uint8(PyObject* object, uint8_t* out);
int fn_conv_py_ulong_to_clr_uint16(PyObject* object, uint16_t* out);
int fn_conv_py_ulong_to_clr_uint32(PyObject* object, uint32_t* out);
int fn_conv_py_ulong_to_clr_uint64(PyObject* object, uint64_t* out);
int fn_conv_py_float_to_clr_double(PyObject* object, double* out);
int fn_conv_py_float_to_clr_float(PyObject* object, float* out);
int fn_conv_py_bool_to_clr_bool(PyObject* object, bool* out);
int fn_conv_py_string_to_clr_char(PyObject* object, uint16_t* out);

// --------------------------------------------------------------- strings

int fn_conv_py_string_to_clr_string(PyObject* object, PyStringArg* out);
int fn_conv_py_string_to_clr_string_value(PyObject* object, PyStringArg* out);

struct PyEphStrArg {
    PyStringArg str;
    PyObject* owner;  // a temporary str made from a path-like object, or null
};

class PyEphStrArgBuilder {
public:
    PyEphStrArgBuilder() = default;
    PyEphStrArgBuilder(const PyEphStrArgBuilder&) = delete;
    PyEphStrArgBuilder& operator=(const PyEphStrArgBuilder&) = delete;
    ~PyEphStrArgBuilder() { Py_XDECREF(arg_.owner); }
    PyEphStrArg* get() { return &arg_; }
    const PyStringArg* str() const { return &arg_.str; }

private:
    PyEphStrArg arg_{{0, 0, nullptr}, nullptr};
};

int fn_conv_py_strorpath_to_clr_string(PyObject* object, PyEphStrArgBuilder* out);

// ----------------------------------------------------------------- bytes

inline bool fn_has_buffer_procs(PyObject* object) {
    PyBufferProcs* procs = Py_TYPE(object)->tp_as_buffer;
    return procs && procs->bf_getbuffer;
}

class PyBytesArgBuilder {
public:
    PyBytesArgBuilder() = default;
    PyBytesArgBuilder(const PyBytesArgBuilder&) = delete;
    PyBytesArgBuilder& operator=(const PyBytesArgBuilder&) = delete;
    ~PyBytesArgBuilder() {
        if (info_.acquired) PyBuffer_Release(&view_);
    }
    Py_buffer* get_view() { return &view_; }
    PyBytesArg* get_info() { return &info_; }

private:
    Py_buffer view_{};
    PyBytesArg info_{0, -1, nullptr};
};

// `writable` asks for a writable view (buffers .NET fills).
int fn_read_py_buffer(PyObject* object, Py_buffer* view, PyBytesArg* info, bool writable = false);
int fn_conv_py_bytes_to_clr_bytes_value(PyObject* object, Py_buffer* view, PyBytesArg* info);
int fn_conv_py_bytes_to_clr_bytes(PyObject* object, PyBytesArgBuilder* out);
// A buffer .NET writes into: None or a writable buffer-protocol object.
int fn_conv_py_buffer_to_clr_bytes(PyObject* object, PyBytesArgBuilder* out);

// --------------------------------------------------------- date and time

int fn_conv_py_datetime_to_clr_datetime(PyObject* object, int64_t* out);
int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* object, int64_t out[2]);
int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* object, int64_t* out);
PyObject* fn_conv_clr_datetime_to_py_datetime(const int64_t value[2]);
PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(const int64_t value[2]);
PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks);
PyObject* fn_write_py_timezone(const char16_t* name, int32_t name_length, int64_t offset);
int32_t fn_read_py_vers_datetime(PyObject* object, int64_t out[2]);
int32_t fn_read_py_vers_date(PyObject* object, int64_t* out);
int32_t fn_read_py_vers_time(PyObject* object, int64_t out[2]);
int32_t fn_read_py_datetimedelta(PyObject* object, int64_t* out);

// --------------------------------------------------------------- decimal

int fn_conv_py_decimal_to_clr_decimal(PyObject* object, uint32_t out[4]);
int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* tuple, uint32_t out[4]);
int fn_conv_py_decimal_obj_to_clr_decimal(PyObject* decimal, uint32_t out[4]);
// Consumes the mantissa: its three words are zero afterwards.
PyObject* fn_conv_clr_decimal_to_py_decimal(uint32_t value[4]);

// ------------------------------------------------- variants and handles

int fn_conv_py_variant_to_clr_variant(PyObject* object, VariantArg* out);
bool fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* object, void** handle);
bool fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* object, VariantArg* out);
bool fn_conv_py_obj_to_clr_gen_handle(PyObject* object, VariantArg* out);
PyObject* fn_conv_clr_vlarr_to_py_vlarr(const VariantArg& result, PyTypeObject* class_type, PyTypeObject* struct_type);

using PyShConverter = int (*)(PyObject*, void*);

struct PyNullableArg {
    uint32_t has_value;
    PyShConverter converter;
    void* output;
};
int fn_conv_py_nullable_to_clr_nullable(PyObject* object, PyNullableArg* out);

struct PyParamByRef {
    PyObject* list;  // borrowed
    PyShConverter converter;
    void* output;
};
int fn_conv_py_parbyref_to_clr_parbyref(PyObject* object, PyParamByRef* out);
// Takes over `value`: 0, or -1 with an error pending.
int fn_push_parbyref_outvalue(PyObject* list, PyObject* value);

int fn_conv_py_uuid_to_clr_guid(PyObject* object, uint8_t out[16]);
void fn_conv_py_uuid_to_clr_guid_value(PyObject* uuid, uint8_t out[16]);
PyObject* fn_conv_clr_guid_to_py_uuid(const uint8_t value[16]);

struct PySysVersionArg {
    int32_t count;  // -1 for None
    int32_t parts[4];
};
int fn_conv_py_tuple_to_clr_version(PyObject* object, PySysVersionArg* out);
PyObject* fn_conv_clr_version_to_py_tuple(const PySysVersionArg& value);
