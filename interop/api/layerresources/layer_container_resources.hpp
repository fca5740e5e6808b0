// The blocks that hold the layer records of 16- and 32-bit documents.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr16_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr32_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_xx_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class LrXxResourceModel : public gen::LrXxResourceBase {};
class Lr16ResourceModel : public gen::Lr16ResourceBase {};
class Lr32ResourceModel : public gen::Lr32ResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
