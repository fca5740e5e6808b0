// How far one layer effect takes a layer beyond its shape.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/types.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>
#include <string_view>

namespace vemora::engine::composite {

// The items an effects descriptor keeps each kind of effect under: one
// effect, and the list of several that newer files keep instead (null for
// kinds that have none).
struct EffectItemKeys {
    const char* single;
    const char* multi;
};
// Every kind, in the order Photoshop draws them, bottom first.
inline constexpr EffectItemKeys effect_items[] = {
    {"DrSh", "dropShadowMulti"},  {"OrGl", nullptr}, {"patternFill", "patternFillMulti"},
    {"GrFl", "gradientFillMulti"}, {"SoFi", "solidFillMulti"}, {"ChFX", nullptr},
    {"IrGl", nullptr},            {"IrSh", "innerShadowMulti"}, {"FrFX", "frameFXMulti"},
    {"ebbl", nullptr},
};
// The list of several effects of the kind, where the descriptor keeps the
// kind in its list form (which then stands in for the single item); null
// otherwise. The list holds the topmost first.
const psd::descriptor::Value* effect_list(const psd::descriptor::Descriptor& d, const EffectItemKeys& kind);

// The old fixed-layout effects block ('lrFX') as the effects descriptor of
// newer files, for layers that keep no other: drop and inner shadow, outer
// and inner glow, bevel and colour overlay, with the settings those
// records hold (the rest at their defaults). Records cut short are left
// out; a colour in no space a descriptor names is left out of its effect.
psd::descriptor::Descriptor legacy_effects_descriptor(std::span<const std::uint8_t> bytes);

// The legacy block brought in step with an edit of the layer's effects
// from `before` to `after` (effects descriptors): the records of the kinds
// it holds take the settings the edit changed and keep every other byte,
// a kind newly switched on gets a record, a removed one loses its record,
// and the common record follows the master switch. Nullopt when the block
// cannot be read (it is then left as it is).
std::optional<std::vector<std::uint8_t>> legacy_effects_after_edit(std::span<const std::uint8_t> bytes,
                                                                   const psd::descriptor::Descriptor& before,
                                                                   const psd::descriptor::Descriptor& after);

// The extent of a layer whose shape spans `layer` with this one effect
// (the descriptor a layer's effects keep under `key`: "DrSh", "IrSh",
// "OrGl", "SoFi", "GrFl", "patternFill", "FrFX", "ChFX", "IrGl", "ebbl"),
// grown as the compositor grows the layer for it: by how far the effect
// reads or draws beyond the shape, whether or not it is switched on. A
// drop shadow grows the layer on the side its offset takes it to, by the
// light's angle: `global_angle` for a shadow that follows the global light.
// ArgumentException for a key that names no effect.
psd::Rect effect_bounds(const psd::descriptor::Descriptor& effect, std::string_view key, const psd::Rect& layer,
                        double global_angle);

}  // namespace vemora::engine::composite
