#include "vemora/engine/composite/gradient.hpp"

#include "distance.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/color/single.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"
#include "vemora/engine/psd/fill_schema.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace vemora::engine::composite {

namespace {

using psd::descriptor::Descriptor;
using psd::descriptor::Value;

double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

double number_of(const Descriptor& d, std::string_view key, double when_absent) {
    const double v = d.number(key, when_absent);
    return std::isfinite(v) ? v : when_absent;
}

// The value of an enumerated item, or "" when it is absent or not one.
std::string enum_of(const Descriptor& d, std::string_view key) {
    const Value* v = d.find(key);
    return v && v->type == psd::descriptor::type::enumerated ? v->id2.text : std::string();
}


std::array<double, 3> hsb_to_rgb(double h, double s, double b) {
    h = std::fmod(std::fmod(h, 360) + 360, 360) / 60;
    const int i = std::min(5, static_cast<int>(h));
    const double f = h - i, p = b * (1 - s), q = b * (1 - s * f), t = b * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {b, t, p};
        case 1:
            return {q, b, p};
        case 2:
            return {p, b, t};
        case 3:
            return {p, q, b};
        case 4:
            return {t, p, b};
        default:
            return {b, p, q};
    }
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

GradientColor color_of(const Descriptor* c) {
    if (!c) return {};
    const psd::DescriptorColor v = psd::read_color(*c);
    return {v.model, v.values};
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

// Small, fast and the same everywhere: the noise gradients and dither.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761U + 0x9e3779b9U) {}
    double next() {  // [0, 1)
        state_ = mix(state_ + 0x6d2b79f5U);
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
            rgb = hsb_to_rgb(v[0] * 360, v[1], v[2]);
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

GradientColor parse_color(const Descriptor& color) {
    return color_of(&color);
}

std::array<double, 3> GradientColor::to_rgb() const {
    const auto& v = values;
    switch (model) {
        case Model::HSB:
            return hsb_to_rgb(v[0], clamp01(v[1] / 100), clamp01(v[2] / 100));
        case Model::CMYK:
            return color::plain_cmyk_to_rgb(clamp01(v[0] / 100), clamp01(v[1] / 100), clamp01(v[2] / 100),
                                            clamp01(v[3] / 100));
        case Model::Lab: {
            const auto c = color::lab_to_srgb(v[0], v[1], v[2]);
            return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
        }
        case Model::Gray: {
            const double g = 1 - clamp01(v[0] / 100);
            return {g, g, g};
        }
        case Model::RGB:
            break;
    }
    return {clamp01(v[0] / 255), clamp01(v[1] / 255), clamp01(v[2] / 255)};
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

using psd::fills::Item;
using psd::fills::Kind;
using psd::fills::Settings;

// An interpolation method by its stored value (the stripes also by their
// name); another value reads as `absent`.
GradientInterpolation interpolation_of(std::string_view how, GradientInterpolation absent) {
    if (how == "Stripes") return GradientInterpolation::Stripes;
    const std::optional<std::size_t> i = psd::schema::index_of(psd::fills::interpolation_methods, how);
    return i ? static_cast<GradientInterpolation>(*i) : absent;
}

// A number item, the table's value where it is no finite number.
double finite(const Settings& s, Item item) {
    const double v = s.number(item);
    return std::isfinite(v) ? v : s.row(item).number;
}

}  // namespace

std::uint32_t interpolation_method_code(std::string_view stored) {
    if (stored == "Stripes") return psd::fourcc("GIMs");
    if (stored.size() != 4) throw FormatException("The interpolation method '" + std::string(stored) + "' is no code.");
    return psd::fourcc(stored);
}

Gradient parse_fill_gradient(const Descriptor& fill) {
    const Descriptor* grad = Settings(fill, Kind::GradientFill).object(Item::Gradient);
    if (!grad) throw FormatException("The fill has no gradient.");
    Gradient g = parse_gradient(*grad);
    if (g.kind == Gradient::Kind::Solid)
        g.interpolation = interpolation_of(psd::fills::interpolation(fill), g.interpolation);
    return g;
}

Gradient parse_gradient(const Descriptor& grdn) {
    if (grdn.class_id.text != "Grdn" && grdn.class_id.text != "Gradient")
        throw FormatException("The descriptor is not a gradient ('" + grdn.class_id.text + "').");
    const Settings s(grdn, Kind::Gradient);
    Gradient g;
    if (const Value* nm = grdn.find(s.row(Item::Name).key)) g.name = nm->plain_text();
    if (s.enumeration(Item::Form) == psd::fills::gradient_forms[1]) {
        g.kind = Gradient::Kind::Noise;
        g.seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(finite(s, Item::Seed)));
        g.roughness = clamp01(finite(s, Item::Roughness) / 4096);
        g.show_transparency = s.flag(Item::ShowTransparency);
        g.vector_color = s.flag(Item::VectorColor);
        const std::string model = s.enumeration(Item::ColorModel);
        g.color_model = model == psd::fills::noise_models[1]   ? NoiseColorModel::HSB
                        : model == psd::fills::noise_models[2] ? NoiseColorModel::Lab
                                                               : NoiseColorModel::RGB;
        for (auto [item, out] : {std::pair{Item::Minimum, &g.minimum}, std::pair{Item::Maximum, &g.maximum}}) {
            if (!s.list(item)) continue;
            const std::array<double, 4> percent = psd::fills::limits(grdn, item);
            for (std::size_t i = 0; i < 4; ++i) (*out)[i] = clamp01(percent[i] / 100);
        }
        return g;
    }
    g.smoothness = clamp01(finite(s, Item::Smoothness) / 4096);
    g.interpolation = interpolation_of(s.enumeration(Item::Interpolation), GradientInterpolation::Classic);
    if (const Value* list = s.list(Item::ColorStops))
        for (const Value& item : list->list) {
            if (!item.object) continue;
            const Settings stop(*item.object, Kind::ColorStop);
            g.color_stops.push_back({clamp01(finite(stop, Item::Location) / 4096),
                                     clamp01(finite(stop, Item::Midpoint) / 100), color_of(stop.object(Item::Color))});
        }
    if (const Value* list = s.list(Item::TransparencyStops))
        for (const Value& item : list->list) {
            if (!item.object) continue;
            const Settings stop(*item.object, Kind::TransparencyStop);
            g.transparency_stops.push_back({clamp01(finite(stop, Item::Location) / 4096),
                                            clamp01(finite(stop, Item::Midpoint) / 100),
                                            clamp01(finite(stop, Item::Opacity) / 100)});
        }
    return g;
}

Gradient gradient_of(const psd::GradientMapBlock& b) {
    Gradient g;
    g.name = b.name;
    if (b.mode == 1) {
        g.kind = Gradient::Kind::Noise;
        g.seed = b.random_seed;
        g.roughness = clamp01(b.roughness / 4096.0);
        g.show_transparency = b.show_transparency != 0;
        g.vector_color = b.use_vector_color != 0;
        g.color_model = b.color_model == 4   ? NoiseColorModel::HSB
                        : b.color_model == 6 ? NoiseColorModel::Lab
                                             : NoiseColorModel::RGB;
        for (std::size_t i = 0; i < 4; ++i) {
            // Stored as 0..32768 of the component's range.
            g.minimum[i] = clamp01(b.minimum_color[i] / 32768.0);
            g.maximum[i] = clamp01(b.maximum_color[i] / 32768.0);
        }
        return g;
    }
    g.smoothness = clamp01(b.interpolation / 4096.0);
    switch (b.interpolation_method) {
        case psd::fourcc("Perc"):
            g.interpolation = GradientInterpolation::Perceptual;
            break;
        case psd::fourcc("Lnr "):
            g.interpolation = GradientInterpolation::Linear;
            break;
        case psd::fourcc("Smoo"):
            g.interpolation = GradientInterpolation::Smooth;
            break;
        case psd::fourcc("GIMs"):
            g.interpolation = GradientInterpolation::Stripes;
            break;
        default:
            g.interpolation = GradientInterpolation::Classic;
            break;
    }
    for (const auto& s : b.color_stops) {
        // Colour as the format's colour records hold it: space 0 is RGB,
        // 1 HSB, 2 CMYK, 7 Lab, 8 gray, each component 0..65535.
        const auto& c = s.color;
        GradientColor col;
        switch (s.color_space) {
            case 1:
                col = {GradientColor::Model::HSB, {c[0] / 65535.0 * 360, c[1] / 655.35, c[2] / 655.35, 0}};
                break;
            case 2:
                col = {GradientColor::Model::CMYK,
                       {100 - c[0] / 655.35, 100 - c[1] / 655.35, 100 - c[2] / 655.35, 100 - c[3] / 655.35}};
                break;
            case 7:
                col = {GradientColor::Model::Lab,
                       {c[0] / 100.0, static_cast<std::int16_t>(c[1]) / 100.0, static_cast<std::int16_t>(c[2]) / 100.0,
                        0}};
                break;
            case 8:
                col = {GradientColor::Model::Gray, {c[0] / 100.0, 0, 0, 0}};
                break;
            default:
                col = GradientColor::rgb(c[0] / 257.0, c[1] / 257.0, c[2] / 257.0);
                break;
        }
        g.color_stops.push_back({clamp01(s.location / 4096.0), clamp01(s.midpoint / 100.0), col});
    }
    for (const auto& s : b.transparency_stops)
        g.transparency_stops.push_back(
            {clamp01(s.location / 4096.0), clamp01(s.midpoint / 100.0), clamp01(s.opacity / 255.0)});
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

namespace detail {

namespace {

// Squared Euclidean distance transform along one line (lower envelope of
// parabolas); `at`, when given, takes the index of each nearest feature.
void edt_line(const float* f, float* d, int n, std::vector<int>& v, std::vector<float>& z, int* at) {
    v.resize(static_cast<std::size_t>(n));
    z.resize(static_cast<std::size_t>(n) + 1);
    constexpr float inf = std::numeric_limits<float>::max();
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            const int p = v[static_cast<std::size_t>(k)];
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
            if (s <= z[static_cast<std::size_t>(k)] && k > 0) {
                --k;
                continue;
            }
            break;
        }
        if (s <= z[static_cast<std::size_t>(k)]) {
            v[0] = q;
            z[0] = -inf;
            z[1] = inf;
            k = 0;
            continue;
        }
        ++k;
        v[static_cast<std::size_t>(k)] = q;
        z[static_cast<std::size_t>(k)] = s;
        z[static_cast<std::size_t>(k) + 1] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<std::size_t>(k) + 1] < static_cast<float>(q)) ++k;
        const int p = v[static_cast<std::size_t>(k)];
        d[q] = float(q - p) * (q - p) + f[p];
        if (at) at[q] = p;
    }
}

}  // namespace

