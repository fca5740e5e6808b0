// Layer types known by identity so far: their members raise until the
// layers are modelled.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/global_layer_mask_info_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/linked_layers_manager_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers {

class LayerModel : public gen::LayerBase {};
class LayerResourceModel : public gen::LayerResourceBase {};
class GlobalLayerMaskInfoModel : public gen::GlobalLayerMaskInfoBase {};
class LinkedLayersManagerModel : public gen::LinkedLayersManagerBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers
