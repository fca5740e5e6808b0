// PathGradientBrush and PathMulticolorGradientBrush.
#pragma once

#include "gen/interop/brushes/brushes/path_gradient_brush_base.hpp"
#include "gen/interop/brushes/brushes/path_multicolor_gradient_brush_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/color.hpp"

#include <optional>

namespace vemora::interop::api::brushes {

class PathGradientBrushModel : public gen::PathGradientBrushBase {
public:
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;

    engine::drawing::Color center_color = engine::drawing::Color::from_argb(255, 0, 0, 0);
    std::vector<engine::drawing::Color> surround{engine::drawing::Color::from_argb(255, 255, 255, 255)};
    std::optional<engine::drawing::BlendCurve> blend;
};

class PathMulticolorGradientBrushModel : public gen::PathMulticolorGradientBrushBase {};

}  // namespace vemora::interop::api::brushes
