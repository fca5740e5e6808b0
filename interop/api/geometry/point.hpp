// Point: a pair of 32-bit signed integer coordinates.
#pragma once

#include "gen/interop/geometry/point_base.hpp"
#include "gen/interop/geometry/point_f_base.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api {

class Point final : public EngineValue<Point, gen::PointBase, engine::drawing::Point> {
public:
    using EngineValue::EngineValue;

    static Point ctor_000_Point(std::int32_t x, std::int32_t y) { return engine::drawing::Point(x, y); }
    static Point ctor_001_Point(const Size& size);
    static Point ctor_002_Point(std::int32_t dw) { return engine::drawing::Point(dw); }
    static Point ctor_003_Point() { return {}; }

    void call_000_Offset(const Point& point) { value.offset(point.value); }
    void call_001_Offset(std::int32_t dx, std::int32_t dy) { value.offset(dx, dy); }
    static Point call_000_Add(const Point& point, const Size& size);
    static Point call_000_Subtract(const Point& point, const Size& size);
    static Point call_000_Ceiling(const PointF& point);
    static Point call_000_Round(const PointF& point);
    static Point call_000_Truncate(const PointF& point);

    bool get_IsEmpty() { return value.is_empty(); }
    std::int32_t get_X() { return value.x(); }
    void set_X(std::int32_t x) { value.set_x(x); }
    std::int32_t get_Y() { return value.y(); }
    void set_Y(std::int32_t y) { value.set_y(y); }
    static Point getsa_Empty() { return engine::drawing::Point::empty(); }
};

class PointF final : public EngineValue<PointF, gen::PointFBase, engine::drawing::PointF> {
public:
    using EngineValue::EngineValue;

    static PointF ctor_000_PointF(float x, float y) { return engine::drawing::PointF(x, y); }
    static PointF ctor_001_PointF() { return {}; }

    static PointF call_000_Add(const PointF& point, const Size& size);
    static PointF call_001_Add(const PointF& point, const SizeF& size);
    static PointF call_000_Subtract(const PointF& point, const Size& size);
    static PointF call_001_Subtract(const PointF& point, const SizeF& size);

    bool get_IsEmpty() { return value.is_empty(); }
    float get_X() { return value.x(); }
    void set_X(float x) { value.set_x(x); }
    float get_Y() { return value.y(); }
    void set_Y(float y) { value.set_y(y); }
    static PointF getsa_Empty() { return engine::drawing::PointF::empty(); }
};

}  // namespace vemora::interop::api
