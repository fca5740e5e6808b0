// Matrix: the engine's affine transform, as the object model's 3x2 matrix
// of single-precision elements.
#pragma once

#include "gen/interop/drawing/matrix_base.hpp"
#include "gen/interop/drawing/matrix_order_model.hpp"
#include "vemora/engine/drawing/path.hpp"

namespace vemora::interop::api {

class MatrixModel : public EngineObject<gen::MatrixBase, engine::drawing::Affine> {
public:
    using EngineObject::EngineObject;
};

// The transform of a Matrix argument; the identity for null.
engine::drawing::Affine engine_matrix(const std::shared_ptr<Matrix>& matrix);

// How a MatrixOrder composes (ArgumentException for a value that is
// neither member).
engine::drawing::ComposeOrder order_of(MatrixOrder order);

}  // namespace vemora::interop::api
