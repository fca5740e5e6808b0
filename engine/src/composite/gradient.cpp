/*
 * Reads gradients from descriptors and from gradient map blocks into one Gradient form, writes
 * blocks back, and paints sampled gradients into float planes. Parsing brings stored scales to
 * 0..1, so the drawing half never meets file units. To paint, render_gradient asks
 * gradient_positions for a row of positions along the gradient and looks each one up in a
 * GradientTable, mixing neighbouring entries. Shape burst gradients need shape_burst_positions run
 * first, which rests on the distance transforms in `detail`. Those transforms work in place on
 * planes where 0 marks a feature. No state is kept between calls.
 */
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

// Infinity and NaN both become 0, so a positive infinity does not end up at 1. The parsers rely on
// this to keep stop locations and opacities within 0..1 whatever was stored.
double clamp01(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// A stored NaN or infinity counts as absent, so the rounding and integer casts in set_gradient get
// a finite number as long as the fallback is one.
double number_of(const Descriptor& d, std::string_view key, double when_absent) {
    const double v = d.number(key, when_absent);
    return std::isfinite(v) ? v : when_absent;
}

// The value of an enumerated item, or "" when it is absent or not one.
std::string enum_of(const Descriptor& d, std::string_view key) {
    const Value* v = d.find(key);
    return v && v->type == psd::descriptor::type::enumerated ? v->id2.text : std::string();
}

// A null descriptor gives a default-built GradientColor, so a stop without a colour item is still
// kept by parse_gradient.
GradientColor color_of(const Descriptor* c) {
    if (!c) return {};
    const psd::DescriptorColor v = psd::read_color(*c);
    return {v.model, v.values};
}

}  // namespace

GradientColor parse_color(const Descriptor& color) {
    return color_of(&color);
}

namespace {

using psd::fills::Item;
using psd::fills::Kind;
using psd::fills::Settings;

// An interpolation method by its stored value (the stripes also by their
// name); another value reads as `absent`.
GradientInterpolation interpolation_of(std::string_view how, GradientInterpolation absent) {
    if (how == "Stripes") return GradientInterpolation::Stripes;
    // The position in the table is cast straight to the enum, so psd::fills::interpolation_methods
    // and GradientInterpolation must list the methods in the same order.
    const std::optional<std::size_t> i = psd::schema::index_of(psd::fills::interpolation_methods, how);
    return i ? static_cast<GradientInterpolation>(*i) : absent;
}

// A number item, the table's value where it is no finite number.
double finite(const Settings& s, Item item) {
    const double v = s.number(item);
    return std::isfinite(v) ? v : s.row(item).number;
}

}  // namespace

// Gives the code that a gradient map block keeps in interpolation_method. "Stripes" is the one
// name longer than a code and maps to the one gradient_of reads back as Stripes. Any other four
// characters pass through without a check against the known methods; gradient_of reads those it
// doesn't know as Classic. Text of another length throws.
std::uint32_t interpolation_method_code(std::string_view stored) {
    if (stored == "Stripes") return psd::fourcc("GIMs");
    if (stored.size() != 4) throw FormatException("The interpolation method '" + std::string(stored) + "' is no code.");
    return psd::fourcc(stored);
}

// The method stored on the fill takes precedence over the one inside its gradient, which serves as
// the fallback when the fill's is absent or unknown. Noise gradients skip this step. Throws when
// the fill holds no gradient object.
Gradient parse_fill_gradient(const Descriptor& fill) {
    const Descriptor* grad = Settings(fill, Kind::GradientFill).object(Item::Gradient);
    if (!grad) throw FormatException("The fill has no gradient.");
    Gradient g = parse_gradient(*grad);
    if (g.kind == Gradient::Kind::Solid)
        g.interpolation = interpolation_of(psd::fills::interpolation(fill), g.interpolation);
    return g;
}

