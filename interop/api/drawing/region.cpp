/*
 * Describes areas of a drawing surface and answers hit tests on them, with one engine region
 * behind each Region. Rectangles, paths and other regions are first brought to an engine region by
 * of or engine_region, then folded into the receiver by combine, which changes it in place. The
 * IsVisible overloads come down to two questions: is a point contained, or is a rectangle
 * intersected. A Graphics argument never affects a result, yet IsEmpty, IsInfinite and Equals
 * refuse a null one.
 */
#include "api/drawing/region.hpp"

#include "api/drawing/graphics_path.hpp"
#include "api/drawing/matrix.hpp"
#include "gen/interop/drawing/graphics_model.hpp"
#include "gen/interop/drawing/graphics_path_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/region_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

namespace {

using engine::drawing::RegionOp;
using ERegion = engine::drawing::Region;

// The overloads named of share one name so that the constructors and the operation macro can write
// the same call for each kind of shape.
ERegion of(const RectangleF& r) {
    return ERegion::rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
}
ERegion of(const Rectangle& r) {
    return ERegion::rectangle(r.value.x(), r.value.y(), r.value.width(), r.value.height());
}
ERegion of(const std::shared_ptr<GraphicsPath>& path) {
    // The name passed along is the parameter name that required_path is to report. The path's rule
    // goes with its outline into the region.
    const GraphicsPathModel& p = required_path(path, "path");
    return ERegion::path(p.geometry(), p.rule());
}

// Kept apart from the hit tests, which accept a null Graphics.
void need_graphics(const std::shared_ptr<Graphics>& g) {
    if (!g) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'g')");
}

}  // namespace

// Returns a reference into the argument, not a copy, so it holds only while that region lives and
// keeps its engine object. The parameter name ends up in the message for null.
const engine::drawing::Region& engine_region(const std::shared_ptr<Region>& region, const char* parameter) {
    if (!region)
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    // Disposal is tested before the engine object is dereferenced.
    if (region->is_disposed()) object_disposed(*region);
    return *region->object;
}

std::shared_ptr<Region> Region::ctor_000_Region() {
    return std::make_shared<Region>(std::make_shared<ERegion>());
}
std::shared_ptr<Region> Region::ctor_001_Region(const RectangleF& rect) {
    return std::make_shared<Region>(std::make_shared<ERegion>(of(rect)));
}
std::shared_ptr<Region> Region::ctor_002_Region(const Rectangle& rect) {
    return std::make_shared<Region>(std::make_shared<ERegion>(of(rect)));
}
std::shared_ptr<Region> Region::ctor_003_Region(const std::shared_ptr<GraphicsPath>& path) {
    return std::make_shared<Region>(std::make_shared<ERegion>(of(path)));
}

// Each use writes four overloads, for a float rectangle, an integer rectangle, a path and a
// region. The operand is built before combine is entered, so a null region throws with the
// receiver unchanged.
#define VEMORA_REGION_OPERATION(Name, Op)                                     \
    void Region::call_000_##Name(const RectangleF& rect) {                    \
        object->combine(Op, of(rect));                                        \
    }                                                                         \
    void Region::call_001_##Name(const Rectangle& rect) {                     \
        object->combine(Op, of(rect));                                        \
    }                                                                         \
    void Region::call_002_##Name(const std::shared_ptr<GraphicsPath>& path) { \
        object->combine(Op, of(path));                                        \
    }                                                                         \
    void Region::call_003_##Name(const std::shared_ptr<Region>& region) {     \
        object->combine(Op, engine_region(region, "region"));                 \
    }
// Five uses give twenty methods. A new operation needs one more line here, before the macro is
// undefined.
VEMORA_REGION_OPERATION(Intersect, RegionOp::Intersect)
VEMORA_REGION_OPERATION(Union, RegionOp::Union)
VEMORA_REGION_OPERATION(Xor, RegionOp::Xor)
VEMORA_REGION_OPERATION(Exclude, RegionOp::Exclude)
VEMORA_REGION_OPERATION(Complement, RegionOp::Complement)
#undef VEMORA_REGION_OPERATION

