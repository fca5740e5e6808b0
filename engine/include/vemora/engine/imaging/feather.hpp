// The blur of a feathered mask: one Gaussian for the compositor and for
// the edits that bake a mask into a layer's pixels, so both give the
// same edge.
#pragma once

#include <vector>

namespace vemora::engine::imaging {

// Feathers beyond this many pixels blur as this many: a band's blur reads
// three times as far around it, which bounds what it holds.
inline constexpr double max_feather = 250;

// The standard deviation a stored feather stands for: finite, from 0 to
// max_feather.
double feather_sigma(double feather);

// Three standard deviations of a feather, the reach of its blur.
int feather_reach(double sigma);

// Gaussian blur of a padded plane (w + 2 reach by h + 2 reach, rows of
// w + 2 reach) into its w by h centre: with its own kernel while that is
// short, beyond as three box blurs, whose cost does not grow with the
// radius. `padded` is used as scratch.
void feather_blur(std::vector<float>& padded, int w, int h, int reach, double sigma, std::vector<float>& out);

}  // namespace vemora::engine::imaging
