// Raw colours: components per colour mode and bit depth, and their packed
// int and long forms.
#include "vemora/engine/psd/raw_color.hpp"
#include "vemora/engine/error.hpp"

#include <gtest/gtest.h>

using namespace vemora::engine;
using namespace vemora::engine::psd;
using drawing::PixelDataFormat;

namespace {

// The order of the result matters: components are listed from the most significant bits of the
// packed value down.
std::vector<std::string> names(const RawColor& c) {
    std::vector<std::string> out;
    for (const auto& x : c.components()) out.push_back(x->full_name());
    return out;
}
std::vector<int> depths(const RawColor& c) {
    std::vector<int> out;
    for (const auto& x : c.components()) out.push_back(x->bit_depth());
    return out;
}

}  // namespace

TEST(RawColor, HelperColoursPackMostSignificantFirst) {
    // Four distinct bytes show the position of each component: alpha 0x11 lands in bits 24 to 31
    // and blue 0x44 in bits 0 to 7.
    auto argb8 = RawColorHelper::create_argb_8_bit_color(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(argb8->color_mode(), 3);
    EXPECT_EQ(names(*argb8), (std::vector<std::string>{"Alpha", "Red", "Green", "Blue"}));
    EXPECT_EQ(argb8->get_bit_depth(), 32);
    EXPECT_EQ(static_cast<std::uint32_t>(argb8->get_as_int()), 0x11223344u);
    EXPECT_EQ(argb8->get_as_long(), 0x11223344);
    auto from_color = RawColorHelper::create_argb_8_bit_color(drawing::Color::from_argb(0x80, 1, 2, 3));
    // An alpha of 0x80 sets the sign bit of the 32-bit int, so the value is compared as unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(from_color->get_as_int()), 0x80010203u);

    auto cmyk8 = RawColorHelper::create_cmyk_8_bit_color(0xC0, 0x30, 0x0F, 0xFF);
    EXPECT_EQ(cmyk8->color_mode(), 4);
    EXPECT_EQ(names(*cmyk8), (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    EXPECT_EQ(static_cast<std::uint32_t>(cmyk8->get_as_int()), 0xC0300FFFu);

    auto argb16 = RawColorHelper::create_argb_16_bit_color(0xFFFF, 0x1234, 0x5678, 0x9ABC);
    EXPECT_EQ(argb16->get_bit_depth(), 64);
    EXPECT_EQ(static_cast<std::uint64_t>(argb16->get_as_long()), 0xFFFF123456789ABCull);
    // 64 bits do not fit an int, and the call throws instead of dropping the upper half.
    EXPECT_THROW(argb16->get_as_int(), InvalidOperationException);
    auto cmyk16 = RawColorHelper::create_cmyk_16_bit_color(1, 2, 3, 4);
    EXPECT_EQ(cmyk16->get_as_long(), 0x0001000200030004);
}

TEST(RawColor, ComponentsOfModeAndFormat) {
    struct Case {
        // The case owns its format through this pointer, which keeps the raw pointer given to the
        // constructor below valid.
        PixelDataFormat::Ptr format;
        std::int16_t mode;
        std::vector<std::string> names;
        std::vector<int> depths;
    };
    // Alpha comes first in the components wherever the format has it, even when its depth is given
    // last: get_cmyka(16, 16, 16, 16, 8) gives depths of 8, 16, 16, 16, 16.
    const Case cases[] = {
        {PixelDataFormat::get_rgb(8), 3, {"Red", "Green", "Blue"}, {8, 8, 8}},
        {PixelDataFormat::get_rgba(16), 3, {"Alpha", "Red", "Green", "Blue"}, {16, 16, 16, 16}},
        {PixelDataFormat::get_cmyk(8), 4, {"Cyan", "Magenta", "Yellow", "Black"}, {8, 8, 8, 8}},
        {PixelDataFormat::get_cmyka(16, 16, 16, 16, 8),
         4,
         {"Alpha", "Cyan", "Magenta", "Yellow", "Black"},
         {8, 16, 16, 16, 16}},
        {PixelDataFormat::get_cie_lab(8, 8, 8), 9, {"Lightness", "A", "B"}, {8, 8, 8}},
        {PixelDataFormat::get_grayscale(16), 1, {"Gray"}, {16}},
        {PixelDataFormat::get_grayscale_alpha(8), 1, {"Alpha", "Gray"}, {8, 8}},
        {PixelDataFormat::get_rgb_indexed(8), 2, {"Index"}, {8}},
    };
    for (const Case& c : cases) {
        RawColor color(c.format.get(), c.mode);
        EXPECT_EQ(names(color), c.names) << c.format->caption();
        EXPECT_EQ(depths(color), c.depths) << c.format->caption();
    }
    // Lab at 16 bits packs into a long: L, a, b.
    RawColor lab(PixelDataFormat::get_cie_lab(16, 16, 16).get(), 9);
    // Three 16-bit components use the low 48 bits, so L is 0xFFFF, a is 0x8000 and b is 0x7FFF,
    // and the top 16 bits are zero.
    lab.set_as_long(0x0000FFFF80007FFF);
    EXPECT_EQ(lab.components()[0]->value(), 0xFFFFu);
    EXPECT_EQ(lab.components()[1]->value(), 0x8000u);
    EXPECT_EQ(lab.components()[2]->value(), 0x7FFFu);
    EXPECT_EQ(lab.get_color_mode_name(), "Lab");
    RawColor gray(PixelDataFormat::get_grayscale(16).get(), 1);
    gray.set_as_int(0xBEEF);
    EXPECT_EQ(gray.get_as_int(), 0xBEEF);

    // The mode must agree with the format: RGB channels are refused under mode 4, which the CMYK
    // cases above use, and under mode 7.
    EXPECT_THROW(RawColor(PixelDataFormat::get_rgb(8).get(), 4), ArgumentException);
    EXPECT_THROW(RawColor(PixelDataFormat::get_rgb(8).get(), 7), ArgumentException);
    EXPECT_THROW(RawColor(nullptr, 3), ArgumentNullException);
}

TEST(RawColor, BuiltFromComponents) {
    std::vector<ColorComponent::Ptr> parts = {
        std::make_shared<ColorComponent>(8, "Cyan"), std::make_shared<ColorComponent>(8, "Magenta"),
        std::make_shared<ColorComponent>(8, "Yellow"), std::make_shared<ColorComponent>(8, "Black")};
    // The braces matter: with parentheses this line would declare a function named c with a
    // parameter called parts. No mode is passed, so it is worked out from the component names.
    RawColor c{drawing::ArrayArg<ColorComponent::Ptr>(parts)};
    EXPECT_EQ(c.color_mode(), 4);
    c.set_as_int(static_cast<std::int32_t>(0x01020304));
    EXPECT_EQ(parts[3]->value(), 4u);  // shared: the colour edits its components
    // Sharing works in both directions. Setting cyan from outside replaces the top byte, and
    // 0x01020304 packs as 0xFF020304.
    parts[0]->set_value(0xFF);
    EXPECT_EQ(static_cast<std::uint32_t>(c.get_as_int()), 0xFF020304u);

    // 24 bits refuse a value with bits above them, and change nothing.
    auto rgb = RawColor(PixelDataFormat::get_rgb(8).get(), 3);
    rgb.set_as_int(0x00ABCDEF);
    // 0x01000000 is bit 24, the first one above three 8-bit components. The check must come before
    // any component is written, or the old colour would be partly lost.
    EXPECT_THROW(rgb.set_as_int(0x01000000), ArgumentOutOfRangeException);
    EXPECT_EQ(rgb.get_as_int(), 0x00ABCDEF);

    EXPECT_THROW(ColorComponent(8, "Purple"), ArgumentException);
    // A depth runs from 1 to 64 bits: 0 and 65 are refused here, and 64 is accepted below.
    EXPECT_THROW(ColorComponent(0, "Red"), ArgumentOutOfRangeException);
    EXPECT_THROW(ColorComponent(65, "Red"), ArgumentOutOfRangeException);
    EXPECT_THROW(ColorComponent(8, std::nullopt), ArgumentNullException);
    ColorComponent red(5, "Red");
    // Five bits hold 0 to 31, so 32 is the first value refused.
    EXPECT_THROW(red.set_value(32), ArgumentOutOfRangeException);
    red.set_value(31);
    EXPECT_EQ(red.name(), "R");
    ColorComponent wide(64, "Alpha");
    // At 64 bits every value fits. The limit cannot be computed as (1 << 64) - 1, because shifting
    // by the full width is undefined, so this depth tests the edge of the range check.
    wide.set_value(UINT64_MAX);
    EXPECT_EQ(wide.value(), UINT64_MAX);
    // A null element inside a present array raises the same exception as an absent array.
    std::vector<ColorComponent::Ptr> with_null = {nullptr};
    EXPECT_THROW(RawColor(drawing::ArrayArg<ColorComponent::Ptr>(with_null)), ArgumentNullException);
    EXPECT_THROW(RawColor(drawing::ArrayArg<ColorComponent::Ptr>()), ArgumentNullException);
}
