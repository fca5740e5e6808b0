// The smart-object record kinds and the maker of new records.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/pl_ld_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/smart_object_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/smart_resource_creator_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/so_ld_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/so_le_resource_base.hpp"
#include "vemora/engine/psd/placed_layer.hpp"

#include <optional>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class SoLdResourceModel : public gen::SoLdResourceBase {};
class SoLeResourceModel : public gen::SoLeResourceBase {};

class SmartResourceCreatorModel : public gen::SmartResourceCreatorBase {
public:
    bool is_custom = false;
    bool has_comp_info = true;
    // A template's records: new ones take its placement, with fresh ids.
    std::optional<engine::psd::SmartObjectRecord> smart_template;
    std::optional<engine::psd::PlacedLayerRecord> placed_template;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
