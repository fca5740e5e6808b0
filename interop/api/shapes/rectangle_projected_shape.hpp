// RectangleProjectedShape: the shapes laid on the corners of a rectangle.
#pragma once

#include "gen/interop/shapes/shapes/rectangle_projected_shape_base.hpp"
#include "vemora/engine/drawing/shape_geometry.hpp"

namespace vemora::interop::api::shapes {

// Keeps the corners in one geometry and forwards outline, transform and centre to it. The field is
// public because shapes.cpp writes the kind, the angles and the closed flag straight into it.
class RectangleProjectedShapeModel : public gen::RectangleProjectedShapeBase {
public:
    engine::drawing::Path path() const override { return geometry.path(); }
    void transform_by(const engine::drawing::Affine& m) override { geometry.transform(m); }
    engine::drawing::Vec2 center() const override { return geometry.center(); }
    engine::drawing::ProjectedShape geometry;
};

}  // namespace vemora::interop::api::shapes
