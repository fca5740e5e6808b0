// What generated types share: host-proxy binding, validity records,
// argument parsing and overload dispatch, result conversion, the argument
// converters of wrapper types, the casting builtins and enumerations.
// Generated code is mostly tables and one-line calls into this file.
#pragma once

#include "convert.hpp"
#include "descriptors.hpp"
#include "errors.hpp"
#include "markers.hpp"
#include "module_builder.hpp"
#include "services.hpp"
#include "sibling_capsules.hpp"
#include "type_registry.hpp"
#include "wrapper.hpp"

#include <initializer_list>
#include <string>
#include <utility>

// ------------------------------------------------------------ host proxies

class PyShHostProxy {
public:
    bool is_not_valid() const { return not_valid_; }
    const std::string& error_msg() const { return error_; }

protected:
    explicit PyShHostProxy(const char* type_key) : type_key_(type_key) {}
    template <class F>
    static std::pair<const char*, void**> member(const char* key, F& slot) {
        return {key, reinterpret_cast<void**>(&slot)};
    }
    // Binds the members in order, stopping at the first that is missing.
    void bind(std::initializer_list<std::pair<const char*, void**>> members);

private:
    const char* type_key_;
    bool not_valid_ = false;
    std::string error_;
};

// ------------------------------------------------------------------ validity

using PyShIsNotValid = bool (*)(std::string* msg);

// The aggregate record: the own proxy first, then each dependency (base
// class, services, reused classes, base interfaces) in order.
PyHostState fn_build_host_state(const PyShHostProxy& own, std::initializer_list<PyShIsNotValid> dependencies);
// Raises the record's TypeError (with the chained one where it says so);
// true when not valid.
bool fn_raise_host_state(const PyHostState& state);
// Copies the message when not valid; true when not valid.
bool fn_query_host_state(const PyHostState& state, std::string* msg);

// ----------------------------------------------------------------- parsing

using PyShAttempt = PyObject* (*)(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** error_value);

// Parses one attempt. On failure with `error_value` given, the parse error
// is taken out of the interpreter into *error_value (the next attempt
// runs); without it the error stays pending.
bool fn_parse_attempt(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords,
                      PyObject** error_value, ...);

// How a parameter's converter treats an argument, as far as a look at it
// can tell without running Python code: dispatch passes over the
// overloads whose arguments plainly do not fit.
enum class PyShArgKind : uint8_t {
    kOther,  // nothing can be told
    // The integers, signed then unsigned, each by width.
    kInt8,
    kInt16,
    kInt32,
    kInt64,
    kUInt8,
    kUInt16,
    kUInt32,
    kUInt64,
    kFloat,  // float and double
    kBool,
    kChar,
    kStr,
    kPath,
    kBytes,
    kBuffer,
    kVariant,
    kArray,
    kStream,     // type: the stream wrapper type
    kClass,      // type: the wrapper type
    kValue,      // type: the wrapper type
    kInterface,  // type: the wrapper type
    kEnum,       // type: the slot that holds the enumeration class
};

struct PyShParam {
    const char* keyword;
    PyShArgKind kind;
    const void* type;
};

// One overload: its attempt and the parameters the attempt parses.
struct PyShOverload {
    PyShAttempt attempt;
    const PyShParam* params;
    int count;
};

// Tries the overloads in order; the first that parses decides. When none
// parses: TypeError whose argument is the list of their messages.
PyObject* fn_dispatch(PyObject* self, PyObject* args, PyObject* kwargs, const PyShOverload* overloads, int count);
int fn_dispatch_init(PyObject* self, PyObject* args, PyObject* kwargs, const PyShOverload* overloads, int count);

template <class F>
PyShConverter fn_converter(F* f) {
    return reinterpret_cast<PyShConverter>(f);
}

// The sibling drawing module's GraphicsUnit read by its own converter into
// an int32, as an "O&" converter of its own (the capsule's is a variable).
inline int fn_conv_py_sketra_graphics_unit(PyObject* object, int32_t* value) {
    return wrpPyl_convcaps_py_to_clr_0C3D3D49_GraphicsUnit(object, value);
}

// Refuses deleting a property before any conversion.
int fn_refuse_delete(PyObject* value, const char* name);

// ------------------------------------------------------------------ results

inline bool fn_call_failed() {
    return PyErr_Occurred() != nullptr;
}
PyObject* fn_result_void();
PyObject* fn_result_str(PyObject* result);
PyObject* fn_result_bytes(PyObject* result);
PyObject* fn_result_handle(void* handle, PyTypeObject* type);
// A handle .NET made for a sibling module, through that module's converter;
// when the call failed or the converter refuses, the handle is released.
PyObject* fn_result_sibling(void* handle, PyShConvClrToPy convert);
PyObject* fn_result_interface(const PyObjectOutArg& out, PyTypeObject* type);
PyObject* fn_result_collection(const PyCollectionArg& out, PyTypeObject* type);
PyObject* fn_result_interface_collection(const PyCollectionArg& out, PyTypeObject* type);
// Stores a constructed handle in the wrapper: 0, or -1 when the call failed.
int fn_result_ctor(PyObject* self, void* handle, bool value_type);

