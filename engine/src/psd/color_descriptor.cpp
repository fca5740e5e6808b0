/*
 * Converts colours between a Descriptor whose class id names the colour model, a DescriptorColor
 * holding the model and up to four values, and a colour space number with four 16-bit words.
 * read_color and color_descriptor are the two directions between the first two forms.
 * structure_color and set_structure_color build on them, adding only the scaling to and from
 * words. No state is kept between calls. In the middle form RGB runs 0..255, hue is in degrees,
 * and saturation, brightness and ink are percentages.
 */
#include "vemora/engine/psd/color_descriptor.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace vemora::engine::psd {

namespace {

using descriptor::Descriptor;
using descriptor::Value;

// A component; one that is no finite number reads as 0.
double number_of(const Descriptor& d, std::string_view key) {
    // An absent key and a value that is not numeric both give 0 here, so a colour with parts left
    // out can still be read.
    const double v = d.number(key, 0);
    return std::isfinite(v) ? v : 0;
}

// Clamping comes before the cast so that 70000 gives 65535 instead of wrapping to 4464. The finite
// test is needed even after number_of, because scaling a huge finite component can overflow to
// infinity, which becomes 0.
std::uint16_t word(double v) {
    return static_cast<std::uint16_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 65535.0)));
}
// Keeps the two's complement bits of a negative value: -200 becomes 0xFF38, which structure_color
// casts back to -200.
std::uint16_t signed_word(double v) {
    return static_cast<std::uint16_t>(
        static_cast<std::int16_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, -32768.0, 32767.0))));
}

}  // namespace

// A class id that matches none of the four tests is read as RGB, so this never fails; use
// is_color_class first where that matters.
DescriptorColor read_color(const Descriptor& c) {
    const std::string& cls = c.class_id.text;
    if (cls == "HSBC") return {ColorModel::HSB, {number_of(c, "H   "), number_of(c, "Strt"), number_of(c, "Brgh"), 0}};
    if (cls == "CMYC")
        return {ColorModel::CMYK,
                {number_of(c, "Cyn "), number_of(c, "Mgnt"), number_of(c, "Ylw "), number_of(c, "Blck")}};
    if (cls == "LbCl") return {ColorModel::Lab, {number_of(c, "Lmnc"), number_of(c, "A   "), number_of(c, "B   "), 0}};
    if (cls == "Grsc") return {ColorModel::Gray, {number_of(c, "Gry "), 0, 0, 0}};
    // RGB, as numbers 0..255 or (newer files) as fractions.
    if (!c.find("Rd  ") && c.find("redFloat"))
        return {ColorModel::RGB,
                {number_of(c, "redFloat") * 255, number_of(c, "greenFloat") * 255, number_of(c, "blueFloat") * 255, 0}};
    // The fraction keys are used only when "Rd  " is absent, and 0.5 there gives 127.5.
    return {ColorModel::RGB, {number_of(c, "Rd  "), number_of(c, "Grn "), number_of(c, "Bl  "), 0}};
}

Descriptor color_descriptor(const DescriptorColor& c) {
    Descriptor d;
    auto add = [&](const char* key, double v) { d.items.push_back({key, Value::of_double(v)}); };
    const auto& v = c.values;
    switch (c.model) {
        case ColorModel::HSB:
            d.class_id = "HSBC";
            // Hue is the one component stored with a unit; number_of reads unit floats and plain
            // doubles alike, so read_color takes it back unchanged.
            d.items.push_back({"H   ", Value::of_unit_float(fourcc("#Ang"), v[0])});
            add("Strt", v[1]);
            add("Brgh", v[2]);
            return d;
        case ColorModel::CMYK:
            d.class_id = "CMYC";
            add("Cyn ", v[0]);
            add("Mgnt", v[1]);
            add("Ylw ", v[2]);
            add("Blck", v[3]);
            return d;
        case ColorModel::Lab:
            d.class_id = "LbCl";
            add("Lmnc", v[0]);
            add("A   ", v[1]);
            add("B   ", v[2]);
            return d;
        case ColorModel::Gray:
            d.class_id = "Grsc";
            add("Gry ", v[0]);
            return d;
        case ColorModel::RGB:
            break;
    }
    d.class_id = "RGBC";
    add("Rd  ", v[0]);
    add("Grn ", v[1]);
    add("Bl  ", v[2]);
    return d;
}

bool is_color_class(std::string_view class_id) {
    static constexpr std::string_view classes[] = {"RGBC", "HSBC", "CMYC", "LbCl", "Grsc"};
    return std::find(std::begin(classes), std::end(classes), class_id) != std::end(classes);
}

// A space not listed gives no colour. For RGB, 65535 / 257 is exactly 255.
std::optional<Descriptor> structure_color(std::uint16_t space, const std::array<std::uint16_t, 4>& c) {
    switch (space) {
        case 0:
            return color_descriptor({ColorModel::RGB, {c[0] / 257.0, c[1] / 257.0, c[2] / 257.0, 0}});
        case 1:
            return color_descriptor({ColorModel::HSB, {c[0] / 65535.0 * 360, c[1] / 655.35, c[2] / 655.35, 0}});
        case 2:  // 0 is full ink
            return color_descriptor(
                {ColorModel::CMYK, {100 - c[0] / 655.35, 100 - c[1] / 655.35, 100 - c[2] / 655.35, 100 - c[3] / 655.35}});
        case 7:  // a and b are signed
            return color_descriptor({ColorModel::Lab,
                                     {c[0] / 100.0, static_cast<std::int16_t>(c[1]) / 100.0,
                                      static_cast<std::int16_t>(c[2]) / 100.0, 0}});
        case 8:  // 0..10000 as the amount of black
            return color_descriptor({ColorModel::Gray, {c[0] / 100.0, 0, 0, 0}});
        default:
            return std::nullopt;
    }
}

// Inverts the scaling of structure_color and overwrites both outputs, with unused words set to 0.
// CMYK is flipped: 100 percent ink gives 65535 - 65535 = 0, and no ink gives 65535.
void set_structure_color(const Descriptor& d, std::uint16_t& space, std::array<std::uint16_t, 4>& c) {
    const DescriptorColor g = read_color(d);
    const auto& v = g.values;
    switch (g.model) {
        case ColorModel::HSB:
            space = 1, c = {word(v[0] / 360 * 65535), word(v[1] * 655.35), word(v[2] * 655.35), 0};
            return;
        case ColorModel::CMYK:
            space = 2, c = {word(65535 - v[0] * 655.35), word(65535 - v[1] * 655.35), word(65535 - v[2] * 655.35),
                            word(65535 - v[3] * 655.35)};
            return;
        case ColorModel::Lab:
            space = 7, c = {word(v[0] * 100), signed_word(v[1] * 100), signed_word(v[2] * 100), 0};
            return;
        case ColorModel::Gray:
            space = 8, c = {word(v[0] * 100), 0, 0, 0};
            return;
        case ColorModel::RGB:
            break;
    }
    space = 0, c = {word(v[0] * 257), word(v[1] * 257), word(v[2] * 257), 0};
}

}  // namespace vemora::engine::psd
