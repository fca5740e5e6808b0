// Vector data that moves with the pixels when a whole document is turned,
// mirrored, cropped or resized: the path records of vector masks and shapes
// (vmsk, vsms) and of the saved and working paths among the image
// resources, the origin settings of live shapes (vogk) and the slices
// (resource 1050).
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <cstdint>
#include <functional>
#include <utility>

namespace vemora::engine::psd {

// Where a point of the old canvas lands on the new one, in pixels: an
// affine map (every document-wide move is one).
struct CanvasMove {
    std::int64_t old_width = 0, old_height = 0;
    std::int64_t new_width = 0, new_height = 0;
    std::function<std::pair<double, double>(double x, double y)> point;
    // Path points are stored as fractions of the canvas, which a resize
    // leaves as they are: only what is stored in pixels moves then.
    bool fractions_stay = false;
};

void move_vector_data(Document& document, const CanvasMove& move);
// The same for one layer's own vector data (its vector mask or shape and
// its live-shape settings), when only that layer moves.
void move_layer_vector_data(Layer& layer, const CanvasMove& move);

}  // namespace vemora::engine::psd
