// ObjectWithBounds: the base of shapes, figures and paths; IOrderedShape is the generated interface.
#pragma once

#include "gen/interop/drawing/i_ordered_shape_base.hpp"
#include "gen/interop/drawing/object_with_bounds_base.hpp"

#include <memory>

namespace vemora::interop::api {

class Matrix;
class Pen;
class RectangleF;

// The members of every bounded object. A wrapper of the base class (the
// shapes of a figure come back as Shape) reaches the object's own class
// through these: each bounded class answers them as its own GetBounds,
// Transform and Bounds do. The defaults raise NotImplementedException.
class ObjectWithBoundsModel : public gen::ObjectWithBoundsBase {
public:
    // The bounds through the matrix (null: as they are), widened by the
    // pen's stroke when one is given.
    virtual RectangleF bounds_through(const std::shared_ptr<Matrix>& matrix, const std::shared_ptr<Pen>& pen);
    virtual void transform_through(const std::shared_ptr<Matrix>& transform);
    virtual RectangleF own_bounds();
};

}  // namespace vemora::interop::api