void Region::call_000_Translate(float dx, float dy) {
    object->translate(dx, dy);
}
void Region::call_001_Translate(int32_t dx, int32_t dy) {
    object->translate(dx, dy);
}

// The Graphics of the hit tests may be null: the region is tested in its
// own coordinates either way.
bool Region::call_000_IsVisible(float x, float y) {
    // Float coordinates widen to double without loss, so the brace list needs no casts here.
    return object->contains({x, y});
}
bool Region::call_001_IsVisible(const PointF& point) {
    return object->contains({point.value.x(), point.value.y()});
}
bool Region::call_002_IsVisible(float x, float y, const std::shared_ptr<Graphics>&) {
    return call_000_IsVisible(x, y);
}
bool Region::call_003_IsVisible(const PointF& point, const std::shared_ptr<Graphics>&) {
    return call_001_IsVisible(point);
}
// A rectangle counts as visible when it meets the region; it need not lie inside.
bool Region::call_004_IsVisible(float x, float y, float width, float height) {
    return object->intersects(x, y, width, height);
}
bool Region::call_005_IsVisible(const RectangleF& rect) {
    return object->intersects(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height());
}
bool Region::call_006_IsVisible(float x, float y, float width, float height, const std::shared_ptr<Graphics>&) {
    return call_004_IsVisible(x, y, width, height);
}
bool Region::call_007_IsVisible(const RectangleF& rect, const std::shared_ptr<Graphics>&) {
    return call_005_IsVisible(rect);
}
bool Region::call_008_IsVisible(int32_t x, int32_t y, const std::shared_ptr<Graphics>&) {
    // The casts are required: a brace list refuses the implicit conversion from int to double,
    // which the plain arguments of the integer rectangle tests do not run into.
    return object->contains({static_cast<double>(x), static_cast<double>(y)});
}
bool Region::call_009_IsVisible(const Point& point) {
    return object->contains({static_cast<double>(point.value.x()), static_cast<double>(point.value.y())});
}
bool Region::call_010_IsVisible(const Point& point, const std::shared_ptr<Graphics>&) {
    return call_009_IsVisible(point);
}
bool Region::call_011_IsVisible(int32_t x, int32_t y, int32_t width, int32_t height) {
    return object->intersects(x, y, width, height);
}
bool Region::call_012_IsVisible(const Rectangle& rect) {
    return object->intersects(rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height());
}
bool Region::call_013_IsVisible(int32_t x, int32_t y, int32_t width, int32_t height, const std::shared_ptr<Graphics>&) {
    return call_011_IsVisible(x, y, width, height);
}
bool Region::call_014_IsVisible(const Rectangle& rect, const std::shared_ptr<Graphics>&) {
    return call_012_IsVisible(rect);
}

std::shared_ptr<Region> Region::call_000_DeepClone() {
    // The engine region itself is copied; sharing the pointer would make an edit of the clone
    // change this region too.
    return std::make_shared<Region>(std::make_shared<ERegion>(*object));
}
void Region::call_000_MakeInfinite() {
    object->make_infinite();
}
void Region::call_000_MakeEmpty() {
    object->make_empty();
}
void Region::call_000_Transform(const std::shared_ptr<Matrix>& matrix) {
    // Without this test engine_matrix would take null for the identity, and the call would
    // silently do nothing.
    if (!matrix) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'matrix')");
    object->transform(engine_matrix(matrix));
}
bool Region::call_000_IsEmpty(const std::shared_ptr<Graphics>& g) {
    // The Graphics is required but not read: emptiness is judged in the region's own terms.
    need_graphics(g);
    return object->is_empty();
}
bool Region::call_000_IsInfinite(const std::shared_ptr<Graphics>& g) {
    need_graphics(g);
    return object->is_infinite();
}
bool Region::call_000_Equals(const std::shared_ptr<Region>& region, const std::shared_ptr<Graphics>& g) {
    // The Graphics is checked first, so when both arguments are null the exception names g.
    need_graphics(g);
    return object->same_area(engine_region(region, "region"));
}

}  // namespace vemora::interop::api
