// The library's general exception classes: data holders of their message
// and fields. The errors of the library's operations reach Python as
// RuntimeError, never as these objects.
#pragma once

#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressor_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/data_missmatch_error_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/framework_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_create_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_load_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_save_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/index_out_of_range_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/limit_memory_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/operation_interrupted_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/rd_optimization_error_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/stream_read_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/xmp_exception_base.hpp"

#include <cstdint>

namespace vemora::interop::api::coreexceptions {

class FrameworkExceptionModel : public ExceptionModel<gen::FrameworkExceptionBase> {};

class DataMissmatchErrorModel : public ExceptionModel<gen::DataMissmatchErrorBase> {};

class IndexOutOFRangeExceptionModel : public ExceptionModel<gen::IndexOutOFRangeExceptionBase> {};

class RdOptimizationErrorModel : public ExceptionModel<gen::RdOptimizationErrorBase> {};

class LimitMemoryExceptionModel : public ExceptionModel<gen::LimitMemoryExceptionBase> {
public:
    std::int64_t reduce_memory_factor = 0;
};

class ImageExceptionModel : public ExceptionModel<gen::ImageExceptionBase> {};

class CompressorExceptionModel : public gen::CompressorExceptionBase {};

class OperationInterruptedExceptionModel : public gen::OperationInterruptedExceptionBase {};

class StreamReadExceptionModel : public gen::StreamReadExceptionBase {
public:
    std::int32_t expected_read_count = 0;
    std::int32_t actual_read_count = 0;
};

class XmpExceptionModel : public gen::XmpExceptionBase {};

class ImageCreateExceptionModel : public gen::ImageCreateExceptionBase {};

class ImageLoadExceptionModel : public gen::ImageLoadExceptionBase {};

class ImageSaveExceptionModel : public gen::ImageSaveExceptionBase {};

}  // namespace vemora::interop::api::coreexceptions
