// CmykColor and CmykColorHelper: CMYK colours, and the conversions between
// them, ARGB pixels and colours, plain or through ICC profiles.
#pragma once

#include "gen/interop/color/cmyk_color_base.hpp"
#include "gen/interop/color/cmyk_color_helper_base.hpp"
#include "gen/interop/color/color_model.hpp"
#include "vemora/engine/drawing/cmyk_color.hpp"

namespace vemora::interop::api {

class CmykColorModel : public EngineValue<CmykColor, gen::CmykColorBase, engine::drawing::CmykColor> {
public:
    using EngineValue::EngineValue;
};

// The same conversions over CMYK pixels packed into 32-bit integers.
class CmykColorHelperModel : public gen::CmykColorHelperBase {
public:
    using Engine = engine::drawing::CmykColorHelper;
};

}  // namespace vemora::interop::api
