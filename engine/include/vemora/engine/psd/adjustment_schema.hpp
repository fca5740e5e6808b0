// The adjustment records whose body is a descriptor: brightness/contrast
// ('CgEd'), black and white ('blwh') and vibrance ('vibA'). One table per
// kind says which items it keeps, of what type, and what an absent item
// means (Photoshop leaves out the items that hold their defaults); the
// settings the compositor applies and the object model hands out are read
// and stored through them (adjustments.hpp), and a new record is
// new_descriptor_block's (adjustment_blocks.hpp).
#pragma once

#include "vemora/engine/psd/schema.hpp"
#include "vemora/engine/psd/types.hpp"

#include <cstdint>
#include <span>

namespace vemora::engine::psd::adjustment_records {

enum class Kind : std::uint8_t {
    BrightnessContrast,  // CgEd
    BlackWhite,          // blwh
    Vibrance,            // vibA
};
inline constexpr std::size_t kind_count = 3;

enum class Item : std::uint8_t {
    Version,
    Brightness,
    Contrast,
    Mean,  // the mean level automatic contrast works from
    Lab,
    UseLegacy,
    Automatic,
    Reds,  // black and white: the weight of each hue, percent
    Yellows,
    Greens,
    Cyans,
    Blues,
    Magentas,
    UseTint,
    Tint,  // an RGB colour; absent: 225, 211, 179
    PresetKind,
    PresetFileName,
    Vibrance,
    Saturation,
};

using Type = schema::Type;
using Spec = schema::Spec<Item>;

// The name of a kind in messages, and the key of its block.
const char* name_of(Kind kind);
FourCC key_of(Kind kind);
// The table of a kind, in the order Photoshop writes the items.
std::span<const Spec> table(Kind kind);
// The row of an item of a kind; a logic error for an item the kind has not.
const Spec& row(Kind kind, Item item);

}  // namespace vemora::engine::psd::adjustment_records
