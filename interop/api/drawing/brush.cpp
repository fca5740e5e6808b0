#include "api/drawing/brush.hpp"

#include "vemora/engine/error.hpp"

namespace vemora::interop::api {

std::unique_ptr<engine::drawing::PaintSource> BrushModel::make_paint(const engine::drawing::Affine&) const {
    throw engine::NotImplementedException("Brush.make_paint: this brush has no paint source.");
}

}  // namespace vemora::interop::api
