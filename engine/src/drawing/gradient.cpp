#include "vemora/engine/drawing/gradient.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/color/single.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vemora::engine::drawing {

std::uint32_t gradient_hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

namespace {

double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Oklab of linear sRGB, and back: the space perceptual interpolation mixes in.
std::array<double, 3> to_oklab(const std::array<double, 3>& c) {
    const double l = std::cbrt(0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2]);
    const double m = std::cbrt(0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2]);
    const double s = std::cbrt(0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
std::array<double, 3> from_oklab(const std::array<double, 3>& c) {
    const double l = std::pow(c[0] + 0.3963377774 * c[1] + 0.2158037573 * c[2], 3);
    const double m = std::pow(c[0] - 0.1055613458 * c[1] - 0.0638541728 * c[2], 3);
    const double s = std::pow(c[0] - 0.0894841775 * c[1] - 1.2914855480 * c[2], 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// Where between two stops (0..1) a position lies, bent so that the
// midpoint gives one half.
double through_midpoint(double u, double midpoint) {
    const double m = std::clamp(midpoint, 0.001, 0.999);
    return u <= m ? 0.5 * u / m : 0.5 + 0.5 * (u - m) / (1 - m);
}

// Bends a straight ramp toward a cubic ease, by `weight` 0..1.
double ease(double u, double weight) {
    const double s = u * u * (3 - 2 * u);
    return u + (s - u) * weight;
}

// The pair of stops around `t` and the mixing weight of the second.
template <class Stop>
std::pair<std::size_t, double> locate(const std::vector<Stop>& stops, double t, GradientInterpolation how) {
    if (t <= stops.front().location) return {0, 0};
    if (t >= stops.back().location) return {stops.size() - 1, 0};
    std::size_t i = 0;
    while (i + 2 < stops.size() && t >= stops[i + 1].location) ++i;
    const double span = stops[i + 1].location - stops[i].location;
    if (span <= 0) return {i + 1, 0};
    if (how == GradientInterpolation::Stripes) return {i, 0};
    double u = through_midpoint((t - stops[i].location) / span, stops[i + 1].midpoint);
    if (how == GradientInterpolation::Smooth) u = ease(u, 1);
    return {i, u};
}

// Classic mixing: the value `u` of the way from stop i to stop i + 1 (one
// component, `value(j)` at stop j). Each stretch is a cubic through its two
// stops. Without smoothness its slopes are the stretch's own, a straight
// ramp; at full smoothness they are those of a spline through all the
// stops, and at the ends half the stretch's own. Between two stops that is
// a ramp bent halfway toward the ease; over three or more it keeps the
// slope through each stop, as Photoshop's stored composites show. Where
// the cubic overshoots the stretch's two stops it stays at the nearer.
template <class Stop, class Value>
double classic_mix(const std::vector<Stop>& stops, std::size_t i, double u, double smoothness, Value value) {
    const double p0 = value(i), p1 = value(i + 1), d = p1 - p0;
    const double span = stops[i + 1].location - stops[i].location;
    auto spline_slope = [&](std::size_t j) {
        // The slope through stop j, over the stretch's length.
        if (j == 0 || j + 1 >= stops.size()) return d / 2;
        const double wide = stops[j + 1].location - stops[j - 1].location;
        return wide > 0 ? (value(j + 1) - value(j - 1)) / wide * span : d / 2;
    };
    const double m0 = d + (spline_slope(i) - d) * smoothness, m1 = d + (spline_slope(i + 1) - d) * smoothness;
    const double u2 = u * u, u3 = u2 * u;
    const double v = p0 + d * (3 * u2 - 2 * u3) + m0 * (u3 - 2 * u2 + u) + m1 * (u3 - u2);
    return std::clamp(v, std::min(p0, p1), std::max(p0, p1));
}

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761U + 0x9e3779b9U) {}
    double next() {  // [0, 1)
        state_ = gradient_hash(state_ + 0x6d2b79f5U);
        return (state_ >> 8) / 16777216.0;
    }

private:
    std::uint32_t state_;
};

// Restricted colours do not oversaturate: a colour further from the middle
// of the limits than the limits' half-width (measured on the ball the limits
// bound, one radius per component) is pulled along its line to that middle
// until it lies on the ball. With the full range, every colour keeps within
// 127.5 levels of mid gray. Components whose limits meet stay as they are.
void restrict_to_ball(const Gradient& g, std::array<double, 4>& v) {
    std::array<double, 3> middle{}, half{}, d{};
    double norm2 = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        const double lo = clamp01(g.minimum[c]), hi = std::max(lo, clamp01(g.maximum[c]));
        half[c] = (hi - lo) / 2;
        middle[c] = lo + half[c];
        if (half[c] <= 1e-9) continue;
        d[c] = (v[c] - middle[c]) / half[c];
        norm2 += d[c] * d[c];
    }
    if (norm2 <= 1) return;
    const double k = 1 / std::sqrt(norm2);
    for (std::size_t c = 0; c < 3; ++c)
        if (half[c] > 1e-9) v[c] = middle[c] + d[c] * k * half[c];
}

