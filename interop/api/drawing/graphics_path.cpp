/*
 * Keeps a path in two parts, a list of shared figures and an outline of its own, and answers hit
 * tests, measures bounds and reshapes the whole. Queries go through geometry(), which joins both
 * parts into a fresh outline, so a change made to a figure elsewhere shows in the next answer.
 * Widening, flattening and warping write their result to the outline and empty the list, since
 * figures left there would be counted a second time. Overloads mostly fill in defaults and pass on
 * to one fuller form. Arguments are checked before the path is changed.
 */
#include "api/drawing/graphics_path.hpp"

#include "api/convert.hpp"
#include "api/drawing/figure.hpp"
#include "api/drawing/graphics.hpp"
#include "api/drawing/matrix.hpp"
#include "api/drawing/pen.hpp"
#include "gen/interop/drawing/figure_model.hpp"
#include "gen/interop/drawing/graphics_model.hpp"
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

// An enum can hold a value outside its names after a cast, so the mode is tested before it is
// stored.
FillMode checked(FillMode mode) {
    if (mode != FillMode::ALTERNATE && mode != FillMode::WINDING)
        throw engine::ArgumentException("The value is no fill mode. (Parameter 'fillMode')");
    return mode;
}

// The tight box of the outline (curves flattened finely).
RectangleF box_of(const Path& path) {
    // Starts with the box inside out, so the first point sets all four sides. Points (2, 3) and
    // (5, 1) give l = 2, t = 1, r = 5, b = 3, returned as position (2, 1) and size 3 by 2.
    double l = std::numeric_limits<double>::infinity(), t = l, r = -l, b = -l;
    for (const auto& line : path.flatten(0.01))
        for (const Vec2& p : line.points) {
            l = std::min(l, p.x);
            t = std::min(t, p.y);
            r = std::max(r, p.x);
            b = std::max(b, p.y);
        }
    // With no points r is still below l, and a default rectangle is returned instead of
    // infinities. A single point passes and gives a box of no size at its place.
    if (!(r >= l)) return RectangleF(engine::drawing::RectangleF());
    return RectangleF(engine::drawing::RectangleF(static_cast<float>(l), static_cast<float>(t),
                                                  static_cast<float>(r - l), static_cast<float>(b - t)));
}

Path of_lines(const std::vector<engine::drawing::Polyline>& lines) {
    Path out;
    for (const auto& line : lines) {
        // front() on an empty list is undefined, so such a line is skipped. The loop below starts
        // at 1 because move_to has used the first point.
        if (line.points.empty()) continue;
        out.move_to(line.points.front());
        for (std::size_t i = 1; i < line.points.size(); ++i) out.line_to(line.points[i]);
        if (line.closed) out.close();
    }
    return out;
}

float checked_flatness(float flatness) {
    // The negated test refuses NaN along with zero and negative values.
    if (!(flatness > 0)) throw engine::ArgumentException("The flatness must be positive. (Parameter 'flatness')");
    return flatness;
}

}  // namespace

// The reference is into the caller's object, so the shared_ptr must outlive its use. The parameter
// name is there for the message alone.
const GraphicsPathModel& required_path(const std::shared_ptr<GraphicsPath>& path, const char* parameter) {
    if (!path)
        throw engine::ArgumentNullException(std::string("Value cannot be null. (Parameter '") + parameter + "')");
    return *path;
}

// The order is fixed: figures first, then the own outline, even if a figure was added later. The
// figures are followed without a null test, which relies on required_figure in the constructors
// and adders.
engine::drawing::Path GraphicsPathModel::geometry() const {
    Path out;
    for (const auto& f : figures) out.add_path(f->path());
    out.add_path(path);
    return out;
}

void GraphicsPathModel::bake() {
    // geometry() must be read before the figures are cleared, or their shapes are lost. Afterwards
    // the outline is the same, but later changes to those Figure objects no longer reach this
    // path.
    path = geometry();
    figures.clear();
}

namespace {

const std::shared_ptr<Figure>& required_figure(const std::shared_ptr<Figure>& figure) {
    if (!figure) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'figure')");
    return figure;
}

