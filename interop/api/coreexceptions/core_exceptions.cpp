// Constructors and fields of the roots of the exception classes.
#include "gen/interop/coreexceptions/coreexceptions/data_missmatch_error_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/framework_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/image_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/index_out_of_range_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/limit_memory_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/rd_optimization_error_model.hpp"

namespace vemora::interop::api::coreexceptions {

std::shared_ptr<FrameworkException> FrameworkException::ctor_000_FrameworkException(const String& message) {
    // A null message is accepted and kept as null. Only to_string replaces it, giving the full
    // type name, a colon and "Exception of type '...' was thrown.", while the message member
    // itself stays null.
    return exception_with<FrameworkException>(message);
}
std::shared_ptr<DataMissmatchError> DataMissmatchError::ctor_000_DataMissmatchError(const String& message) {
    return exception_with<DataMissmatchError>(message);
}
std::shared_ptr<IndexOutOFRangeException> IndexOutOFRangeException::ctor_000_IndexOutOFRangeException(
    const String& message) {
    return exception_with<IndexOutOFRangeException>(message);
}
std::shared_ptr<RdOptimizationError> RdOptimizationError::ctor_000_RdOptimizationError(const String& message) {
    return exception_with<RdOptimizationError>(message);
}
std::shared_ptr<ImageException> ImageException::ctor_000_ImageException(const String& message) {
    return exception_with<ImageException>(message);
}

// The factor keeps its initial 0 with this overload, so a reader cannot tell "no factor given"
// from an explicit 0.
std::shared_ptr<LimitMemoryException> LimitMemoryException::ctor_000_LimitMemoryException(const String& message) {
    return exception_with<LimitMemoryException>(message);
}
std::shared_ptr<LimitMemoryException> LimitMemoryException::ctor_001_LimitMemoryException(const String& message,
                                                                                          int64_t factor) {
    auto e = exception_with<LimitMemoryException>(message);
    // The factor is set after construction because exception_with knows only the message. It does
    // not enter the text: with message "low" and factor 4, to_string still ends in ": low" and the
    // 4 is reachable only through the getter.
    e->reduce_memory_factor = factor;
    return e;
}
int64_t LimitMemoryException::get_ReduceMemoryFactor() {
    return reduce_memory_factor;
}
// Stores any 64-bit value, zero and negatives included; there is no range check, so code that uses
// the factor has to expect them.
void LimitMemoryException::set_ReduceMemoryFactor(int64_t v) {
    reduce_memory_factor = v;
}

}  // namespace vemora::interop::api::coreexceptions