// Fills either the noise fields or the stops, never both. Numbers that are missing or not finite
// take the default from the settings table. Locations, smoothness and roughness are stored as
// 0..4096 and midpoints and opacities as percentages, so a location of 1024 becomes 0.25 and an
// opacity of 40 becomes 0.4. Throws for a descriptor of another class.
Gradient parse_gradient(const Descriptor& grdn) {
    if (grdn.class_id.text != "Grdn" && grdn.class_id.text != "Gradient")
        throw FormatException("The descriptor is not a gradient ('" + grdn.class_id.text + "').");
    const Settings s(grdn, Kind::Gradient);
    Gradient g;
    if (const Value* nm = grdn.find(s.row(Item::Name).key)) g.name = nm->plain_text();
    // Entry 1 of the forms table is the noise form; reordering that table would swap the two
    // branches. The models are picked from noise_models by position in the same way.
    if (s.enumeration(Item::Form) == psd::fills::gradient_forms[1]) {
        g.kind = Gradient::Kind::Noise;
        // Going through a signed 64-bit integer lets a negative seed wrap to its unsigned 32-bit
        // pattern: -1 becomes 4294967295.
        g.seed = static_cast<std::uint32_t>(static_cast<std::int64_t>(finite(s, Item::Seed)));
        g.roughness = clamp01(finite(s, Item::Roughness) / 4096);
        g.show_transparency = s.flag(Item::ShowTransparency);
        g.vector_color = s.flag(Item::VectorColor);
        const std::string model = s.enumeration(Item::ColorModel);
        g.color_model = model == psd::fills::noise_models[1]   ? NoiseColorModel::HSB
                        : model == psd::fills::noise_models[2] ? NoiseColorModel::Lab
                                                               : NoiseColorModel::RGB;
        for (auto [item, out] : {std::pair{Item::Minimum, &g.minimum}, std::pair{Item::Maximum, &g.maximum}}) {
            // An absent list leaves the limits at the Gradient's own defaults instead of zeroing
            // them.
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
            // List entries that hold no object are dropped, so a stop's index in the result can be
            // lower than its index in the stored list.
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

// The counterpart of parse_gradient for the binary block, whose scales differ in places:
// transparency is 0..255 here rather than a percentage, and noise limits run to 32768. Both routes
// end in the same 0..1 fields, so later code need not know where a gradient came from.
Gradient gradient_of(const psd::GradientMapBlock& b) {
    Gradient g;
    g.name = b.name;
    if (b.mode == 1) {
        g.kind = Gradient::Kind::Noise;
        g.seed = b.random_seed;
        g.roughness = clamp01(b.roughness / 4096.0);
        g.show_transparency = b.show_transparency != 0;
        g.vector_color = b.use_vector_color != 0;
        // These codes match kNoiseModels; a code other than 4 or 6 reads as RGB.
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
    // The block's `interpolation` is the smoothness amount, while the mixing method sits in
    // `interpolation_method`.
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
        // An unknown method code is not an error; the gradient is mixed the Classic way.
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
                // Hue is scaled to degrees and the other two to percentages: 32768 gives a hue of
                // about 180 and a saturation of about 50.
                col = {GradientColor::Model::HSB, {c[0] / 65535.0 * 360, c[1] / 655.35, c[2] / 655.35, 0}};
                break;
            case 2:
                // Ink is stored inverted, so 65535 means 0 percent and 0 means 100 percent.
                col = {GradientColor::Model::CMYK,
                       {100 - c[0] / 655.35, 100 - c[1] / 655.35, 100 - c[2] / 655.35, 100 - c[3] / 655.35}};
                break;
            case 7:
                // Lab is held in hundredths, with a and b signed. The cast to a signed 16-bit
                // value must come before the division: a stored 64536 is -1000 and gives -10,
                // where the unsigned value would give 645.36.
                col = {GradientColor::Model::Lab,
                       {c[0] / 100.0, static_cast<std::int16_t>(c[1]) / 100.0, static_cast<std::int16_t>(c[2]) / 100.0,
                        0}};
                break;
            case 8:
                col = {GradientColor::Model::Gray, {c[0] / 100.0, 0, 0, 0}};
                break;
            default:
                // 257 maps the 16-bit range exactly onto 0..255, as 65535 / 257 = 255.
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
            // Where the parabolas of p and q cross; q is the lower one to the right of it. With
            // zeros at 0 and 4 the crossing is (16 - 0) / 8 = 2.
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
            // The last parabola is beaten before its own stretch begins, so it never shows in the
            // envelope and is dropped.
            if (s <= z[static_cast<std::size_t>(k)] && k > 0) {
                --k;
                continue;
            }
            break;
        }
        // The inner loop stops with this still true only at k = 0, where q undercuts even the
        // first parabola; the envelope then starts afresh from q.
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
    // The second sweep reads the envelope from left to right. k only moves on once q is strictly
    // past a crossing, so a sample exactly on one belongs to the left parabola: with features at 0
    // and 4, sample 2 takes feature 0.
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
    // left[q] holds the last feature at or before q, or -1, and the scan back supplies the next
    // one after it. With features at 0 and 4, sample 2 is two away from both and keeps 0, because
    // `next` has to be strictly closer.
    left.resize(static_cast<std::size_t>(n));
    int last = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] == 0) last = q;
        left[static_cast<std::size_t>(q)] = last;
    }
    // With no feature to measure from, the marker value is passed on unchanged. It is large enough
    // for the column pass to prefer any row that has a feature.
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
    // Working in 32 by 32 blocks keeps both the rows read and the rows written close in memory; a
    // plain double loop would stride across the whole output for each input row.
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
    // A plane of nothing but zeros gives 0 here and fails the test below, so it goes through the
    // envelope, which handles any values.
    const float far = other == plane.end() ? 0.0f : *other;
    const double span = static_cast<double>(std::max(width, height));
    // No squared distance in the plane exceeds 2 * span^2, so a marker of at least 4 * span^2
    // cannot be mistaken for one. A 100 by 50 plane needs a marker of 40000 or more, the same in
    // every pixel that is not a feature.
    return far >= 4 * span * span && std::all_of(other, plane.end(), [far](float v) { return v == 0 || v == far; });
}

}  // namespace

