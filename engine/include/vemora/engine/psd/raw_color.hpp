// Raw colours: a colour as a PSD document stores it, components in a
// colour mode (the header's colour-mode code) with their bit depths.
//
// Components are named by full name ("Red", "Cyan", "Lightness", ...), one
// of permitted_full_names(). The packed int and long forms put the first
// component in the most significant bits, each taking its bit depth: an
// 8-bit ARGB colour packs as 0xAARRGGBB, an 8-bit CMYK one as 0xCCMMYYKK.
#pragma once

#include "vemora/engine/drawing/arguments.hpp"
#include "vemora/engine/drawing/color.hpp"
#include "vemora/engine/drawing/pixel_data_format.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vemora::engine::psd {

class ColorComponent {
public:
    using Ptr = std::shared_ptr<ColorComponent>;

    // bit_depth 1..64 (ArgumentOutOfRangeException); full_name one of the
    // permitted names (ArgumentException; null: ArgumentNullException).
    ColorComponent(std::uint8_t bit_depth, drawing::StringArg full_name);

    static std::vector<std::string> permitted_full_names();

    std::uint8_t bit_depth() const { return bit_depth_; }
    std::uint64_t value() const { return value_; }
    // ArgumentOutOfRangeException when the value needs more bits than the
    // component has.
    void set_value(std::uint64_t value);
    std::uint64_t max_value() const;

    const std::string& full_name() const { return full_name_; }
    // The short name ("R", "C", "L", ...) and a description.
    std::string name() const;
    std::string description() const;

private:
    std::uint8_t bit_depth_;
    std::string full_name_;
    std::uint64_t value_ = 0;
};

class RawColor {
public:
    using Ptr = std::shared_ptr<RawColor>;

    // The components as given (shared: a component changed later changes
    // the colour). The colour mode follows their names: Red, Green, Blue
    // (after an optional Alpha) RGB, Cyan..Black CMYK, Gray grayscale,
    // Lightness, A, B Lab, Index indexed, anything else multichannel.
    // Null array or element: ArgumentNullException.
    explicit RawColor(drawing::ArrayArg<ColorComponent::Ptr> components);
    // The components of a colour mode with the channel bits of a pixel
    // data format: the mode's colour components, after an alpha component
    // when the format has one more channel. ArgumentException when the
    // format's channels do not fit the mode.
    RawColor(const drawing::PixelDataFormat* pixel_data_format, std::int16_t color_mode);

    const std::vector<ColorComponent::Ptr>& components() const { return components_; }
    std::int16_t color_mode() const { return color_mode_; }
    void set_color_mode(std::int16_t mode) { color_mode_ = mode; }

    // "RGB", "CMYK", "Lab", ...; "Unknown" for a code that names no mode.
    std::string get_color_mode_name() const;
    // The bits of all components together.
    std::int32_t get_bit_depth() const;

    // Red, green and blue in [0, 1] of an RGB or grayscale colour (a grey
    // repeats its level), found by the components' names; alpha is left
    // out. NotSupportedException for the other modes, which need a colour
    // profile to be shown.
    std::array<double, 3> rgb_fractions() const;

    // InvalidOperationException when the components need more than 32
    // (64) bits; setting refuses bits above the components' total
    // (ArgumentOutOfRangeException).
    std::int32_t get_as_int() const;
    void set_as_int(std::int32_t value);
    std::int64_t get_as_long() const;
    void set_as_long(std::int64_t value);

private:
    std::uint64_t packed(int limit) const;
    void unpack(std::uint64_t value, int limit);

    std::vector<ColorComponent::Ptr> components_;
    std::int16_t color_mode_ = 0;
};

// The colours the helper makes: RGB with alpha first, and CMYK.
class RawColorHelper {
public:
    static RawColor::Ptr create_argb_8_bit_color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static RawColor::Ptr create_argb_8_bit_color(const drawing::Color& color);
    static RawColor::Ptr create_argb_16_bit_color(std::uint16_t a, std::uint16_t r, std::uint16_t g, std::uint16_t b);
    static RawColor::Ptr create_cmyk_8_bit_color(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k);
    static RawColor::Ptr create_cmyk_16_bit_color(std::uint16_t c, std::uint16_t m, std::uint16_t y, std::uint16_t k);
};

}  // namespace vemora::engine::psd
