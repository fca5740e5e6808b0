// TransformBrush: the base of the brushes whose paint is placed by a
// transform of their own.
#pragma once

#include "gen/interop/brushes/brushes/transform_brush_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"

namespace vemora::interop::api::brushes {

class TransformBrushModel : public gen::TransformBrushBase {
public:
    // Brush space to device pixels: the brush's transform, then the world's.
    engine::drawing::Affine to_device(const engine::drawing::Affine& world) const { return transform.then(world); }

    engine::drawing::Affine transform;
    engine::drawing::WrapMode wrap = engine::drawing::WrapMode::Tile;
    bool transform_changed = false;
};

}  // namespace vemora::interop::api::brushes
