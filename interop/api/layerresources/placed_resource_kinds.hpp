// The placed-layer record kinds.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/i_smart_object_layer_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/pl_ld_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/placed_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/smart_object_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// Empty on purpose of layering: it adds no state or behaviour to the generated base, and the
// methods are defined out of line.
class PlLdResourceModel : public gen::PlLdResourceBase {};
// Also empty; the shared properties of SmartObjectResource forward to PlacedResource, which
// branches on the block's key.
class SmartObjectResourceModel : public gen::SmartObjectResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