// Goes through the whole array before returning, so one null item is refused before a caller has
// changed anything. An empty array and repeated figures pass. The result refers to the array's own
// items.
const std::vector<std::shared_ptr<Figure>>& required_figures(const std::shared_ptr<Array<std::shared_ptr<Figure>>>& a) {
    if (!a) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'figures')");
    for (const auto& f : a->items) required_figure(f);
    return a->items;
}

// The outline a pen strokes around the path: in user space, or through a
// graphics' transforms as it would draw it there.
bool on_outline(const GraphicsPathModel& self, Vec2 point, const std::shared_ptr<Pen>& pen,
                const std::shared_ptr<Graphics>& graphics) {
    const PenModel& p = required_pen(pen);
    // A stroke's outline can overlap itself, and under an even-odd rule the overlap would read as
    // outside. So NonZero is used here, whatever the path's fill mode is.
    if (!graphics)
        return engine::drawing::fill_contains(engine::drawing::stroke_outline(self.geometry(), p.style(1)), point,
                                              engine::drawing::FillRule::NonZero);
    // The graphics' stroke is tested in device space, so the point has to go through the same
    // transform before the two are compared.
    const Affine d = graphics->device();
    // A transform that squeezes the plane onto a line or a point leaves no outline to hit, and the
    // answer is false.
    if (!d.invertible()) return false;
    return engine::drawing::fill_contains(graphics->stroke_outline(p, self.geometry()), d.apply(point),
                                          engine::drawing::FillRule::NonZero);
}

}  // namespace

std::shared_ptr<GraphicsPath> GraphicsPath::ctor_000_GraphicsPath() {
    return std::make_shared<GraphicsPath>();
}
std::shared_ptr<GraphicsPath> GraphicsPath::ctor_001_GraphicsPath(
    const std::shared_ptr<Array<std::shared_ptr<Figure>>>& figures) {
    auto p = std::make_shared<GraphicsPath>();
    // Copies the list of pointers, not the figures: later additions to the caller's array do not
    // reach the path, but changes to a shared Figure do.
    p->figures = required_figures(figures);
    return p;
}
std::shared_ptr<GraphicsPath> GraphicsPath::ctor_002_GraphicsPath(
    const std::shared_ptr<Array<std::shared_ptr<Figure>>>& figures, FillMode fill_mode) {
    auto p = std::make_shared<GraphicsPath>();
    p->figures = required_figures(figures);
    p->fill_mode = checked(fill_mode);
    return p;
}
std::shared_ptr<GraphicsPath> GraphicsPath::ctor_003_GraphicsPath(FillMode fill_mode) {
    auto p = std::make_shared<GraphicsPath>();
    p->fill_mode = checked(fill_mode);
    return p;
}

// Figures and own outline are tested as one shape under one rule, so overlapping parts affect each
// other: with an even-odd rule, a place covered by two of them counts as outside.
bool GraphicsPath::call_000_IsVisible(float x, float y) {
    return engine::drawing::fill_contains(geometry(), {x, y}, rule());
}
bool GraphicsPath::call_001_IsVisible(const PointF& point) {
    return call_000_IsVisible(point.value.x(), point.value.y());
}
// Goes straight to double instead of through the float form, as a float can't hold every integer:
// 16777217 would become 16777216.
bool GraphicsPath::call_002_IsVisible(int32_t x, int32_t y) {
    return engine::drawing::fill_contains(geometry(), {static_cast<double>(x), static_cast<double>(y)}, rule());
}
bool GraphicsPath::call_003_IsVisible(const Point& point) {
    return call_002_IsVisible(point.value.x(), point.value.y());
}
// A graphics changes nothing here: its transforms map the point and the
// path alike, and an affine map keeps what is inside inside.
bool GraphicsPath::call_004_IsVisible(float x, float y, const std::shared_ptr<Graphics>&) {
    return call_000_IsVisible(x, y);
}
bool GraphicsPath::call_005_IsVisible(const PointF& pt, const std::shared_ptr<Graphics>&) {
    return call_000_IsVisible(pt.value.x(), pt.value.y());
}
bool GraphicsPath::call_006_IsVisible(int32_t x, int32_t y, const std::shared_ptr<Graphics>&) {
    return call_002_IsVisible(x, y);
}
bool GraphicsPath::call_007_IsVisible(const Point& pt, const std::shared_ptr<Graphics>&) {
    return call_002_IsVisible(pt.value.x(), pt.value.y());
}

