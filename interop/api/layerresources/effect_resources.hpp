// The layer resources of blending options, effects, fills and
// filter-effect masks, each over its tagged block (see LayerResourceModel):
// the getters decode the block as it stands, the setters write the block
// anew, so an untouched block keeps its bytes.
#pragma once

#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/base_fx_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/boolean_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/f_xid_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/fill_layer_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/filter_effect_mask_data_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/iopa_resource_base.hpp"
#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class BooleanResourceModel : public gen::BooleanResourceBase {};
class IopaResourceModel : public gen::IopaResourceBase {};
class BaseFxResourceModel : public gen::BaseFxResourceBase {};
class FillLayerResourceModel : public gen::FillLayerResourceBase {};
class FXidResourceModel : public gen::FXidResourceBase {};

// The descriptor of a descriptor-bodied resource's block (SoCo, GdFl, PtFl),
// attached or its own: edits go through the resource, so the record it
// belongs to is drawn anew.
engine::psd::Ref resource_ref(LayerResourceModel& r);

// The byte of a one-byte block (clbl, infx, knko, iOpa), through the codec
// the layer record reads it with; and the block holding another.
std::uint8_t byte_value(const LayerResourceModel& r);
void set_byte_value(LayerResourceModel& r, std::uint8_t value);

// One mask record of a filter-effect block: a copy, read-only from Python.
class FilterEffectMaskDataModel : public gen::FilterEffectMaskDataBase {
public:
    FilterEffectMaskDataModel() = default;
    explicit FilterEffectMaskDataModel(engine::psd::FilterEffectMask mask) : mask(std::move(mask)) {}
    engine::psd::FilterEffectMask mask;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
