// Constructors and fields of the framework errors.
#include "gen/interop/coreexceptions/coreexceptions/compressor_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/operation_interrupted_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/stream_read_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/xmp_exception_model.hpp"

namespace vemora::interop::api::coreexceptions {

std::shared_ptr<CompressorException> CompressorException::ctor_000_CompressorException(const String& message) {
    return exception_with<CompressorException>(message);
}
std::shared_ptr<OperationInterruptedException> OperationInterruptedException::ctor_000_OperationInterruptedException(
    const String& message) {
    return exception_with<OperationInterruptedException>(message);
}

// Both counts stay 0 here, which looks the same as a read that expected nothing and got nothing.
std::shared_ptr<StreamReadException> StreamReadException::ctor_000_StreamReadException(const String& message) {
    return exception_with<StreamReadException>(message);
}
std::shared_ptr<StreamReadException> StreamReadException::ctor_001_StreamReadException(const String& message,
                                                                                       int32_t expected,
                                                                                       int32_t actual) {
    auto e = exception_with<StreamReadException>(message);
    // The two counts are neighbouring parameters of the same type, so swapping them would compile
    // without a warning. For a read that wanted 16 bytes and got 10, the call passes 16 and then
    // 10, and the getters return them in those roles. Neither number is added to the message, and
    // nothing checks that the actual count is the smaller.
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
    // A default String goes through the same helper as a given message, so both constructors build
    // the object in one way and no wording is made up here.
    return exception_with<XmpException>(String{});
}
std::shared_ptr<XmpException> XmpException::ctor_001_XmpException(const String& message) {
    return exception_with<XmpException>(message);
}

}  // namespace vemora::interop::api::coreexceptions
