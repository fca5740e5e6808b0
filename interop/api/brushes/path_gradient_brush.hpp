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
    std::shared_ptr<Brush> clone() const override;

    engine::drawing::Color center_color = engine::drawing::Color::from_argb(255, 0, 0, 0);
    std::vector<engine::drawing::Color> surround{engine::drawing::Color::from_argb(255, 255, 255, 255)};
    std::optional<engine::drawing::BlendCurve> blend;
    // Interpolation colours from the boundary (0) to the centre (1), which
    // take the place of the centre and surround colours.
    std::optional<engine::drawing::ColorStops> stops;
};

// Paints only once its interpolation colours are set.
class PathMulticolorGradientBrushModel : public gen::PathMulticolorGradientBrushBase {
public:
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;
    std::shared_ptr<Brush> clone() const override;
    std::optional<engine::drawing::ColorStops> stops;
};

}  // namespace vemora::interop::api::brushes
