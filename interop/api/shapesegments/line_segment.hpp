// LineSegment: a straight segment of a shape.
#pragma once

#include "gen/interop/shapesegments/shapesegments/line_segment_base.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api::shapesegments {

class LineSegmentModel : public gen::LineSegmentBase {
public:
    engine::drawing::PointF start, end;
};

}  // namespace vemora::interop::api::shapesegments
