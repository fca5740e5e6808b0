// RectangleShape.
#pragma once

#include "gen/interop/shapes/shapes/rectangle_shape_base.hpp"

namespace vemora::interop::api::shapes {

// Adds nothing to its generated base; the rectangle's methods are in shapes.cpp.
class RectangleShapeModel : public gen::RectangleShapeBase {};

}  // namespace vemora::interop::api::shapes