namespace {

// The first pass over a line of features (0) and others: the squared
// distance to the nearest feature, by a scan each way (the left one on a
// tie, as the envelope takes it). A line without features keeps its
// values, each its own nearest.
bool feature_line(const float* f, float* d, int n, int* at, std::vector<int>& left) {
    left.resize(static_cast<std::size_t>(n));
    int last = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] == 0) last = q;
        left[static_cast<std::size_t>(q)] = last;
    }
    if (last < 0) {
        for (int q = 0; q < n; ++q) {
            d[q] = f[q];
            if (at) at[q] = q;
        }
        return true;
    }
    int next = -1;
    for (int q = n - 1; q >= 0; --q) {
        if (f[q] == 0) next = q;
        const int l = left[static_cast<std::size_t>(q)];
        const int p = l < 0 || (next >= 0 && next - q < q - l) ? next : l;
        d[q] = static_cast<float>(q - p) * static_cast<float>(q - p);
        if (at) at[q] = p;
    }
    return true;
}

// A blocked transpose of a `width` x `height` plane into `out`.
template <typename T>
void transpose(const T* in, T* out, int width, int height) {
    constexpr int b = 32;
    for (int y0 = 0; y0 < height; y0 += b)
        for (int x0 = 0; x0 < width; x0 += b) {
            const int y1 = std::min(height, y0 + b), x1 = std::min(width, x0 + b);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    out[static_cast<std::size_t>(x) * height + y] = in[static_cast<std::size_t>(y) * width + x];
        }
}

}  // namespace

