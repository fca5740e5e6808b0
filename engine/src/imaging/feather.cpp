#include "vemora/engine/imaging/feather.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemora::engine::imaging {

BoxPass box_of_variance(double v) {
    // (Within reason: a variance of no number, or past any plane, is none
    // or the most.)
    v = std::max(0.0, std::min(v, 1e15));
    BoxPass b;
    // The widest whole box within the variance: n (n + 1) / 3 <= v.
    b.full = static_cast<int>(std::floor((std::sqrt(1 + 12 * v) - 1) / 2));
    const double n = b.full, whole = n * (n + 1) * (2 * n + 1) / 3;
    b.edge = std::clamp((v * (2 * n + 1) - whole) / (2 * (n + 1) * (n + 1) - 2 * v), 0.0, 1.0);
    if (b.edge < 1e-9) b.edge = 0;
    return b;
}

void box_line(const float* in, float* out, int length, const BoxPass& b, BoxEnds ends, std::vector<double>& line) {
    if (length <= 0) return;
    const int before = b.before(), after = b.after(), pad = b.half() + 1;
    const float scale = 1.0f / static_cast<float>(b.weight());
    const double edge = b.edge;
    // The line, in double, with as much beyond each end as the box reaches
    // and one more (the sum moves on past the last value too, which keeps
    // the loop free of a test).
    line.resize(static_cast<std::size_t>(length) + 2 * static_cast<std::size_t>(pad));
    const bool held = ends == BoxEnds::held;
    std::fill_n(line.begin(), pad, held ? in[0] : 0.0);
    std::copy_n(in, length, line.begin() + pad);
    std::fill_n(line.begin() + pad + length, pad, held ? in[length - 1] : 0.0);
    const double* p = line.data() + pad;
    double sum = 0;
    for (int i = -before; i <= after; ++i) sum += p[i];
    for (int i = 0; i < length; ++i) {
        const double v = edge > 0 ? sum + edge * (p[i - before - 1] + p[i + after + 1]) : sum;
        out[i] = static_cast<float>(v) * scale;
        // The value entering less the one leaving, found apart from the
        // running sum: each step then waits on one addition only.
        sum += p[i + after + 1] - p[i - before];
    }
}

namespace {

// One row of a box pass down the columns, away from the plane's ends, in
// one sweep: each running sum in `t` written out (with `edge` of the rows
// above and entering, when `above` is given), then moved on by the row
// entering less the one leaving.
void sweep(double* t, float* o, const float* above, const float* entering, const float* leaving, std::size_t w,
           float edge, float scale) {
    std::size_t x = 0;
#if defined(__SSE2__)
    // Four columns at a time, by just the steps of the loop below (which
    // ends the row), so that both give the same sums.
    const __m128 edge4 = _mm_set1_ps(edge), scale4 = _mm_set1_ps(scale);
    for (; x + 4 <= w; x += 4) {
        const __m128 e = _mm_loadu_ps(entering + x), l = _mm_loadu_ps(leaving + x);
        __m128d lo = _mm_loadu_pd(t + x), hi = _mm_loadu_pd(t + x + 2);
        __m128d vlo = lo, vhi = hi;
        if (above) {
            const __m128 share = _mm_mul_ps(edge4, _mm_add_ps(_mm_loadu_ps(above + x), e));
            vlo = _mm_add_pd(lo, _mm_cvtps_pd(share));
            vhi = _mm_add_pd(hi, _mm_cvtps_pd(_mm_movehl_ps(share, share)));
        }
        _mm_storeu_ps(o + x, _mm_mul_ps(_mm_movelh_ps(_mm_cvtpd_ps(vlo), _mm_cvtpd_ps(vhi)), scale4));
        lo = _mm_add_pd(lo, _mm_sub_pd(_mm_cvtps_pd(e), _mm_cvtps_pd(l)));
        hi = _mm_add_pd(hi, _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(e, e)), _mm_cvtps_pd(_mm_movehl_ps(l, l))));
        _mm_storeu_pd(t + x, lo);
        _mm_storeu_pd(t + x + 2, hi);
    }
