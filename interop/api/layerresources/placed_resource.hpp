// A placed layer's record, read and edited in place: the placed-layer
// record's fields (PlLd) or the smart-object descriptor's (SoLd, SoLE).
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/i_placed_layer_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/placed_resource_base.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include <functional>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class PlacedResourceModel : public gen::PlacedResourceBase {
public:
    // The block is a smart-object record (else a placed-layer record).
    bool smart() const;
    engine::psd::PlacedLayerRecord placed_record() const;
    engine::psd::SmartObjectRecord smart_record() const;
    void store(const engine::psd::PlacedLayerRecord& record);
    void store(const engine::psd::SmartObjectRecord& record);
    // The smart-object descriptor, read, and edited in place.
    engine::psd::descriptor::Descriptor smart_descriptor() const { return smart_record().descriptor; }
    void edit_smart(const std::function<void(engine::psd::descriptor::Descriptor&)>& edit);
    // The warp descriptor of either kind (empty when the record has none).
    engine::psd::descriptor::Descriptor warp() const;
    void edit_warp(const std::function<void(engine::psd::descriptor::Descriptor&)>& edit);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
