// The filters of a smart-object layer (the 'filterFX' object of its
// smart-object record) drawn over its placed contents.
#pragma once

#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/descriptor.hpp"

namespace vemora::engine::image {

// Applies the enabled filters of `filter_fx` to `placed` (RGBA 8-bit,
// document pixels), in the order the list holds them, each mixed with what
// was there by its opacity. A blur grows the pixels by the reach of its
// kernel. Gaussian blur ('GsnB') and curves ('Crvs') are drawn; any other
// filter, or a blend mode other than normal, throws
// NotImplementedException naming it, and nothing is changed.
void apply_smart_filters(const psd::descriptor::Descriptor& filter_fx, imaging::Placed& placed);

}  // namespace vemora::engine::image
