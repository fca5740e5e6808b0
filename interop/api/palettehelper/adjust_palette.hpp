// AdjustPalette: a palette adjustment without settings of its own.
#pragma once

#include "gen/interop/palettehelper/palettehelper/adjust_palette_base.hpp"

namespace vemora::interop::api::palettehelper {

class AdjustPaletteModel : public gen::AdjustPaletteBase {};

}  // namespace vemora::interop::api::palettehelper