namespace {

// Whether the plane holds features (0) and one value beyond any distance
// in it elsewhere, as the callers mark them: the rows then need only scans.
bool binary_plane(std::span<const float> plane, int width, int height) {
    const auto other = std::find_if(plane.begin(), plane.end(), [](float v) { return v != 0; });
    const float far = other == plane.end() ? 0.0f : *other;
    const double span = static_cast<double>(std::max(width, height));
    return far >= 4 * span * span && std::all_of(other, plane.end(), [far](float v) { return v == 0 || v == far; });
}

}  // namespace

void squared_distance_transform(std::span<float> plane, int width, int height, std::vector<int>* nearest) {
    if (width <= 0 || height <= 0) return;
    const bool binary = binary_plane(plane, width, height);
    std::vector<float> f(static_cast<std::size_t>(std::max(width, height))), g(f.size());
    std::vector<int> v, column(f.size()), left;
    std::vector<float> z;
    // The nearest feature's column along each row, then its row.
    std::vector<int> row_at(nearest ? plane.size() : 0);
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) {
        float* row = plane.data() + static_cast<std::size_t>(y) * w;
        std::copy(row, row + width, f.begin());
        int* at = nearest ? row_at.data() + static_cast<std::size_t>(y) * w : nullptr;
        if (binary)
            feature_line(f.data(), row, width, at, left);
        else
            edt_line(f.data(), row, width, v, z, at);
    }
    // The columns run as rows of the transposed plane, in memory order.
    std::vector<float> t(plane.size());
    transpose(plane.data(), t.data(), width, height);
    if (nearest) nearest->assign(plane.size(), 0);
    for (int x = 0; x < width; ++x) {
        float* col = t.data() + static_cast<std::size_t>(x) * h;
        std::copy(col, col + height, f.begin());
        edt_line(f.data(), col, height, v, z, nearest ? column.data() : nullptr);
        if (nearest)
            for (int y = 0; y < height; ++y) {
                const std::size_t ny = static_cast<std::size_t>(column[static_cast<std::size_t>(y)]);
                (*nearest)[static_cast<std::size_t>(y) * w + x] = static_cast<int>(ny * w) + row_at[ny * w + x];
            }
    }
    transpose(t.data(), plane.data(), height, width);
}

