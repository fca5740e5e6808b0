// TextShape: a text, its font and format in a rectangle. Its outline needs
// glyph outlines laid out by the format, which the engine does not give
// yet: the members that need it raise.
#pragma once

#include "gen/interop/shapes/shapes/text_shape_base.hpp"

namespace vemora::interop::api::shapes {

class TextShapeModel : public gen::TextShapeBase {
public:
    engine::drawing::Path path() const override;
    String text;
    std::shared_ptr<Font> font;
    std::shared_ptr<StringFormat> format;
};

}  // namespace vemora::interop::api::shapes
