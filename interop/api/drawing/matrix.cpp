/*
 * Builds and edits affine transforms for the object model, each Matrix holding one engine Affine
 * that the editing methods change in place. An edit makes the engine map for a scale, shift, turn
 * or other matrix and folds it in through compose, on the side that order_of picks; the overloads
 * without an order prepend. Reads narrow the elements to float. Null arguments are refused, except
 * in engine_matrix and Equals, which give null a meaning.
 */
#include "api/convert.hpp"
#include "gen/interop/drawing/matrix_model.hpp"
#include "gen/interop/drawing/matrix_order_model.hpp"
#include "gen/interop/geometry/point_f_model.hpp"
#include "gen/interop/geometry/point_model.hpp"
#include "gen/interop/geometry/rectangle_f_model.hpp"
#include "gen/interop/geometry/rectangle_model.hpp"
#include "vemora/engine/error.hpp"

#include <vector>

namespace vemora::interop::api {

namespace {

using engine::drawing::Affine;
using engine::drawing::ComposeOrder;
using engine::drawing::Vec2;

// Serves both the integer and the float point arrays: the casts are needed because a brace list
// accepts no implicit conversion from int to double. An empty array gives an empty vector; the
// number of points is not judged here.
template <class P>
std::vector<Vec2> points_of(const std::shared_ptr<Array<P>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'plgpts')");
    std::vector<Vec2> out;
    for (const P& p : points->items)
        out.push_back({static_cast<double>(p.value.x()), static_cast<double>(p.value.y())});
    return out;
}

// The elements in their order: m11, m12, m21, m22, then the translation.
std::shared_ptr<Array<float>> elements_of(const Affine& m) {
    return std::make_shared<Array<float>>(std::vector<float>{static_cast<float>(m.m11), static_cast<float>(m.m12),
                                                             static_cast<float>(m.m21), static_cast<float>(m.m22),
                                                             static_cast<float>(m.dx), static_cast<float>(m.dy)});
}

}  // namespace

// Callers pass the result straight to compose, so a bad order throws before the target transform
// is touched.
ComposeOrder order_of(MatrixOrder order) {
    switch (order) {
        case MatrixOrder::PREPEND:
            return ComposeOrder::Prepend;
        case MatrixOrder::APPEND:
            return ComposeOrder::Append;
    }
    throw engine::ArgumentException("The matrix order is neither Prepend nor Append.");
}

// Returns a copy, so changing the result leaves the matrix alone. Callers that must refuse null
// test for it first, because here it quietly becomes the identity.
Affine engine_matrix(const std::shared_ptr<Matrix>& matrix) {
    return matrix ? *matrix->object : Affine{};
}

std::shared_ptr<Matrix> Matrix::ctor_002_Matrix(const RectangleF& rect, const std::shared_ptr<Array<PointF>>& plgpts) {
    // The named vector keeps the points alive while parallelogram_map reads them through a bare
    // pointer and count.
    const std::vector<Vec2> p = points_of(plgpts);
    return std::make_shared<Matrix>(std::make_shared<Engine>(engine::drawing::parallelogram_map(
        rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), p.data(), p.size())));
}

std::shared_ptr<Matrix> Matrix::ctor_003_Matrix(const Rectangle& rect, const std::shared_ptr<Array<Point>>& plgpts) {
    const std::vector<Vec2> p = points_of(plgpts);
    return std::make_shared<Matrix>(std::make_shared<Engine>(engine::drawing::parallelogram_map(
        rect.value.x(), rect.value.y(), rect.value.width(), rect.value.height(), p.data(), p.size())));
}

std::shared_ptr<Matrix> Matrix::ctor_004_Matrix(const std::shared_ptr<Matrix>& origin) {
    if (!origin) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'origin')");
    // The engine transform is copied, so later edits of either matrix leave the other as it was.
    return std::make_shared<Matrix>(std::make_shared<Engine>(*origin->object));
}

// The order matters once the matrix is not the identity. With a translation by (10, 0) in place
// and a scale of 2, the point (1, 1) goes to (12, 2) when the scale is prepended, and to (22, 2)
// when it is appended.
void Matrix::call_000_Scale(float sx, float sy, MatrixOrder order) {
    compose(*object, Affine::scaling(sx, sy), order_of(order));
}
void Matrix::call_001_Scale(float sx, float sy) {
    call_000_Scale(sx, sy, MatrixOrder::PREPEND);
}

void Matrix::call_000_Translate(float tx, float ty, MatrixOrder order) {
    compose(*object, Affine::translation(tx, ty), order_of(order));
}
void Matrix::call_001_Translate(float tx, float ty) {
    call_000_Translate(tx, ty, MatrixOrder::PREPEND);
}

void Matrix::call_000_Multiply(const std::shared_ptr<Matrix>& tx, MatrixOrder order) {
    if (!tx) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'tx')");
    compose(*object, *tx->object, order_of(order));
}
void Matrix::call_001_Multiply(const std::shared_ptr<Matrix>& tx) {
    call_000_Multiply(tx, MatrixOrder::PREPEND);
}

void Matrix::call_000_Rotate(float angle, MatrixOrder order) {
    compose(*object, Affine::rotation(angle), order_of(order));
}
void Matrix::call_001_Rotate(float angle) {
    call_000_Rotate(angle, MatrixOrder::PREPEND);
}

void Matrix::call_000_RotateAt(float angle, const PointF& point, MatrixOrder order) {
    compose(*object, engine::drawing::rotation_about(angle, {point.value.x(), point.value.y()}), order_of(order));
}
void Matrix::call_001_RotateAt(float angle, const PointF& point) {
    call_000_RotateAt(angle, point, MatrixOrder::PREPEND);
}

// The array is new on each call, so writing to it does not change the matrix.
std::shared_ptr<Array<float>> Matrix::call_000_GetElements() {
    return elements_of(*object);
}
std::shared_ptr<Array<float>> Matrix::get_Elements() {
    return elements_of(*object);
}

// The points are transformed in place: an array the caller holds shows the
// results.
void Matrix::call_000_TransformPoints(const std::shared_ptr<Array<PointF>>& points) {
    if (!points) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'points')");
    for (PointF& p : points->items) {
        // Both old coordinates go into apply before p.value is replaced, so y is never worked out
        // from an already transformed x.
        const Vec2 q = object->apply({p.value.x(), p.value.y()});
        p.value = engine::drawing::PointF(static_cast<float>(q.x), static_cast<float>(q.y));
    }
}

// Equal when both are null or their elements are equal as the single
// precision values they show.
bool Matrix::call_000_Equals(const std::shared_ptr<Matrix>& a, const std::shared_ptr<Matrix>& b) {
    // When either side is null the answer is settled here, which keeps the dereferences below
    // valid.
    if (!a || !b) return !a && !b;
    const auto ea = elements_of(*a->object), eb = elements_of(*b->object);
    return ea->items == eb->items;
}

}  // namespace vemora::interop::api
