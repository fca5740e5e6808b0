/*
 * Answers requests for a shape's bounds, transform, centre and segments through a few steps that
 * the shape's own class supplies. Bounds and segments are both worked out from path(), while
 * transforms end in transform_by. The base versions of path(), transform_by and center() throw
 * NotImplementedException, so a class must replace those it supports.
 */
#include "api/drawing/shape.hpp"

#include "api/drawing/matrix.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/drawing/shape_model.hpp"
#include "gen/interop/drawing/shape_segment_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

engine::drawing::Path ShapeModel::path() const {
    throw engine::NotImplementedException("Shape.path: this shape has no outline.");
}

void ShapeModel::transform_by(const engine::drawing::Affine&) {
    throw engine::NotImplementedException("Shape.transform: this shape cannot be transformed.");
}

engine::drawing::Vec2 ShapeModel::center() const {
    throw engine::NotImplementedException("Shape.Center: this shape has no centre.");
}

RectangleF ShapeModel::bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_rectangle(path(), matrix, pen);
}

void ShapeModel::transform_through(const std::shared_ptr<Matrix>& transform) {
    // Null must be refused here, because engine_matrix would read it as the identity and leave the
    // shape unmoved without an error.
    if (!transform) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'transform')");
    transform_by(engine_matrix(transform));
}

// The two nulls mean no matrix and no pen, so this matches GetBounds without either.
RectangleF ShapeModel::own_bounds() {
    return bounds_rectangle(path(), nullptr, nullptr);
}

// The members of a Shape wrapper: the shape's class answers them.
PointF Shape::get_Center() {
    const engine::drawing::Vec2 c = center();
    // The centre is narrowed to float only here, after the shape has worked it out.
    return PointF(engine::drawing::PointF(static_cast<float>(c.x), static_cast<float>(c.y)));
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> Shape::get_Segments() {
    return segments_of(path());
}
bool Shape::get_HasSegments() {
    return has_segments();
}

}  // namespace vemora::interop::api
