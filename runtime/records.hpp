// Records that cross to .NET with arguments and results.
#pragma once

#include "pysh.hpp"

// One argument; what the tag means depends on the declared parameter type.
struct VariantArg {
    int32_t tag;
    int32_t reserved;
    void* value;
};

// A str viewed in place: `length` code points of `kind` bytes each
// (1, 2 or 4); length -1 stands for None.
struct PyStringArg {
    int32_t length;
    int32_t kind;
    const void* data;
};

struct PyBytesArg {
    uint32_t acquired;
    int32_t length;
    void* data;
};

struct PyObjectOutArg {
    void* handle;
    int64_t type_identity;
};

struct PyCollectionArg {
    uint32_t kind;
    void* value;
    int64_t type_identity;
};

static_assert(sizeof(VariantArg) == 16 && sizeof(PyStringArg) == 16 && sizeof(PyBytesArg) == 16);
