// ShapeSegment: one segment of a shape.
#pragma once

#include "gen/interop/drawing/shape_segment_base.hpp"

namespace vemora::interop::api {

class ShapeSegmentModel : public gen::ShapeSegmentBase {};

}  // namespace vemora::interop::api
