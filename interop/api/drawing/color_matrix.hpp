// ColorMatrix and ColorMap: the colour transform and the colour remapping of image attributes.
#pragma once

#include "gen/interop/drawing/color_map_base.hpp"
#include "gen/interop/drawing/color_matrix_base.hpp"

namespace vemora::interop::api {

class ColorMatrixModel : public gen::ColorMatrixBase {};

class ColorMapModel : public gen::ColorMapBase {};

}  // namespace vemora::interop::api
