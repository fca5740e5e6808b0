// Sample conversions between 8-bit, 16-bit and float raster samples, shared
// by the pixel and raw-data accessors. Float samples clamp to [0, 1].
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace vemora::engine::imaging::detail {

// The 16-bit case rounds to nearest by adding half the divisor: 128 gives 0 and 129 gives 1. The
// largest product, 65535 * 255 + 32767, still fits 32 bits.
template <class T>
inline std::uint32_t to8(T v) {
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return v;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return (std::uint32_t(v) * 255u + 32767u) / 65535u;
    else
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

template <class T>
inline std::uint32_t to16(T v) {
    // 257 is 65535 / 255, so 255 maps exactly to 65535 and to8() gets the 8-bit value back
    // unchanged.
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return std::uint32_t(v) * 257u;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return v;
    else
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

template <class T>
inline T from8(std::uint32_t v) {
    // The input is not clamped; it must be at most 255, or the integer cases wrap on the cast.
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return static_cast<T>(v);
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<T>(v * 257u);
    else
        return static_cast<float>(v) * (1.0f / 255.0f);
}

template <class T>
inline T from16(std::uint32_t v) {
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return static_cast<T>((v * 255u + 32767u) / 65535u);
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<T>(v);
    else
        return static_cast<float>(v) * (1.0f / 65535.0f);
}

// Rec. 601 luma of components of any one scale, rounded.
inline std::uint32_t luma(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // The weights add up to 1000, so equal components come back unchanged; pure red 255 gives 76.
    // The 64-bit sum keeps large components from overflowing.
    return static_cast<std::uint32_t>((299ull * r + 587ull * g + 114ull * b + 500ull) / 1000ull);
}

}  // namespace vemora::engine::imaging::detail
