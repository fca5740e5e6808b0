// TextShape: a text, its font and format in a rectangle; its outline is
// the glyphs' outlines laid out by the format.
#pragma once

#include "gen/interop/shapes/shapes/text_shape_base.hpp"

namespace vemora::interop::api::shapes {

class TextShapeModel : public gen::TextShapeBase {
public:
    engine::drawing::Path path() const override;
    // The layout rectangle's bounds, as its own Bounds.
    RectangleF own_bounds() override;
    String text;
    std::shared_ptr<Font> font;
    std::shared_ptr<StringFormat> format;
    // The rectangle's size when made: the text is laid out in it, then
    // carried onto the parallelogram transforms made of its corners.
    double frame_width = 0, frame_height = 0;
};

}  // namespace vemora::interop::api::shapes
