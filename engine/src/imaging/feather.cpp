#include "vemora/engine/imaging/feather.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::imaging {

BoxPass box_of_variance(double v) {
    v = std::max(0.0, v);
    BoxPass b;
    // The widest whole box within the variance: n (n + 1) / 3 <= v.
    b.full = static_cast<int>(std::floor((std::sqrt(1 + 12 * v) - 1) / 2));
    const double n = b.full, whole = n * (n + 1) * (2 * n + 1) / 3;
    b.edge = std::clamp((v * (2 * n + 1) - whole) / (2 * (n + 1) * (n + 1) - 2 * v), 0.0, 1.0);
    if (b.edge < 1e-9) b.edge = 0;
    return b;
}

namespace {

using Box = BoxPass;

// A feather of radius r blurs as three passes of a box 2r pixels wide,
// each of variance ((2r)^2 - 1) / 12 as a box of whole pixels has: in all,
// r^2 - 1/4. Below half a pixel the box is one pixel wide: no blur.
Box feather_box(double radius) {
    return box_of_variance((4 * radius * radius - 1) / 12);
}

// One box pass along each row of a plane (rows `pitch` apart), the ends
// of a row held beyond it.
void box_rows(const float* in, float* out, int width, int height, std::size_t pitch, const Box& b,
              std::vector<float>& line) {
    const int r = b.full, e = r + 1;
    const float edge = static_cast<float>(b.edge), scale = 1.0f / static_cast<float>(b.weight());
    line.resize(static_cast<std::size_t>(width + 2 * e));
    for (int y = 0; y < height; ++y) {
        const float* src = in + static_cast<std::size_t>(y) * pitch;
        float* dst = out + static_cast<std::size_t>(y) * pitch;
        std::fill_n(line.begin(), e, src[0]);
        std::copy_n(src, width, line.begin() + e);
        std::fill_n(line.begin() + e + width, e, src[width - 1]);
        const float* p = line.data() + e;
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += p[i];
        for (int x = 0; x < width; ++x) {
            dst[x] = (sum + edge * (p[x - e] + p[x + e])) * scale;
            sum += p[x + e] - p[x - r];
        }
    }
}

// The same down each column, a row at a time, the top and bottom rows
// held beyond the plane.
void box_columns(const float* in, float* out, int width, int height, std::size_t pitch, const Box& b,
                 std::vector<float>& sum) {
    const int r = b.full, e = r + 1;
    const float edge = static_cast<float>(b.edge), scale = 1.0f / static_cast<float>(b.weight());
    auto row = [&](int y) { return in + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * pitch; };
    sum.assign(static_cast<std::size_t>(width), 0.0f);
    for (int i = -r; i <= r; ++i) {
        const float* s = row(i);
        for (int x = 0; x < width; ++x) sum[static_cast<std::size_t>(x)] += s[x];
    }
    for (int y = 0; y < height; ++y) {
        const float *before = row(y - e), *after = row(y + e), *leaving = row(y - r);
        float* dst = out + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            float& t = sum[static_cast<std::size_t>(x)];
            dst[x] = (t + edge * (before[x] + after[x])) * scale;
            t += after[x] - leaving[x];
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
    std::vector<float> tmp(plane.size()), scratch;
    const std::size_t pitch = static_cast<std::size_t>(pw);
    for (int pass = 0; pass < 3; ++pass) {
        box_rows(plane.data(), tmp.data(), pw, ph, pitch, b, scratch);
        box_columns(tmp.data(), plane.data(), pw, ph, pitch, b, scratch);
    }
    out.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w,
                    plane.data() + static_cast<std::size_t>(y + reach) * pw + reach,
                    static_cast<std::size_t>(w) * sizeof(float));
}

}  // namespace vemora::engine::imaging