GradientTable sample_noise(const Gradient& g, std::size_t n) {
    // Each component wanders between its limits through random knots; the
    // rougher the gradient, the more knots and the less they are smoothed.
    Random rnd(g.seed);
    const int knots = 2 + static_cast<int>(std::lround(clamp01(g.roughness) * 30));
    std::array<std::vector<double>, 4> k;
    for (int c = 0; c < 4; ++c) {
        k[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(knots));
        for (double& v : k[static_cast<std::size_t>(c)]) {
            const double lo = clamp01(g.minimum[static_cast<std::size_t>(c)]);
            const double hi = std::max(lo, clamp01(g.maximum[static_cast<std::size_t>(c)]));
            v = lo + (hi - lo) * rnd.next();
        }
    }
    GradientTable table;
    table.size = n;
    table.values.resize(4 * n);
    const double smooth = 1 - clamp01(g.roughness);
    for (std::size_t i = 0; i < n; ++i) {
        const double pos = static_cast<double>(i) / static_cast<double>(n - 1) * (knots - 1);
        const int a = std::min(knots - 2, static_cast<int>(pos));
        const double u = ease(pos - a, 0.5 + 0.5 * smooth);
        std::array<double, 4> v{};
        for (std::size_t c = 0; c < 4; ++c)
            v[c] = k[c][static_cast<std::size_t>(a)] * (1 - u) + k[c][static_cast<std::size_t>(a) + 1] * u;
        if (g.vector_color && g.color_model == NoiseColorModel::RGB) restrict_to_ball(g, v);
        std::array<double, 3> rgb;
        if (g.color_model == NoiseColorModel::HSB) {
            rgb = color::hsb_to_rgb(v[0] * 360, v[1], v[2]);
        } else if (g.color_model == NoiseColorModel::Lab) {
            const auto c = color::lab_to_srgb(v[0] * 100, v[1] * 255 - 128, v[2] * 255 - 128);
            rgb = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
        } else {
            rgb = {v[0], v[1], v[2]};
        }
        float* e = table.entry(i);
        for (int c = 0; c < 3; ++c) e[c] = static_cast<float>(clamp01(rgb[static_cast<std::size_t>(c)]));
        e[3] = g.show_transparency ? static_cast<float>(clamp01(v[3])) : 1.0f;
    }
    return table;
}

}  // namespace

std::array<double, 3> GradientColor::to_rgb() const {
    return color::to_srgb(model, values);
}

GradientColor GradientColor::in_model(Model to) const {
    if (to == model) return *this;
    const auto srgb = to_rgb();
    const auto byte = [](double x) { return static_cast<std::uint8_t>(std::lround(x * 255)); };
    switch (to) {
        case Model::Gray: {
            // The colour's lightness, as ink.
            const auto lab = color::srgb_to_lab(byte(srgb[0]), byte(srgb[1]), byte(srgb[2]));
            const auto gray = color::lab_to_srgb(lab[0], 0, 0);
            return {Model::Gray, {(1 - gray[0] / 255.0) * 100, 0, 0, 0}};
        }
        case Model::CMYK: {
            const auto ink = color::plain_cmyk(srgb[0], srgb[1], srgb[2]);
            return {Model::CMYK, {ink[0] * 100, ink[1] * 100, ink[2] * 100, ink[3] * 100}};
        }
        case Model::Lab: {
            const auto lab = color::srgb_to_lab(byte(srgb[0]), byte(srgb[1]), byte(srgb[2]));
            return {Model::Lab, {lab[0], lab[1], lab[2], 0}};
        }
        case Model::RGB:
        case Model::HSB:
            break;
    }
    return GradientColor::rgb(srgb[0] * 255, srgb[1] * 255, srgb[2] * 255);
}

Gradient Gradient::black_to_white() {
    Gradient g;
    g.color_stops = {{0, 0.5, GradientColor::rgb(0, 0, 0)}, {1, 0.5, GradientColor::rgb(255, 255, 255)}};
    g.transparency_stops = {{0, 0.5, 1}, {1, 0.5, 1}};
    return g;
}

