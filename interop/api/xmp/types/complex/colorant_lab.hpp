// A colorant in CIE L*a*b*.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_lab_base.hpp"

#include <cstdint>

namespace vemora::interop::api::xmp::types::complex::colorant {

// Keeps the three Lab components as typed values; sync_components turns them into structure fields
// whenever the colorant is rendered or set into a package.
class ColorantLabModel : public gen::ColorantLabBase {
public:
    ColorantLabModel();
    std::int32_t a = 0, b = 0;
    float l = 0;

protected:
    void sync_components() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::colorant
