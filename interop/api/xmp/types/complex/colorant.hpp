// The colorants: a swatch colour in CMYK, Lab or RGB, the xmpG colorant
// structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/color_mode_base.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/color_type_base.hpp"
#include "gen/interop/xmp/types/complex/xmp/types/complex/colorant/colorant_base_base.hpp"

namespace vemora::interop::api::xmp::types::complex::colorant {

class ColorantBaseModel : public gen::ColorantBaseBase {
public:
    ColorantBaseModel();
    // Set by each form; the structure's mode field follows it.
    ColorMode mode = ColorMode::CMYK;
    ColorType type = ColorType::PROCESS;

protected:
    void sync_fields() override;
    // The fields of the form's components.
    virtual void sync_components() {}
};

}  // namespace vemora::interop::api::xmp::types::complex::colorant
