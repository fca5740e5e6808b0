// BezierSegment: a cubic segment of a shape.
#pragma once

#include "gen/interop/shapesegments/shapesegments/bezier_segment_base.hpp"

namespace vemora::interop::api::shapesegments {

class BezierSegmentModel : public gen::BezierSegmentBase {
public:
    engine::drawing::PointF control1, control2;
};

}  // namespace vemora::interop::api::shapesegments
