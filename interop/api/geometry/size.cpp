#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/size_model.hpp"

namespace vemora::interop::api {

namespace d = engine::drawing;

Size Size::ctor_000_Size(const Point& point) {
    return d::Size(point.value);
}
Size Size::call_000_Ceiling(const SizeF& s) {
    return d::Size::ceiling(s.value);
}
Size Size::call_000_Truncate(const SizeF& s) {
    return d::Size::truncate(s.value);
}
Size Size::call_000_Round(const SizeF& s) {
    return d::Size::round(s.value);
}
SizeF SizeF::ctor_001_SizeF(const PointF& point) {
    return d::SizeF(point.value);
}
PointF SizeF::call_000_ToPointF() {
    return value.to_point_f();
}

}  // namespace vemora::interop::api
