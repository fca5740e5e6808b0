// LinearGradientBrush and LinearMulticolorGradientBrush.
#pragma once

#include "gen/interop/brushes/brushes/linear_gradient_brush_base.hpp"
#include "gen/interop/brushes/brushes/linear_multicolor_gradient_brush_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/color.hpp"

#include <optional>

namespace vemora::interop::api::brushes {

// Holds the colours by value, next to what the base supplies. A newly made brush has neither
// optional set, so its colours are just the two defaults.
class LinearGradientBrushModel : public gen::LinearGradientBrushBase {
public:
    // Const, so painting leaves the fields declared here unchanged; the caller owns the paint it
    // gets back.
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;
    std::shared_ptr<Brush> clone() const override;

    // Alpha comes first in from_argb: 255, 0, 0, 0 is opaque black, not red.
    engine::drawing::Color start = engine::drawing::Color::from_argb(255, 0, 0, 0);
    engine::drawing::Color end = engine::drawing::Color::from_argb(255, 255, 255, 255);
    // Empty means that no curve was set, so test it before reading the value.
    std::optional<engine::drawing::BlendCurve> blend;
    // Interpolation colours, which take the place of the two colours.
    std::optional<engine::drawing::ColorStops> stops;
};

// Paints only once its interpolation colours are set.
class LinearMulticolorGradientBrushModel : public gen::LinearMulticolorGradientBrushBase {
public:
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;
    std::shared_ptr<Brush> clone() const override;
    std::optional<engine::drawing::ColorStops> stops;
};

}  // namespace vemora::interop::api::brushes
