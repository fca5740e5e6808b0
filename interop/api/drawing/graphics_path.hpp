// GraphicsPath: a path of figures with a fill mode, over the engine's path.
// Its figures stay raising until the shapes they hold can give outlines;
// the path's own geometry (added paths, transforms, warps, flattening) is
// the engine path's.
#pragma once

#include "gen/interop/drawing/fill_mode_model.hpp"
#include "gen/interop/drawing/graphics_path_base.hpp"
#include "vemora/engine/drawing/path.hpp"

namespace vemora::interop::api {

class GraphicsPathModel : public gen::GraphicsPathBase {
public:
    engine::drawing::Path path;
    FillMode fill_mode = FillMode::ALTERNATE;

    engine::drawing::FillRule rule() const {
        return fill_mode == FillMode::WINDING ? engine::drawing::FillRule::NonZero : engine::drawing::FillRule::EvenOdd;
    }
};

// The path of a GraphicsPath argument (ArgumentNullException for null).
const GraphicsPathModel& required_path(const std::shared_ptr<GraphicsPath>& path, const char* parameter);

}  // namespace vemora::interop::api
