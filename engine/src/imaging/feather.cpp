#include "vemora/engine/imaging/feather.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::imaging {

namespace {

// A feather of radius r blurs as three passes of a box 2r pixels wide,
// each of variance ((2r)^2 - 1) / 12 as a box of whole pixels has: in all,
// r^2 - 1/4. A width that is not a whole odd number of pixels stays
// centred: full weight out to `full` pixels each side and `edge` at the
// next, with that variance. Below half a pixel the box is one pixel wide:
// no blur.
struct Box {
    int full = 0;
    double edge = 0;
    int half() const { return edge > 0 ? full + 1 : full; }
};

Box feather_box(double radius) {
    const double v = std::max(0.0, (4 * radius * radius - 1) / 12);
    Box b;
    // The widest whole box within the variance: n (n + 1) / 3 <= v.
    b.full = static_cast<int>(std::floor((std::sqrt(1 + 12 * v) - 1) / 2));
    const double n = b.full, whole = n * (n + 1) * (2 * n + 1) / 3;
    b.edge = std::clamp((v * (2 * n + 1) - whole) / (2 * (n + 1) * (n + 1) - 2 * v), 0.0, 1.0);
    if (b.edge < 1e-9) b.edge = 0;
    return b;
}

// One box pass along rows (step 1) or columns (step pitch) of a plane,
// edges held.
void box_pass(const float* in, float* out, int length, int lines, std::size_t step, std::size_t line_step,
              const Box& b) {
    const int r = b.full;
    const float edge = static_cast<float>(b.edge), scale = 1.0f / static_cast<float>(2 * r + 1 + 2 * b.edge);
    for (int l = 0; l < lines; ++l) {
        const float* src = in + static_cast<std::size_t>(l) * line_step;
        float* dst = out + static_cast<std::size_t>(l) * line_step;
        auto at = [&](int i) { return src[static_cast<std::size_t>(std::clamp(i, 0, length - 1)) * step]; };
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += at(i);
        for (int i = 0; i < length; ++i) {
            dst[static_cast<std::size_t>(i) * step] = (sum + edge * (at(i - r - 1) + at(i + r + 1))) * scale;
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

}  // namespace

double feather_radius(double feather) {
    return std::isfinite(feather) ? std::clamp(feather, 0.0, max_feather) : 0.0;
}

int feather_reach(double radius) {
    return radius > 0 ? 3 * feather_box(radius).half() : 0;
}

void feather_blur(std::vector<float>& plane, int w, int h, int reach, double radius, std::vector<float>& out) {
    const int pw = w + 2 * reach, ph = h + 2 * reach;
    const Box b = feather_box(radius);
    std::vector<float> tmp(plane.size());
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(plane.data(), tmp.data(), pw, ph, 1, static_cast<std::size_t>(pw), b);
        box_pass(tmp.data(), plane.data(), ph, pw, static_cast<std::size_t>(pw), 1, b);
    }
    out.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w,
                    plane.data() + static_cast<std::size_t>(y + reach) * pw + reach,
                    static_cast<std::size_t>(w) * sizeof(float));
}

}  // namespace vemora::engine::imaging
