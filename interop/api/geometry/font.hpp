// Font: an immutable font description. Fonts compare by content.
#pragma once

#include "gen/interop/geometry/character_set_model.hpp"
#include "gen/interop/geometry/font_base.hpp"
#include "gen/interop/geometry/font_style_model.hpp"
#include "gen/interop/geometry/graphics_unit_model.hpp"
#include "vemora/engine/drawing/font.hpp"

namespace vemora::interop::api {

class FontModel : public EngineEquatable<Font, gen::FontBase, engine::drawing::Font> {
public:
    using EngineEquatable::EngineEquatable;

protected:
    using EngineStyle = engine::drawing::FontStyle;
    using EngineUnit = engine::drawing::GraphicsUnit;
    using EngineCharacterSet = engine::drawing::CharacterSet;
};

}  // namespace vemora::interop::api
