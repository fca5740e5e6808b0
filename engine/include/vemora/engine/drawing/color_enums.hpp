// The enumerations that select how colours are compared, quantized and
// dithered, and which colour model pixel data use.
#pragma once

#include <cstdint>

namespace vemora::engine::drawing {

// Distance used to find a palette's nearest colour.
enum class ColorCompareMethod : std::int32_t { Euclidian = 0 };

enum class ColorQuantizationMethod : std::int32_t { None = 0, Popularity = 1 };

// A dithering algorithm.
enum class DitheringMethod : std::int32_t { ThresholdDithering = 0, FloydSteinbergDithering = 1 };

// How raw-data settings treat palettes.
enum class DitheringMethods : std::int32_t { PaletteIgnore = 0, PaletteConversion = 1, CustomConverter = 2 };

// The colour model of pixel data (PixelDataFormat::pixel_format()).
enum class PixelFormat : std::int32_t { Grayscale = 0, Bgr = 1, Rgb = 2, YCbCr = 3, Cmyk = 4, Ycck = 5, CieLab = 6 };

}  // namespace vemora::engine::drawing
