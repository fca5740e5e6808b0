// Conversion of document colour to RGBA.
//
// Sources are planar rows of native samples (uint8, uint16, float; 1-bit
// rows packed, most significant bit first) in one of the document colour
// models. Output is interleaved RGBA with straight alpha, 8 or 16 bits or
// float. Defaults where no profile decides:
//  - RGB and gray samples are taken as sRGB values and passed through;
//  - 32-bit samples are linear light; integer output encodes them with the
//    sRGB curve, float output keeps them linear;
//  - CMYK is stored inverted (maximum = no ink) and Lab as the format
//    stores it (8 bits: L 0..255 for 0..100, a/b offset by 128; 16 bits:
//    scaled by 257); both go through LittleCMS, CMYK with the embedded
//    profile when there is one (else a naive ink formula), Lab to sRGB;
//  - duotone is shown as its grayscale base; bitmap 1 is black;
//  - indexed colour looks up the palette, the transparent index (if any)
//    becomes transparent;
//  - multichannel is read as inks like CMYK: three channels as CMY, four
//    or more as CMYK, fewer as gray.
#pragma once

#include "vemora/engine/raster.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vemora::engine::color {

enum class SourceModel : std::uint8_t { Bitmap, Gray, Indexed, RGB, CMYK, Multichannel, Duotone, Lab };

struct SourceFormat {
    SourceModel model = SourceModel::RGB;
    int depth = 8;            // 1, 8, 16 or 32
    int color_channels = 3;   // planes that carry colour (multichannel: all)
    std::vector<std::uint8_t> icc_profile;  // embedded profile, may be empty
    std::vector<std::uint8_t> palette;      // indexed: 768 bytes, 256 reds, greens, blues
    std::optional<int> transparent_index;   // indexed
};

// Colour planes the model needs (1 for bitmap, gray, indexed, duotone).
int model_planes(SourceModel model, int color_channels);

class Converter {
public:
    explicit Converter(SourceFormat format);
    ~Converter();
    Converter(Converter&&) noexcept;
    Converter& operator=(Converter&&) noexcept;

    const SourceFormat& format() const { return format_; }
    // Converts `width` pixels. planes[i] is row i of the colour planes;
    // alpha is a plane row of the same depth, or null for opaque. Safe to
    // call from several threads at once.
    void convert_row(const std::uint8_t* const* planes, const std::uint8_t* alpha, std::size_t width,
                     std::uint8_t* dst, SampleType out) const;

private:
    struct Transform;
    SourceFormat format_;
    std::unique_ptr<Transform> transform_;
};

// sRGB transfer curve of a linear value in [0, 1].
float linear_to_srgb(float v);

}  // namespace vemora::engine::color