double chamfer_length(int dx, int dy) {
    const int a = std::max(std::abs(dx), std::abs(dy)), b = std::min(std::abs(dx), std::abs(dy));
    constexpr double r2 = 1.4142135623730951, r5 = 2.2360679774997896;
    // Knight's moves take two steps along and one across; beyond half as
    // far across as along, diagonal steps share the way.
    return 2 * b <= a ? b * r5 + (a - 2 * b) : (a - b) * r5 + (2 * b - a) * r2;
}

void chamfer_distance_transform(std::span<float> plane, int width, int height, std::vector<int>* nearest) {
    if (width <= 0 || height <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    // Each pixel's nearest feature so far (its column and row), carried
    // from the neighbours one pass has seen: down the plane, then back up.
    std::vector<int> fx(plane.size(), -1), fy(plane.size(), -1);
    std::vector<float> length(plane.size(), std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < plane.size(); ++i)
        if (plane[i] == 0) {
            fx[i] = static_cast<int>(i % w), fy[i] = static_cast<int>(i / w);
            length[i] = 0;
        }
    constexpr int steps[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, -2}, {1, -2}, {-2, -1}, {2, -1}};
    auto look = [&](int x, int y, int sign) {
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        if (length[i] == 0) return;
        for (const auto& s : steps) {
            const int nx = x + sign * s[0], ny = y + sign * s[1];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const std::size_t n = static_cast<std::size_t>(ny) * w + static_cast<std::size_t>(nx);
            if (fx[n] < 0 || (fx[n] == fx[i] && fy[n] == fy[i])) continue;
            const float d = static_cast<float>(chamfer_length(x - fx[n], y - fy[n]));
            // Of equal lengths, the feature first in reading order.
            if (d < length[i] - 1e-4f ||
                (d < length[i] + 1e-4f && (fy[n] < fy[i] || (fy[n] == fy[i] && fx[n] < fx[i]))))
                length[i] = d, fx[i] = fx[n], fy[i] = fy[n];
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) look(x, y, 1);
    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x) look(x, y, -1);
    for (std::size_t i = 0; i < plane.size(); ++i)
        if (fx[i] >= 0) plane[i] = length[i];
    if (nearest) {
        nearest->resize(plane.size());
        for (std::size_t i = 0; i < plane.size(); ++i)
            (*nearest)[i] = fx[i] < 0 ? static_cast<int>(i) : fy[i] * width + fx[i];
    }
}

