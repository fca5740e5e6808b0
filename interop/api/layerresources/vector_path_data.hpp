// The base of the vector mask resources over their blocks: getters decode
// the block as it stands, setters write it anew, so a resource of a layer
// edits the layer's record (and the layer is drawn again).
#pragma once

#include "api/convert.hpp"
#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_data_resource_base.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class VectorPathDataResourceModel : public gen::VectorPathDataResourceBase {
public:
    // The block's mask: version, flags and records.
    engine::psd::VectorMaskBlock mask() const;
    void set_mask(const engine::psd::VectorMaskBlock& mask);
    // Sets one flag bit of the mask.
    void set_flag(std::uint32_t bit, bool on);

protected:
    // A detached resource of a block of this key holding these bytes (null: an
    // empty mask of version 3).
    void make(engine::psd::FourCC key, const Bytes* data);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
