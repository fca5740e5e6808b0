// ColorTranslator: colours to and from HTML, OLE and Win32 notations.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/color/color_translator_base.hpp"
#include "vemora/engine/drawing/color_translator.hpp"

namespace vemora::interop::api {

class ColorTranslatorModel : public gen::ColorTranslatorBase {
public:
    using Engine = engine::drawing::ColorTranslator;
};

}  // namespace vemora::interop::api
