// Brush, Blend and ColorBlend. A brush paints through the engine's painter:
// each concrete brush gives the paint source of its colours for a world
// transform, and every fill of Graphics asks for it.
#pragma once

#include "gen/interop/drawing/blend_base.hpp"
#include "gen/interop/drawing/brush_base.hpp"
#include "gen/interop/drawing/color_blend_base.hpp"
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/path.hpp"

#include <memory>

namespace vemora::interop::api {

class BrushModel : public gen::BrushBase {
public:
    // The colours this brush paints, for a fill whose user space maps to
    // device pixels through `world`. A brush the engine cannot paint yet
    // raises NotImplementedException naming itself.
    virtual std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const;
};

class BlendModel : public gen::BlendBase {};

class ColorBlendModel : public gen::ColorBlendBase {};

}  // namespace vemora::interop::api
