// The exact Euclidean distance transform (lower envelope of parabolas,
// row by row and then column by column, in linear time) that layer
// effects and shape burst gradients measure with.
#pragma once

#include <vector>

namespace vemora::engine::composite::detail {

// In place over a `width` x `height` plane, row-major: each value, 0 on a
// feature and huge elsewhere, becomes the squared distance to the nearest
// feature. `nearest`, when given, takes that feature's index in the plane.
void squared_distance_transform(std::vector<float>& plane, int width, int height, std::vector<int>* nearest = nullptr);

}  // namespace vemora::engine::composite::detail
