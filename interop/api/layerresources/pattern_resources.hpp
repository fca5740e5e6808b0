// The pattern resource over its block, and one pattern: a copy that the
// resource's patterns setter writes back.
#pragma once

#include "api/convert.hpp"
#include "api/geometry/rectangle.hpp"
#include "api/layers/layer.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/patt_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/patt_resource_data_base.hpp"
#include "vemora/engine/psd/pattern_blocks.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class PattResourceModel : public gen::PattResourceBase {
public:
    engine::psd::PatternsBlock patterns() const;
};

class PattResourceDataModel : public EngineObject<gen::PattResourceDataBase, engine::psd::Pattern> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
