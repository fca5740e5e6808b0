// Antialiased strokes of random cubic Beziers, 4 px wide with round caps
// and joins, painted in a solid colour onto a 2000x2000 RGBA image, by our
// stroker and rasteriser and by cairo, side by side on the same curves.
//
//   bench_strokes [count] [runs]
//
// Each run draws every curve once; the best run counts. The two images are
// also compared (mean difference in 8-bit levels), so that the speeds are
// those of the same drawing.
#include "vemora/engine/drawing/painter.hpp"
#include "vemora/engine/drawing/stroke.hpp"
#include "vemora/engine/raster.hpp"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace vemora::engine::drawing;
using vemora::engine::PixelFormat;
using vemora::engine::Raster;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSize = 2000;

struct Curve {
    Vec2 p[4];
};

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Our side: the painter's road, as Graphics draws a Bezier with a pen:
// the stroke's outline rasterised span by span and the colour blended
// source-over into straight RGBA.
void draw_ours(const std::vector<Curve>& curves, Raster& image) {
    StrokeStyle st;
    st.width = 4;
    st.start_cap = st.end_cap = CapStyle::Round;
    st.join = JoinStyle::Round;
    st.tolerance = 0.1;
    const SolidPaint paint({200 / 255.0f, 40 / 255.0f, 30 / 255.0f, 1.0f});
    for (const Curve& c : curves) {
        Path p;
        p.move_to(c.p[0]);
        p.cubic_to(c.p[1], c.p[2], c.p[3]);
        stroke_path(image, p, st, paint);
    }
}

void draw_cairo(const std::vector<Curve>& curves, cairo_surface_t* s) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 200 / 255.0, 40 / 255.0, 30 / 255.0, 1);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Curve& c : curves) {
        cairo_move_to(cr, c.p[0].x, c.p[0].y);
        cairo_curve_to(cr, c.p[1].x, c.p[1].y, c.p[2].x, c.p[2].y, c.p[3].x, c.p[3].y);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> at(0, kSize), off(-150, 150);
    std::vector<Curve> curves(count);
    for (Curve& c : curves) {
        c.p[0] = {at(rng), at(rng)};
        for (int i = 1; i < 4; ++i) c.p[i] = {c.p[0].x + off(rng), c.p[0].y + off(rng)};
    }
    double best_ours = 1e9, best_cairo = 1e9;
    Raster ours;
    cairo_surface_t* s = nullptr;
    for (int r = 0; r < runs; ++r) {
        ours = Raster(kSize, kSize, PixelFormat::rgba8());
        auto t = Clock::now();
        draw_ours(curves, ours);
        best_ours = std::min(best_ours, seconds_since(t));
        if (s) cairo_surface_destroy(s);
        s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
        t = Clock::now();
        draw_cairo(curves, s);
        best_cairo = std::min(best_cairo, seconds_since(t));
    }
    // Cairo's pixels are premultiplied BGRA words; compare alpha, which
    // holds the coverage of both drawings.
    const unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    double diff = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            diff +=
                std::abs(int(ours.row(y)[x * 4 + 3]) - int(d[y * stride + x * 4 + 3]));
    cairo_surface_destroy(s);
    std::printf("strokes: %d Beziers, 4 px, round caps and joins, %dx%d, best of %d\n", count, kSize, kSize, runs);
    std::printf("  ours   %8.3f s\n  cairo  %8.3f s\n  ratio (ours / cairo) %.2f\n", best_ours, best_cairo,
                best_ours / best_cairo);
    std::printf("  mean alpha difference %.3f levels\n", diff / (double(kSize) * kSize));
    return 0;
}