void squared_distance_within(std::span<float> plane, int width, int height, int reach, std::vector<int>* nearest) {
    if (width <= 0 || height <= 0) return;
    // Far from any feature a pixel looks at every row within reach: beyond
    // some reach the envelope's linear columns cost less.
    if (reach < 0 || reach > 24 || !binary_plane(plane, width, height)) {
        squared_distance_transform(plane, width, height, nearest);
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    // The rows as the whole transform scans them.
    std::vector<float> g(plane.size());
    std::vector<int> row_at(nearest ? plane.size() : 0), left;
    for (int y = 0; y < height; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * w;
        feature_line(plane.data() + o, g.data() + o, width, nearest ? row_at.data() + o : nullptr, left);
    }
    // Down the columns: the least of the rows within reach, the topmost of
    // equals (as the envelope takes them). Only rows whose own distance is
    // within reach can be nearer than it: each pixel looks out from the
    // closest of those (found by a scan up and one down each column) until
    // no row farther can be nearer, so that pixels near a feature look at
    // few rows and pixels far from all at none.
    const float limit = static_cast<float>(reach) * static_cast<float>(reach);
    constexpr int none = std::numeric_limits<int>::max() / 4;
    std::vector<int> below(plane.size()), last(w, none), next(w, none);
    for (int y = height - 1; y >= 0; --y) {
        const float* row = g.data() + static_cast<std::size_t>(y) * w;
        int* b = below.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            next[x] = row[x] <= limit ? y : next[x];
            b[x] = next[x] - y;
        }
    }
    if (nearest) nearest->assign(plane.size(), 0);
    for (int y = 0; y < height; ++y) {
        float* out = plane.data() + static_cast<std::size_t>(y) * w;
        const float* row = g.data() + static_cast<std::size_t>(y) * w;
        const int* b = below.data() + static_cast<std::size_t>(y) * w;
        int* n = nearest ? nearest->data() + static_cast<std::size_t>(y) * w : nullptr;
        for (std::size_t x = 0; x < w; ++x) {
            if (row[x] <= limit) last[x] = y;
            const float* col = g.data() + x;
            float best = row[x];
            int from = y;
            const int first = std::max(1, std::min(b[x], last[x] == none ? none : y - last[x]));
            for (int k = first; k <= reach; ++k) {
                const float kk = static_cast<float>(k) * static_cast<float>(k);
                if (kk > best) break;
                if (y - k >= 0) {
                    const float v = col[static_cast<std::size_t>(y - k) * w] + kk;
                    if (v <= best) best = v, from = y - k;
                }
                if (y + k < height) {
                    const float v = col[static_cast<std::size_t>(y + k) * w] + kk;
                    if (v < best) best = v, from = y + k;
                }
            }
            out[x] = best;
            if (n) n[x] = from * width + row_at[static_cast<std::size_t>(from) * w + x];
        }
    }
}

}  // namespace detail