// Squared distance splits into dx^2 + dy^2, so a pass along the rows followed by one along the
// columns over its results gives the exact minimum. The plane is overwritten with squared
// distances. `nearest`, when given, receives for each pixel the index y * width + x of its
// feature. An empty size returns at once and leaves `nearest` as it was.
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
        // The line is copied out because its result goes straight back into the same row.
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
    // Must be sized before the column loop, which fills it by index one column at a time.
    if (nearest) nearest->assign(plane.size(), 0);
    for (int x = 0; x < width; ++x) {
        float* col = t.data() + static_cast<std::size_t>(x) * h;
        std::copy(col, col + height, f.begin());
        edt_line(f.data(), col, height, v, z, nearest ? column.data() : nullptr);
        if (nearest)
            for (int y = 0; y < height; ++y) {
                // The column pass tells which row the nearest feature is on, and row_at tells
                // which column of that row; both are needed for the index. If column x finds row 3
                // and row_at there says 7, the feature is at 3 * w + 7.
                const std::size_t ny = static_cast<std::size_t>(column[static_cast<std::size_t>(y)]);
                (*nearest)[static_cast<std::size_t>(y) * w + x] = static_cast<int>(ny * w) + row_at[ny * w + x];
            }
    }
    // The sizes are swapped because t holds the transposed plane, whose rows are `height` long.
    transpose(t.data(), plane.data(), height, width);
}

// The shortest way from one pixel to another by straight, diagonal and knight's steps. For (4, 1)
// it is one knight's step and two straight ones, 2.236 + 2 = 4.236; for (3, 2) one knight's step
// and one diagonal, 2.236 + 1.414 = 3.650. Signs and the order of the two offsets do not matter.
double chamfer_length(int dx, int dy) {
    const int a = std::max(std::abs(dx), std::abs(dy)), b = std::min(std::abs(dx), std::abs(dy));
    constexpr double r2 = 1.4142135623730951, r5 = 2.2360679774997896;
    // Knight's moves take two steps along and one across; beyond half as
    // far across as along, diagonal steps share the way.
    return 2 * b <= a ? b * r5 + (a - 2 * b) : (a - b) * r5 + (2 * b - a) * r2;
}

