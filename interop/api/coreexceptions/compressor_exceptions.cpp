// Constructors of the compressors' exception classes.
#include "api/coreexceptions/exception_state.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressors/deflate_compressor_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressors/lzw_compressor_exception_model.hpp"
#include "gen/interop/coreexceptions/coreexceptions/compressors/rle_compressor_exception_model.hpp"

namespace vemora::interop::api::coreexceptions::compressors {

std::shared_ptr<DeflateCompressorException> DeflateCompressorException::ctor_000_DeflateCompressorException(
    const String& message) {
    // exception_with default-constructs the object and then assigns its message member, so this
    // class must keep a default constructor and inherit an accessible message.
    return exception_with<DeflateCompressorException>(message);
}
std::shared_ptr<LzwCompressorException> LzwCompressorException::ctor_000_LzwCompressorException(const String& message) {
    return exception_with<LzwCompressorException>(message);
}
std::shared_ptr<RleCompressorException> RleCompressorException::ctor_000_RleCompressorException(const String& message) {
    // The message is stored as given, with no compressor name added, so whatever the text should
    // say about the failure has to be in the argument already.
    return exception_with<RleCompressorException>(message);
}

}  // namespace vemora::interop::api::coreexceptions::compressors
