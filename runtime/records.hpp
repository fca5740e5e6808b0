// Records that cross to .NET with arguments and results. Their layouts, the
// tags and the callback codes are the boundary's, shared with the interop
// layer.
#pragma once

#include "pysh.hpp"

#include "../include/vemora/boundary.h"

using vemora::boundary::PyBytesArg;
using vemora::boundary::PyCollectionArg;
using vemora::boundary::PyObjectOutArg;
using vemora::boundary::PyStringArg;
using vemora::boundary::PySysVersionArg;
using vemora::boundary::VariantArg;
namespace variant_tags = vemora::boundary::variant_tags;
namespace result_kinds = vemora::boundary::result_kinds;
namespace callback_status = vemora::boundary::status;
namespace callback_tables = vemora::boundary::tables;
