/*
 * Turns PSD codes and mode numbers into readable text, validity answers and per-mode channel
 * facts. The functions hold no state and can be called in any order. Both blend mode functions
 * scan one constant table, so a mode added there becomes known and named at once.
 */
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdio>
#include <utility>

namespace vemora::engine::psd {

// Bytes come out from the most significant down, and one outside printable ASCII becomes a
// four-character escape: 0x41000042 gives "A\x00\x00B".
std::string fourcc_string(FourCC code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s;
}

bool is_known_color_mode(int mode) {
    return mode >= 0 && mode <= 9 && mode != 5 && mode != 6;
}

// document_channels matters only for Multichannel; a mode without its own case counts as one
// channel.
int color_channel_count(ColorMode mode, int document_channels) {
    switch (mode) {
        case ColorMode::RGB:
        case ColorMode::Lab:
            return 3;
        case ColorMode::CMYK:
            return 4;
        case ColorMode::Multichannel:
            return document_channels;
        default:
            return 1;
    }
}

// In Lab, planes 1 and 2 are the signed a and b axes, whose neutral value sits mid-range, hence
// 0.5 instead of full level.
float matte_level(ColorMode mode, int plane) {
    return mode == ColorMode::Lab && plane > 0 ? 0.5f : 1.0f;
}

namespace {

// The size is spelled out, so change it together with the rows: too small fails to compile, too
// large leaves zeroed rows with empty names.
constexpr std::array<std::pair<BlendMode, std::string_view>, 28> blend_names{{
    {BlendMode::PassThrough, "pass through"},
    {BlendMode::Normal, "normal"},
    {BlendMode::Dissolve, "dissolve"},
    {BlendMode::Darken, "darken"},
    {BlendMode::Multiply, "multiply"},
    {BlendMode::ColorBurn, "color burn"},
    {BlendMode::LinearBurn, "linear burn"},
    {BlendMode::DarkerColor, "darker color"},
    {BlendMode::Lighten, "lighten"},
    {BlendMode::Screen, "screen"},
    {BlendMode::ColorDodge, "color dodge"},
    {BlendMode::LinearDodge, "linear dodge"},
    {BlendMode::LighterColor, "lighter color"},
    {BlendMode::Overlay, "overlay"},
    {BlendMode::SoftLight, "soft light"},
    {BlendMode::HardLight, "hard light"},
    {BlendMode::VividLight, "vivid light"},
    {BlendMode::LinearLight, "linear light"},
    {BlendMode::PinLight, "pin light"},
    {BlendMode::HardMix, "hard mix"},
    {BlendMode::Difference, "difference"},
    {BlendMode::Exclusion, "exclusion"},
    {BlendMode::Subtract, "subtract"},
    {BlendMode::Divide, "divide"},
    {BlendMode::Hue, "hue"},
    {BlendMode::Saturation, "saturation"},
    {BlendMode::Color, "color"},
    {BlendMode::Luminosity, "luminosity"},
}};

}  // namespace

bool is_known_blend_mode(std::uint32_t key) {
    // Zero is accepted without a table lookup, so a known key need not have a name.
    if (key == 0) return true;
    for (const auto& [mode, name] : blend_names)
        if (static_cast<std::uint32_t>(mode) == key) return true;
    return false;
}

std::string_view blend_mode_name(BlendMode mode) {
    for (const auto& [m, name] : blend_names)
        if (m == mode) return name;
    // A mode without a row yields an empty view, not an error.
    return {};
}

}  // namespace vemora::engine::psd
