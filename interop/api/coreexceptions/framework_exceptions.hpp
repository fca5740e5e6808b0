// The framework errors: they hold the message their base holds, a read
// error the counts of its read.
#pragma once

#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressor_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/operation_interrupted_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/stream_read_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/xmp_exception_base.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::coreexceptions {

class CompressorExceptionModel : public gen::CompressorExceptionBase {};

class OperationInterruptedExceptionModel : public gen::OperationInterruptedExceptionBase {};

class StreamReadExceptionModel : public gen::StreamReadExceptionBase {
public:
    std::int32_t expected_read_count = 0;
    std::int32_t actual_read_count = 0;
};

class XmpExceptionModel : public gen::XmpExceptionBase {};

}  // namespace vemora::interop::api::coreexceptions
