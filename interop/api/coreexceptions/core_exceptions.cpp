// Constructors and fields of the general exception classes.
#include "gen/interop/coreexceptions/coreexceptions/compressor_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/data_missmatch_error_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/framework_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_create_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_load_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_save_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/index_out_of_range_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/limit_memory_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/operation_interrupted_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/rd_optimization_error_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/stream_read_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/xmp_exception_model.hpp"

namespace vemora::interop::api::coreexceptions {

std::shared_ptr<FrameworkException> FrameworkException::ctor_000_FrameworkException(const String& message) {
    return exception_with<FrameworkException>(message);
}
std::shared_ptr<CompressorException> CompressorException::ctor_000_CompressorException(const String& message) {
    return exception_with<CompressorException>(message);
}
std::shared_ptr<OperationInterruptedException> OperationInterruptedException::ctor_000_OperationInterruptedException(const String& message) {
    return exception_with<OperationInterruptedException>(message);
}
std::shared_ptr<DataMissmatchError> DataMissmatchError::ctor_000_DataMissmatchError(const String& message) {
    return exception_with<DataMissmatchError>(message);
}
std::shared_ptr<IndexOutOFRangeException> IndexOutOFRangeException::ctor_000_IndexOutOFRangeException(const String& message) {
    return exception_with<IndexOutOFRangeException>(message);
}
std::shared_ptr<RdOptimizationError> RdOptimizationError::ctor_000_RdOptimizationError(const String& message) {
    return exception_with<RdOptimizationError>(message);
}
std::shared_ptr<ImageException> ImageException::ctor_000_ImageException(const String& message) {
    return exception_with<ImageException>(message);
}
std::shared_ptr<ImageCreateException> ImageCreateException::ctor_000_ImageCreateException(const String& message) {
    return exception_with<ImageCreateException>(message);
}
std::shared_ptr<ImageLoadException> ImageLoadException::ctor_000_ImageLoadException(const String& message) {
    return exception_with<ImageLoadException>(message);
}
std::shared_ptr<ImageSaveException> ImageSaveException::ctor_000_ImageSaveException(const String& message) {
    return exception_with<ImageSaveException>(message);
}

std::shared_ptr<StreamReadException> StreamReadException::ctor_000_StreamReadException(const String& message) {
    return exception_with<StreamReadException>(message);
}
std::shared_ptr<StreamReadException> StreamReadException::ctor_001_StreamReadException(const String& message,
                                                                                      int32_t expected,
                                                                                      int32_t actual) {
    auto e = exception_with<StreamReadException>(message);
    e->expected_read_count = expected;
    e->actual_read_count = actual;
    return e;
}
int32_t StreamReadException::get_ExpectedReadCount() {
    return expected_read_count;
}
int32_t StreamReadException::get_ActualReadCount() {
    return actual_read_count;
}

std::shared_ptr<XmpException> XmpException::ctor_000_XmpException() {
    return exception_with<XmpException>(String{});
}
std::shared_ptr<XmpException> XmpException::ctor_001_XmpException(const String& message) {
    return exception_with<XmpException>(message);
}

std::shared_ptr<LimitMemoryException> LimitMemoryException::ctor_000_LimitMemoryException(const String& message) {
    return exception_with<LimitMemoryException>(message);
}
std::shared_ptr<LimitMemoryException> LimitMemoryException::ctor_001_LimitMemoryException(const String& message,
                                                                                         int64_t factor) {
    auto e = exception_with<LimitMemoryException>(message);
    e->reduce_memory_factor = factor;
    return e;
}
int64_t LimitMemoryException::get_ReduceMemoryFactor() {
    return reduce_memory_factor;
}
void LimitMemoryException::set_ReduceMemoryFactor(int64_t v) {
    reduce_memory_factor = v;
}

}  // namespace vemora::interop::api::coreexceptions
