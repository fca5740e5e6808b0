/*
 * Models a colour as an ordered list of named components, each with its own bit depth, and packs
 * that list into one integer or takes it apart again. The order carries meaning: it decides the
 * inferred colour mode, and the first component lands in the highest bits. A colour is built from
 * components, from a pixel format and a mode, or by the helper functions, which go through the
 * component constructor. One table of permitted names backs the name check, the short names and
 * the descriptions.
 */
#include "vemora/engine/psd/raw_color.hpp"

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/types.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace vemora::engine::psd {

namespace {

// full_name is the key for lookups. Short names overlap with it, since Alpha's short name "A" is
// also the full name of Lab's a* component, so only full names may be compared.
struct ComponentName {
    std::string_view full_name, name, description;
};

// Every component a colour of the document's modes has.
constexpr std::array<ComponentName, 13> kComponents = {{
    {"Alpha", "A", "Opacity"},
    {"Red", "R", "Red intensity"},
    {"Green", "G", "Green intensity"},
    {"Blue", "B", "Blue intensity"},
    {"Cyan", "C", "Cyan ink"},
    {"Magenta", "M", "Magenta ink"},
    {"Yellow", "Y", "Yellow ink"},
    {"Black", "K", "Black ink (key)"},
    {"Gray", "Gray", "Gray level"},
    {"Lightness", "L", "CIE L* lightness"},
    {"A", "a", "CIE a* (green to red)"},
    {"B", "b", "CIE b* (blue to yellow)"},
    {"Index", "I", "Palette index"},
}};

const ComponentName* find_component(std::string_view full_name) {
    for (const ComponentName& c : kComponents)
        if (c.full_name == full_name) return &c;
    return nullptr;
}

// The colour components of a mode, in storage order; empty for a mode
// whose channels carry no fixed names (multichannel) or an unknown code.
std::vector<std::string_view> mode_components(std::int16_t mode) {
    switch (static_cast<ColorMode>(mode)) {
        case ColorMode::Bitmap:
        case ColorMode::Grayscale:
        case ColorMode::Duotone:
            return {"Gray"};
        case ColorMode::Indexed:
            return {"Index"};
        case ColorMode::RGB:
            return {"Red", "Green", "Blue"};
        case ColorMode::CMYK:
            return {"Cyan", "Magenta", "Yellow", "Black"};
        case ColorMode::Lab:
            return {"Lightness", "A", "B"};
        default:
            return {};
    }
}

// Infers the mode from the names alone, after dropping a leading Alpha. Order counts: Red, Green,
// Blue gives 3, while Blue, Green, Red matches nothing and gives Multichannel, as does an empty
// list. A lone Gray gives 1, because bitmap and duotone share that component and cannot be told
// apart here.
std::int16_t mode_of(const std::vector<ColorComponent::Ptr>& components) {
    std::vector<std::string_view> names;
    for (const auto& c : components) names.push_back(c->full_name());
    if (!names.empty() && names.front() == "Alpha") names.erase(names.begin());
    for (std::int16_t mode : {1, 2, 3, 4, 9})
        if (names == mode_components(mode)) return mode;
    return static_cast<std::int16_t>(ColorMode::Multichannel);
}

// values must hold one entry per component in storage order, alpha first when alpha_first is set;
// the loop takes one for each name without counting them.
RawColor::Ptr make(std::int16_t mode, std::uint8_t depth, std::initializer_list<std::uint64_t> values,
                   bool alpha_first) {
    std::vector<ColorComponent::Ptr> components;
    auto names = mode_components(mode);
    if (alpha_first) names.insert(names.begin(), "Alpha");
    auto value = values.begin();
    for (std::string_view name : names) {
        auto c = std::make_shared<ColorComponent>(depth, name);
        c->set_value(*value++);
        components.push_back(std::move(c));
    }
    return std::make_shared<RawColor>(drawing::ArrayArg<ColorComponent::Ptr>(components));
}

}  // namespace

// ---------------------------------------------------------- ColorComponent

ColorComponent::ColorComponent(std::uint8_t bit_depth, drawing::StringArg full_name) : bit_depth_(bit_depth) {
    if (!full_name) throw ArgumentNullException("Value cannot be null. (Parameter 'fullName')");
    // The bounds keep the shifts in max_value, packed and unpack meaningful. The name check below
    // is what lets name() and description() use find_component's result without a null test.
    if (bit_depth < 1 || bit_depth > 64)
        throw ArgumentOutOfRangeException("A component has 1 to 64 bits; got " + std::to_string(bit_depth) + ".");
    if (!find_component(*full_name))
        throw ArgumentException("'" + std::string(*full_name) + "' is not a permitted component name.");
    full_name_ = std::string(*full_name);
}

std::vector<std::string> ColorComponent::permitted_full_names() {
    std::vector<std::string> out;
    for (const ComponentName& c : kComponents) out.emplace_back(c.full_name);
    return out;
}

std::uint64_t ColorComponent::max_value() const {
    // A shift by 64 is undefined in C++, so full width is its own case. 8 bits give 256 - 1 = 255.
    return bit_depth_ >= 64 ? UINT64_MAX : (std::uint64_t(1) << bit_depth_) - 1;
}

void ColorComponent::set_value(std::uint64_t value) {
    // Too large a value is refused rather than cut. packed relies on this: a component with stray
    // high bits would spill into its neighbour.
    if (value > max_value())
        throw ArgumentOutOfRangeException("The value " + std::to_string(value) + " needs more than " +
                                          std::to_string(bit_depth_) + " bits.");
    value_ = value;
}

std::string ColorComponent::name() const {
    return std::string(find_component(full_name_)->name);
}

std::string ColorComponent::description() const {
    return std::string(find_component(full_name_)->description) + ", " + std::to_string(bit_depth_) + " bits";
}

// ---------------------------------------------------------------- RawColor

RawColor::RawColor(drawing::ArrayArg<ColorComponent::Ptr> components) {
    if (!components) throw ArgumentNullException("Value cannot be null. (Parameter 'components')");
    for (const auto& c : *components) {
        if (!c) throw ArgumentNullException("A component is null. (Parameter 'components')");
        // The pointer is shared and the component is not copied, so a later set_value on it shows
        // in this colour.
        components_.push_back(c);
    }
    color_mode_ = mode_of(components_);
}

// Keeps the mode it is given instead of inferring it, so a duotone colour stays 8 where the
// component constructor would say 1.
RawColor::RawColor(const drawing::PixelDataFormat* pixel_data_format, std::int16_t color_mode)
    : color_mode_(color_mode) {
    if (!pixel_data_format) throw ArgumentNullException("Value cannot be null. (Parameter 'pixelDataFormat')");
    auto names = mode_components(color_mode);
    const auto& bits = pixel_data_format->channel_bits();
    const std::size_t channels = bits.size();
    if (names.empty())
        throw ArgumentException("The colour mode " + std::to_string(color_mode) +
                                " has no fixed components; build the colour from its components.");
    // One channel more than the mode has is taken as alpha: CMYK accepts 4 or 5 channels, while 3
    // or 6 throw.
    if (channels != names.size() && channels != names.size() + 1)
        throw ArgumentException("The pixel data format has " + std::to_string(channels) + " channels; colour mode " +
                                std::to_string(color_mode) + " has " + std::to_string(names.size()) +
                                " (and at most an alpha channel).");
    // The format lists alpha last; the colour keeps it first, as ARGB does.
    const bool alpha = channels == names.size() + 1;
    if (alpha) components_.push_back(std::make_shared<ColorComponent>(std::uint8_t(bits.back()), "Alpha"));
    for (std::size_t i = 0; i < names.size(); ++i)
        components_.push_back(std::make_shared<ColorComponent>(std::uint8_t(bits[i]), names[i]));
}

std::array<double, 3> RawColor::rgb_fractions() const {
    auto level = [&](std::string_view name) -> std::optional<double> {
        // Dividing by the component's own maximum makes depths comparable: 255 of 8 bits and 65535
        // of 16 bits both give 1.0.
        for (const auto& c : components_)
            if (c->full_name() == name) return static_cast<double>(c->value()) / static_cast<double>(c->max_value());
        return std::nullopt;
    };
    const auto r = level("Red"), g = level("Green"), b = level("Blue"), gray = level("Gray");
    if (r && g && b) return {*r, *g, *b};
    // Gray counts only when no red, green or blue is present, so a mixed set throws. Alpha has no
    // part in either result.
    if (gray && !r && !g && !b) return {*gray, *gray, *gray};
    throw NotSupportedException("A " + get_color_mode_name() +
                                " colour cannot be shown without a colour profile; give an RGB or grayscale colour.");
}

std::string RawColor::get_color_mode_name() const {
    switch (color_mode_) {
        case 0:
            return "Bitmap";
        case 1:
            return "Grayscale";
        case 2:
            return "Indexed";
        case 3:
            return "RGB";
        case 4:
            return "CMYK";
        case 7:
            return "Multichannel";
        case 8:
            return "Duotone";
        case 9:
            return "Lab";
        default:
            return "Unknown";
    }
}

std::int32_t RawColor::get_bit_depth() const {
    std::int32_t bits = 0;
    for (const auto& c : components_) bits += c->bit_depth();
    return bits;
}

std::uint64_t RawColor::packed(int limit) const {
    const std::int32_t bits = get_bit_depth();
    if (bits > limit)
        throw InvalidOperationException("The colour has " + std::to_string(bits) + " bits; they do not fit in " +
                                        std::to_string(limit) + ".");
    std::uint64_t out = 0;
    // Each step makes room for the next component and puts it in the low bits: 8-bit alpha 255,
    // red 16, green 32 and blue 48 build 0xFF102030. A 64-bit component can only stand alone here,
    // and the zero avoids an undefined shift by 64.
    for (const auto& c : components_) out = (c->bit_depth() >= 64 ? 0 : out << c->bit_depth()) | c->value();
    return out;
}

void RawColor::unpack(std::uint64_t value, int limit) {
    const std::int32_t bits = get_bit_depth();
    if (bits > limit)
        throw InvalidOperationException("The colour has " + std::to_string(bits) + " bits; they do not fit in " +
                                        std::to_string(limit) + ".");
    // A 64-bit colour has no bits above it, and shifting by 64 would be undefined, so the test
    // runs only below that.
    if (bits < 64 && (value >> bits) != 0)
        throw ArgumentOutOfRangeException("The value has bits above the colour's " + std::to_string(bits) + ".");
    // Checked in full before any component changes.
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        // Works from the last component back, since that one holds the lowest bits: from
        // 0xFF102030 blue takes 0x30, and 0xFF1020 is left for green.
        const auto& c = *it;
        c->set_value(value & c->max_value());
        value = c->bit_depth() >= 64 ? 0 : value >> c->bit_depth();
    }
}

