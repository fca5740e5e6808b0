// RectangleF and Rectangle: a location and a size, in single precision and
// in 32-bit signed integers.
#pragma once

#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_base.hpp"
#include "gen/interop/geometry/rectangle_f_base.hpp"
#include "gen/interop/geometry/size_f_model.hpp"
#include "gen/interop/geometry/size_model.hpp"
#include "vemora/engine/drawing/geometry.hpp"

// The members both rectangles have, over the model, its point and size
// models and its coordinate type. The delegates bind only the members a
// model declares itself, so the two models take their common members from
// this one list.
#define VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Name, name, set_name) \
    Coord get_##Name() { return value.name(); }                     \
    void set_##Name(Coord name) { value.set_name(name); }
#define VEMORA_INTEROP_RECTANGLE_MEMBERS(Rect, Pt, Sz, Coord)                                                   \
    static Rect ctor_000_##Rect(Coord x, Coord y, Coord width, Coord height) { return Engine(x, y, width, height); } \
    static Rect ctor_001_##Rect(const Pt& location, const Sz& size) { return Engine(location.value, size.value); } \
    static Rect ctor_002_##Rect() { return {}; }                                                                \
                                                                                                                \
    static Rect call_000_Inflate(const Rect& rect, Coord x, Coord y) { return Engine::inflate(rect.value, x, y); } \
    void call_001_Inflate(Coord x, Coord y) { value.inflate(x, y); }                                             \
    void call_002_Inflate(const Sz& size) { value.inflate(size.value); }                                         \
    static Rect call_000_Intersect(const Rect& a, const Rect& b) { return Engine::intersect(a.value, b.value); } \
    void call_001_Intersect(const Rect& rect) { value.intersect(rect.value); }                                   \
    bool call_000_Contains(Coord x, Coord y) { return value.contains(x, y); }                                    \
    bool call_001_Contains(const Pt& point) { return value.contains(point.value); }                              \
    bool call_002_Contains(const Rect& rect) { return value.contains(rect.value); }                              \
    void call_000_Offset(const Pt& pos) { value.offset(pos.value); }                                             \
    void call_001_Offset(Coord x, Coord y) { value.offset(x, y); }                                               \
    static Rect call_000_FromPoints(const Pt& point1, const Pt& point2) {                                        \
        return Engine::from_points(point1.value, point2.value);                                                  \
    }                                                                                                            \
    static Rect call_000_Union(const Rect& a, const Rect& b) { return Engine::union_(a.value, b.value); }        \
    static Rect call_000_FromLeftTopRightBottom(Coord left, Coord top, Coord right, Coord bottom) {              \
        return Engine::from_left_top_right_bottom(left, top, right, bottom);                                     \
    }                                                                                                            \
    void call_000_Normalize() { value.normalize(); }                                                             \
    bool call_000_IntersectsWith(const Rect& rect) { return value.intersects_with(rect.value); }                 \
                                                                                                                \
    Pt get_Location() { return value.location(); }                                                               \
    void set_Location(const Pt& location) { value.set_location(location.value); }                                \
    Sz get_Size() { return value.size(); }                                                                       \
    void set_Size(const Sz& size) { value.set_size(size.value); }                                                \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, X, x, set_x)                                                        \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Y, y, set_y)                                                        \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Width, width, set_width)                                            \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Height, height, set_height)                                         \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Left, left, set_left)                                               \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Top, top, set_top)                                                  \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Right, right, set_right)                                            \
    VEMORA_INTEROP_RECTANGLE_PROPERTY(Coord, Bottom, bottom, set_bottom)                                         \
    bool get_IsEmpty() { return value.is_empty(); }                                                              \
    static Rect getsa_Empty() { return Engine::empty(); }

namespace vemora::interop::api {

class RectangleF final : public EngineValue<RectangleF, gen::RectangleFBase, engine::drawing::RectangleF> {
public:
    using EngineValue::EngineValue;
    VEMORA_INTEROP_RECTANGLE_MEMBERS(RectangleF, PointF, SizeF, float)
};

class Rectangle final : public EngineValue<Rectangle, gen::RectangleBase, engine::drawing::Rectangle> {
public:
    using EngineValue::EngineValue;
    VEMORA_INTEROP_RECTANGLE_MEMBERS(Rectangle, Point, Size, std::int32_t)

    static Rectangle call_000_Ceiling(const RectangleF& rect) { return Engine::ceiling(rect.value); }
    static Rectangle call_000_Truncate(const RectangleF& rect) { return Engine::truncate(rect.value); }
    static Rectangle call_000_Round(const RectangleF& rect) { return Engine::round(rect.value); }
};

}  // namespace vemora::interop::api

#undef VEMORA_INTEROP_RECTANGLE_MEMBERS
#undef VEMORA_INTEROP_RECTANGLE_PROPERTY
