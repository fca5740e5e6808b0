// CMYK colours, and the conversions between ARGB pixels, Color values and
// CMYK, plain or through ICC profiles.
//
// Components are ink amounts, 0 (no ink) to 255 (full ink). A CMYK pixel
// packed into 32 bits holds cyan in the top byte: 0xCCMMYYKK. Packed bytes
// (to_cmyk_bytes) run C, M, Y, K per pixel.
//
// The plain conversion is K = 255 - max(R, G, B), C = 255 * (max - R) / max
// and so on, rounded; back, R = (255 - C) * (255 - K) / 255. Alpha does not
// take part: colours from CMYK are opaque. ICC conversions take the source
// profile first; a null profile stream stands for the default of its side,
// sRGB for RGB and the engine's own CMYK profile for CMYK (the plain formula
// over sRGB, made into a profile). Profile streams are read from their
// current position.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/color.hpp"
#include "vemora/engine/drawing/value_hash.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vemora::engine::drawing {

class CmykColor {
public:
    // The empty colour; its components read 0.
    CmykColor() = default;
    static CmykColor empty() { return {}; }
    // Each component must lie in 0..255, else ArgumentException.
    static CmykColor from_params(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow, std::int32_t black);

    std::uint8_t c() const { return static_cast<std::uint8_t>(packed_ >> 24); }
    std::uint8_t m() const { return static_cast<std::uint8_t>(packed_ >> 16); }
    std::uint8_t y() const { return static_cast<std::uint8_t>(packed_ >> 8); }
    std::uint8_t k() const { return static_cast<std::uint8_t>(packed_); }
    bool is_empty() const { return !valid_; }
    // The packed 0xCCMMYYKK value, as a non-negative number (0 when empty).
    std::int64_t to_value() const { return packed_; }

    static CmykColor to_cmyk(std::int32_t argb_pixel);
    static std::vector<CmykColor> to_cmyk(ArrayArg<std::int32_t> argb_pixels);
    static Color to_color(const CmykColor& cmyk_pixel);
    static std::vector<Color> to_color(ArrayArg<CmykColor> cmyk_pixels);
    static Color to_color_icc(const CmykColor& cmyk_pixel);
    static std::vector<Color> to_color_icc(ArrayArg<CmykColor> cmyk_pixels);
    static Color to_color_icc(const CmykColor& cmyk_pixel, Stream* cmyk_icc_stream, Stream* rgb_icc_stream);
    static std::vector<Color> to_color_icc(ArrayArg<CmykColor> cmyk_pixels, Stream* cmyk_icc_stream,
                                           Stream* rgb_icc_stream);
    static std::vector<std::int32_t> to_argb32(ArrayArg<CmykColor> cmyk_pixels);

    friend bool operator==(const CmykColor&, const CmykColor&) = default;
    std::int32_t hash_code() const;
    // "CmykColor [C=0, M=255, Y=255, K=0]" or "CmykColor [Empty]".
    std::string to_string() const;

private:
    friend class Color;  // its CMYK conversions build CmykColor values
    explicit CmykColor(std::uint32_t packed) : packed_(packed), valid_(true) {}
    static std::vector<CmykColor> as_cmyk_colors(const std::vector<std::uint32_t>& packed);

    std::uint32_t packed_ = 0;
    bool valid_ = false;
};

// The same conversions over packed 32-bit CMYK pixels.
class CmykColorHelper {
public:
    CmykColorHelper() = delete;

    static std::vector<std::int32_t> to_cmyk(ArrayArg<std::int32_t> argb_pixels);
    static std::int32_t to_cmyk(std::int32_t argb_pixel);
    static std::int32_t to_cmyk(const Color& pixel);
    static std::vector<std::int32_t> to_cmyk(ArrayArg<Color> pixels);
    static std::vector<Color> to_argb(ArrayArg<std::int32_t> cmyk_pixels);
    static Color to_argb(std::int32_t cmyk_pixel);

    static std::vector<Color> to_argb_icc(ArrayArg<std::int32_t> cmyk_pixels);
    static std::vector<Color> to_argb_icc(ArrayArg<std::int32_t> cmyk_pixels, Stream* cmyk_icc_stream,
                                          Stream* rgb_icc_stream);
    static Color to_argb_icc(std::int32_t cmyk_pixel);
    static Color to_argb_icc(std::int32_t cmyk_pixel, Stream* cmyk_icc_stream, Stream* rgb_icc_stream);
    static std::vector<std::int32_t> to_cmyk_icc(ArrayArg<Color> pixels, Stream* rgb_icc_stream,
                                                 Stream* cmyk_icc_stream);
    static std::vector<std::int32_t> to_cmyk_icc(ArrayArg<Color> pixels);
    static std::int32_t to_cmyk_icc(const Color& pixel);
    static std::int32_t to_cmyk_icc(const Color& pixel, Stream* rgb_icc_stream, Stream* cmyk_icc_stream);

    static std::int32_t get_c(std::int32_t cmyk) { return (cmyk >> 24) & 0xFF; }
    static std::int32_t get_m(std::int32_t cmyk) { return (cmyk >> 16) & 0xFF; }
    static std::int32_t get_y(std::int32_t cmyk) { return (cmyk >> 8) & 0xFF; }
    static std::int32_t get_k(std::int32_t cmyk) { return cmyk & 0xFF; }
    // Each component must lie in 0..255, else ArgumentException.
    static std::int32_t from_components(std::int32_t cyan, std::int32_t magenta, std::int32_t yellow,
                                        std::int32_t black);

    // length pixels from start_index on, four bytes each (C, M, Y, K).
    static std::vector<std::uint8_t> to_cmyk_bytes(ArrayArg<std::int32_t> argb_pixels, std::int32_t start_index,
                                                   std::int32_t length);
    static std::vector<std::int32_t> to_argb32(ArrayArg<std::int32_t> cmyk_pixels);
    static std::vector<std::uint8_t> to_cmyk_icc_bytes(ArrayArg<std::int32_t> pixels, std::int32_t start_index,
                                                       std::int32_t length, Stream* rgb_icc_stream,
                                                       Stream* cmyk_icc_stream);
};

}  // namespace vemora::engine::drawing

VEMORA_DRAWING_STD_HASH(CmykColor)
