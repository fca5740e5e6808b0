/*
 * Joins shapes into one figure and answers for its outline, bounds and segments. The outline is
 * rebuilt from the shape list on each request, so a change to a shape shows up without any notice
 * to the figure. The list shares the shape objects with the caller, while the arrays passed in and
 * out are copied. The model's virtual methods and the public methods call each other, so both ways
 * of asking give the same result.
 */
#include "api/drawing/figure.hpp"

#include "api/drawing/matrix.hpp"
#include "api/drawing/pen.hpp"
#include "api/drawing/shape.hpp"
#include "gen/interop/drawing/figure_model.hpp"
#include "gen/interop/drawing/i_ordered_shape_model.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/pen_model.hpp"
#include "gen/interop/drawing/shape_model.hpp"
#include "gen/interop/drawing/shape_segment_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "vemora/engine/drawing/shape_geometry.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>

namespace vemora::interop::api {

namespace {

namespace ed = engine::drawing;

// Hands back the same reference it was given, so that the check can stand inside an expression.
const std::shared_ptr<Shape>& required_shape(const std::shared_ptr<Shape>& shape) {
    if (!shape) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'shape')");
    return shape;
}

// Checks all the entries before returning, so a null in the middle of the array is found before
// the caller has changed the figure.
const std::vector<std::shared_ptr<Shape>>& required_shapes(const std::shared_ptr<Array<std::shared_ptr<Shape>>>& a) {
    if (!a) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'shapes')");
    for (const auto& s : a->items) required_shape(s);
    return a->items;
}

}  // namespace

ed::Path FigureModel::path() const {
    ed::Path out;
    for (const auto& s : shapes) out.add_path(s->path(), true);
    // A figure that is empty, or whose shapes add no points, has no current point and nothing to
    // close.
    if (closed && out.has_current_point()) out.close();
    return out;
}

// Bounds of the path through the matrix, widened by the stroke when a pen is given. own_bounds
// passes null for both, meaning the bare outline.
RectangleF bounds_rectangle(const ed::Path& path, const std::shared_ptr<Matrix>& matrix,
                            const std::shared_ptr<Pen>& pen) {
    const ed::Affine m = engine_matrix(matrix);
    ed::BoundsF b;
    if (pen) {
        // The pen is taken at scale 1 because path_bounds receives the matrix separately; scaling
        // the style as well would count the scale twice.
        const ed::StrokeStyle style = required_pen(pen).style(1);
        b = ed::path_bounds(path, m, &style);
    } else {
        b = ed::path_bounds(path, m);
    }
    return RectangleF(ed::RectangleF(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.width),
                                     static_cast<float>(b.height)));
}

RectangleF FigureModel::bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_rectangle(path(), matrix, pen);
}
void FigureModel::transform_through(const std::shared_ptr<Matrix>& transform) {
    // The cast relies on each FigureModel being the base part of a Figure. One created by itself
    // would make it undefined behaviour.
    static_cast<Figure&>(*this).call_000_Transform(transform);
}
RectangleF FigureModel::own_bounds() {
    return bounds_rectangle(path(), nullptr, nullptr);
}

std::shared_ptr<Figure> Figure::ctor_000_Figure() {
    return std::make_shared<Figure>();
}
RectangleF Figure::call_000_GetBounds(const std::shared_ptr<Matrix>& matrix) {
    return bounds_through(matrix, nullptr);
}
RectangleF Figure::call_001_GetBounds(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen) {
    return bounds_through(matrix, pen);
}
void Figure::call_000_AddShape(const std::shared_ptr<Shape>& shape) {
    shapes.push_back(required_shape(shape));
}
void Figure::call_000_AddShapes(const std::shared_ptr<Array<std::shared_ptr<Shape>>>& added) {
    // The check runs over the whole array first, so a null entry leaves the figure without even
    // the shapes before it.
    const auto& items = required_shapes(added);
    shapes.insert(shapes.end(), items.begin(), items.end());
}
// Removes the first occurrence; a shape not in the figure changes nothing.
void Figure::call_000_RemoveShape(const std::shared_ptr<Shape>& shape) {
    // Compares pointers, not geometry: another shape object with the same outline is not found.
    auto it = std::find(shapes.begin(), shapes.end(), required_shape(shape));
    if (it != shapes.end()) shapes.erase(it);
}
void Figure::call_000_RemoveShapes(const std::shared_ptr<Array<std::shared_ptr<Shape>>>& removed) {
    // Takes out one occurrence per entry: from A, B, A, removing {A} leaves B, A, and removing {A,
    // A} leaves B.
    for (const auto& s : required_shapes(removed)) call_000_RemoveShape(s);
}
// The shapes in the other order, each ordered shape run backwards too; a
// shape without an order (a rectangle, an ellipse) stays as it is.
void Figure::call_000_Reverse() {
    // Both reversals are needed for the outline to run from its old end to its old start; turning
    // only the list would join the shapes at the wrong ends.
    std::reverse(shapes.begin(), shapes.end());
    for (const auto& s : shapes)
        if (auto* ordered = dynamic_cast<IOrderedShape*>(s.get())) ordered->call_000_Reverse();
}
void Figure::call_000_Transform(const std::shared_ptr<Matrix>& transform) {
    if (!transform) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'transform')");
    const ed::Affine m = engine_matrix(transform);
    for (const auto& s : shapes) s->transform_by(m);
}
std::shared_ptr<Array<std::shared_ptr<Shape>>> Figure::get_Shapes() {
    // The array is a copy of the list, but its entries are the figure's own shapes: adding to the
    // array changes nothing here, while moving a shape in it does.
    return std::make_shared<Array<std::shared_ptr<Shape>>>(shapes);
}
RectangleF Figure::get_Bounds() {
    return own_bounds();
}
bool Figure::get_IsClosed() {
    return closed;
}
void Figure::set_IsClosed(bool v) {
    closed = v;
}
std::shared_ptr<Array<std::shared_ptr<ShapeSegment>>> Figure::get_Segments() {
    return segments_of(path());
}

}  // namespace vemora::interop::api
