// The blur of a feathered mask: one kernel for the compositor and for
// the edits that bake a mask into a layer's pixels, so both give the
// same edge.
#pragma once

#include <vector>

namespace vemora::engine::imaging {

// Feathers beyond this many pixels blur as this many: a band's blur reads
// three times as far around it, which bounds what it holds.
inline constexpr double max_feather = 250;

// The radius a stored feather stands for: finite, from 0 to max_feather.
double feather_radius(double feather);

// How far the blur of a feather of this radius reads around a pixel (0
// for none).
int feather_reach(double radius);

// The feather's blur of a padded plane (w + 2 reach by h + 2 reach, rows
// of w + 2 reach) into its w by h centre: three passes of a box 2 radius
// pixels wide, near a Gaussian of that radius, whose cost does not grow
// with it. `padded` is used as scratch.
void feather_blur(std::vector<float>& padded, int w, int h, int reach, double radius, std::vector<float>& out);

}  // namespace vemora::engine::imaging
