// Argument and result records as they cross from the module. The layouts,
// tags and callback codes are the boundary's, shared with the module; the
// interop layer only reads and fills the records.
#pragma once

#include "vemora/boundary.h"

namespace vemora::interop {

// A Python object reference. The interop layer never looks inside one; it
// only hands it back to the module's callbacks.
using PyRef = void*;

using boundary::PyBytesArg;
using boundary::PyCollectionArg;
using boundary::PyObjectOutArg;
using boundary::PyStringArg;
using boundary::VariantArg;
namespace variant_tags = boundary::variant_tags;
namespace result_kinds = boundary::result_kinds;
namespace callback_status = boundary::status;
namespace tables = boundary::tables;

}  // namespace vemora::interop