// On the outline: inside the stroke the pen would draw along the path.
bool GraphicsPath::call_000_IsOutlineVisible(float x, float y, const std::shared_ptr<Pen>& pen) {
    return on_outline(*this, {x, y}, pen, nullptr);
}
bool GraphicsPath::call_001_IsOutlineVisible(const PointF& point, const std::shared_ptr<Pen>& pen) {
    return on_outline(*this, {point.value.x(), point.value.y()}, pen, nullptr);
}
bool GraphicsPath::call_002_IsOutlineVisible(float x, float y, const std::shared_ptr<Pen>& pen,
                                             const std::shared_ptr<Graphics>& graphics) {
    return on_outline(*this, {x, y}, pen, graphics);
}
bool GraphicsPath::call_003_IsOutlineVisible(const PointF& pt, const std::shared_ptr<Pen>& pen,
                                             const std::shared_ptr<Graphics>& graphics) {
    return on_outline(*this, {pt.value.x(), pt.value.y()}, pen, graphics);
}
bool GraphicsPath::call_004_IsOutlineVisible(int32_t x, int32_t y, const std::shared_ptr<Pen>& pen) {
    return on_outline(*this, {static_cast<double>(x), static_cast<double>(y)}, pen, nullptr);
}
bool GraphicsPath::call_005_IsOutlineVisible(const Point& point, const std::shared_ptr<Pen>& pen) {
    return on_outline(*this, {static_cast<double>(point.value.x()), static_cast<double>(point.value.y())}, pen,
                      nullptr);
}
bool GraphicsPath::call_006_IsOutlineVisible(int32_t x, int32_t y, const std::shared_ptr<Pen>& pen,
                                             const std::shared_ptr<Graphics>& graphics) {
    return on_outline(*this, {static_cast<double>(x), static_cast<double>(y)}, pen, graphics);
}
bool GraphicsPath::call_007_IsOutlineVisible(const Point& pt, const std::shared_ptr<Pen>& pen,
                                             const std::shared_ptr<Graphics>& graphics) {
    return on_outline(*this, {static_cast<double>(pt.value.x()), static_cast<double>(pt.value.y())}, pen, graphics);
}

// The outline of the stroke the pen draws, flattened: what fills like the
// stroke (non-zero).
void GraphicsPath::call_000_Widen(const std::shared_ptr<Pen>& pen) {
    call_002_Widen(pen, nullptr, kFlatness);
}
void GraphicsPath::call_001_Widen(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Matrix>& matrix) {
    call_002_Widen(pen, matrix, kFlatness);
}
void GraphicsPath::call_002_Widen(const std::shared_ptr<Pen>& pen, const std::shared_ptr<Matrix>& matrix,
                                  float flatness) {
    const PenModel& p = required_pen(pen);
    const float f = checked_flatness(flatness);
    engine::drawing::StrokeStyle style = p.style(1);
    // The stroker's curves get the same tolerance as the flattening that follows.
    style.tolerance = f;
    // The matrix moves the path before it is stroked, so it does not scale the pen: a pen 3 wide
    // under a doubling matrix still strokes 3 wide.
    path = of_lines(engine::drawing::stroke_outline(geometry().transformed(engine_matrix(matrix)), style).flatten(f));
    figures.clear();
}

void GraphicsPath::call_000_Flatten() {
    call_002_Flatten(nullptr, kFlatness);
}
void GraphicsPath::call_001_Flatten(const std::shared_ptr<Matrix>& matrix) {
    call_002_Flatten(matrix, kFlatness);
}
void GraphicsPath::call_002_Flatten(const std::shared_ptr<Matrix>& matrix, float flatness) {
    const float f = checked_flatness(flatness);
    // Transforms first, so that the flatness holds in the result. Flattened before a tenfold
    // scaling, an error of 0.25 would grow to 2.5.
    path = of_lines(geometry().transformed(engine_matrix(matrix)).flatten(f));
    figures.clear();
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
    // Comes after the checks, so a refused call leaves the figures in place. Baking puts the whole
    // shape into path, which is then both the input and the target of the warp.
    bake();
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
    // The other path's figures arrive as plain outline, not as figures of this one. geometry()
    // returns a separate Path, so a path can be added to itself.
    path.add_path(required_path(adding_path, "addingPath").geometry(), connect);
}

