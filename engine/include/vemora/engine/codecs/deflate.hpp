// zlib streams (RFC 1950): whole buffers through libdeflate, incremental
// inflation through zlib for callers that work in bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::engine::codecs {

// Inflates a whole zlib stream into dst, which must be filled exactly;
// throws DeflateCompressorException on corrupt data or a size mismatch.
void zlib_inflate(std::span<const std::uint8_t> src, std::span<std::uint8_t> dst);

// Deflates a buffer into a zlib stream (level 1 fastest .. 12 smallest).
std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> src, int level = 6);

// Incremental inflation: compressed bytes go in as they arrive, output is
// pulled in pieces. Memory stays bounded by the zlib window.
class ZlibInflater {
public:
    ZlibInflater();
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // Hands the next compressed bytes over; they must stay valid until
    // needs_input() is true again.
    void feed(std::span<const std::uint8_t> src);
    bool needs_input() const;
    bool finished() const;
    // Writes up to dst.size() bytes; returns the count (0 when input is
    // needed or the stream ended). Throws DeflateCompressorException.
    std::size_t inflate(std::span<std::uint8_t> dst);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vemora::engine::codecs
