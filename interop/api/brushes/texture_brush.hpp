// TextureBrush: an image (or a part of it) tiled by a wrap mode.
#pragma once

#include "gen/interop/brushes/brushes/texture_brush_base.hpp"
#include "vemora/engine/drawing/brush_paint.hpp"
#include "vemora/engine/drawing/geometry.hpp"

namespace vemora::interop::api::brushes {

class TextureBrushModel : public gen::TextureBrushBase {
public:
    std::unique_ptr<engine::drawing::PaintSource> make_paint(const engine::drawing::Affine& world) const override;
    std::shared_ptr<Brush> clone() const override;
    PenType pen_type() const override { return PenType::TEXTURE_FILL; }

    std::shared_ptr<Image> image;
    // The pixels the brush paints (the image's rectangle, colour-adjusted).
    engine::drawing::TextureImage texture;
    engine::drawing::RectangleF rectangle;
    // What adjusted the pixels when made (kept as given; none: null).
    std::shared_ptr<ImageAttributes> attributes;
};

}  // namespace vemora::interop::api::brushes
