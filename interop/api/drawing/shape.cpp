#include "api/drawing/shape.hpp"

#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

engine::drawing::Path ShapeModel::path() const {
    throw engine::NotImplementedException("Shape.path: this shape has no outline.");
}

void ShapeModel::transform_by(const engine::drawing::Affine&) {
    throw engine::NotImplementedException("Shape.transform: this shape cannot be transformed.");
}

}  // namespace vemora::interop::api
