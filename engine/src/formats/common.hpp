// Pieces the format codecs share: size checks, whole-stream reads and the
// plumbing that lets C libraries report errors without unwinding C++ frames.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/engine/formats/image_format.hpp"
#include "vemora/engine/stream.hpp"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace vemora::engine::formats::detail {

inline std::string dims(std::uint64_t w, std::uint64_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// Dots per metre of a resolution in dots per inch, as PNG and BMP store
// it: rounded and held to 1 to 2^31 - 1 (the largest either field takes),
// so that no resolution wraps around the field.
inline std::uint32_t dots_per_metre(double dots_per_inch) {
    const double d = dots_per_inch / 0.0254 + 0.5;
    if (!(d >= 1)) return 1;
    return d >= 2147483647.0 ? 2147483647u : static_cast<std::uint32_t>(d);
}

// Refuses an image whose size is empty or over the limits, before its pixel
// memory is allocated.
template <class E>
void check_dimensions(const char* format, std::uint64_t width, std::uint64_t height, const DecodeLimits& limits) {
    if (width == 0 || height == 0) throw E(std::string(format) + " image has no pixels (" + dims(width, height) + ").");
    if (width > 0x7fffffffu || height > 0x7fffffffu || width * height > limits.max_pixels)
        throw E(std::string(format) + " image of " + dims(width, height) + " pixels is over the decoding limit of " +
                std::to_string(limits.max_pixels) + " pixels.");
}

// What any input may decode to, however small: small images are never
// refused for their proportions.
inline constexpr std::uint64_t kExpansionAllowance = std::uint64_t(16) << 20;

// Refuses an image whose pixels could not come from an input of that size
// (for data whose best compression ratio is known, or bounded by choice),
// so that a small file cannot claim a huge image and make us allocate it.
template <class E>
void check_expansion(const char* format, std::uint64_t decoded_bytes, std::uint64_t input_bytes,
                     std::uint64_t max_ratio) {
    if (decoded_bytes > kExpansionAllowance && decoded_bytes / max_ratio > input_bytes)
        throw E(std::string(format) + " header claims " + std::to_string(decoded_bytes) +
                " bytes of pixels, more than " + std::to_string(input_bytes) + " bytes of input can hold.");
}

// Bytes left in a stream, or 0 when its length is unknown.
inline std::uint64_t remaining(Stream& s) {
    if (!s.can_seek()) return 0;
    std::int64_t left = s.length() - s.position();
    return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

// Reads the rest of a stream into memory.
std::vector<std::uint8_t> read_rest(Stream& s);

// Fills rows [from, to) of a raster with a colour in its own format (grey
// by luminance, CMYK as ink amounts), for what tolerant decoding lost.
void fill_rows(Raster& raster, int from, int to, Rgba color);
// The same for the pixels [x0, x1) of one row.
void fill_pixels(Raster& raster, int y, int x0, int x1, Rgba color);

// What a C library's callback could not report through its own frames: the
// library's message, or a C++ exception caught in a callback to be rethrown
// once control is back in C++ code.
struct CallbackError {
    std::string message;
    std::exception_ptr pending;

    template <class E>
    [[noreturn]] void raise(const std::string& context) const {
        if (pending) std::rethrow_exception(pending);
        throw E(context + (message.empty() ? std::string() : ": " + message));
    }
};

}  // namespace vemora::engine::formats::detail
