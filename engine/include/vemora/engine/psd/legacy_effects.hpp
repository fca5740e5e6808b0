// The legacy effects block (lrFX) against the effects descriptor of newer
// files: one table of where each kind's settings lie in its record serves
// both ways, reading the block as a descriptor and bringing it in step
// with an edit of the descriptor.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::psd {

// The block as the effects descriptor of newer files, for layers that keep
// no other: drop and inner shadow, outer and inner glow, bevel and colour
// overlay, with the settings those records hold (the rest absent, read as
// their tables say). Records cut short are left out; a colour in no space
// a descriptor names is left out of its effect.
descriptor::Descriptor legacy_effects_descriptor(std::span<const std::uint8_t> bytes);

// The block brought in step with an edit of the layer's effects from
// `before` to `after` (effects descriptors): the records of the kinds it
// holds take the settings the edit changed and keep every other byte, a
// kind newly switched on gets a record, a removed one loses its record,
// and the common record follows the master switch. Nullopt when the block
// cannot be read (it is then left as it is).
std::optional<std::vector<std::uint8_t>> legacy_effects_after_edit(std::span<const std::uint8_t> bytes,
                                                                   const descriptor::Descriptor& before,
                                                                   const descriptor::Descriptor& after);

// The outer glow's intensity, which only its legacy record ('oglw') keeps:
// nullopt when the block holds no such record long enough for it. And the
// block with it set (nullopt likewise).
std::optional<std::int32_t> legacy_glow_intensity(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> with_legacy_glow_intensity(std::span<const std::uint8_t> bytes,
                                                                    std::int32_t intensity);

}  // namespace vemora::engine::psd
