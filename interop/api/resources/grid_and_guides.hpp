// GridAndGuidesResouce and its guides.
#pragma once

#include "api/resources/typed_resource.hpp"
#include "gen/interop/resources/fileformats/psd/resources/grid_and_guides_resouce_base.hpp"
#include "gen/interop/resources/fileformats/psd/resources/guide_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::resources {

// Ties the grid and guides block to its engine value through TypedResourceModel, while a single
// guide is an EngineObject around its own engine guide and so can be made, changed and passed
// about without a block.
class GridAndGuidesResouceModel : public TypedResourceModel<gen::GridAndGuidesResouceBase, engine::psd::GridAndGuides> {
public:
    GridAndGuidesResouceModel();
};

// One guide, apart from any block.
class GuideResourceModel : public EngineObject<gen::GuideResourceBase, engine::psd::Guide> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::psd::resources
