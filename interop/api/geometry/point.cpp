#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/size_model.hpp"

namespace vemora::interop::api {

namespace d = engine::drawing;

Point Point::ctor_001_Point(const Size& size) {
    return d::Point(size.value);
}
Point Point::call_000_Add(const Point& p, const Size& s) {
    return d::Point::add(p.value, s.value);
}
Point Point::call_000_Subtract(const Point& p, const Size& s) {
    return d::Point::subtract(p.value, s.value);
}
Point Point::call_000_Ceiling(const PointF& p) {
    return d::Point::ceiling(p.value);
}
Point Point::call_000_Round(const PointF& p) {
    return d::Point::round(p.value);
}
Point Point::call_000_Truncate(const PointF& p) {
    return d::Point::truncate(p.value);
}

PointF PointF::call_000_Add(const PointF& p, const Size& s) {
    return d::PointF::add(p.value, s.value);
}
PointF PointF::call_001_Add(const PointF& p, const SizeF& s) {
    return d::PointF::add(p.value, s.value);
}
PointF PointF::call_000_Subtract(const PointF& p, const Size& s) {
    return d::PointF::subtract(p.value, s.value);
}
PointF PointF::call_001_Subtract(const PointF& p, const SizeF& s) {
    return d::PointF::subtract(p.value, s.value);
}

}  // namespace vemora::interop::api
