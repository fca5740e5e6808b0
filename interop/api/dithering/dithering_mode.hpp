// DitheringMode: the settings of a dithering, kept as given.
#pragma once

#include "gen/interop/color/dithering_method_model.hpp"
#include "gen/interop/color/i_color_palette_model.hpp"
#include "gen/interop/dithering/dithering/dithering_mode_base.hpp"

#include <cstdint>
#include <memory>

namespace vemora::interop::api::dithering {

class DitheringModeModel : public gen::DitheringModeBase {
protected:
    // A new object holds what a new .NET object does: zero and null.
    DitheringMethod method_ = static_cast<DitheringMethod>(0);
    std::int32_t bits_ = 0;
    std::shared_ptr<IColorPalette> custom_palette_;
};

}  // namespace vemora::interop::api::dithering
