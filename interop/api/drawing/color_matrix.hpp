// ColorMatrix and ColorMap: the colour transform and the colour remapping
// of image attributes.
#pragma once

#include "gen/interop/color/color_model.hpp"
#include "gen/interop/drawing/color_map_base.hpp"
#include "gen/interop/drawing/color_matrix_base.hpp"

#include <array>

namespace vemora::interop::api {

class ColorMatrixModel : public gen::ColorMatrixBase {
public:
    // Row by row; a colour (r, g, b, a, 1) as a row vector times the matrix
    // gives the new colour. A new matrix is the identity.
    std::array<float, 25> m{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
};

class ColorMapModel : public gen::ColorMapBase {
public:
    engine::drawing::Color old_color, new_color;
};

}  // namespace vemora::interop::api
