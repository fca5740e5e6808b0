// The compressors' exception classes, holding the message their base
// holds.
#pragma once

#include "gen/interop/coreexceptions/coreexceptions/compressors/deflate_compressor_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressors/lzw_compressor_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressors/rle_compressor_exception_base.hpp"

namespace vemora::interop::api::coreexceptions::compressors {

// Declares no message of its own: exception_with writes to the inherited one. A second member of
// that name here would hide it, and code in the base that reads the message would miss what the
// constructor stored.
class DeflateCompressorExceptionModel : public gen::DeflateCompressorExceptionBase {};

class LzwCompressorExceptionModel : public gen::LzwCompressorExceptionBase {};

class RleCompressorExceptionModel : public gen::RleCompressorExceptionBase {};

}  // namespace vemora::interop::api::coreexceptions::compressors
