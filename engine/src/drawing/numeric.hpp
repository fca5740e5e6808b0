// Number conversions with the object model's semantics: 32-bit integer
// arithmetic wraps, floating-point to integer conversions saturate (NaN
// gives 0), and rounding to an integer goes to the even neighbour on a tie.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vemora::engine::drawing::detail {

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_twice(std::int32_t a) {
    return wrap_add(a, a);
}

// Truncates toward zero and clamps to the int32 range.
inline std::int32_t saturate_to_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Math.Round(double): to nearest, ties to even, independent of the FPU's
// rounding mode. x - floor(x) is exact for every finite double.
inline double round_half_even(double x) {
    double f = std::floor(x);
    double d = x - f;
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
    return f;
}

// Math.Max and Math.Min for float: IEEE 754-2019 maximum and minimum, so NaN
// propagates and +0 counts as greater than -0.
inline float max_f(float a, float b) {
    if (a != b) return std::isnan(a) ? a : (b < a ? a : b);
    return std::signbit(b) ? a : b;
}
inline float min_f(float a, float b) {
    if (a != b) return std::isnan(a) ? a : (a < b ? a : b);
    return std::signbit(a) ? a : b;
}

// float.GetHashCode: the bits, with both zeros and all NaNs folded together.
inline std::uint32_t float_hash(float v) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    __builtin_memcpy(&bits, &v, sizeof bits);
    if (((bits - 1) & 0x7FFFFFFFu) >= 0x7F800000u) bits &= 0x7F800000u;
    return bits;
}

}  // namespace vemora::engine::drawing::detail
