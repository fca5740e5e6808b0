// The blur of a feathered mask: one kernel for the compositor and for
// the edits that bake a mask into a layer's pixels, so both give the
// same edge.
#pragma once

#include <algorithm>
#include <vector>

namespace vemora::engine::imaging {

// One pass of a box blur whose width need not be a whole odd number of
// pixels: full weight out to `full` pixels each side of the centre and
// `edge` (below 1) at the next.
struct BoxPass {
    int full = 0;
    double edge = 0;
    // How many pixels more the box takes at full weight before each pixel
    // than after it (after it, when negative): a box of an even width,
    // two passes of which lie centred when the first leads by 1 and the
    // second by -1. (The feather's passes are all centred.)
    int lead = 0;
    int before() const { return lead > 0 ? full + lead : full; }
    int after() const { return lead < 0 ? full - lead : full; }
    // How far the pass reads on its farther side.
    int half() const { return std::max(before(), after()) + (edge > 0 ? 1 : 0); }
    // The sum of its weights, by which the pass divides.
    double weight() const { return before() + after() + 1 + 2 * edge; }
};

// The centred box pass of variance `v` (none below a pixel's variance).
// Three of them spread as a Gaussian of variance 3 v does, near its shape.
BoxPass box_of_variance(double v);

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
