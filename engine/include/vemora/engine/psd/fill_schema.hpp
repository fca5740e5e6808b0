// The paint items a fill keeps (a colour, gradient or pattern fill layer,
// an overlay, a stroke): the constructors of new ones, as Photoshop makes
// them.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"

#include <cstdint>

namespace vemora::engine::psd::fills {

// A gradient of stops from black to white.
descriptor::Descriptor new_gradient();
// A colour stop (an RGB colour of 0..255 components) and a transparency
// stop (opacity in percent), at `location` (0..4096) with a midpoint in
// percent.
descriptor::Value color_stop(double r, double g, double b, std::int32_t location, std::int32_t midpoint);
descriptor::Value transparency_stop(double opacity, std::int32_t location, std::int32_t midpoint);
// The items of a new gradient fill (black to white, linear, 90 degrees,
// aligned with the layer) and of a new pattern fill (naming no pattern
// yet, linked with the layer), set in `d`.
void add_gradient_fill(descriptor::Descriptor& d);
void add_pattern_fill(descriptor::Descriptor& d);

}  // namespace vemora::engine::psd::fills