std::vector<float> shape_burst_positions(const float* coverage, int width, int height, double reach) {
    if (width <= 0 || height <= 0) return {};
    std::vector<float> d(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = coverage[i] >= 0.5f ? 1e12f : 0.0f;
    detail::squared_distance_transform(d, width, height);
    // A pixel next to the edge lies half a pixel inside it.
    const double r = std::isfinite(reach) && reach > 1e-6 ? reach : 1e-6;
    for (float& v : d) v = v > 0 ? static_cast<float>(clamp01((std::sqrt(v) - 0.5) / r)) : 0.0f;
    return d;
}

GradientGeometry parse_gradient_geometry(const Descriptor& fill) {
    const Settings f(fill, Kind::GradientFill);
    GradientGeometry g;
    const std::optional<std::size_t> style =
        psd::schema::index_of(psd::fills::gradient_styles, f.enumeration(Item::Style));
    g.type = static_cast<GradientType>(style.value_or(0));
    g.angle = finite(f, Item::Angle);
    g.scale = std::clamp(finite(f, Item::Scale) / 100, 0.01, 100.0);
    const Settings offset = f.part(Item::Offset, Kind::GradientOffset);
    g.offset_x = std::clamp(finite(offset, Item::Horizontal) / 100, -100.0, 100.0);
    g.offset_y = std::clamp(finite(offset, Item::Vertical) / 100, -100.0, 100.0);
    g.reverse = f.flag(Item::Reverse);
    g.dither = f.flag(Item::Dither);
    g.align = f.flag(Item::Align);
    return g;
}

void gradient_positions(const GradientGeometry& g, const psd::Rect& area, float* out, std::size_t stride,
                        const float* shape_burst) {
    const double w = std::max<double>(1, static_cast<double>(g.box.width()));
    const double h = std::max<double>(1, static_cast<double>(g.box.height()));
    double cx = g.box.left + w / 2 + g.offset_x * w, cy = g.box.top + h / 2 + g.offset_y * h;
    const double a = g.angle * std::numbers::pi / 180;
    double dx = std::cos(a), dy = -std::sin(a);  // y grows downwards
    // Half the length of the gradient line: from the centre to the box's
    // edge along the angle.
    constexpr double far = std::numeric_limits<double>::infinity();
    double half = std::max(1e-6, g.scale * std::min(std::fabs(dx) > 1e-9 ? w / 2 / std::fabs(dx) : far,
                                                    std::fabs(dy) > 1e-9 ? h / 2 / std::fabs(dy) : far));
    double inside = 0.5;  // where in a pixel its value is taken
    auto down = [](double v) { return std::floor(v + 1e-6); };
    if (g.tool_points) {
        // The tool's points, each rounded down to whole pixels: the start
        // and end of a linear gradient, the centre and end of the others.
        const double ex = down(cx + half * dx), ey = down(cy + half * dy);
        double ox = down(cx), oy = down(cy);
        if (g.type == GradientType::Linear) {
            ox = (ex + down(cx - half * dx)) / 2;  // the middle of the line
            oy = (ey + down(cy - half * dy)) / 2;
        }
        const double len = std::hypot(ex - ox, ey - oy);
        if (len > 1e-6) dx = (ex - ox) / len, dy = (ey - oy) / len, half = len, cx = ox, cy = oy;
        inside = 0;
    } else {
        // The end of the line lies a whole number of pixels from the
        // centre (rounded down): on small boxes that turns the line
        // visibly.
        const double ex = down(half * dx), ey = down(half * dy);
        const double len = std::hypot(ex, ey);
        if (len > 1e-6) dx = ex / len, dy = ey / len, half = len;
    }
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        float* row = out + static_cast<std::size_t>(y - area.top) * stride;
        const double py = y + inside - cy;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const double px = x + inside - cx;
            const double u = (px * dx + py * dy) / half;   // along the line, -1..1 inside
            const double v = (-px * dy + py * dx) / half;  // across it
            double t;
            switch (g.type) {
                case GradientType::Radial:
                    t = std::sqrt(u * u + v * v);
                    break;
                case GradientType::Angle: {
                    // Clockwise from the line's direction as seen on screen.
                    double turn = std::atan2(v, u) / (2 * std::numbers::pi);
                    t = turn < 0 ? turn + 1 : turn;
                    break;
                }
                case GradientType::Reflected:
                    t = std::fabs(u);
                    break;
                case GradientType::Diamond:
                    t = std::fabs(u) + std::fabs(v);
                    break;
                case GradientType::ShapeBurst:
                    t = shape_burst ? shape_burst[static_cast<std::size_t>(y - area.top) * stride +
                                                  static_cast<std::size_t>(x - area.left)]
                                    : 0;
                    break;
                case GradientType::Linear:
                default:
                    t = (u + 1) / 2;
                    break;
            }
            t = clamp01(t);
            row[x - area.left] = static_cast<float>(g.reverse ? 1 - t : t);
        }
    }
}

