// The roots of the library's exception classes: data holders of their
// message and fields. The errors of the library's operations reach Python
// as RuntimeError, never as these objects.
#pragma once

#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/coreexceptions/coreexceptions/data_missmatch_error_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/framework_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/index_out_of_range_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/limit_memory_exception_base.hpp"
#include "gen/interop/coreexceptions/coreexceptions/rd_optimization_error_base.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::coreexceptions {

class FrameworkExceptionModel : public ExceptionModel<gen::FrameworkExceptionBase> {};

class DataMissmatchErrorModel : public ExceptionModel<gen::DataMissmatchErrorBase> {};

class IndexOutOFRangeExceptionModel : public ExceptionModel<gen::IndexOutOFRangeExceptionBase> {};

class RdOptimizationErrorModel : public ExceptionModel<gen::RdOptimizationErrorBase> {};

class ImageExceptionModel : public ExceptionModel<gen::ImageExceptionBase> {};

class LimitMemoryExceptionModel : public ExceptionModel<gen::LimitMemoryExceptionBase> {
public:
    std::int64_t reduce_memory_factor = 0;
};

}  // namespace vemora::interop::api::coreexceptions
