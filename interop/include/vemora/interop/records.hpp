// Argument and result records as they cross from the module. The layouts
// are the module's; the interop layer only reads and fills them.
#pragma once

#include <cstdint>

namespace vemora::interop {

// A Python object reference. The interop layer never looks inside one; it
// only hands it back to the module's callbacks.
using PyRef = void*;

// One argument whose meaning the tag gives. Which tag values mean what
// depends on the declared parameter type (see variant_tags below).
struct VariantArg {
    std::int32_t tag;
    std::int32_t reserved;
    void* value;
};
static_assert(sizeof(VariantArg) == 16);

namespace variant_tags {
// Untyped (object) parameters.
enum Object : std::int32_t {
    None = 0,
    RefHandle = 1,
    ValueHandle = 2,
    Str = 3,
    Buffer = 4,
    Bool = 5,
    Int = 6,
    Float = 7,
    Decimal = 8,
    DecimalTuple = 9,
    DateTime = 10,
    Date = 11,
    Time = 12,
    TimeDelta = 13,
    Uuid = 14,
    List = 15,
    Tuple = 16,
};
// Value-type and interface parameters, the casting builtins, equality.
enum Typed : std::int32_t { TypedRef = 0, TypedValue = 1 };
// Collection, array and stream parameters.
enum Collection : std::int32_t { ColHandle = 0, ColValue = 1, ColPyObject = 2, ColPySequence = 3 };
}  // namespace variant_tags

// A str viewed in place: `length` code points of `kind` bytes each
// (1, 2 or 4), native byte order; length -1 stands for None.
struct PyStringArg {
    std::int32_t length;
    std::int32_t kind;
    const void* data;
};
static_assert(sizeof(PyStringArg) == 16);

// A byte buffer viewed in place; length -1 stands for None.
struct PyBytesArg {
    std::uint32_t acquired;
    std::int32_t length;
    void* data;
};
static_assert(sizeof(PyBytesArg) == 16);

// An interface-typed result: the handle and the run-time type identity.
struct PyObjectOutArg {
    void* handle;
    std::int64_t type_identity;
};

// A result typed at run time (streams, abstract collections).
struct PyCollectionArg {
    std::uint32_t kind;
    void* value;
    std::int64_t type_identity;
};

}  // namespace vemora::interop