// Unlike the squared transforms, this leaves plain lengths in the plane. It passes features from
// pixel to pixel and measures anew from the feature each time, so step lengths don't add up
// rounding errors. A plane without features keeps its values, and `nearest` then names each pixel
// itself.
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
    // In reading order these eight neighbours have been visited before the pixel itself. The
    // upward pass negates them through `sign`, which gives the eight visited before it in reverse
    // order; the loops must keep these directions.
    constexpr int steps[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, -2}, {1, -2}, {-2, -1}, {2, -1}};
    auto look = [&](int x, int y, int sign) {
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        if (length[i] == 0) return;
        for (const auto& s : steps) {
            const int nx = x + sign * s[0], ny = y + sign * s[1];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const std::size_t n = static_cast<std::size_t>(ny) * w + static_cast<std::size_t>(nx);
            // A neighbour that has no feature yet, or carries the same one as this pixel, can
            // offer nothing shorter.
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
    // Lengths are copied back only now, since the plane was needed intact to find the features.
    for (std::size_t i = 0; i < plane.size(); ++i)
        if (fx[i] >= 0) plane[i] = length[i];
    if (nearest) {
        nearest->resize(plane.size());
        for (std::size_t i = 0; i < plane.size(); ++i)
            (*nearest)[i] = fx[i] < 0 ? static_cast<int>(i) : fy[i] * width + fx[i];
    }
}

// A cheaper form of squared_distance_transform for callers that care about distances up to
// `reach`. Results up to reach^2 are exact; a pixel farther from every feature may get more than
// its true distance, but still a value above reach^2, so a comparison with the reach holds. A
// negative or large reach, or a plane with mixed values, gets the whole transform instead.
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
    // A quarter of the int range leaves room to subtract a row number and still lies far beyond a
    // reach of 24, so a column without a usable row skips the search.
    constexpr int none = std::numeric_limits<int>::max() / 4;
    // `below` holds the steps down to the closest row whose own distance is within reach, 0 if it
    // is this row. `last` is the same looking up, kept as a row number and updated while the rows
    // are written.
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
            // Rows nearer than this have row distances beyond the reach and can be skipped. The
            // minimum of 1 applies when this row itself qualifies, as it is already the starting
            // value of `best`.
            const int first = std::max(1, std::min(b[x], last[x] == none ? none : y - last[x]));
            for (int k = first; k <= reach; ++k) {
                const float kk = static_cast<float>(k) * static_cast<float>(k);
                // k rows away costs at least k^2, so nothing farther can win. Equality must go on:
                // a feature straight above at the same distance still takes the tie.
                if (kk > best) break;
                if (y - k >= 0) {
                    const float v = col[static_cast<std::size_t>(y - k) * w] + kk;
                    // `<=` upwards and `<` downwards settle ties for the topmost row. Using the
                    // same comparison for both would make `nearest` differ from what the whole
                    // transform gives.
                    if (v <= best) best = v, from = y - k;
                }
                if (y + k < height) {
                    const float v = col[static_cast<std::size_t>(y + k) * w] + kk;
                    if (v < best) best = v, from = y + k;
                }
            }
            out[x] = best;
            // `from` gives the feature's row and row_at its column there, as in the whole
            // transform.
            if (n) n[x] = from * width + row_at[static_cast<std::size_t>(from) * w + x];
        }
    }
}

}  // namespace detail

// Turns a shape's coverage into gradient positions, 0 at its edge and 1 at `reach` pixels inside.
// Pixels with less than half coverage count as outside and are the features distances are measured
// from. With a reach of 10, a pixel 3 away from the nearest outside pixel gets (3 - 0.5) / 10 =
// 0.25. The plane's border is no edge: a shape that fills the plane has nothing to measure from,
// and its marker of 1e12 reads as a length of a million.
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

// Percentages become factors: a scale of 150 gives 1.5, and an offset of 25 shifts the centre by a
// quarter of the box. The lower bound on scale keeps the gradient line from collapsing. The box
// and tool_points are not read from the descriptor, so they must be set before gradient_positions
// is called.
GradientGeometry parse_gradient_geometry(const Descriptor& fill, int depth) {
    const Settings f(fill, Kind::GradientFill);
    GradientGeometry g;
    const std::optional<std::size_t> style =
        psd::schema::index_of(psd::fills::gradient_styles, f.enumeration(Item::Style));
    // The table position is cast to the enum, so gradient_styles and GradientType must share one
    // order. An unknown style takes the first entry.
    g.type = static_cast<GradientType>(style.value_or(0));
    g.angle = finite(f, Item::Angle);
    g.scale = std::clamp(finite(f, Item::Scale) / 100, 0.01, 100.0);
    const Settings offset = f.part(Item::Offset, Kind::GradientOffset);
    g.offset_x = std::clamp(finite(offset, Item::Horizontal) / 100, -100.0, 100.0);
    g.offset_y = std::clamp(finite(offset, Item::Vertical) / 100, -100.0, 100.0);
    g.reverse = f.flag(Item::Reverse);
    // Dithering is kept for 8-bit documents only, since the noise render_gradient adds is sized
    // for 8-bit levels.
    g.dither = f.flag(Item::Dither) && depth == 8;
    g.align = f.flag(Item::Align);
    return g;
}

