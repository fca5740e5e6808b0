// A colorant in CMYK, each ink 0 to 100 percent.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_cmyk_base.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::types::complex::colorant {

class ColorantCmykModel : public gen::ColorantCmykBase {
public:
    ColorantCmykModel();
    float black = 0, cyan = 0, magenta = 0, yellow = 0;

protected:
    void sync_components() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::colorant
