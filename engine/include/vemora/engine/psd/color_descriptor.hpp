// Colours as the format stores them: a colour descriptor (RGBC, HSBC, CMYC,
// LbCl, Grsc) and the colour structure of fixed-layout records (a colour
// space word and four component words: the legacy effects block, the
// gradient map record). One codec for both, read and written.
#pragma once

#include "vemora/engine/color/single.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace vemora::engine::psd {

using ColorModel = color::Space;

// A colour in a descriptor's units: RGB 0..255, HSB degrees and percent,
// CMYK percent of ink, Lab L 0..100 and a, b -128..127, gray percent of ink.
struct DescriptorColor {
    ColorModel model = ColorModel::RGB;
    std::array<double, 4> values{};
};

// The colour of a colour descriptor; other classes read as RGB, and RGB
// kept as fractions (newer files) reads in 0..255.
DescriptorColor read_color(const descriptor::Descriptor& color);
// The descriptor of a colour, as Photoshop writes one (RGB as doubles in
// 0..255).
descriptor::Descriptor color_descriptor(const DescriptorColor& color);
// Whether a descriptor class is a colour's.
bool is_color_class(std::string_view class_id);

// The colour structure's space codes: 0 RGB, 1 HSB, 2 CMYK, 7 Lab, 8 gray.
// The structure's colour as a descriptor; nullopt for a space no
// descriptor names.
std::optional<descriptor::Descriptor> structure_color(std::uint16_t space, const std::array<std::uint16_t, 4>& words);
// A colour descriptor as a structure's space and words.
void set_structure_color(const descriptor::Descriptor& color, std::uint16_t& space,
                         std::array<std::uint16_t, 4>& words);

}  // namespace vemora::engine::psd
