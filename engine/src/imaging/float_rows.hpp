// Rows of a raster as float samples in their type's own scale (0..255,
// 0..65535, floats as they are), alpha premultiplied, and back: the form
// the resamplers filter in, so transparent pixels lend no colour.
#pragma once

#include "vemora/engine/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vemora::engine::imaging::detail {

// Samples of a row of `width` pixels in format f as floats, alpha
// premultiplied.
inline void load_row(const std::uint8_t* p, PixelFormat f, int width, std::vector<float>& out) {
    // Alpha, when present, is the last channel of a pixel: nc counts the colour channels and is
    // also alpha's index.
    const int n = f.channels(), nc = n - (f.alpha ? 1 : 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(n);
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        switch (f.type) {
            case SampleType::UInt8:
                out[i] = p[i];
                break;
            case SampleType::UInt16: {
                std::uint16_t v;
                // The samples come from a byte pointer that need not be aligned for 16 bits, so
                // they are copied out, not read through a cast.
                std::memcpy(&v, p + 2 * i, 2);
                out[i] = v;
                break;
            }
            case SampleType::Float32:
                std::memcpy(&out[i], p + 4 * i, 4);
                break;
        }
    }
    if (f.alpha) {
        // Colour keeps its own scale and alpha becomes a fraction of full: an 8-bit colour of 200
        // under alpha 128 turns into 200 * 128 / 255, about 100.4. The alpha sample itself stays
        // as it was.
        const float unit = f.type == SampleType::UInt8 ? 255.0f : f.type == SampleType::UInt16 ? 65535.0f : 1.0f;
        for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(n)) {
            float a = out[i + static_cast<std::size_t>(nc)] / unit;
            for (int c = 0; c < nc; ++c) out[i + static_cast<std::size_t>(c)] *= a;
        }
    }
}

inline void load_row(const Raster& r, int y, std::vector<float>& out) {
    load_row(r.row(y), r.format(), r.width(), out);
}

// Undoes load_row and writes the row. The division happens inside `in`, so the caller's buffer no
// longer holds premultiplied samples afterwards.
inline void store_row(Raster& r, int y, std::vector<float>& in) {
    const PixelFormat f = r.format();
    const int n = f.channels(), nc = n - (f.alpha ? 1 : 0);
    const std::size_t count = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(n);
    const float unit = f.type == SampleType::UInt8 ? 255.0f : f.type == SampleType::UInt16 ? 65535.0f : 1.0f;
    if (f.alpha) {
        for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(n)) {
            float a = in[i + static_cast<std::size_t>(nc)] / unit;
            // Kernels with negative weights can push alpha outside its range. The colours must be
            // divided by the alpha that will be stored, which for integer types is clamped too.
            if (f.type != SampleType::Float32) a = std::clamp(a, 0.0f, 1.0f);
            for (int c = 0; c < nc; ++c)
                in[i + static_cast<std::size_t>(c)] = a > 0 ? in[i + static_cast<std::size_t>(c)] / a : 0;
        }
    }
    std::uint8_t* p = r.row(y);
    for (std::size_t i = 0; i < count; ++i) {
        switch (f.type) {
            case SampleType::UInt8:
                // Rounds to nearest before clamping, so an overshoot of 260.3 becomes 255 and -3.2
                // becomes 0 instead of wrapping.
                p[i] = static_cast<std::uint8_t>(std::clamp(std::lround(in[i]), 0L, 255L));
                break;
            case SampleType::UInt16: {
                auto v = static_cast<std::uint16_t>(std::clamp(std::lround(in[i]), 0L, 65535L));
                std::memcpy(p + 2 * i, &v, 2);
                break;
            }
            case SampleType::Float32:
                std::memcpy(p + 4 * i, &in[i], 4);
                break;
        }
    }
}

}  // namespace vemora::engine::imaging::detail