void render_gradient(const GradientTable& table, const GradientGeometry& geometry, const psd::Rect& area,
                     std::span<float* const> planes, float* alpha, std::size_t stride, const float* shape_burst) {
    if (table.size < 1 || area.empty()) return;
    const std::size_t w = static_cast<std::size_t>(area.width());
    std::vector<float> t(w);
    const int channels = std::min<int>(table.channels, static_cast<int>(planes.size()));
    const std::size_t last = table.size - 1;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        psd::Rect row_area{y, area.left, y + 1, area.right};
        const std::size_t r = static_cast<std::size_t>(y - area.top);
        gradient_positions(geometry, row_area, t.data(), w, shape_burst ? shape_burst + r * stride : nullptr);
        for (std::size_t x = 0; x < w; ++x) {
            const double f = t[x] * static_cast<double>(last);
            const std::size_t i = std::min(last, static_cast<std::size_t>(f));
            const std::size_t j = std::min(last, i + 1);
            const float u = static_cast<float>(f - static_cast<double>(i));
            const float* a = table.entry(i);
            const float* b = table.entry(j);
            float noise = 0;
            if (geometry.dither) {
                // Two uniform values give a triangular noise of mean zero,
                // under half a level of 8 bits either way.
                const std::uint32_t hsh =
                    mix(static_cast<std::uint32_t>(area.left + static_cast<std::int32_t>(x)) * 0x9E3779B1U ^
                        mix(static_cast<std::uint32_t>(y)));
                noise = (((hsh & 0xffff) + (hsh >> 16)) / 65535.0f - 1.0f) * (0.5f / 255);
            }
            for (int c = 0; c < channels; ++c)
                planes[static_cast<std::size_t>(c)][r * stride + x] = a[c] + (b[c] - a[c]) * u + noise;
            if (alpha) alpha[r * stride + x] = a[table.channels] + (b[table.channels] - a[table.channels]) * u;
        }
    }
}

void render_gradient(const GradientTable& table, const GradientGeometry& geometry, Tile& tile,
                     const float* shape_burst) {
    std::vector<float*> planes;
    for (int c = 0; c < tile.color_channels(); ++c) planes.push_back(tile.plane(c));
    render_gradient(table, geometry, tile.area(), planes, tile.alpha(), static_cast<std::size_t>(tile.width()),
                    shape_burst);
}

Descriptor stop_color_descriptor(std::uint16_t space, const std::array<std::uint16_t, 4>& c) {
    // A space no descriptor names reads as RGB.
    if (auto d = psd::structure_color(space, c)) return std::move(*d);
    return *psd::structure_color(0, c);
}

void set_stop_color(const Descriptor& d, std::uint16_t& space, std::array<std::uint16_t, 4>& c) {
    psd::set_structure_color(d, space, c);
}

namespace {

constexpr std::pair<std::uint16_t, const char*> kNoiseModels[] = {{3, "RGBC"}, {4, "HSBC"}, {6, "LbCl"}};

}  // namespace

Descriptor gradient_descriptor(const psd::GradientMapBlock& b) {
    Descriptor g;
    g.class_id = "Grdn";
    std::u16string name = b.name;
    while (!name.empty() && name.back() == u'\0') name.pop_back();
    g.items.push_back({"Nm  ", Value::of_text(name)});
    if (b.mode == 1) {
        g.items.push_back({"GrdF", Value::of_enum("GrdF", "ClNs")});
        g.items.push_back({"ShTr", Value::of_bool(b.show_transparency != 0)});
        g.items.push_back({"VctC", Value::of_bool(b.use_vector_color != 0)});
        const char* model = "RGBC";
        for (const auto& [code, id] : kNoiseModels)
            if (code == b.color_model) model = id;
        g.items.push_back({"ClrS", Value::of_enum("ClrS", model)});
        g.items.push_back({"RndS", Value::of_integer(static_cast<std::int32_t>(b.random_seed))});
        g.items.push_back({"Smth", Value::of_integer(static_cast<std::int32_t>(b.roughness))});
        for (auto [key, limits] : {std::pair{"Mnm ", &b.minimum_color}, std::pair{"Mxm ", &b.maximum_color}}) {
            // Percentages of the record's 0..32768.
            std::vector<Value> four;
            for (std::uint16_t v : *limits)
                four.push_back(Value::of_integer(static_cast<std::int32_t>(std::lround(v / 327.68))));
            g.items.push_back({key, Value::of_list(std::move(four))});
        }
        return g;
    }
    g.items.push_back({"GrdF", Value::of_enum("GrdF", "CstS")});
    g.items.push_back({"Intr", Value::of_double(b.interpolation)});
    std::vector<Value> colors, alphas;
    for (const auto& s : b.color_stops) {
        Descriptor d;
        d.class_id = "Clrt";
        d.items.push_back({"Clr ", Value::of_object(stop_color_descriptor(s.color_space, s.color))});
        d.items.push_back({"Type", Value::of_enum("Clry", "UsrS")});
        d.items.push_back({"Lctn", Value::of_integer(static_cast<std::int32_t>(s.location))});
        d.items.push_back({"Mdpn", Value::of_integer(static_cast<std::int32_t>(s.midpoint))});
        colors.push_back(Value::of_object(std::move(d)));
    }
    for (const auto& s : b.transparency_stops) {
        Descriptor d;
        d.class_id = "TrnS";
        d.items.push_back({"Opct", Value::of_unit_float(psd::fourcc("#Prc"), s.opacity * 100.0 / 255)});
        d.items.push_back({"Lctn", Value::of_integer(static_cast<std::int32_t>(s.location))});
        d.items.push_back({"Mdpn", Value::of_integer(static_cast<std::int32_t>(s.midpoint))});
        alphas.push_back(Value::of_object(std::move(d)));
    }
    g.items.push_back({"Clrs", Value::of_list(std::move(colors))});
    g.items.push_back({"Trns", Value::of_list(std::move(alphas))});
    return g;
}

