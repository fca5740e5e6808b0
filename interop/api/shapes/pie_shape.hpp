// PieShape.
#pragma once

#include "gen/interop/shapes/shapes/pie_shape_base.hpp"

namespace vemora::interop::api::shapes {

// Adds nothing to its generated base; shapes.cpp sets the pie's angles.
class PieShapeModel : public gen::PieShapeBase {};

}  // namespace vemora::interop::api::shapes
