#include "api/drawing/graphics_path.hpp"

#include "api/convert.hpp"
#include "api/drawing/matrix.hpp"
#include "api/drawing/pen.hpp"
#include "gen/interop/drawing/graphics_path_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/drawing/warp_mode_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <limits>

namespace vemora::interop::api {

namespace {

using engine::drawing::Affine;
using engine::drawing::Path;
using engine::drawing::Vec2;

// The flatness of curves when none is given: no point of a chord further
// than a quarter unit from the curve.
constexpr float kFlatness = 0.25f;

FillMode checked(FillMode mode) {
    if (mode != FillMode::ALTERNATE && mode != FillMode::WINDING)
        throw engine::ArgumentException("The value is no fill mode. (Parameter 'fillMode')");
    return mode;
}

// The tight box of the outline (curves flattened finely).
RectangleF box_of(const Path& path) {
    double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
    for (const auto& line : path.flatten(0.01))
        for (const Vec2& p : line.points) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
    if (!(r >= l)) return RectangleF(engine::drawing::RectangleF());
    return RectangleF(engine::drawing::RectangleF(static_cast<float>(l), static_cast<float>(t),
                                                  static_cast<float>(r - l), static_cast<float>(b - t)));
}

Path of_lines(const std::vector<engine::drawing::Polyline>& lines) {
    Path out;
    for (const auto& line : lines) {
        if (line.points.empty()) continue;
        out.move_to(line.points.front());
        for (std::size_t i = 1; i < line.points.size(); ++i) out.line_to(line.points[i]);
        if (line.closed) out.close();
    }
    return out;
}

float checked_flatness(float flatness) {
    if (!(flatness > 0)) throw engine::ArgumentException("The flatness must be positive. (Parameter 'flatness')");
    return flatness;
}

}  // namespace

const GraphicsPathModel& required_path(const std::shared_ptr<GraphicsPath>& path, const char* parameter) {
    if (!path)
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return *path;
}

std::shared_ptr<GraphicsPath> GraphicsPath::ctor_000_GraphicsPath() {
    return std::make_shared<GraphicsPath>();
}
std::shared_ptr<GraphicsPath> GraphicsPath::ctor_003_GraphicsPath(FillMode fill_mode) {
    auto p = std::make_shared<GraphicsPath>();
    p->fill_mode = checked(fill_mode);
    return p;
}

bool GraphicsPath::call_000_IsVisible(float x, float y) {
    return engine::drawing::fill_contains(path, {x, y}, rule());
}
bool GraphicsPath::call_001_IsVisible(const PointF& point) {
    return call_000_IsVisible(point.value.x(), point.value.y());
}
bool GraphicsPath::call_002_IsVisible(int32_t x, int32_t y) {
    return engine::drawing::fill_contains(path, {static_cast<double>(x), static_cast<double>(y)}, rule());
}
bool GraphicsPath::call_003_IsVisible(const Point& point) {
    return call_002_IsVisible(point.value.x(), point.value.y());
}

void GraphicsPath::call_000_Flatten() {
    path = of_lines(path.flatten(kFlatness));
}
void GraphicsPath::call_001_Flatten(const std::shared_ptr<Matrix>& matrix) {
    call_002_Flatten(matrix, kFlatness);
}
void GraphicsPath::call_002_Flatten(const std::shared_ptr<Matrix>& matrix, float flatness) {
    const float f = checked_flatness(flatness);
    path = of_lines(path.transformed(engine_matrix(matrix)).flatten(f));
}

// Three destination points carry the rectangle onto a parallelogram, four
// onto a quadrilateral; any other count is refused by the engine.
void GraphicsPath::call_000_Warp(const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect) {
    call_003_Warp(dest_points, src_rect, nullptr, WarpMode::PERSPECTIVE, kFlatness);
}
void GraphicsPath::call_001_Warp(const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect,
                                 const std::shared_ptr<Matrix>& matrix) {
    call_003_Warp(dest_points, src_rect, matrix, WarpMode::PERSPECTIVE, kFlatness);
}
void GraphicsPath::call_002_Warp(const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect,
                                 const std::shared_ptr<Matrix>& matrix, WarpMode warp_mode) {
    call_003_Warp(dest_points, src_rect, matrix, warp_mode, kFlatness);
}
void GraphicsPath::call_003_Warp(const std::shared_ptr<Array<PointF>>& dest_points, const RectangleF& src_rect,
                                 const std::shared_ptr<Matrix>& matrix, WarpMode warp_mode, float flatness) {
    if (!dest_points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'destPoints')");
    std::vector<Vec2> dest;
    for (const PointF& p : dest_points->items) dest.push_back({p.value.x(), p.value.y()});
    if (dest.size() != 3 && dest.size() != 4)
        throw engine::ArgumentException("A warp takes three or four destination points. (Parameter 'destPoints')");
    if (warp_mode != WarpMode::PERSPECTIVE && warp_mode != WarpMode::BILINEAR)
        throw engine::ArgumentException("The value is no warp mode. (Parameter 'warpMode')");
    const float f = checked_flatness(flatness);
    path = engine::drawing::warped(
        path, dest.data(), dest.size(), src_rect.value.x(), src_rect.value.y(), src_rect.value.width(),
        src_rect.value.height(), engine_matrix(matrix),
        warp_mode == WarpMode::BILINEAR ? engine::drawing::WarpKind::Bilinear : engine::drawing::WarpKind::Perspective,
        f);
}

void GraphicsPath::call_000_AddPath(const std::shared_ptr<GraphicsPath>& adding_path) {
    call_001_AddPath(adding_path, false);
}
// Connected, the added path's first figure continues this path's last one
// with a line from its end.
void GraphicsPath::call_001_AddPath(const std::shared_ptr<GraphicsPath>& adding_path, bool connect) {
    const Path other = required_path(adding_path, "addingPath").path;  // a copy: the path may be this one
    const auto& verbs = other.verbs();
    const auto& points = other.points();
    std::size_t k = 0;
    for (std::size_t i = 0; i < verbs.size(); ++i) {
        switch (verbs[i]) {
            case Path::Verb::Move:
                if (i == 0 && connect && path.has_current_point())
                    path.line_to(points[k]);
                else
                    path.move_to(points[k]);
                ++k;
                break;
            case Path::Verb::Line:
                path.line_to(points[k++]);
                break;
            case Path::Verb::Cubic:
                path.cubic_to(points[k], points[k + 1], points[k + 2]);
                k += 3;
                break;
            case Path::Verb::Close:
                path.close();
                break;
        }
    }
}

RectangleF GraphicsPath::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return box_of(path.transformed(engine_matrix(matrix)));
}
RectangleF GraphicsPath::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    const Path moved = path.transformed(engine_matrix(matrix));
    if (!pen) return box_of(moved);
    return box_of(engine::drawing::stroke_outline(moved, required_pen(pen).style(1)));
}
void GraphicsPath::call_000_Reset() {
    path = Path{};
    fill_mode = FillMode::ALTERNATE;
}
void GraphicsPath::call_000_Reverse() {
    path = path.reversed();
}
std::shared_ptr<GraphicsPath> GraphicsPath::call_000_DeepClone() {
    auto copy = std::make_shared<GraphicsPath>();
    copy->path = path;
    copy->fill_mode = fill_mode;
    return copy;
}
void GraphicsPath::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    if (!transform) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'transform')");
    path.transform(engine_matrix(transform));
}
FillMode GraphicsPath::get_FillMode() {
    return fill_mode;
}
void GraphicsPath::set_FillMode(FillMode v) {
    fill_mode = checked(v);
}
RectangleF GraphicsPath::get_Bounds() {
    return box_of(path);
}

}  // namespace vemora::interop::api