std::int32_t RawColor::get_as_int() const {
    // An opaque 8-bit ARGB colour has its top bit set and so comes out negative: 0xFF102030 reads
    // as -15720400.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(packed(32)));
}
void RawColor::set_as_int(std::int32_t value) {
    // Going through uint32_t first stops sign extension; -1 would otherwise arrive as 64 set bits
    // and fail unpack's check for bits above the colour's.
    unpack(static_cast<std::uint32_t>(value), 32);
}
std::int64_t RawColor::get_as_long() const {
    return static_cast<std::int64_t>(packed(64));
}
void RawColor::set_as_long(std::int64_t value) {
    unpack(static_cast<std::uint64_t>(value), 64);
}

// ---------------------------------------------------------- RawColorHelper

RawColor::Ptr RawColorHelper::create_argb_8_bit_color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return make(3, 8, {a, r, g, b}, true);
}
RawColor::Ptr RawColorHelper::create_argb_8_bit_color(const drawing::Color& color) {
    return create_argb_8_bit_color(color.a(), color.r(), color.g(), color.b());
}
RawColor::Ptr RawColorHelper::create_argb_16_bit_color(std::uint16_t a, std::uint16_t r, std::uint16_t g,
                                                       std::uint16_t b) {
    // Four components of 16 bits make 64, so the long accessors can carry this colour while the
    // int ones throw.
    return make(3, 16, {a, r, g, b}, true);
}
RawColor::Ptr RawColorHelper::create_cmyk_8_bit_color(std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
    return make(4, 8, {c, m, y, k}, false);
}
RawColor::Ptr RawColorHelper::create_cmyk_16_bit_color(std::uint16_t c, std::uint16_t m, std::uint16_t y,
                                                       std::uint16_t k) {
    return make(4, 16, {c, m, y, k}, false);
}

}  // namespace vemora::engine::psd
