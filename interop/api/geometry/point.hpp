// Point and PointF: a pair of coordinates, in 32-bit signed integers and in
// single precision.
#pragma once

#include "gen/interop/geometry/point_base.hpp"
#include "gen/interop/geometry/point_f_base.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api {

class PointModel : public EngineValue<Point, gen::PointBase, engine::drawing::Point> {
public:
    using EngineValue::EngineValue;
};

class PointFModel : public EngineValue<PointF, gen::PointFBase, engine::drawing::PointF> {
public:
    using EngineValue::EngineValue;
};

}  // namespace vemora::interop::api
