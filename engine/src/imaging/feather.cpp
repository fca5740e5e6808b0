#include "vemora/engine/imaging/feather.hpp"

#include "vemora/engine/imaging/filters.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemora::engine::imaging {

namespace {

// One box pass along rows (step 1) or columns (step pitch) of a plane,
// radius r, edges held.
void box_pass(const float* in, float* out, int length, int lines, std::size_t step, std::size_t line_step, int r) {
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        const float* src = in + static_cast<std::size_t>(l) * line_step;
        float* dst = out + static_cast<std::size_t>(l) * line_step;
        auto at = [&](int i) { return src[static_cast<std::size_t>(std::clamp(i, 0, length - 1)) * step]; };
        float sum = 0;
        for (int i = -r; i <= r; ++i) sum += at(i);
        for (int i = 0; i < length; ++i) {
            dst[static_cast<std::size_t>(i) * step] = sum * scale;
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

}  // namespace

double feather_sigma(double feather) {
    return std::isfinite(feather) ? std::clamp(feather, 0.0, max_feather) : 0.0;
}

int feather_reach(double sigma) {
    return sigma > 0 ? static_cast<int>(std::ceil(3 * sigma)) : 0;
}

void feather_blur(std::vector<float>& plane, int w, int h, int reach, double sigma, std::vector<float>& out) {
    const int pw = w + 2 * reach, ph = h + 2 * reach;
    if (reach <= 8) {
        const std::vector<float> k = gaussian_kernel(reach, sigma);
        std::vector<float> tmp(static_cast<std::size_t>(pw) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < pw; ++x) {
                float a = 0;
                for (int i = 0; i <= 2 * reach; ++i)
                    a += k[static_cast<std::size_t>(i)] * plane[static_cast<std::size_t>(y + i) * pw + x];
                tmp[static_cast<std::size_t>(y) * pw + x] = a;
            }
        out.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float a = 0;
                for (int i = 0; i <= 2 * reach; ++i)
                    a += k[static_cast<std::size_t>(i)] * tmp[static_cast<std::size_t>(y) * pw + x + i];
                out[static_cast<std::size_t>(y) * w + x] = a;
            }
        return;
    }
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int m = static_cast<int>(
        std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    std::vector<float> tmp(plane.size());
    for (int pass = 0; pass < 3; ++pass) {
        const int r = ((pass < m ? lower : lower + 2) - 1) / 2;
        box_pass(plane.data(), tmp.data(), pw, ph, 1, static_cast<std::size_t>(pw), r);
        box_pass(tmp.data(), plane.data(), ph, pw, static_cast<std::size_t>(pw), 1, r);
    }
    out.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w,
                    plane.data() + static_cast<std::size_t>(y + reach) * pw + reach,
                    static_cast<std::size_t>(w) * sizeof(float));
}

}  // namespace vemora::engine::imaging
