// What crosses between the module and the interop layer: the argument and
// result records, the tags that say what a record carries, the codes the
// module's callbacks answer and the positions in the callback tables. Both
// sides include this header and nothing else declares these; the layouts
// are a contract, so each one is pinned below.
//
// Plain C++ and the standard library only: no Python, no engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemora::boundary {

// ------------------------------------------------------------------ records

// One argument or result whose meaning the tag gives. Which tag values mean
// what depends on the declared parameter type (see the tag enums below).
struct VariantArg {
    std::int32_t tag;
    std::int32_t reserved;
    void* value;
};

// A str viewed in place: `length` code points of `kind` bytes each
// (1, 2 or 4), native byte order; length -1 stands for None.
struct PyStringArg {
    std::int32_t length;
    std::int32_t kind;
    const void* data;
};

// A byte buffer viewed in place; length -1 stands for None.
struct PyBytesArg {
    std::uint32_t acquired;
    std::int32_t length;
    void* data;
};

// An interface-typed result: the handle and the run-time type identity.
struct PyObjectOutArg {
    void* handle;
    std::int64_t type_identity;
};

// A result typed at run time (streams, abstract collections); `kind` takes
// the result kinds below.
struct PyCollectionArg {
    std::uint32_t kind;
    void* value;
    std::int64_t type_identity;
};

// A version given as a tuple of two to four parts; count -1 stands for None.
struct PySysVersionArg {
    std::int32_t count;
    std::int32_t parts[4];
};

static_assert(sizeof(VariantArg) == 16 && offsetof(VariantArg, reserved) == 4 && offsetof(VariantArg, value) == 8);
static_assert(sizeof(PyStringArg) == 16 && offsetof(PyStringArg, kind) == 4 && offsetof(PyStringArg, data) == 8);
static_assert(sizeof(PyBytesArg) == 16 && offsetof(PyBytesArg, length) == 4 && offsetof(PyBytesArg, data) == 8);
static_assert(sizeof(PyObjectOutArg) == 16 && offsetof(PyObjectOutArg, type_identity) == 8);
static_assert(sizeof(PyCollectionArg) == 24 && offsetof(PyCollectionArg, value) == 8 &&
              offsetof(PyCollectionArg, type_identity) == 16);
static_assert(sizeof(PySysVersionArg) == 20 && offsetof(PySysVersionArg, parts) == 4);

// --------------------------------------------------------------------- tags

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
// Value-type and interface parameters, the casting builtins, equality:
// a reference handle or a value-type handle.
enum Typed : std::int32_t { TypedRef = 0, TypedValue = 1 };
// Collection, array and stream parameters and results: a reference handle,
// a value-type handle, a Python list (or any object .NET hands back
// unchanged), a Python sequence.
enum Collection : std::int32_t { ColHandle = 0, ColValue = 1, ColPyObject = 2, ColPySequence = 3 };
}  // namespace variant_tags

// What a PyCollectionArg holds: a handle of the declared type, a handle
// whose type the module looks up by its identity, or a Python object that
// was handed to .NET earlier and comes back unchanged.
namespace result_kinds {
enum Collection : std::uint32_t { Declared = 0, RunTimeTyped = 1, PythonObject = 2 };
}  // namespace result_kinds

// ---------------------------------------------------------- callback codes

namespace status {
// The collection, list, sequence and raw-I/O callbacks, unless an entry
// says otherwise: success, failure with a Python error pending, an index
// error (IndexError pending).
enum Callback : std::int32_t { Ok = 0, Failed = -1, IndexError = -2 };
// The entries whose -1 is an answer (an index: absent; a byte: the end)
// fail with -2, the error pending.
enum Answer : std::int32_t { AnswerFailed = -2 };
// Further answers of the raw-I/O length callback.
enum Stream : std::int32_t { NotSeekable = -2, Closed = -3 };
// The iterator's next-item callback.
enum Next : std::int32_t { NextItem = 0, NextEnd = 1, NextFailed = 2 };
}  // namespace status

// ---------------------------------------------------------- callback tables

// The tables the module hands over at host start, in this order, and the
// positions of their entries. Each size is part of the contract.
namespace tables {
constexpr int kObjectApiEntries = 3;  // None, incref, decref
enum Static : int {
    Read = 0,
    Write = 1,
    Buffer = 2,
    TypeObject = 3,
    Iter = 4,
    Collection = 5,
    ObjectList = 6,
    ObjectSequence = 7,
    RawIo = 8,
    kStaticTables = 9
};
enum ReadEntry : int {
    ReadString = 0,
    ReadBool = 1,
    ReadLong = 2,
    ReadDouble = 3,
    ReadDecimal = 4,
    ReadDecimalTuple = 5,
    ReadDateTime = 6,
    ReadDate = 7,
    ReadTime = 8,
    ReadTimeDelta = 9,
    ReadGuid = 10,
    kReadEntries = 11
};
enum WriteEntry : int {
    WriteTypeObject = 0,
    WriteBool = 1,
    WriteLong = 2,
    WriteULong = 3,
    WriteLongLong = 4,
    WriteULongLong = 5,
    WriteDouble = 6,
    WriteDecimal = 7,
    WriteDateTime = 8,
    WriteDateTimeOffset = 9,
    WriteTimeDelta = 10,
    WriteTimeZone = 11,
    WriteGuid = 12,
    WriteChar = 13,
    kWriteEntries = 14
};
enum BufferEntry : int { BufferSize = 0, BufferCreate = 1, BufferRead = 2, BufferRelease = 3, kBufferEntries = 4 };
enum TypeObjectEntry : int { TryWriteTypeObject = 0, kTypeObjectEntries = 1 };
enum IterEntry : int { IterNext = 0, kIterEntries = 1 };
enum CollectionEntry : int {
    ListLength = 0,
    ListLongLength = 1,
    RemoveAt = 2,
    Clear = 3,
    SequenceLength = 4,
    SequenceLongLength = 5,
    GetEnumerator = 6,
    ObjectLength = 7,
    CreateFastList = 8,
    CreateFastLongList = 9,
    GetUnicodeBytes = 10,
    kCollectionEntries = 11
};
enum ObjectListEntry : int {
    OListGetItem = 0,
    OListSetItem = 1,
    OListAdd = 2,
    OListInsert = 3,
    OListRemove = 4,
    OListContains = 5,
    OListIndexOf = 6,
    OListSetFastItem = 7,
    WriteClrIList = 8,
    WriteClrArrayList = 9,
    WriteClrArray = 10,
    kObjectListEntries = 11
};
enum ObjectSequenceEntry : int { OSeqGetItem = 0, OSeqContains = 1, OSeqIndexOf = 2, kObjectSequenceEntries = 3 };
enum RawIoEntry : int {
    RawWrite = 0,
    RawWriteByte = 1,
    RawRead = 2,
    RawReadByte = 3,
    RawSeek = 4,
    RawTruncate = 5,
    RawFlush = 6,
    RawClose = 7,
    RawReadable = 8,
    RawWritable = 9,
    RawSeekable = 10,
    RawTell = 11,
    RawLength = 12,
    kRawIoEntries = 13
};
// The per-element table: one list reader per element kind, then the
// sequence readers in the same order.
constexpr int kElementKinds = 50;
}  // namespace tables

}  // namespace vemora::boundary
