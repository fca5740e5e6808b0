// The two versions of the photo filter settings record: the filter colour
// as Lab components (version 2) or as XYZ (version 3).
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_version2_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/phfl_resource_version3_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class PhflResourceVersion2Model : public gen::PhflResourceVersion2Base {};
class PhflResourceVersion3Model : public gen::PhflResourceVersion3Base {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
