// The concrete kinds of the section-divider and layer-block resources:
// their behaviour is their bases'; each adds its key and a constructor.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/layer_section_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_16_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_32_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lsdk_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class LayerSectionResourceModel : public gen::LayerSectionResourceBase {};
class LsdkResourceModel : public gen::LsdkResourceBase {};
class Lr16ResourceModel : public gen::Lr16ResourceBase {};
class Lr32ResourceModel : public gen::Lr32ResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
