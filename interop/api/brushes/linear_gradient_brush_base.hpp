// LinearGradientBrushBase: the line of the linear gradient brushes, from two
// points or from a rectangle and an angle.
#pragma once

#include "gen/interop/brushes/brushes/linear_gradient_brush_base_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/geometry.hpp"

#include <optional>

namespace vemora::interop::api::brushes {

class LinearGradientBrushBaseModel : public gen::LinearGradientBrushBaseBase {
public:
    PenType pen_type() const override { return PenType::LINEAR_GRADIENT; }
    engine::drawing::LinearGeometry line() const;
    // The brush from two points keeps its line; one from a rectangle
    // derives it from the rectangle and the angle.
    void set_points(engine::drawing::PointF p1, engine::drawing::PointF p2);
    void set_rectangle(engine::drawing::RectangleF r, float angle, bool scalable);

    std::optional<engine::drawing::LinearGeometry> points_line;
    engine::drawing::RectangleF rectangle{0, 0, 1, 1};
    float angle = 0;
    bool angle_scalable = false;
    bool gamma_correction = false;
};

}  // namespace vemora::interop::api::brushes
