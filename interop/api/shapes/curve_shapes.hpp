// BezierShape and CurveShape: ordered points read as Bezier curves or as a
// cardinal spline.
#pragma once

#include "gen/interop/shapes/shapes/bezier_shape_base.hpp"
#include "gen/interop/shapes/shapes/curve_shape_base.hpp"

namespace vemora::interop::api::shapes {

class BezierShapeModel : public gen::BezierShapeBase {};
class CurveShapeModel : public gen::CurveShapeBase {};

}  // namespace vemora::interop::api::shapes
