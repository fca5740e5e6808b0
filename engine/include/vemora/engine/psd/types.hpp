// Basic values of the PSD/PSB document model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vemora::engine::psd {

// A four-character code read as a big-endian 32-bit value ("8BIM", "lyid").
using FourCC = std::uint32_t;

constexpr FourCC fourcc(std::string_view s) {
    return s.size() == 4 ? (FourCC(std::uint8_t(s[0])) << 24) | (FourCC(std::uint8_t(s[1])) << 16) |
                               (FourCC(std::uint8_t(s[2])) << 8) | FourCC(std::uint8_t(s[3]))
                         : 0;
}
// The code as printable text; other bytes come out as \xNN.
std::string fourcc_string(FourCC code);

enum class PsdVersion : std::uint8_t { Psd = 1, Psb = 2 };

enum class ColorMode : std::int16_t {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    RGB = 3,
    CMYK = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};
bool is_known_color_mode(int mode);
// Channels that carry colour in the mode (gray 1, RGB 3, CMYK 4, ...);
// multichannel documents count every channel as colour.
int color_channel_count(ColorMode mode, int document_channels);
// What the merged image of a document with transparency blends colour
// plane `plane` onto where it is transparent, as a fraction of the stored
// samples' full scale: white, which is the top of every stored plane (CMYK
// stores ink inverted) but Lab's a and b, neutral in their middle.
float matte_level(ColorMode mode, int plane);

enum class Compression : std::int16_t { Raw = 0, RLE = 1, Zip = 2, ZipPrediction = 3 };

// Layer bounds: top, left, bottom, right; bottom and right exclusive.
struct Rect {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;

    constexpr std::int64_t width() const { return right > left ? std::int64_t(right) - left : 0; }
    constexpr std::int64_t height() const { return bottom > top ? std::int64_t(bottom) - top : 0; }
    constexpr bool empty() const { return width() == 0 || height() == 0; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The rectangle at x, y of width x height as its edges; an edge beyond the
// 32-bit range is kept at its end.
constexpr Rect rect_of_area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    auto edge = [](std::int64_t v) {
        return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    return {y, x, edge(std::int64_t(y) + height), edge(std::int64_t(x) + width)};
}

// Blend modes are the format's four-character keys.
enum class BlendMode : std::uint32_t {
    Absent = 0,
    PassThrough = fourcc("pass"),
    Normal = fourcc("norm"),
    Dissolve = fourcc("diss"),
    Darken = fourcc("dark"),
    Multiply = fourcc("mul "),
    ColorBurn = fourcc("idiv"),
    LinearBurn = fourcc("lbrn"),
    DarkerColor = fourcc("dkCl"),
    Lighten = fourcc("lite"),
    Screen = fourcc("scrn"),
    ColorDodge = fourcc("div "),
    LinearDodge = fourcc("lddg"),
    LighterColor = fourcc("lgCl"),
    Overlay = fourcc("over"),
    SoftLight = fourcc("sLit"),
    HardLight = fourcc("hLit"),
    VividLight = fourcc("vLit"),
    LinearLight = fourcc("lLit"),
    PinLight = fourcc("pLit"),
    HardMix = fourcc("hMix"),
    Difference = fourcc("diff"),
    Exclusion = fourcc("smud"),
    Subtract = fourcc("fsub"),
    Divide = fourcc("fdiv"),
    Hue = fourcc("hue "),
    Saturation = fourcc("sat "),
    Color = fourcc("colr"),
    Luminosity = fourcc("lum "),
};
// True for the 28 keys of the format (and Absent); other keys are kept as
// read and blend as normal.
bool is_known_blend_mode(std::uint32_t key);
// A readable name ("normal", "pass through", "linear dodge", ...) or "".
std::string_view blend_mode_name(BlendMode mode);

// Bits of the flags byte of a layer record.
namespace layer_flags {
constexpr std::uint8_t transparency_protected = 0x01;
constexpr std::uint8_t hidden = 0x02;  // set: the layer is not visible
constexpr std::uint8_t obsolete = 0x04;
constexpr std::uint8_t has_useful_information = 0x08;  // bit 4 is meaningful
constexpr std::uint8_t pixel_data_irrelevant = 0x10;
constexpr std::uint8_t undocumented = 0x20;
}  // namespace layer_flags

// Bits of the flags and real flags of a layer mask.
namespace mask_flags {
constexpr std::uint8_t relative_to_layer = 0x01;
constexpr std::uint8_t disabled = 0x02;
constexpr std::uint8_t inverted_when_blending = 0x04;
constexpr std::uint8_t from_rendering_other_data = 0x08;
constexpr std::uint8_t has_parameters = 0x10;
}  // namespace mask_flags

// Channel ids besides the colour channels 0, 1, 2, ...
namespace channel_id {
constexpr std::int16_t transparency = -1;
constexpr std::int16_t user_mask = -2;
constexpr std::int16_t real_mask = -3;
}  // namespace channel_id

enum class SectionType : std::uint32_t { Layer = 0, OpenFolder = 1, ClosedFolder = 2, SectionDivider = 3 };
enum class SectionSubtype : std::int32_t { NotUsed = -1, Normal = 0, SceneGroup = 1 };

// A plane of decoded samples in native byte order: uint8, uint16 or float
// for 8, 16 and 32 bits; 1-bit planes stay packed, most significant bit
// first, rows padded to whole bytes.
struct PlaneFormat {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int depth = 8;

    std::size_t row_bytes() const { return static_cast<std::size_t>((width * depth + 7) / 8); }
    std::size_t plane_bytes() const { return row_bytes() * static_cast<std::size_t>(height); }
    friend bool operator==(const PlaneFormat&, const PlaneFormat&) = default;
};

}  // namespace vemora::engine::psd