void set_gradient(psd::GradientMapBlock& b, const Descriptor& g) {
    if (g.class_id.text != "Grdn" && g.class_id.text != "Gradient")
        throw FormatException("The descriptor is not a gradient ('" + g.class_id.text + "').");
    auto whole = [&](const Descriptor& d, std::string_view key, double when_absent, double top) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(number_of(d, key, when_absent), 0.0, top)));
    };
    if (const Value* nm = g.find("Nm  ")) {
        b.name = nm->plain_text();
        b.name.push_back(u'\0');
    }
    if (enum_of(g, "GrdF") == "ClNs") {
        b.mode = 1;
        b.show_transparency = g.boolean("ShTr", b.show_transparency != 0) ? 1 : 0;
        b.use_vector_color = g.boolean("VctC", b.use_vector_color != 0) ? 1 : 0;
        const std::string model = enum_of(g, "ClrS");
        for (const auto& [code, id] : kNoiseModels)
            if (model == id) b.color_model = code;
        b.random_seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(number_of(g, "RndS", b.random_seed)));
        b.roughness = whole(g, "Smth", b.roughness, 4096);
        for (auto [key, limits] : {std::pair{"Mnm ", &b.minimum_color}, std::pair{"Mxm ", &b.maximum_color}})
            if (const Value* v = g.find(key))
                for (std::size_t i = 0; i < 4 && i < v->list.size(); ++i)
                    if (const auto x = v->list[i].as_number()) (*limits)[i] = static_cast<std::uint16_t>(
                            std::isfinite(*x) ? std::lround(std::clamp(*x, 0.0, 100.0) * 327.68) : 0);
        return;
    }
    b.mode = 0;
    b.interpolation = static_cast<std::uint16_t>(whole(g, "Intr", b.interpolation, 4096));
    if (const Value* list = g.find("Clrs")) {
        std::vector<psd::GradientMapBlock::ColorStop> stops;
        for (std::size_t i = 0; i < list->list.size(); ++i) {
            const Value& item = list->list[i];
            if (!item.object) continue;
            psd::GradientMapBlock::ColorStop s =
                i < b.color_stops.size() ? b.color_stops[i] : psd::GradientMapBlock::ColorStop{};
            s.location = whole(*item.object, "Lctn", s.location, 4096);
            s.midpoint = whole(*item.object, "Mdpn", s.midpoint, 100);
            // A stop without a colour keeps the one it had.
            if (const Descriptor* c = item.object->object("Clr ")) set_stop_color(*c, s.color_space, s.color);
            stops.push_back(s);
        }
        b.color_stops = std::move(stops);
    }
    if (const Value* list = g.find("Trns")) {
        std::vector<psd::GradientMapBlock::TransparencyStop> stops;
        for (const Value& item : list->list) {
            if (!item.object) continue;
            psd::GradientMapBlock::TransparencyStop s;
            s.location = whole(*item.object, "Lctn", 0, 4096);
            s.midpoint = whole(*item.object, "Mdpn", 50, 100);
            s.opacity = static_cast<std::uint16_t>(
                std::lround(std::clamp(number_of(*item.object, "Opct", 100), 0.0, 100.0) * 255 / 100));
            stops.push_back(s);
        }
        b.transparency_stops = std::move(stops);
    }
}

}  // namespace vemora::engine::composite
