// PathGradientBrushBase: the boundary, centre and focus of the path
// gradient brushes.
#pragma once

#include "gen/interop/brushes/brushes/path_gradient_brush_base_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/path.hpp"

namespace vemora::interop::api::brushes {

class PathGradientBrushBaseModel : public gen::PathGradientBrushBaseBase {
public:
    PenType pen_type() const override { return PenType::PATH_GRADIENT; }
    // Refuses fewer than two points.
    void set_boundary(std::vector<engine::drawing::Vec2> points);

    std::vector<engine::drawing::Vec2> boundary;
    // The outline the brush was made of: the path given, or the points
    // as a closed polygon.
    engine::drawing::Path outline;
    engine::drawing::Vec2 center;
    float focus_x = 0, focus_y = 0;
};

}  // namespace vemora::interop::api::brushes