namespace {

// A solid gradient's table; `to_space`, when given, takes the stops into
// the colour space they mix in (of `channels` values), otherwise they mix
// as sRGB by the gradient's own method.
GradientTable sample_solid(const Gradient& gradient, std::size_t n, int channels, const StopColorSpace* to_space) {
    auto colors = gradient.color_stops;
    auto alphas = gradient.transparency_stops;
    if (colors.empty()) colors = {{0, 0.5, GradientColor::rgb(0, 0, 0)}};
    if (alphas.empty()) alphas = {{0, 0.5, 1}};
    std::stable_sort(colors.begin(), colors.end(), [](auto& a, auto& b) { return a.location < b.location; });
    std::stable_sort(alphas.begin(), alphas.end(), [](auto& a, auto& b) { return a.location < b.location; });
    const GradientInterpolation how = gradient.interpolation;
    const bool own_space = !to_space;
    const bool light = own_space && (how == GradientInterpolation::Linear || how == GradientInterpolation::Perceptual);
    const bool oklab = own_space && how == GradientInterpolation::Perceptual;
    // The smoothness bends the classic, perceptual and linear mixes alike,
    // each in its own space: a perceptual ramp at full smoothness from
    // black is as much darker near its start as the stored composites show.
    const bool smoothed = how == GradientInterpolation::Classic || how == GradientInterpolation::Perceptual ||
                          how == GradientInterpolation::Linear;
    std::vector<std::array<double, 3>> rgb;
    for (const auto& s : colors) rgb.push_back(s.color.to_rgb());
    // Stops in the space the method mixes in, `channels` values each.
    std::vector<double> mixed;
    if (to_space) {
        const std::vector<float> v = (*to_space)(rgb);
        if (v.size() != rgb.size() * static_cast<std::size_t>(channels))
            throw ArgumentException("The colour space gave the wrong number of values.");
        mixed.assign(v.begin(), v.end());
    } else {
        channels = 3;
        for (std::array<double, 3> c : rgb) {
            if (light)
                for (double& x : c) x = color::srgb_to_linear_extended(x);
            if (oklab) c = to_oklab(c);
            mixed.insert(mixed.end(), c.begin(), c.end());
        }
    }
    const std::size_t nc = static_cast<std::size_t>(channels);
    GradientTable table;
    table.size = n;
    table.channels = channels;
    table.values.resize((nc + 1) * n);
    std::vector<double> c(nc);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        const auto [ci, cu] = locate(colors, t, how);
        for (std::size_t k = 0; k < nc; ++k) {
            c[k] = mixed[ci * nc + k];
            if (cu > 0 && smoothed)
                c[k] = classic_mix(colors, ci, cu, gradient.smoothness, [&](std::size_t j) { return mixed[j * nc + k]; });
            else if (cu > 0)
                c[k] += (mixed[(ci + 1) * nc + k] - c[k]) * cu;
        }
        if (oklab) {
            const auto back = from_oklab({c[0], c[1], c[2]});
            std::copy(back.begin(), back.end(), c.begin());
        }
        if (light)
            for (double& x : c) x = color::linear_to_srgb_extended(clamp01(x));
        const auto [ai, au] = locate(alphas, t, how);
        double a = alphas[ai].opacity;
        if (au > 0 && smoothed)
            a = classic_mix(alphas, ai, au, gradient.smoothness, [&](std::size_t j) { return alphas[j].opacity; });
        else if (au > 0)
            a += (alphas[ai + 1].opacity - a) * au;
        float* e = table.entry(i);
        for (std::size_t k = 0; k < nc; ++k) e[k] = static_cast<float>(to_space ? c[k] : clamp01(c[k]));
        e[nc] = static_cast<float>(clamp01(a));
    }
    return table;
}

}  // namespace

GradientTable sample(const Gradient& gradient, std::size_t n) {
    n = std::max<std::size_t>(n, 2);
    if (gradient.kind == Gradient::Kind::Noise) return sample_noise(gradient, n);
    return sample_solid(gradient, n, 3, nullptr);
}

GradientTable sample(const Gradient& gradient, std::size_t n, int channels, const StopColorSpace& to_space) {
    n = std::max<std::size_t>(n, 2);
    if (channels < 1 || channels > 16) throw ArgumentOutOfRangeException("A table has 1 to 16 colour channels.");
    if (gradient.kind == Gradient::Kind::Noise) {
        // Noise is made in its own colour model; its entries convert.
        const GradientTable rgb = sample_noise(gradient, n);
        std::vector<std::array<double, 3>> entries(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < 3; ++k) entries[i][k] = rgb.entry(i)[k];
        const std::vector<float> v = to_space(entries);
        if (v.size() != n * static_cast<std::size_t>(channels))
            throw ArgumentException("The colour space gave the wrong number of values.");
        GradientTable table;
        table.size = n;
        table.channels = channels;
        table.values.resize(static_cast<std::size_t>(channels + 1) * n);
        for (std::size_t i = 0; i < n; ++i) {
            std::copy_n(v.begin() + static_cast<std::ptrdiff_t>(i * static_cast<std::size_t>(channels)), channels,
                        table.entry(i));
            table.entry(i)[channels] = rgb.entry(i)[3];
        }
        return table;
    }
    return sample_solid(gradient, n, channels, &to_space);
}

}  // namespace vemora::engine::drawing
