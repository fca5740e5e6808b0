// Dimensions: a width and a height in a unit, the stDim structure.
#pragma once

#include "gen/interop/xmp/types/complex/xmp/types/complex/dimensions/dimensions_base.hpp"

namespace vemora::interop::api::xmp::types::complex::dimensions {

class DimensionsModel : public gen::DimensionsBase {
public:
    DimensionsModel();
    float width = 0, height = 0;

protected:
    void sync_fields() override;
};

}  // namespace vemora::interop::api::xmp::types::complex::dimensions
