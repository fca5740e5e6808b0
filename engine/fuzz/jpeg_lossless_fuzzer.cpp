// The lossless JPEG decoder on its own, so that mutations of its frame and
// scan headers stay on its path.
#include "decoder_fuzzer.hpp"
#include "formats/common.hpp"
#include "formats/jpeg_lossless.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_decoder(data, size,
                        [](vemora::engine::Stream& in, const vemora::engine::formats::DecodeLimits& limits) {
                            const auto bytes = vemora::engine::formats::detail::read_rest(in);
                            vemora::engine::formats::detail::decode_lossless_jpeg(bytes, limits);
                        });
}