// ----------------------------------------------- converters of wrapper types

struct PyShWrapperType {
    PyTypeObject* type;
    bool (*invalidate)();     // raises when not valid
    const char* build_error;  // "can't build X value from '%s'"
};

int fn_conv_py_to_clr_class(PyObject* object, void** out, const PyShWrapperType& t,
                            int32_t (*is_assignable)(void* handle));
int fn_conv_py_to_clr_value(PyObject* object, VariantArg* out, const PyShWrapperType& t,
                            int32_t (*is_assignable)(const VariantArg*));
int fn_conv_py_to_clr_interface(PyObject* object, VariantArg* out, const PyShWrapperType& t,
                                int32_t (*is_assignable)(const VariantArg*));

// -------------------------------------------------------- casting builtins

struct PyShBuiltins {
    PyTypeObject* type;
    bool (*invalidate)();
    bool class_kind;  // classes take reference wrappers in _cast_as and _is_assignable
    int32_t (*type_of)(void** out);
    int32_t (*cast_to)(const VariantArg* source, void** out);
    int32_t (*reinterpret)(void* object, void** out);
    int32_t (*cast_as_handle)(void* handle, void** out);
    int32_t (*cast_as_variant)(const VariantArg* source, void** out);
    int32_t (*is_assignable_handle)(void* handle);
    int32_t (*is_assignable_variant)(const VariantArg* source);
    int32_t (*cast_from)(void* self, void* type, void** out);
};

PyObject* fn_builtin_type_of(const PyShBuiltins& b);
PyObject* fn_builtin_cast_to(const PyShBuiltins& b, PyObject* x);
PyObject* fn_builtin_cast_as(const PyShBuiltins& b, PyObject* x);
PyObject* fn_builtin_is_assignable(const PyShBuiltins& b, PyObject* x);
PyObject* fn_builtin_reinterpret(const PyShBuiltins& b, PyObject* x);
PyObject* fn_builtin_reinterpret_refused(PyTypeObject* type, PyObject* x);
PyObject* fn_builtin_cast_from(const PyShBuiltins& b, PyObject* self, PyObject* t);
PyObject* fn_builtin_cast_stub();

// ----------------------------------------------------------- enumerations

struct PyShEnumSpec {
    const char* name;    // .NET simple name
    const char* dotted;  // for messages
    bool flags;          // IntFlag rather than IntEnum
    bool is_unsigned;
    const char* const* member_names;
    const int64_t* member_values;
    int member_count;
    PyMethodDef* builtins;  // the eight, in order
};

// Builds the class and stores it in *slot: a new reference, or null.
PyObject* fn_build_enum(const PyShEnumSpec& spec, PyObject** slot);
// The member's integer, or false with TypeError "can't build ...".
bool fn_conv_py_to_clr_enum(PyObject* object, PyObject* enum_type, const char* build_error, bool is_unsigned,
                            uint64_t* out);
PyObject* fn_conv_clr_to_py_enum(PyObject* enum_type, PyObject* value);

struct PyShEnumBuiltins {
    PyObject** type;
    bool (*invalidate)();
    bool is_unsigned;
    int width;  // bytes of the underlying integer
    int32_t (*type_of)(void** out);
    int32_t (*cast_to)(const VariantArg* source, void* out);
    int32_t (*reinterpret)(void* object, void* out);
    int32_t (*as_uni_enum)(uint64_t value, void** out);
    int32_t (*cast_as)(void* handle, void* out);
    int32_t (*is_assignable)(void* handle);
    int32_t (*get_type)(uint64_t value, void** out);
};

PyObject* fn_enum_builtin_type_of(const PyShEnumBuiltins& b);
PyObject* fn_enum_builtin_get_type(const PyShEnumBuiltins& b, PyObject* self);
PyObject* fn_enum_builtin_as_uni_enum(const PyShEnumBuiltins& b, PyObject* self);
PyObject* fn_enum_builtin_cast_to(const PyShEnumBuiltins& b, PyObject* x);
PyObject* fn_enum_builtin_cast_as(const PyShEnumBuiltins& b, PyObject* x);
PyObject* fn_enum_builtin_reinterpret(const PyShEnumBuiltins& b, PyObject* x);
PyObject* fn_enum_builtin_is_assignable(const PyShEnumBuiltins& b, PyObject* x);

// ---------------------------------------------------------- static members

struct PyShStaticEntry {
    const char* name;
    PyGetSetDef* field;          // a static property, or
    PyMethodDef* class_side;     // a mixed method: static record
    PyMethodDef* instance_side;  //            and instance record
};

// Installs static fields and mixed methods: 0, or -1 after reporting -1020.
int fn_install_statics(PyTypeObject* type, const PyShStaticEntry* entries, int count);

// The type slots of reference and value wrappers.
void fn_set_wrapper_slots(PyTypeObject* type, bool value_type);