#endif
    for (; x < w; ++x) {
        const float e = entering[x];
        o[x] = static_cast<float>(above ? t[x] + edge * (above[x] + e) : t[x]) * scale;
        t[x] += static_cast<double>(e) - leaving[x];
    }
}

}  // namespace

void box_columns(const float* in, int first, float* out, int width, int height, std::size_t pitch, const BoxPass& b,
                 BoxEnds ends, int from, int to, std::vector<double>& sum) {
    if (width <= 0 || height <= 0 || from >= to) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const int before = b.before(), after = b.after();
    // Row y of the plane, or none beyond it where its ends are zero.
    auto row = [&](int y) -> const float* {
        if (y < 0 || y >= height) {
            if (ends == BoxEnds::zero) return nullptr;
            y = std::clamp(y, 0, height - 1);
        }
        return in + static_cast<std::size_t>(y - first) * pitch;
    };
    sum.assign(w, 0.0);
    double* t = sum.data();
    auto add = [&](const float* r) {
        if (r)
            for (std::size_t x = 0; x < w; ++x) t[x] += r[x];
    };
    auto take = [&](const float* r) {
        if (r)
            for (std::size_t x = 0; x < w; ++x) t[x] -= r[x];
    };
    for (int y = from - before; y <= from + after; ++y) add(row(y));
    const float scale = 1.0f / static_cast<float>(b.weight()), edge = static_cast<float>(b.edge);
    for (int y = from; y < to; ++y) {
        float* o = out + static_cast<std::size_t>(y) * pitch;
        // The row entering the box after this one and the row leaving it;
        // at its share, the next row each side. After the last row written
        // no sum moves on, so a box of no edge reads no row entering then
        // (the rows `in` holds may end before it).
        const bool more = y + 1 < to;
        const float* entering = more || edge > 0 ? row(y + after + 1) : nullptr;
        const float* leaving = more ? row(y - before) : nullptr;
        const float* above = edge > 0 ? row(y - before - 1) : nullptr;
        if (more && entering && leaving && (above || !(edge > 0))) {
            // Away from the ends: each value written and its sum moved on
            // in one sweep, the row entering less the one leaving added.
            sweep(t, o, above, entering, leaving, w, edge, scale);
            continue;
        }
        if (edge > 0) {
            for (std::size_t x = 0; x < w; ++x)
                o[x] = static_cast<float>(t[x] + edge * ((above ? above[x] : 0.0f) + (entering ? entering[x] : 0.0f))) *
                       scale;
        } else {
            for (std::size_t x = 0; x < w; ++x) o[x] = static_cast<float>(t[x]) * scale;
        }
        if (!more) break;
        if (entering && leaving) {
            for (std::size_t x = 0; x < w; ++x) t[x] += static_cast<double>(entering[x]) - leaving[x];
        } else {
            add(entering);
            take(leaving);
        }
    }
}

namespace {

using Box = BoxPass;

// A feather of radius r blurs as three passes of a box 2r pixels wide,
// each of variance ((2r)^2 - 1) / 12 as a box of whole pixels has: in all,
// r^2 - 1/4. Below half a pixel the box is one pixel wide: no blur.
Box feather_box(double radius) {
    return box_of_variance((4 * radius * radius - 1) / 12);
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
    std::vector<double> line, sum;
    const std::size_t pitch = static_cast<std::size_t>(pw);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < ph; ++y)
            box_line(plane.data() + y * pitch, tmp.data() + y * pitch, pw, b, BoxEnds::held, line);
        box_columns(tmp.data(), 0, plane.data(), pw, ph, pitch, b, BoxEnds::held, 0, ph, sum);
    }
    out.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w,
                    plane.data() + static_cast<std::size_t>(y + reach) * pw + reach,
                    static_cast<std::size_t>(w) * sizeof(float));
}

}  // namespace vemora::engine::imaging
