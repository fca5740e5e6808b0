/*
 * Converts shape bounds between double edges and integer rectangles, and checks the corner numbers
 * before origin settings store them.
 */
#include "vemora/engine/psd/vector_shapes.hpp"

#include "vemora/engine/error.hpp"

#include <cmath>
#include <string>

namespace vemora::engine::psd {

namespace {

std::int32_t whole(double v) {
    // The negated test also rejects NaN, for which every comparison is false.
    if (!(std::fabs(v) < 2147483647.0))
        throw OverflowException("The edge " + std::to_string(v) + " is outside the range of an integer rectangle.");
    // Rounds by the current mode; by default halves go to even, so 2.5 gives 2.
    return static_cast<std::int32_t>(std::nearbyint(v));
}

}  // namespace

drawing::Rectangle VectorShapeBoundingBox::bounds() const {
    return drawing::Rectangle::from_left_top_right_bottom(whole(left), whole(top), whole(right), whole(bottom));
}

void VectorShapeBoundingBox::set_bounds(const drawing::Rectangle& rect) {
    left = rect.left();
    top = rect.top();
    // Widening before the addition avoids integer overflow for a far edge.
    right = static_cast<double>(rect.left()) + rect.width();
    bottom = static_cast<double>(rect.top()) + rect.height();
}

VectorShapeOriginSettings::VectorShapeOriginSettings(bool is_shape_invalidated, std::int32_t origin_index)
    : is_shape_invalidated_(is_shape_invalidated), origin_index_(origin_index) {}

void VectorShapeOriginSettings::set_origin_box_corners(drawing::ArrayArg<double> corners) {
    // Null clears the corners, whereas an empty array fails the size check.
    if (!corners) {
        box_corners_.reset();
        return;
    }
    if (corners->size() != 8)
        throw ArgumentException("The box corners are four points, eight numbers; got " +
                                std::to_string(corners->size()) + ".");
    box_corners_.emplace(corners->begin(), corners->end());
}

}  // namespace vemora::engine::psd
