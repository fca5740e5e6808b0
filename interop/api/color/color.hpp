// Color: an ARGB colour, possibly carrying the identity of a known colour.
#pragma once

#include "gen/interop/color/color_base.hpp"
#include "gen/interop/color/known_color_model.hpp"
#include "vemora/engine/drawing/color.hpp"

namespace vemora::interop::api {

class ColorModel : public EngineValue<Color, gen::ColorBase, engine::drawing::Color> {
public:
    using EngineValue::EngineValue;
};

}  // namespace vemora::interop::api
