// ArcShape.
#pragma once

#include "gen/interop/shapes/shapes/arc_shape_base.hpp"

namespace vemora::interop::api::shapes {

// Adds nothing to its generated base; shapes.cpp implements the ArcShape methods.
class ArcShapeModel : public gen::ArcShapeBase {};

}  // namespace vemora::interop::api::shapes
