// Vector data that moves with the pixels when a whole document is turned,
// mirrored or cropped: the path records of vector masks and shapes (vmsk,
// vsms) and of the saved and working paths among the image resources.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <cstdint>
#include <functional>
#include <utility>

namespace vemora::engine::psd {

// Where a point of the old canvas lands on the new one, in pixels.
struct CanvasMove {
    std::int64_t old_width = 0, old_height = 0;
    std::int64_t new_width = 0, new_height = 0;
    std::function<std::pair<double, double>(double x, double y)> point;
};

// Path points are stored as fractions of the canvas, so a resize leaves
// them as they are; every other change of the canvas goes through here.
void move_vector_data(Document& document, const CanvasMove& move);

}  // namespace vemora::engine::psd
