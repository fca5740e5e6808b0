// PolygonShape: the base of the shapes given by ordered points.
#pragma once

#include "gen/interop/shapes/shapes/polygon_shape_base.hpp"
#include "vemora/engine/drawing/shape_geometry.hpp"

namespace vemora::interop::api::shapes {

// Holds the ordered points and passes outline, centre and transform calls to that one geometry, so
// they agree after an edit. has_segments counts points instead: one point gives false, two give
// true.
class PolygonShapeModel : public gen::PolygonShapeBase {
public:
    engine::drawing::Path path() const override { return geometry.path(); }
    void transform_by(const engine::drawing::Affine& m) override { geometry.transform(m); }
    engine::drawing::Vec2 center() const override { return geometry.center(); }
    bool has_segments() const override { return geometry.points.size() > 1; }
    engine::drawing::OrderedShape geometry;
};

}  // namespace vemora::interop::api::shapes
