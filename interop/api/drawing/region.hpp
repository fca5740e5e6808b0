// Region: an area of the drawing surface, over the engine's region (shapes
// and set operations, made coverage only when a drawing is clipped by it).
#pragma once

#include "gen/interop/drawing/region_base.hpp"
#include "vemora/engine/drawing/region.hpp"

namespace vemora::interop::api {

class RegionModel : public EngineObject<gen::RegionBase, engine::drawing::Region> {
public:
    using EngineObject::EngineObject;
};

// The engine region of a Region argument (ArgumentNullException for null).
const engine::drawing::Region& engine_region(const std::shared_ptr<Region>& region, const char* parameter);

}  // namespace vemora::interop::api
