// The gradient-map resource over its tagged block: the getters decode the
// block as it stands, the setters write it anew.
#pragma once

#include "api/layerresources/adjustment_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/grdm_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class GrdmResourceModel : public gen::GrdmResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
