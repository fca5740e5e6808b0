// EllipseShape.
#pragma once

#include "gen/interop/shapes/shapes/ellipse_shape_base.hpp"

namespace vemora::interop::api::shapes {

// Adds nothing to its generated base; the ellipse's methods are in shapes.cpp.
class EllipseShapeModel : public gen::EllipseShapeBase {};

}  // namespace vemora::interop::api::shapes
