// The exact Euclidean distance transform (lower envelope of parabolas,
// row by row and then column by column, in linear time) that layer
// effects and shape burst gradients measure with.
#pragma once

#include <span>
#include <vector>

namespace vemora::engine::composite::detail {

// In place over a `width` x `height` plane, row-major: each value, 0 on a
// feature and huge elsewhere, becomes the squared distance to the nearest
// feature. `nearest`, when given, takes that feature's index in the plane.
void squared_distance_transform(std::span<float> plane, int width, int height, std::vector<int>* nearest = nullptr);

// The same, for callers that look no farther than `reach` pixels: values
// (and nearest features) are those of the whole transform wherever the
// distance is at most `reach`, and elsewhere no smaller than the true ones.
// Each column looks at the rows within `reach` only, so that its cost grows
// with `reach` rather than with the plane; a large reach, or values other
// than features and one far value, take the whole transform.
void squared_distance_within(std::span<float> plane, int width, int height, int reach,
                             std::vector<int>* nearest = nullptr);

// The length strokes measure with: the shortest path of steps to the
// eight neighbours and to the eight pixels a knight's move away (of
// lengths 1, sqrt 2 and sqrt 5), so that a grown shape keeps whole pixels
// along the axes and rounds its corners a little inside the circle.
double chamfer_length(int dx, int dy);

// In place, as squared_distance_transform: each value, 0 on a feature and
// huge elsewhere, becomes the chamfer length to the nearest feature (of
// equal lengths, the first in reading order).
void chamfer_distance_transform(std::span<float> plane, int width, int height, std::vector<int>* nearest = nullptr);

}  // namespace vemora::engine::composite::detail
