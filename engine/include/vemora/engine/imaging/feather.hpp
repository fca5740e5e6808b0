// The blur of a feathered mask: one kernel for the compositor and for
// the edits that bake a mask into a layer's pixels, so both give the
// same edge.
#pragma once

#include <algorithm>
#include <cstddef>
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
    // second by -1.
    int lead = 0;
    int before() const { return lead > 0 ? full + lead : full; }
    int after() const { return lead < 0 ? full - lead : full; }
    // How far the pass reads on its farther side.
    int half() const { return std::max(before(), after()) + (edge > 0 ? 1 : 0); }
    // The sum of its weights, by which the pass divides.
    double weight() const { return before() + after() + 1 + 2 * edge; }
};

// What a box pass takes beyond the ends of a line or a plane: its end
// values held (a mask's edge runs on), or nothing (a matte is empty there).
enum class BoxEnds { held, zero };

// One box pass along a contiguous line of `length` values into `out`
// (which may be `in`). `line` is scratch.
void box_line(const float* in, float* out, int length, const BoxPass& b, BoxEnds ends, std::vector<double>& line);

// One box pass down the columns of a plane `width` wide and `height` tall,
// a row at a time (which keeps to memory order), into rows [from, to) of
// `out` (rows `pitch` apart), which must not overlap what it reads. `in`
// holds the plane's rows from row `first` on, `pitch` apart: all those
// the rows written reach, that is from `from - b.half()` to
// `to + b.half()` within the plane (and its first or last row where the
// ends are held and the box reaches beyond). The running sums, in `sum`,
// are kept in double, so that a tall plane's do not drift.
void box_columns(const float* in, int first, float* out, int width, int height, std::size_t pitch, const BoxPass& b,
                 BoxEnds ends, int from, int to, std::vector<double>& sum);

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
