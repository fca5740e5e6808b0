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
#include <span>
#include <vector>

namespace vemora::engine::color {

enum class SourceModel : std::uint8_t { Bitmap, Gray, Indexed, RGB, CMYK, Multichannel, Duotone, Lab };

struct SourceFormat {
    SourceModel model = SourceModel::RGB;
    int depth = 8;                          // 1, 8, 16 or 32
    int color_channels = 3;                 // planes that carry colour (multichannel: all)
    std::vector<std::uint8_t> icc_profile;  // embedded profile, may be empty
    std::vector<std::uint8_t> palette;      // indexed: 768 bytes, 256 reds, greens, blues
    std::optional<int> transparent_index;   // indexed
};

// Colour planes the model needs (1 for bitmap, gray, indexed, duotone).
int model_planes(SourceModel model, int color_channels);

enum class RenderingIntent : std::uint8_t {
    Perceptual = 0,
    RelativeColorimetric = 1,
    Saturation = 2,
    AbsoluteColorimetric = 3
};

// How 32-bit (linear) samples are encoded for integer output.
enum class LinearEncoding : std::uint8_t {
    Srgb,     // the sRGB transfer curve (the default)
    Gamma22,  // a plain 1/2.2 power
};

struct ConvertOptions {
    RenderingIntent intent = RenderingIntent::Perceptual;
    bool black_point_compensation = true;
    // CMYK documents without an embedded profile use this one; empty: the
    // naive ink formula.
    std::vector<std::uint8_t> default_cmyk_profile;
    // RGB and gray documents with an embedded profile are converted to
    // sRGB through it; otherwise their values are kept as they are (the
    // profile, embedded in an export, still describes them).
    bool manage_rgb = false;
    LinearEncoding linear = LinearEncoding::Srgb;
    // Exposure of 32-bit samples in stops, applied before the encoding.
    float exposure = 0;
};

// Checks that `icc` is a colour profile LittleCMS can read and that it
// describes `model`; throws ArgumentException saying which it is not.
void check_profile(std::span<const std::uint8_t> icc, ColorModel model);

// The tone curve of a gray profile: the light (linear, 0..1) of gray
// values evenly spaced over 0..1, `samples` of them; empty when `icc` is
// not a readable gray profile with a rising tone curve.
std::vector<float> gray_tone_curve(std::span<const std::uint8_t> icc, std::size_t samples);

// A CMYK profile installed on this machine (Ghostscript's default CMYK,
// a SWOP-like press), or empty when there is none.
std::vector<std::uint8_t> installed_cmyk_profile();

class Converter {
public:
    explicit Converter(SourceFormat format, ConvertOptions options = {});
    ~Converter();
    Converter(Converter&&) noexcept;
    Converter& operator=(Converter&&) noexcept;

    const SourceFormat& format() const { return format_; }
    // Converts `width` pixels. planes[i] is row i of the colour planes;
    // alpha is a plane row of the same depth, or null for opaque. Safe to
    // call from several threads at once.
    void convert_row(const std::uint8_t* const* planes, const std::uint8_t* alpha, std::size_t width, std::uint8_t* dst,
                     SampleType out) const;

private:
    struct Transform;
    SourceFormat format_;
    ConvertOptions options_;
    std::unique_ptr<Transform> transform_;
};

// Profiles and intent for a conversion between colour models of rasters.
struct ModelProfiles {
    std::vector<std::uint8_t> source;  // empty: the model's default
    std::vector<std::uint8_t> target;
    RenderingIntent intent = RenderingIntent::Perceptual;
    bool black_point_compensation = true;
};

// Converts interleaved pixels between colour models, for export and for
// the save options that ask for another model: RGB to CMYK or gray, and
// back. Raster conventions: CMYK counts ink (the maximum is full ink), Lab
// is encoded as L * max / 100 with a and b offset by half the range (16
// bits: 256 per unit), gray is white at the maximum. Without a profile RGB
// is sRGB, gray has the sRGB curve, Lab is D50, and CMYK uses the naive ink
// formula (K the darkest part, C, M, Y what remains). Alpha is kept,
// dropped or added (opaque) as the formats ask.
class ModelConverter {
public:
    ModelConverter(PixelFormat from, PixelFormat to, const ModelProfiles& profiles = {});
    ~ModelConverter();
    ModelConverter(ModelConverter&&) noexcept;
    ModelConverter& operator=(ModelConverter&&) noexcept;

    PixelFormat from() const { return from_; }
    PixelFormat to() const { return to_; }
    // Safe to call from several threads at once.
    void convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const;

private:
    struct Transform;
    PixelFormat from_, to_;
    std::unique_ptr<Transform> transform_;
};

// Hands out the rows of another source in another colour model.
class ModelRowSource final : public RowSource {
public:
    ModelRowSource(RowSource& source, PixelFormat to, const ModelProfiles& profiles = {});
    int width() const override { return source_.width(); }
    int height() const override { return source_.height(); }
    PixelFormat format() const override { return converter_.to(); }
    void read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) override;

private:
    RowSource& source_;
    ModelConverter converter_;
    std::vector<std::uint8_t> buffer_;
};

// sRGB transfer curve of a linear value in [0, 1].
float linear_to_srgb(float v);
// Linear light of an sRGB value in [0, 1].
float srgb_to_linear(float v);
// The same curves on any value, mirrored below zero and unclamped above
// one, so that a colour outside the gamut goes there and back unchanged.
double linear_to_srgb_extended(double v);
double srgb_to_linear_extended(double v);

}  // namespace vemora::engine::color
