// How far one layer effect takes a layer beyond its shape.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/types.hpp"

#include <cstdint>
#include <string_view>

namespace vemora::engine::composite {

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