// Writes a position in 0..1 for each pixel of `area`, with out[0] at its top left corner and rows
// `stride` apart. The geometry depends on g.box alone, not on `area`, so a gradient can be drawn
// in pieces that join without seams. `shape_burst` must be laid out like `out`; without it a shape
// burst sits at position 0 throughout.
void gradient_positions(const GradientGeometry& g, const psd::Rect& area, float* out, std::size_t stride,
                        const float* shape_burst) {
    // An empty box counts as one pixel, which keeps the divisions below defined.
    const double w = std::max<double>(1, static_cast<double>(g.box.width()));
    const double h = std::max<double>(1, static_cast<double>(g.box.height()));
    double cx = g.box.left + w / 2 + g.offset_x * w, cy = g.box.top + h / 2 + g.offset_y * h;
    const double a = g.angle * std::numbers::pi / 180;
    double dx = std::cos(a), dy = -std::sin(a);  // y grows downwards
    // Half the length of the gradient line: from the centre to the box's
    // edge along the angle.
    constexpr double far = std::numeric_limits<double>::infinity();
    // The line stops at whichever edge it meets first. In a 200 by 100 box, angle 0 gives 100,
    // angle 90 gives 50, and 45 degrees gives 50 / 0.707 = 70.7. The 1e-9 tests drop an axis the
    // line runs parallel to, as cos(90 degrees) is not exactly 0 in floating point.
    double half = std::max(1e-6, g.scale * std::min(std::fabs(dx) > 1e-9 ? w / 2 / std::fabs(dx) : far,
                                                    std::fabs(dy) > 1e-9 ? h / 2 / std::fabs(dy) : far));
    double inside = 0.5;  // where in a pixel its value is taken
    // The small addition keeps a coordinate such as 99.9999999, meant as 100, from falling to 99.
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
        // Direction, length and centre are derived again from the rounded points. If these
        // coincide, the unrounded line stays in use, since no direction could be had from a zero
        // length.
        const double len = std::hypot(ex - ox, ey - oy);
        if (len > 1e-6) dx = (ex - ox) / len, dy = (ey - oy) / len, half = len, cx = ox, cy = oy;
        // With the points on whole pixels, values are taken at the pixel's corner rather than its
        // centre.
        inside = 0;
    } else {
        // The end of the line lies a whole number of pixels from the
        // centre, each way cut towards the centre (so that mirrored angles
        // give mirrored lines): on small boxes that turns and shortens the
        // line visibly.
        auto toward_centre = [](double v) { return std::trunc(v + (v < 0 ? -1e-6 : 1e-6)); };
        // In a box 5 wide at angle 0 the half length 2.5 becomes 2, so the ends of the gradient
        // are reached half a pixel sooner on each side. A line cut to nothing both ways keeps its
        // exact length.
        const double ex = toward_centre(half * dx), ey = toward_centre(half * dy);
        const double len = std::hypot(ex, ey);
        if (len > 1e-6) dx = ex / len, dy = ey / len, half = len;
    }
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        float* row = out + static_cast<std::size_t>(y - area.top) * stride;
        const double py = y + inside - cy;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const double px = x + inside - cx;
            const double u = (px * dx + py * dy) / half;   // along the line, -1..1 inside
            // Dividing both coordinates by the same `half` keeps radial and diamond gradients at
            // equal scale both ways, even in a box that is not square.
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
                    // Shifts -1..1 to 0..1, so the centre of the line is at 0.5.
                    t = (u + 1) / 2;
                    break;
            }
            // Clamping extends the end colours past the line's ends. It has to come before the
            // reversal, which expects 0..1.
            t = clamp01(t);
            row[x - area.left] = static_cast<float>(g.reverse ? 1 - t : t);
        }
    }
}

