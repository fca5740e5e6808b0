// Brush, Blend and ColorBlend. A brush paints through the engine's painter:
// each concrete brush gives the paint source of its colours for a world
// transform, and every fill of Graphics asks for it.
#pragma once

#include "gen/interop/drawing/blend_base.hpp"
#include "gen/interop/drawing/brush_base.hpp"
#include "gen/interop/drawing/color_blend_base.hpp"
#include "gen/interop/drawing/pen_type_model.hpp"
#include "vemora/engine/drawing/color.hpp"
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/path.hpp"

#include <memory>
#include <vector>

namespace vemora::interop::api {

class Brush;

class BrushModel : public gen::BrushBase {
public:
    // The colours this brush paints, for a fill whose user space maps to
    // device pixels through `world`. A brush the engine cannot paint yet
    // raises NotImplementedException naming itself.
    virtual std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const;
    // The PenType of a pen made from this brush (raising by default too).
    virtual PenType pen_type() const;
    // What a fill paints: the brush's colours weighed by its opacity.
    std::unique_ptr<engine::drawing::PaintSource> paint(const engine::drawing::Affine& world) const;
    // A copy of the whole brush, of its own class (raising by default).
    virtual std::shared_ptr<Brush> clone() const;

    float opacity = 1.0f;
};

// The brush of a Brush argument (ArgumentNullException for null,
// ObjectDisposedException for a disposed one).
const BrushModel& required_brush(const std::shared_ptr<Brush>& brush);

class BlendModel : public gen::BlendBase {
public:
    std::vector<float> factors{1.0f}, positions{0.0f};
};

class ColorBlendModel : public gen::ColorBlendBase {
public:
    std::vector<engine::drawing::Color> colors{engine::drawing::Color()};
    std::vector<float> positions{0.0f};
};

}  // namespace vemora::interop::api
