// Path shapes and vector paths over the engine's path shapes. A path holds
// its shapes by reference, as a shape holds its knots.
#pragma once

#include "api/convert.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/path_shape_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/vector_path_base.hpp"
#include "vemora/engine/psd/vector_blocks.hpp"

#include <vector>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class PathShapeModel : public EngineObject<gen::PathShapeBase, engine::psd::PathShape> {
public:
    using EngineObject::EngineObject;
};

class VectorPathModel : public gen::VectorPathBase {
public:
    std::vector<std::shared_ptr<IPathShape>> shapes;
    bool fill_starts_with_all_pixels = false;
    std::int32_t version = 3;
    bool is_disabled = false;
    bool is_not_linked = false;
    bool is_inverted = false;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
