/*
 * Routes the public bounds and transform calls of a bounded object to three virtual methods, so
 * that a call made through the base wrapper still runs the code of the object's real class. A
 * class that overrides none of them gets NotImplementedException from each call.
 */
#include "api/drawing/object_with_bounds.hpp"

#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/object_with_bounds_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

RectangleF ObjectWithBoundsModel::bounds_through(const std::shared_ptr<Matrix>&, const std::shared_ptr<Pen>&) {
    throw engine::NotImplementedException("ObjectWithBounds.GetBounds: this object has no bounds.");
}
void ObjectWithBoundsModel::transform_through(const std::shared_ptr<Matrix>&) {
    throw engine::NotImplementedException("ObjectWithBounds.Transform: this object cannot be transformed.");
}
RectangleF ObjectWithBoundsModel::own_bounds() {
    throw engine::NotImplementedException("ObjectWithBounds.Bounds: this object has no bounds.");
}

// A wrapper of the base class calls these with an object of any bounded
// class: its class answers.
RectangleF ObjectWithBounds::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    // The null pen stands for no stroke, so the bounds are not widened.
    return bounds_through(matrix, nullptr);
}
RectangleF ObjectWithBounds::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
void ObjectWithBounds::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    transform_through(transform);
}
RectangleF ObjectWithBounds::get_Bounds() {
    // Asks own_bounds rather than bounds_through with two nulls, so a class has to override both
    // for Bounds and GetBounds to work.
    return own_bounds();
}

}  // namespace vemora::interop::api
