// Stream arguments and results.
#pragma once

#include "vemora/engine/stream.hpp"
#include "vemora/interop/records.hpp"

#include <memory>

namespace vemora::interop {

using StreamRef = std::shared_ptr<engine::Stream>;

// A stream argument: null, a handle to a .NET stream, or a Python binary
// stream read and written through the module's raw-I/O callbacks.
StreamRef stream_arg(const VariantArg* arg);
// A stream result.
void stream_result(const StreamRef& stream, PyCollectionArg* out);

}  // namespace vemora::interop
