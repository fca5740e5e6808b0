/*
 * Runs the JPEG decoder on fuzz input: fuzz_decoder takes the bytes and a callback that decodes a
 * stream under given limits.
 */
#include "decoder_fuzzer.hpp"
#include "vemora/engine/formats/jpeg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_decoder(data, size,
                        [](vemora::engine::Stream& in, const vemora::engine::formats::DecodeLimits& limits) {
                            vemora::engine::formats::decode_jpeg(in, limits);
                        });
}