// Paints `area` into planes whose first value is the area's top left pixel. A table entry holds
// the colour channels followed by its alpha. Surplus planes are left alone, and `alpha` may be
// null. Positions are worked out one row at a time, so the extra memory is a single row.
void render_gradient(const GradientTable& table, const GradientGeometry& geometry, const psd::Rect& area,
                     std::span<float* const> planes, float* alpha, std::size_t stride, const float* shape_burst) {
    if (table.size < 1 || area.empty()) return;
    const std::size_t w = static_cast<std::size_t>(area.width());
    std::vector<float> t(w);
    const int channels = std::min<int>(table.channels, static_cast<int>(planes.size()));
    const std::size_t last = table.size - 1;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        // A strip one row high makes gradient_positions write just t. The shape burst pointer is
        // moved to the matching row by the caller's stride.
        psd::Rect row_area{y, area.left, y + 1, area.right};
        const std::size_t r = static_cast<std::size_t>(y - area.top);
        gradient_positions(geometry, row_area, t.data(), w, shape_burst ? shape_burst + r * stride : nullptr);
        for (std::size_t x = 0; x < w; ++x) {
            // With 256 entries a position of 0.5 is entry 127.5: halfway between 127 and 128. At
            // position 1 both indices are held to the last entry, so nothing past the table is
            // read.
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
                    drawing::gradient_hash(static_cast<std::uint32_t>(area.left + static_cast<std::int32_t>(x)) *
                                               0x9E3779B1U ^
                                           drawing::gradient_hash(static_cast<std::uint32_t>(y)));
                noise = (((hsh & 0xffff) + (hsh >> 16)) / 65535.0f - 1.0f) * (0.5f / 255);
            }
            // One noise value serves all colour channels of the pixel; alpha is mixed without it.
            for (int c = 0; c < channels; ++c)
                planes[static_cast<std::size_t>(c)][r * stride + x] = a[c] + (b[c] - a[c]) * u + noise;
            if (alpha) alpha[r * stride + x] = a[table.channels] + (b[table.channels] - a[table.channels]) * u;
        }
    }
}

// Covers the tile's whole area, so `shape_burst` must have the tile's layout, with its width as
// the stride.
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

// Pairs a block's colour model code with the descriptor's id. gradient_descriptor looks up by code
// and falls back to RGBC; set_gradient looks up by id and leaves the block's code alone when none
// matches.
constexpr std::pair<std::uint16_t, const char*> kNoiseModels[] = {{3, "RGBC"}, {4, "HSBC"}, {6, "LbCl"}};

}  // namespace

// The reverse of set_gradient: values stay on the block's scales where the descriptor shares them,
// as with locations and midpoints, and are converted elsewhere. The nulls that end a stored name
// are dropped here, and set_gradient adds one back.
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
        // A seed above the signed range comes out negative, and set_gradient wraps it back:
        // 4294967295 is written as -1 and returns as 4294967295.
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
        // Kept as an unrounded percentage so the byte survives the round trip: 128 becomes 50.196
        // and rounds back to 128.
        d.items.push_back({"Opct", Value::of_unit_float(psd::fourcc("#Prc"), s.opacity * 100.0 / 255)});
        d.items.push_back({"Lctn", Value::of_integer(static_cast<std::int32_t>(s.location))});
        d.items.push_back({"Mdpn", Value::of_integer(static_cast<std::int32_t>(s.midpoint))});
        alphas.push_back(Value::of_object(std::move(d)));
    }
    g.items.push_back({"Clrs", Value::of_list(std::move(colors))});
    g.items.push_back({"Trns", Value::of_list(std::move(alphas))});
    return g;
}

// Works as an edit of `b`: scalar items the descriptor lacks keep the block's value, and the
// fields of the other gradient form stay as they were, as does interpolation_method. The class is
// checked before anything is changed, so a wrong descriptor throws with `b` untouched.
void set_gradient(psd::GradientMapBlock& b, const Descriptor& g) {
    if (g.class_id.text != "Grdn" && g.class_id.text != "Gradient")
        throw FormatException("The descriptor is not a gradient ('" + g.class_id.text + "').");
    // Rounds to the nearest whole number after holding it to 0..top; clamping first keeps a huge
    // or negative value out of the unsigned cast.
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
        // The seed is kept to its low 32 bits; a number past the 64-bit range
        // is held to it first.
        b.random_seed = static_cast<std::uint32_t>(
            static_cast<std::int64_t>(std::clamp(number_of(g, "RndS", b.random_seed), -9.2e18, 9.2e18)));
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
        // Each stop starts from the old one at the same place in the list, so what its descriptor
        // omits carries over. Skipped entries still advance i, which keeps later stops paired with
        // their own predecessors.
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
        // The new list replaces the old one as a whole and only once complete, since the loop
        // reads the old stops. A shorter list therefore removes stops.
        b.color_stops = std::move(stops);
    }
    if (const Value* list = g.find("Trns")) {
        std::vector<psd::GradientMapBlock::TransparencyStop> stops;
        for (const Value& item : list->list) {
            if (!item.object) continue;
            // Unlike colour stops, these do not inherit from the old list: missing items mean
            // location 0, midpoint 50 and full opacity.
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
