// A colorant in RGB, each component 0 to 255.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_rgb_base.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::types::complex::colorant {

class ColorantRgbModel : public gen::ColorantRgbBase {
public:
    ColorantRgbModel();
    std::uint8_t red = 0, green = 0, blue = 0;

protected:
    void sync_components() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::colorant
