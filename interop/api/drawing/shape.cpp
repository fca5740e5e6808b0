#include "api/drawing/shape.hpp"

#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

engine::drawing::Path ShapeModel::path() const {
    throw engine::NotImplementedException("Shape.path: this shape has no outline.");
}

}  // namespace vemora::interop::api
