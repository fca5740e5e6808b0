// RectangleF and Rectangle: a location and a size, in single precision and
// in 32-bit signed integers.
#pragma once

#include "gen/interop/geometry/rectangle_base.hpp"
#include "gen/interop/geometry/rectangle_f_base.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api {

class RectangleFModel : public EngineValue<RectangleF, gen::RectangleFBase, engine::drawing::RectangleF> {
public:
    using EngineValue::EngineValue;
};

class RectangleModel : public EngineValue<Rectangle, gen::RectangleBase, engine::drawing::Rectangle> {
public:
    using EngineValue::EngineValue;
};

}  // namespace vemora::interop::api
