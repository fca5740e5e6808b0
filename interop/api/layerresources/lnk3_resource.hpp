// The lnk3 block: lnk2's records under another key.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnk_2_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnk_3_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class Lnk3ResourceModel : public gen::Lnk3ResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