// The cast needs this model to be the base part of a GraphicsPath, like the objects created here;
// on a bare GraphicsPathModel it would be undefined behaviour. The same goes for the two methods
// below.
RectangleF GraphicsPathModel::bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return static_cast<GraphicsPath&>(*this).call_001_GetBounds(matrix, pen);
}
void GraphicsPathModel::transform_through(const std::shared_ptr<Matrix>& transform) {
    static_cast<GraphicsPath&>(*this).call_000_Transform(transform);
}
RectangleF GraphicsPathModel::own_bounds() {
    return static_cast<GraphicsPath&>(*this).get_Bounds();
}

RectangleF GraphicsPath::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return box_of(geometry().transformed(engine_matrix(matrix)));
}
RectangleF GraphicsPath::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    const Path moved = geometry().transformed(engine_matrix(matrix));
    // Null is allowed for the pen and means the bare outline. With a pen, the stroke is made after
    // the matrix, as in Widen, so its width is not scaled.
    if (!pen) return box_of(moved);
    return box_of(engine::drawing::stroke_outline(moved, required_pen(pen).style(1)));
}
// Lets go of the figures without changing them, as others may hold them, and sets the fill mode
// back to ALTERNATE.
void GraphicsPath::call_000_Reset() {
    path = Path{};
    figures.clear();
    fill_mode = FillMode::ALTERNATE;
}
// The figures in the other order, each reversed (their shapes with them),
// and the path's own outline reversed.
void GraphicsPath::call_000_Reverse() {
    std::reverse(figures.begin(), figures.end());
    // Changes the shared Figure objects themselves, so another path that holds one sees it
    // reversed too.
    for (const auto& f : figures) f->call_000_Reverse();
    path = path.reversed();
}
void GraphicsPath::call_000_AddFigure(const std::shared_ptr<Figure>& figure) {
    figures.push_back(required_figure(figure));
}
void GraphicsPath::call_000_AddFigures(const std::shared_ptr<Array<std::shared_ptr<Figure>>>& added) {
    // The whole array is checked before the insert, so a null item means that none are added.
    const auto& items = required_figures(added);
    figures.insert(figures.end(), items.begin(), items.end());
}
// Removes the first occurrence; a figure not in the path changes nothing.
void GraphicsPath::call_000_RemoveFigure(const std::shared_ptr<Figure>& figure) {
    // Compares pointers: another Figure of the same shape is no match.
    auto it = std::find(figures.begin(), figures.end(), required_figure(figure));
    if (it != figures.end()) figures.erase(it);
}
void GraphicsPath::call_000_RemoveFigures(const std::shared_ptr<Array<std::shared_ptr<Figure>>>& removed) {
    // Takes out one occurrence for each item given: removing {A} from A, B, A leaves B, A.
    for (const auto& f : required_figures(removed)) call_000_RemoveFigure(f);
}
std::shared_ptr<Array<std::shared_ptr<Figure>>> GraphicsPath::get_Figures() {
    // The items point to the path's own Figure objects, so changing one changes what geometry()
    // builds.
    return std::make_shared<Array<std::shared_ptr<Figure>>>(figures);
}
// The copy holds the outline, not the figures: its shapes would otherwise
// be the same objects as this path's.
std::shared_ptr<GraphicsPath> GraphicsPath::call_000_DeepClone() {
    auto copy = std::make_shared<GraphicsPath>();
    copy->path = geometry();
    copy->fill_mode = fill_mode;
    return copy;
}
void GraphicsPath::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    if (!transform) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'transform')");
    // Outline and figures must both be moved, or the two parts would drift apart. A null matrix is
    // refused above, before either is touched.
    path.transform(engine_matrix(transform));
    for (const auto& f : figures) f->call_000_Transform(transform);
}
FillMode GraphicsPath::get_FillMode() {
    return fill_mode;
}
void GraphicsPath::set_FillMode(FillMode v) {
    // A refused value throws before the assignment, so the old mode stays.
    fill_mode = checked(v);
}
RectangleF GraphicsPath::get_Bounds() {
    return box_of(geometry());
}

}  // namespace vemora::interop::api
