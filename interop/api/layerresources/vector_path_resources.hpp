// The vector mask, vector stroke mask and vector origination resources
// over their blocks: getters decode the block as it stands, setters write
// the block anew, so a resource of a layer edits the layer's record.
#pragma once

#include "api/convert.hpp"
#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_data_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vmsk_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vogk_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vsms_resource_base.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class VmskResourceModel : public gen::VmskResourceBase {};
class VsmsResourceModel : public gen::VsmsResourceBase {};

class VogkResourceModel : public gen::VogkResourceBase {
public:
    engine::psd::VectorOriginationBlock origination() const;
    void set_origination(const engine::psd::VectorOriginationBlock& block);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
