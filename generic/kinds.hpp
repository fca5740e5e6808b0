// Element kinds of the generic wrappers: how one element of a typed .NET
// array, list or enumerator crosses between Python and .NET.
//
//   Arg   a converted Python value (what the argument converter and the
//         element readers fill; preset before converting)
//   Pass  the element as a delegate takes it
//   Out   what .NET writes for an element read; kOutPointer: "SqGetItemNoCheck"
//         writes it through a pointer instead of returning it
//   result(Out&)  a new Python object, taking over what Out owns
//   discard(Out&) releases what an unused Out owns
#pragma once

#include "../runtime/convert.hpp"
#include "../runtime/services.hpp"
#include "../runtime/sibling_capsules.hpp"
#include "../runtime/type_registry.hpp"
#include "../runtime/wrapper.hpp"
#include "../siblings/include/vemora/sketra/records.h"

namespace gn {

inline PyObject* int32_to_py(int32_t v) {
    return PyLong_FromLong(v);
}
inline PyObject* int8_to_py(int8_t v) {
    return PyLong_FromLong(v);
}
inline PyObject* int16_to_py(int16_t v) {
    return PyLong_FromLong(v);
}
inline PyObject* int64_to_py(int64_t v) {
    return PyLong_FromLongLong(v);
}
inline PyObject* uint16_to_py(uint16_t v) {
    return PyLong_FromUnsignedLong(v);
}
inline PyObject* uint32_to_py(uint32_t v) {
    return PyLong_FromUnsignedLong(v);
}
inline PyObject* float_to_py(float v) {
    return PyFloat_FromDouble(v);
}
inline PyObject* double_to_py(double v) {
    return PyFloat_FromDouble(v);
}

inline void release_handle(void* h) {
    if (h) ExchangeHost::get_instance().free_instance(h);
}

// The kinds whose argument is a {kind, handle} record.
struct RecordArgument {
    using Arg = VariantArg;
    using Pass = const VariantArg*;
    static void preset(Arg& a) { a = VariantArg{0, 0, nullptr}; }
    static Pass pass(Arg& a) { return &a; }
};

// Integers and floating-point numbers, by value.
template <class T, int (*Convert)(PyObject*, T*), PyObject* (*Build)(T)>
struct ScalarKind {
    using Arg = T;
    using Pass = T;
    using Out = T;
    static constexpr bool kOutPointer = false;
    static void preset(Arg& a) { a = T{}; }
    static int convert(PyObject* o, Arg* a) { return Convert(o, a); }
    static Pass pass(Arg& a) { return a; }
    static PyObject* result(Out& o) { return Build(o); }
    static void discard(Out&) {}
};

// Strings: a view of the str's own characters; .NET builds the str of an
// element. A null .NET string is None.
struct StringKind {
    using Arg = PyStringArg;
    using Pass = const PyStringArg*;
    using Out = PyObject*;
    static constexpr bool kOutPointer = false;
    static void preset(Arg& a) { a = PyStringArg{-1, 0, nullptr}; }
    static int convert(PyObject* o, Arg* a) { return fn_conv_py_string_to_clr_string(o, a); }
    static Pass pass(Arg& a) { return &a; }
    static PyObject* result(Out& o) {
        if (o) return o;
        if (PyErr_Occurred()) return nullptr;
        Py_RETURN_NONE;
    }
    static void discard(Out& o) { Py_CLEAR(o); }
};

// Untyped elements (arguments only): the variant tags.
struct ObjectKind : RecordArgument {
    using Out = PyObject*;
    static constexpr bool kOutPointer = false;
    static int convert(PyObject* o, Arg* a) { return fn_conv_py_variant_to_clr_variant(o, a); }
    static PyObject* result(Out& o) { return StringKind::result(o); }
    static void discard(Out& o) { Py_CLEAR(o); }
};

// Classes: object handles; a result is a wrapper of the declared class.
template <int (*Convert)(PyObject*, void**), PyObject* (*Result)(void*)>
struct ClassKind {
    using Arg = void*;
    using Pass = void*;
    using Out = void*;
    static constexpr bool kOutPointer = false;
    static void preset(Arg& a) { a = nullptr; }
    static int convert(PyObject* o, Arg* a) { return Convert(o, a); }
    static Pass pass(Arg& a) { return a; }
    static PyObject* result(Out& o) { return Result(o); }
    static void discard(Out& o) { release_handle(o); }
};

// Value types: {kind, handle} records; a result is a boxed value handle.
template <int (*Convert)(PyObject*, VariantArg*), PyObject* (*Result)(void*)>
struct ValueKind : RecordArgument {
    using Out = void*;
    static constexpr bool kOutPointer = false;
    static int convert(PyObject* o, Arg* a) { return Convert(o, a); }
    static PyObject* result(Out& o) { return Result(o); }
    static void discard(Out& o) {
        if (o) ExchangeHost::get_instance().free_struct(o);
    }
};

// Interfaces: a result is typed at run time from {handle, identity}.
template <int (*Convert)(PyObject*, VariantArg*), PyObject* (*Result)(const PyObjectOutArg&)>
struct InterfaceKind : RecordArgument {
    using Out = PyObjectOutArg;
    static constexpr bool kOutPointer = true;
    static int convert(PyObject* o, Arg* a) { return Convert(o, a); }
    static PyObject* result(Out& o) { return Result(o); }
    static void discard(Out& o) { release_handle(o.handle); }
};

// Enumerations: the underlying int32; a result is the member.
template <int (*Convert)(PyObject*, int32_t*), PyObject* (*Result)(int32_t)>
struct EnumKind {
    using Arg = int32_t;
    using Pass = int32_t;
    using Out = int32_t;
    static constexpr bool kOutPointer = false;
    static void preset(Arg& a) { a = 0; }
    static int convert(PyObject* o, Arg* a) { return Convert(o, a); }
    static Pass pass(Arg& a) { return a; }
    static PyObject* result(Out& o) { return Result(o); }
    static void discard(Out&) {}
};

// Arrays as elements: an array argument record in, an array handle out,
// wrapped as the inner array type.
template <int (*Convert)(PyObject*, VariantArg*), PyTypeObject* Inner>
struct InnerArrayKind : RecordArgument {
    using Out = void*;
    static constexpr bool kOutPointer = false;
    static int convert(PyObject* o, Arg* a) { return Convert(o, a); }
    static PyObject* result(Out& o) { return fn_conv_clr_clsobj_to_py_clsobj(o, Inner); }
    static void discard(Out& o) { release_handle(o); }
};

// Value records of the drawing sibling, through its capsule functions
// (taken at start-up, hence pointers to the pointers).
template <class Record, PyShConvPyToClr* Convert, PyShConvClrToPy* Result>
struct RecordKind {
    using Arg = Record;
    using Pass = const Record*;
    using Out = Record;
    static constexpr bool kOutPointer = true;
    static void preset(Arg& a) { a = Record{}; }
    static int convert(PyObject* o, Arg* a) { return (*Convert)(o, a) ? 1 : 0; }
    static Pass pass(Arg& a) { return &a; }
    static PyObject* result(Out& o) { return (*Result)(&o); }
    static void discard(Out&) {}
};

// Handle types of the drawing sibling.
template <PyShConvPyToClr* Convert, PyShConvClrToPy* Result>
struct SiblingHandleKind {
    using Arg = void*;
    using Pass = void*;
    using Out = void*;
    static constexpr bool kOutPointer = false;
    static void preset(Arg& a) { a = nullptr; }
    static int convert(PyObject* o, Arg* a) { return (*Convert)(o, a) ? 1 : 0; }
    static Pass pass(Arg& a) { return a; }
    static PyObject* result(Out& o) { return (*Result)(o); }
    static void discard(Out& o) { release_handle(o); }
};

}  // namespace gn
