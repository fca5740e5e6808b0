// The type-tool record and the text engine data block as layer resources:
// the record's fields are read from and written into the block in place.
#pragma once

#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/txt_2_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/type_tool_info_6_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class TypeToolInfo6ResourceModel : public gen::TypeToolInfo6ResourceBase {};
class Txt2ResourceModel : public gen::Txt2ResourceBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
