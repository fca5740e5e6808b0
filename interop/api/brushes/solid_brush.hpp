// SolidBrush and HatchBrush: the brushes without a transform of their own.
#pragma once

#include "gen/interop/brushes/brushes/hatch_brush_base.hpp"
#include "gen/interop/brushes/brushes/solid_brush_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/color.hpp"

namespace vemora::interop::api::brushes {

class SolidBrushModel : public gen::SolidBrushBase {
public:
    // The world transform comes in with each call and is not stored here, so one brush can make
    // paints for different transforms.
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;
    PenType pen_type() const override { return PenType::SOLID_COLOR; }
    std::shared_ptr<Brush> clone() const override;
    engine::drawing::Color color = engine::drawing::Color::from_argb(255, 0, 0, 0);
};

// Carries two colours and a style where the solid brush has a single colour; pen_type() tells the
// two apart through the base, without a cast.
class HatchBrushModel : public gen::HatchBrushBase {
public:
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;
    PenType pen_type() const override { return PenType::HATCH_FILL; }
    std::shared_ptr<Brush> clone() const override;
    engine::drawing::Color foreground = engine::drawing::Color::from_argb(255, 0, 0, 0);
    // Opaque by default, like the foreground: alpha is the first 255.
    engine::drawing::Color background = engine::drawing::Color::from_argb(255, 255, 255, 255);
    // A plain integer, not an enum, so the type itself does not limit it to known styles; a new
    // brush starts at 0.
    std::int32_t style = 0;
};

// Straight RGBA of a colour, 0 .. 1.
engine::drawing::Rgba rgba_of(const engine::drawing::Color& color);
// The colour nearest to straight RGBA (clamped to 0 .. 1).
engine::drawing::Color color_of(const engine::drawing::Rgba& rgba);

}  // namespace vemora::interop::api::brushes
