// The per-pixel algorithms of the adjustment layers.
//
// Tonal adjustments (invert, posterize, levels, curves, brightness and
// contrast, exposure) are one function per channel, turned into a table
// for 8 and 16-bit documents. The others mix the channels of a pixel and
// are computed on RGB values in double: a grayscale document takes its
// gray as R = G = B and keeps the luminosity of the result; a CMYK
// document gives its stored C, M and Y (1 = no ink) as R, G and B and
// keeps its black; a Lab document goes to sRGB and back.
#include "vemora/engine/composite/adjustments_apply.hpp"

#include "vemora/engine/color/convert.hpp"
#include "vemora/engine/color/single.hpp"
#include "vemora/engine/composite/color_lookup.hpp"
#include "vemora/engine/composite/gradient.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/color_descriptor.hpp"

#include "tetrahedron.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vemora::engine::composite {

namespace {

using psd::ColorMode;
using psd::fourcc;
using Tone = std::function<double(double)>;
using Pixel = std::function<void(double*)>;  // the channels of one pixel, in place

// Any value into 0..1; not a number (a 32-bit document may store one)
// reads as 0, so that no table is indexed by it.
double clamp01(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// Luminosity as Photoshop's colour adjustments weigh it.
double luma(const double* c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

struct Hsl {
    double h = 0, s = 0, l = 0;  // h in degrees
};

Hsl to_hsl(const double* c) {
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    Hsl o;
    o.l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d <= 0) return o;
    o.s = o.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (mx == c[0])
        h = (c[1] - c[2]) / d;
    else if (mx == c[1])
        h = 2 + (c[2] - c[0]) / d;
    else
        h = 4 + (c[0] - c[1]) / d;
    h *= 60;
    o.h = h < 0 ? h + 360 : h;
    return o;
}

double hue_channel(double p, double q, double t) {
    t = t - std::floor(t);
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void from_hsl(const Hsl& x, double* c) {
    if (x.s <= 0) {
        c[0] = c[1] = c[2] = x.l;
        return;
    }
    const double q = x.l < 0.5 ? x.l * (1 + x.s) : x.l + x.s - x.l * x.s, p = 2 * x.l - q, h = x.h / 360;
    c[0] = hue_channel(p, q, h + 1.0 / 3);
    c[1] = hue_channel(p, q, h);
    c[2] = hue_channel(p, q, h - 1.0 / 3);
}

// The colour `c` given luminosity `l`, its excess clipped toward `l`
// keeping hue (the luminosity of the non-separable blend modes). The
// clipping lands on 0 and 1 only up to rounding, which the last clamp
// takes off.
void set_luma(double* c, double l) {
    const double d = l - luma(c);
    for (int i = 0; i < 3; ++i) c[i] += d;
    const double lum = luma(c), mn = std::min({c[0], c[1], c[2]}), mx = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (mn < 0) c[i] = lum + (c[i] - lum) * lum / (lum - mn);
        if (mx > 1) c[i] = lum + (c[i] - lum) * (1 - lum) / (mx - lum);
        c[i] = clamp01(c[i]);
    }
}

// ------------------------------------------------------------ tonal

Tone levels_tone(const psd::LevelRecord& r) {
    if (r == psd::LevelRecord{}) return {};
    // Each level as the 8-bit scale holds it (a 32-bit document keeps
    // what a stored value past it would give).
    auto level = [](std::int16_t v) { return std::clamp<int>(v, 0, 255) / 255.0; };
    const double lo = level(r.input_floor), hi = level(r.input_ceiling);
    const double olo = level(r.output_floor), ohi = level(r.output_ceiling);
    // The gamma as the dialog offers it, 0.10 to 9.99.
    const double g = r.gamma > 0 ? 100.0 / std::clamp<int>(r.gamma, 10, 999) : 1.0;
    return [=](double v) {
        double t = hi > lo ? (v - lo) / (hi - lo) : (v >= hi ? 1.0 : 0.0);
        t = clamp01(t);
        if (g != 1) t = std::pow(t, g);
        return olo + t * (ohi - olo);
    };
}

Tone table_tone(const psd::CurveTable& t) {
    bool identity = true;
    for (int i = 0; i < 256; ++i) identity = identity && t[static_cast<std::size_t>(i)] == i;
    if (identity) return {};
    return [t](double v) {
        // Between the 8-bit entries the curve runs straight.
        const double x = clamp01(v) * 255;
        const int i = std::min(static_cast<int>(x), 254);
        const double f = x - i;
        return (t[static_cast<std::size_t>(i)] * (1 - f) + t[static_cast<std::size_t>(i) + 1] * f) / 255.0;
    };
}

// A curve over 0..1 too dear to work out per pixel, sampled once and read
// back in straight lines between the samples.
Tone sampled(const Tone& curve, int samples = 4096) {
    auto table = std::make_shared<std::vector<double>>(samples + 1);
    for (int i = 0; i <= samples; ++i) (*table)[static_cast<std::size_t>(i)] = curve(double(i) / samples);
    return [table, samples](double v) {
        const double x = clamp01(v) * samples;
        const int i = std::min(static_cast<int>(x), samples - 1);
        const double f = x - i;
        return (*table)[static_cast<std::size_t>(i)] * (1 - f) + (*table)[static_cast<std::size_t>(i) + 1] * f;
    };
}

// A curves channel's tone. An 8-bit document reads the curve as its 256
// levels, rounded, as Photoshop's table holds them (and a discrete curve is
// that table); a deeper one follows the spline itself between them, so
// that its values are not moved to the nearest 8-bit level.
Tone curve_tone(const psd::CurveChannel& channel, bool discrete, int depth) {
    if (discrete || depth <= 8) return table_tone(psd::curve_table(channel, discrete));
    psd::CurveSpline spline = psd::curve_spline(channel.points);
    // The diagonal changes nothing only from end to end: the curve is flat
    // before its first point and after its last.
    const std::vector<psd::CurvePoint>& points = channel.points;
    if (!points.empty() && points.front().x == 0 && points.back().x == 255 &&
        std::all_of(points.begin(), points.end(), [](const psd::CurvePoint& p) { return p.x == p.y; }))
        return {};
    Tone tone = [spline = std::move(spline)](double v) { return std::clamp(spline(clamp01(v) * 255), 0.0, 255.0) / 255; };
    // A 32-bit document has no grid to put it on: the spline is sampled at
    // 65536 steps, far finer than it bends (a millionth of a level off).
    return depth == 32 ? sampled(tone, 65536) : tone;
}

Tone compose(Tone first, Tone then) {
    if (!first) return then;
    if (!then) return first;
    return [first = std::move(first), then = std::move(then)](double v) { return then(first(v)); };
}

// Legacy brightness and contrast: a shift by levels, then a straight
// slope about the mean.
Tone legacy_brightness_contrast(int brightness, int contrast, int mean) {
    if (brightness == 0 && contrast == 0) return {};
    const double b = brightness / 255.0, m = mean / 255.0;
    const double c = std::clamp(contrast, -100, 100) / 100.0;
    const double slope = c >= 0 ? (c >= 1 ? 1e6 : 1 / (1 - c)) : 1 + c;
    return [=](double v) { return (v + b - m) * slope + m; };
}

// The current brightness and contrast, for which no description is
// published: measured on Photoshop's results, it is one curve on every
// channel, in every mode, whatever the image holds (the same settings give
// the same curve on RGB and, on the inverted inks, CMYK documents of other
// content), keeping black and white; a negative setting undoes the
// positive one (its darkening curve is the inverse, steep at the top).
// Each is a flow along a field v (1 - v) p(v) for a time proportional to
// its setting, brightness first: the brightness field lifts every value,
// the contrast field pulls the values below 0.52 down and pushes the rest
// up. Two quadratic fields hold it: refitted without any one of the
// measured settings (-95, -50; -31, 47; 23, 70; 150, -21; 14, 0) they
// predict it within 1.1 to 4.5 levels on the mean (2.7 on average), and
// fitted to all they give each within 0.6 to 1.6 (brightness 14 alone:
// 204 to 215 where Photoshop gives 219). Richer fields or times growing
// faster than the setting fit closer but predict worse (9 levels);
// curves-style splines through moved points, gammas, tanh slopes and the
// work on linear light predict worse too (3.1 to 20).
class ToneFlow {
public:
    // The polynomial p, highest power first.
    explicit ToneFlow(std::array<double, 3> p) : p_(p) {}
    // Where v gets to in `time` (negative: back), in fixed steps of the
    // fourth-order Runge-Kutta rule.
    double run(double v, double time) const {
        if (time == 0) return v;
        constexpr int steps = 24;
        const double h = time / steps;
        for (int i = 0; i < steps; ++i) {
            const double k1 = speed(v), k2 = speed(v + h * k1 / 2), k3 = speed(v + h * k2 / 2), k4 = speed(v + h * k3);
            v += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6;
        }
        return v;
    }

private:
    double speed(double v) const {
        double p = 0;
        for (double c : p_) p = p * v + c;
        return v * (1 - v) * p;
    }
    std::array<double, 3> p_;
};

Tone brightness_contrast(int brightness, int contrast) {
    if (brightness == 0 && contrast == 0) return {};
    static const ToneFlow bright({1.9509401622545552, 0.06320226105659595, 0.6993928518096069});
    static const ToneFlow contrasting({0.702107368700629, 1.3227303262766832, -0.871285224965905});
    const double tb = std::clamp(brightness, -150, 150) / 100.0, tc = std::clamp(contrast, -50, 100) / 100.0;
    return sampled([&](double v) { return contrasting.run(bright.run(v, tb), tc); });
}

// How stored values relate to linear light: a tone curve sampled evenly
// over 0..1 (the light of each value), or else a 2.2 gamma.
class LightCurve {
public:
    explicit LightCurve(std::shared_ptr<const std::vector<float>> table) : table_(std::move(table)) {
        if (table_ && table_->size() < 2) table_.reset();
    }
    double to_light(double v) const {
        if (!table_) return std::pow(std::max(v, 0.0), 2.2);
        const std::vector<float>& t = *table_;
        const double x = clamp01(v) * double(t.size() - 1);
        const std::size_t i = std::min(static_cast<std::size_t>(x), t.size() - 2);
        return t[i] + (t[i + 1] - t[i]) * (x - double(i));
    }
    double to_value(double light) const {
        if (!table_) return std::pow(std::max(light, 0.0), 1 / 2.2);
        const std::vector<float>& t = *table_;
        if (!(light > t.front())) return 0;  // (no number, too)
        if (light >= t.back()) return 1;
        // The first sample above, then straight back between the two.
        const std::size_t i = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), float(light)) - t.begin());
        const double lo = t[i - 1], hi = t[i];
        const double f = hi > lo ? (light - lo) / (hi - lo) : 0;
        return (double(i - 1) + f) / double(t.size() - 1);
    }

private:
    std::shared_ptr<const std::vector<float>> table_;
};

// Exposure works on linear light: the gain of `exposure` stops, then the
// offset, then the gamma. 32-bit values are linear; 8 and 16-bit ones go
// to light through the document's tone curve.
// Each setting is held in the range Photoshop offers (exposure -20 to
// +20 stops, offset -0.5 to +0.5, gamma 0.01 to 9.99).
Tone exposure_tone(const psd::ExposureBlock& e, bool linear, const LightCurve& curve) {
    if (e.exposure == 0 && e.offset == 0 && e.gamma == 1) return {};
    const double gain = std::pow(2.0, std::clamp(double(e.exposure), -20.0, 20.0));
    const double offset = std::clamp(double(e.offset), -0.5, 0.5);
    const double g = e.gamma > 0 ? 1.0 / std::clamp(double(e.gamma), 0.01, 9.99) : 1.0;
    return [=](double v) {
        double x = linear ? v : curve.to_light(v);
        x = x * gain + offset;
        x = x > 0 ? std::pow(x, g) : 0.0;
        return linear ? x : curve.to_value(x);
    };
}

// ------------------------------------------------------------ colour

// Photoshop's saturation step: each channel's distance from the
// lightness scaled by `factor`, but no further than full saturation (the
// factor that takes the farthest channel to 0 or 1), so that the hue
// stays; then by `then`, no further either (the lightness stays, so the
// two are one scaling).
void scale_saturation(double* c, double factor, double then = 1) {
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    const double d = mx - mn;
    if (d <= 0 || (factor == 1 && then == 1)) return;
    const double sum = mx + mn, l = sum / 2, full = (sum <= 1 ? sum : 2 - sum) / d;  // 1 / saturation
    const double f = std::clamp(std::min(factor, full) * then, 0.0, full);
    for (int i = 0; i < 3; ++i) c[i] = clamp01(l + (c[i] - l) * f);
}

// The factor of a saturation setting (-1..1): lowering scales toward the
// lightness, raising by 1 / (1 - amount) with the amount on Photoshop's
// scale of 128ths, so that +100 multiplies by 128 (a colour one level from
// gray gets half the range, not full saturation).
double saturation_factor(double amount) {
    return amount >= 0 ? 1 / (1 - std::min(amount, 1.0) * 127 / 128) : 1 + std::max(amount, -1.0);
}

// The master lightness moves each channel on its own: it is the tone
// `master_lightness` gives, and `hue_saturation` leaves it out when told
// that the caller applies it.
// `grid`: the integer steps of 1 (0: float, no rounding).
Tone master_lightness(int setting, int grid) {
    if (setting == 0) return {};
    const double top = grid, s = std::clamp(std::abs(setting), 0, 100) / 100.0;
    // The setting as the share of the scale each value moves by, on the grid.
    const double share = top > 0 ? std::floor(s * top + 1e-9) / top : s;
    const bool darken = setting < 0;
    return [top, share, darken](double v) {
        v = darken ? v * (1 - share) : v + (1 - v) * share;
        return top > 0 ? std::round(v * top) / top : v;
    };
}

// Hue/saturation. Photoshop works on the document's integer values: the
// master lightness first (toward white or black by the setting's share of
// the scale, rounded down, each channel put back on the grid); then the
// hue ranges are weighed at the hue of that colour, which near gray is
// the coarse hue of a few levels of difference; the ranges' lightness
// (toward the largest channel or the smallest, so that at +100 or -100 a
// colour turns to the gray of that channel and gray stays); the hue turns
// (the master's and the ranges' added); the master saturation; then the
// ranges' saturation. Where ranges overlap their changes add up, range
// after range: hue shifts as they are, lightness held within -1..1 at each
// step, saturation as what each adds to the factor, held at 0 or more (a
// lowering takes at most all the colour; a raise after it starts from
// gray's factor).
Pixel hue_saturation(const psd::HueSaturationBlock& b, int grid, bool with_lightness = true) {
    const bool colorize = b.colorize != 0;
    const double ch = b.colorization[0], cs = b.colorization[1] / 100.0, cl = b.colorization[2] / 100.0;
    const double mh = b.master[0], master_factor = saturation_factor(b.master[1] / 100.0);
    const Tone lighten = with_lightness && !colorize ? master_lightness(b.master[2], grid) : Tone{};
    struct Range {
        psd::HueRange range;
        double lightness, gain;  // gain: what the range adds to the saturation factor
    };
    std::vector<Range> ranges;
    for (const psd::HueRange& r : b.ranges)
        if (r.hue || r.saturation || r.lightness)
            ranges.push_back({r, std::clamp(r.lightness / 100.0, -1.0, 1.0), saturation_factor(r.saturation / 100.0) - 1});
    return [=](double* c) {
        if (colorize) {
            Hsl x = to_hsl(c);
            double l = x.l;
            l = cl >= 0 ? l + (1 - l) * cl : l * (1 + cl);
            from_hsl({ch, cs, l}, c);
            return;
        }
        if (lighten)
            for (int i = 0; i < 3; ++i) c[i] = lighten(c[i]);
        if (c[0] == c[1] && c[1] == c[2]) return;  // gray: no hue to weigh, turn or saturate
        double h = mh, lightness = 0, factor = 1;
        if (!ranges.empty()) {
            const double hue = to_hsl(c).h;
            for (const Range& r : ranges) {
                const double k = psd::hue_range_coefficient(r.range, hue);
                if (k <= 0) continue;
                h += k * r.range.hue;
                lightness = std::clamp(lightness + k * r.lightness, -1.0, 1.0);
                factor = std::max(factor + k * r.gain, 0.0);
            }
        }
        if (lightness != 0) {
            const double toward = lightness > 0 ? std::max({c[0], c[1], c[2]}) : std::min({c[0], c[1], c[2]});
            for (int i = 0; i < 3; ++i) c[i] += (toward - c[i]) * std::fabs(lightness);
        }
        if (h != 0) {
            Hsl x = to_hsl(c);
            if (x.s > 0) {
                x.h = std::fmod(x.h + h, 360.0);
                if (x.h < 0) x.h += 360;
                from_hsl(x, c);
            }
        }
        scale_saturation(c, master_factor, factor);
    };
}

// Vibrance raises the saturation of dull colours more than of saturated
// ones; saturation is the hue/saturation change (both Photoshop's
// saturation step, so that a colour near gray changes as continuously as
// the saturation step does).
Pixel vibrance(const psd::VibranceSettings& v) {
    const double vib = v.vibrance / 100.0, sat = saturation_factor(v.saturation / 100.0);
    return [=](double* c) {
        double factor = 1;
        if (vib != 0) {
            const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
            const double s = mx > 0 ? (mx - mn) / mx : 0;
            factor = saturation_factor(vib * (1 - s));
        }
        scale_saturation(c, factor, sat);
    };
}

// Colour balance: each tonal range moves a channel by its setting, in
// levels at full weight, weighed at that channel's own value. The
// weights part the scale between the ranges: the shadows' falls from
// full at black to nothing at the middle, the midtones' rises from
// nothing at black to full at the middle and falls to nothing at white,
// the highlights' rises from nothing at the middle to full at white. So
// the three sum to one everywhere, and one setting given to every range
// moves every value alike. With luminosity kept, the pixel's luminosity
// is restored by moving its channels alike.
std::array<double, 3> balance_weights(double v) {
    v = clamp01(v);
    return {std::max(0.0, 1 - 2 * v), 1 - std::fabs(2 * v - 1), std::max(0.0, 2 * v - 1)};
}

Pixel color_balance(const psd::ColorBalanceBlock& b) {
    const auto r = b.ranges;
    const bool keep = b.preserve_luminosity != 0;
    return [=](double* c) {
        const double l = luma(c);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::array<double, 3> w = balance_weights(c[i]);
            c[i] = clamp01(c[i] + (r[0][i] * w[0] + r[1][i] * w[1] + r[2][i] * w[2]) / 255);
        }
        if (keep) set_luma(c, l);
    };
}

// Black and white: the gray is the smallest channel plus the weight of
// the pixel's secondary colour times the middle one's excess and the
// weight of its primary colour times the largest one's excess.
Pixel black_white(const psd::BlackWhiteSettings& b) {
    std::array<double, 6> w{};  // reds, yellows, greens, cyans, blues, magentas
    for (std::size_t i = 0; i < 6; ++i) w[i] = b.weights[i] / 100.0;
    const bool tint = b.use_tint;
    double t[3] = {b.tint[0] / 255.0, b.tint[1] / 255.0, b.tint[2] / 255.0};
    return [=](double* c) {
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int x, int y) { return c[x] > c[y]; });
        const double mx = c[order[0]], mid = c[order[1]], mn = c[order[2]];
        static constexpr int primary[3] = {0, 2, 4};  // red, green, blue
        // The secondary colour of the two largest channels.
        const int a = std::min(order[0], order[1]), z = std::max(order[0], order[1]);
        const int secondary = a == 0 && z == 1 ? 1 : a == 1 && z == 2 ? 3 : 5;
        const double g = clamp01(mn + (mid - mn) * w[static_cast<std::size_t>(secondary)] +
                                 (mx - mid) * w[static_cast<std::size_t>(primary[order[0]])]);
        if (tint) {
            std::copy(t, t + 3, c);
            set_luma(c, g);
        } else {
            c[0] = c[1] = c[2] = g;
        }
    };
}

std::array<double, 5> mixer_row(const std::array<std::uint8_t, 10>& raw) {
    std::array<double, 5> out{};
    for (std::size_t i = 0; i < 5; ++i) out[i] = static_cast<std::int16_t>((raw[2 * i] << 8) | raw[2 * i + 1]) / 100.0;
    return out;
}

// Channel mixer: each output channel is the weighted sum of the sources
// plus the constant (CMYK mixes ink amounts); monochrome mixes the first
// channel's settings into every channel.
Pixel channel_mixer(const psd::ChannelMixerBlock& b, int n, bool ink) {
    std::vector<std::array<double, 5>> rows;
    for (const auto& raw : b.channels) rows.push_back(mixer_row(raw));
    const bool mono = b.monochrome != 0;
    return [=](double* c) {
        double in[4] = {};
        for (int i = 0; i < n && i < 4; ++i) in[i] = ink ? 1 - c[i] : c[i];
        double out[4] = {};
        for (int o = 0; o < n && o < 4; ++o) {
            const std::size_t row = mono ? 0 : static_cast<std::size_t>(o);
            if (row >= rows.size()) {
                out[o] = in[o];
                continue;
            }
            double v = rows[row][4];
            for (int i = 0; i < n && i < 4; ++i) v += rows[row][static_cast<std::size_t>(i)] * in[i];
            out[o] = clamp01(v);
        }
        for (int i = 0; i < n && i < 4; ++i) c[i] = ink ? 1 - out[i] : out[i];
    };
}

// The sRGB primaries adapted to D50 (Bradford): XYZ to linear RGB.
constexpr double xyz_to_linear[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                        {-0.9787684, 1.9161415, 0.0334540},
                                        {0.0719453, -0.2289914, 1.4052427}};
constexpr double white_x = 0.9642, white_z = 0.8249;  // D50

// An XYZ colour (D50, Y = 1 for white) as sRGB, clipped to it or not.
void xyz_to_rgb(double x, double y, double z, double* c, bool clip = true) {
    for (int i = 0; i < 3; ++i) {
        const double v = xyz_to_linear[i][0] * x + xyz_to_linear[i][1] * y + xyz_to_linear[i][2] * z;
        c[i] = color::linear_to_srgb_extended(clip ? clamp01(v) : v);
    }
}

void lab_to_rgb(double l, double a, double b, double* c, bool clip = true) {
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    auto f = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    xyz_to_rgb(white_x * f(fx), f(fy), white_z * f(fz), c, clip);
}

// The inverse of lab_to_rgb (unclipped): L 0..100, a and b about -128..127.
void rgb_to_lab(const double* c, double* lab) {
    // The inverse of the matrix above, computed once.
    static const std::array<std::array<double, 3>, 3> m = [] {
        const auto& a = xyz_to_linear;
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        std::array<std::array<double, 3>, 3> inv{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                inv[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                    (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
            }
        return inv;
    }();
    double lin[3];
    for (int i = 0; i < 3; ++i) lin[i] = color::srgb_to_linear_extended(c[i]);
    double xyz[3];
    for (std::size_t i = 0; i < 3; ++i) xyz[i] = m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2];
    auto f = [](double t) {
        constexpr double e = 6.0 / 29;
        return t > e * e * e ? std::cbrt(t) : t / (3 * e * e) + 4.0 / 29;
    };
    const double fx = f(xyz[0] / white_x), fy = f(xyz[1]), fz = f(xyz[2] / white_z);
    lab[0] = 116 * fy - 16, lab[1] = 500 * (fx - fy), lab[2] = 200 * (fy - fz);
}

// A pixel function on RGB made to work on encoded Lab (L 0..1, a and b
// `scale` units per 1, neutral at 128 units): through sRGB and back. A
// colour outside sRGB is adjusted as its nearest in it, and keeps the
// rest of its distance, so that settings that change nothing keep it;
// unless `replaces`: a function whose result owes nothing to the colour's
// own chroma (a gray, a tint, a gradient's colour) gives its result alone.
// The result is held in the range the channels encode.
Pixel through_lab(Pixel inner, double scale, bool replaces) {
    return [inner = std::move(inner), scale, replaces](double* c) {
        double rgb[3];
        lab_to_rgb(c[0] * 100, c[1] * scale - 128, c[2] * scale - 128, rgb, false);
        double in[4] = {clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2]), 0}, out[4];
        std::copy(in, in + 4, out);
        inner(out);
        for (int i = 0; i < 3; ++i) rgb[i] = replaces ? out[i] : rgb[i] + out[i] - in[i];
        double lab[3];
        rgb_to_lab(rgb, lab);
        c[0] = clamp01(lab[0] / 100), c[1] = clamp01((lab[1] + 128) / scale), c[2] = clamp01((lab[2] + 128) / scale);
    };
}

// Photo filter: the colour seen through a filter of the given colour and
// density, in light: each primary's light times what the filter passes of
// it. With luminosity kept the filter is one that passes white light at
// its full luminance (what it passes of each primary divided by what it
// passes of white), so that every colour keeps its hue as the filter turns
// it, and grays keep their luminance.
Pixel photo_filter(const psd::PhotoFilterBlock& b) {
    double f[3] = {1, 1, 1};
    if (b.version >= 3) {
        double x = b.xyz[0] / 65536.0, y = b.xyz[1] / 65536.0, z = b.xyz[2] / 65536.0;
        if (std::max({x, y, z}) > 2) x /= 100, y /= 100, z /= 100;
        xyz_to_rgb(x, y, z, f);
    } else if (b.color_space == 7) {
        lab_to_rgb(b.components[0] / 100.0, b.components[1] / 100.0, b.components[2] / 100.0, f);
    } else {
        // The colour structure of the other spaces (RGB, HSB, CMYK, gray)
        // as every record of the format holds it.
        std::array<std::uint16_t, 4> words{};
        for (std::size_t i = 0; i < 4; ++i) words[i] = static_cast<std::uint16_t>(b.components[i]);
        if (const auto d = psd::structure_color(static_cast<std::uint16_t>(b.color_space), words)) {
            const psd::DescriptorColor c = psd::read_color(*d);
            const std::array<double, 3> rgb = color::to_srgb(c.model, c.values);
            std::copy(rgb.begin(), rgb.end(), f);
        }
    }
    const double d = std::clamp(b.density, 0, 100) / 100.0;
    // The filter passes its share of each primary's light: the light of
    // the pixel (not its encoded value) is what the density mixes.
    double pass[3];
    for (int i = 0; i < 3; ++i) pass[i] = 1 - d + d * color::srgb_to_linear_extended(f[i]);
    if (b.preserve_luminosity != 0) {
        // The luminance of white through the filter (sRGB's primaries).
        const double white = 0.2126 * pass[0] + 0.7152 * pass[1] + 0.0722 * pass[2];
        if (white > 0)
            for (double& p : pass) p /= white;
    }
    // Each channel's change is a curve of its own value.
    std::array<Tone, 3> curves;
    for (std::size_t i = 0; i < 3; ++i)
        curves[i] = sampled([p = pass[i]](double v) {
            return color::linear_to_srgb_extended(color::srgb_to_linear_extended(v) * p);
        });
    return [curves](double* c) {
        for (std::size_t i = 0; i < 3; ++i) c[i] = clamp01(curves[i](c[i]));
    };
}

// Selective colour: the nine ranges weigh each pixel by how much of their
// colour it holds; each range's correction changes the pixel's inks (the
// complements of its channels), in proportion to the ink there
// (relative) or by the amount itself (absolute), black acting on all three.
Pixel selective_color(const psd::SelectiveColorBlock& b) {
    std::array<std::array<double, 4>, 9> k{};
    for (std::size_t i = 0; i < 9; ++i)
        for (std::size_t j = 0; j < 4; ++j) k[i][j] = b.corrections[i + 1][j] / 100.0;
    const bool relative = b.method == 0;
    return [=](double* c) {
        const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
        const double mid = c[0] + c[1] + c[2] - mx - mn;
        double w[9] = {};
        // reds, yellows, greens, cyans, blues, magentas
        const int top = c[0] == mx ? 0 : c[1] == mx ? 1 : 2, low = c[2] == mn ? 2 : c[1] == mn ? 1 : 0;
        w[static_cast<std::size_t>(2 * top)] = mx - mid;
        static constexpr int pair[3] = {3, 5, 1};  // low channel -> the secondary of the other two
        w[static_cast<std::size_t>(pair[low])] = mid - mn;
        w[6] = mn > 0.5 ? (mn - 0.5) * 2 : 0;                                   // whites
        w[8] = mx < 0.5 ? (0.5 - mx) * 2 : 0;                                   // blacks
        w[7] = std::max(0.0, 1 - (std::fabs(mx - 0.5) + std::fabs(mn - 0.5)));  // neutrals
        double out[3] = {c[0], c[1], c[2]};
        for (std::size_t r = 0; r < 9; ++r) {
            if (w[r] <= 0) continue;
            for (int ch = 0; ch < 3; ++ch) {
                const double a = k[r][static_cast<std::size_t>(ch)], bk = k[r][3];
                if (a == 0 && bk == 0) continue;
                double delta = (-1 - a) * bk - a;
                if (relative) delta *= 1 - c[ch];
                delta = std::clamp(delta, -c[ch], 1 - c[ch]);
                out[ch] += delta * w[r];
            }
        }
        for (int i = 0; i < 3; ++i) c[i] = clamp01(out[i]);
    };
}

// Gradient map: the pixel's luminosity picks the colour of the gradient's
// table (in RGB; its alpha does not apply).
Pixel gradient_map(const psd::GradientMapBlock& b) {
    const composite::GradientTable t = composite::sample(composite::gradient_of(b), 4096);
    const bool reversed = b.reversed != 0;
    return [t, reversed](double* c) {
        double l = clamp01(luma(c));
        if (reversed) l = 1 - l;
        const std::size_t i = static_cast<std::size_t>(std::lround(l * double(t.size - 1)));
        const float* e = t.entry(i);
        for (int k = 0; k < 3; ++k) c[k] = e[k];
    };
}

}  // namespace

// ------------------------------------------------------------ settings

std::optional<AdjustmentSettings> adjustment_settings(const psd::TaggedBlocks& blocks) {
    auto data = [&](const char* key) -> const std::vector<std::uint8_t>* {
        const psd::TaggedBlock* b = blocks.find(fourcc(key));
        return b ? &b->data.bytes() : nullptr;
    };
    if (data("nvrt")) return InvertSettings{};
    if (auto d = data("thrs")) return psd::parse_threshold(*d);
    if (auto d = data("post")) return psd::parse_posterize(*d);
    if (auto d = data("levl")) return psd::parse_levels(*d);
    if (auto d = data("curv")) return psd::parse_curves(*d);
    if (auto d = data("CgEd"))
        return psd::brightness_contrast_settings(psd::parse_descriptor_block(*d, fourcc("CgEd")).body);
    if (auto d = data("brit")) {
        const psd::BrightnessContrastBlock b = psd::parse_brightness_contrast(*d);
        psd::BrightnessContrastSettings s;
        s.brightness = b.brightness, s.contrast = b.contrast, s.mean = b.mean, s.lab = b.lab != 0;
        s.use_legacy = true;
        return s;
    }
    if (auto d = data("expA")) return psd::parse_exposure(*d);
    if (auto d = data("hue2")) return psd::parse_hue_saturation(*d);
    if (auto d = data("vibA")) return psd::vibrance_settings(psd::parse_descriptor_block(*d, fourcc("vibA")).body);
    if (auto d = data("blnc")) return psd::parse_color_balance(*d);
    if (auto d = data("blwh")) return psd::black_white_settings(psd::parse_descriptor_block(*d, fourcc("blwh")).body);
    if (auto d = data("mixr")) return psd::parse_channel_mixer(*d);
    if (auto d = data("phfl")) return psd::parse_photo_filter(*d);
    if (auto d = data("selc")) return psd::parse_selective_color(*d);
    if (auto d = data("grdm")) return psd::parse_gradient_map(*d);
    if (auto d = data("clrL")) {
        // A u16 version, then the descriptor.
        if (d->size() < 2) throw ImageLoadException("The colour lookup record is cut short.");
        return psd::color_lookup_settings(
            psd::parse_descriptor_block(std::span<const std::uint8_t>(*d).subspan(2), fourcc("clrL")).body);
    }
    return std::nullopt;
}

// ------------------------------------------------------------ preparing

struct PreparedAdjustment::State {
    int channels = 0;  // colour channels of the mode
    int grid = 255;    // samples per unit (0: float)
    // Separable: per channel its tone (empty: unchanged) and table.
    std::array<Tone, 16> tones;
    std::array<std::vector<float>, 16> tables;
    // Otherwise the pixel function (on RGB, or the mode's own channels).
    Pixel pixel;
    int pixel_channels = 3;  // the planes it reads and writes
    bool via_rgb = false;    // gray documents: R = G = B in, luminosity out
    // For three-channel 8 and 16-bit documents the pixel function sampled
    // on a lattice of lut_side^3 colours, read back between its points
    // from the corners of each colour's tetrahedron (tetrahedron.hpp):
    // the function costs far more than the lookup. Each entry takes four
    // floats (the last unused), so that one lattice point is one vector.
    std::vector<float> lut;
    static constexpr int lut_side = 65;
    // A function that raises saturation is steep near gray, more than the
    // lattice follows (it multiplies a level of difference many times, and
    // Photoshop's integer steps show there): colours whose channels lie
    // within this of each other are then computed one by one. Such a
    // function does not fold with another (colours the other gives near
    // gray it must compute itself).
    static constexpr float exact_near_gray = 32 / 255.0f;
    bool steep_near_gray = false;
    // Gray is where the lattice bends most (its cells there hold colours
    // that are not gray): the function at each gray of the grid, three
    // floats for each.
    std::vector<float> gray;
    void sample_gray() {
        gray.resize((static_cast<std::size_t>(grid) + 1) * 3);
        for (int i = 0; i <= grid; ++i) {
            double c[4] = {double(i) / grid, double(i) / grid, double(i) / grid, 0};
            pixel(c);
            for (int k = 0; k < 3; ++k) gray[static_cast<std::size_t>(i) * 3 + k] = static_cast<float>(std::clamp(c[k], 0.0, 1.0));
        }
    }
    // Threshold: white from this luminosity (0..1) on.
    std::optional<double> threshold;
    bool lab = false, cmyk = false;
    double lab_scale = 255;  // Lab: units of a and b per 1
};

namespace {

int mode_channels(ColorMode m) {
    switch (m) {
        case ColorMode::RGB:
        case ColorMode::Lab:
            return 3;
        case ColorMode::CMYK:
            return 4;
        default:
            return 1;
    }
}

}  // namespace

PreparedAdjustment::PreparedAdjustment(const AdjustmentSettings& settings, ColorMode mode, int depth,
                                       const AdjustmentContext& context, bool lattice)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.channels = mode_channels(mode);
    s.grid = depth == 32 ? 0 : depth == 16 ? 32768 : 255;
    s.lab = mode == ColorMode::Lab;
    s.cmyk = mode == ColorMode::CMYK;
    s.lab_scale = depth == 8 ? 255.0 : 65535.0 / 256.0;
    const bool rgb = mode == ColorMode::RGB, gray = s.channels == 1;
    const int n = s.channels;
    auto all = [&](const Tone& t) {
        for (int c = 0; c < n; ++c) s.tones[static_cast<std::size_t>(c)] = t;
    };
    // Tones of records 0 (every channel) and 1.. (one channel each): the
    // channel's own first, then the composite.
    auto per_channel = [&](auto&& tone_of, std::size_t records) {
        const Tone master = tone_of(std::size_t{0});
        for (int c = 0; c < n; ++c) {
            const std::size_t r = static_cast<std::size_t>(c) + 1;
            // Lab's composite does not touch a and b.
            const Tone m = s.lab && c > 0 ? Tone{} : master;
            s.tones[static_cast<std::size_t>(c)] = compose(r < records ? tone_of(r) : Tone{}, m);
        }
    };
    // Colour adjustments work on RGB: gray and Lab documents go through
    // it, CMYK ones give their C, M and Y planes.
    bool lab_via_rgb = false, replaces = false;
    auto colour = [&](Pixel p) {
        s.pixel = std::move(p);
        if (gray) s.via_rgb = true;
        lab_via_rgb = s.lab;
    };

    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, InvertSettings>) {
                all([](double x) { return 1 - x; });
            } else if constexpr (std::is_same_v<T, psd::ThresholdBlock>) {
                s.threshold = std::clamp<int>(v.level, 1, 255) / 255.0;
            } else if constexpr (std::is_same_v<T, psd::PosterizeBlock>) {
                const int levels = std::clamp<int>(v.levels, 2, 255);
                // Photoshop divides the integer scale into equal steps:
                // step = floor(value * levels / (top + 1)).
                const double steps = s.grid ? levels * double(s.grid) / (s.grid + 1.0) : levels;
                all([levels, steps](double x) {
                    const double k = std::min(std::floor(clamp01(x) * steps + 1e-9), double(levels - 1));
                    return k / (levels - 1);
                });
            } else if constexpr (std::is_same_v<T, psd::LevelsBlock>) {
                per_channel([&](std::size_t r) { return levels_tone(v.records[r]); }, v.records.size());
            } else if constexpr (std::is_same_v<T, psd::CurvesBlock>) {
                std::vector<Tone> by_id;
                for (const psd::CurveChannel& ch : v.channels()) {
                    if (ch.id >= 17) continue;
                    if (by_id.size() <= ch.id) by_id.resize(ch.id + 1u);
                    try {
                        by_id[ch.id] = curve_tone(ch, v.discrete != 0, depth);
                    } catch (const Exception& e) {
                        // Points no curve runs through (too few, out of
                        // range, inputs not rising): the layer, not the
                        // document, goes undrawn.
                        unsupported_ = "curves not rendered: channel " + std::to_string(ch.id) + ": " + e.what();
                        return;
                    }
                }
                per_channel([&](std::size_t r) { return r < by_id.size() ? by_id[r] : Tone{}; }, by_id.size());
            } else if constexpr (std::is_same_v<T, psd::BrightnessContrastSettings>) {
                const Tone t = v.use_legacy ? legacy_brightness_contrast(v.brightness, v.contrast, v.mean)
                                            : brightness_contrast(v.brightness, v.contrast);
                if (!v.use_legacy && t) approximation_ = "brightness/contrast approximated";
                if (s.lab)
                    s.tones[0] = t;
                else
                    all(t);
            } else if constexpr (std::is_same_v<T, psd::ExposureBlock>) {
                if (!std::isfinite(v.exposure) || !std::isfinite(v.offset) || !std::isfinite(v.gamma)) {
                    unsupported_ = "exposure not rendered: a setting is not a number";
                    return;
                }
                Tone t = exposure_tone(v, depth == 32, LightCurve(gray ? context.gray_light : nullptr));
                if (rgb || gray)
                    all(t);
                else if (t)  // on the colour as RGB, kept in range as the tables keep it
                    colour([t = std::move(t), clip = depth != 32](double* c) {
                        for (int i = 0; i < 3; ++i) c[i] = clip ? clamp01(t(c[i])) : t(c[i]);
                    });
            } else if constexpr (std::is_same_v<T, psd::HueSaturationBlock>) {
                // The master lightness steps each channel onto the grid, which
                // a lattice of colours would blur: it goes in the channels'
                // tables (the colour planes of RGB, gray and CMYK; Lab's
                // lightness is not a channel of RGB).
                const bool tables = !v.colorize && !s.lab && v.master[2] != 0;
                colour(hue_saturation(v, s.grid, !tables));
                replaces = v.colorize != 0;
                if (tables)
                    for (int c = 0; c < std::min(n, 3); ++c)
                        s.tones[static_cast<std::size_t>(c)] = master_lightness(v.master[2], s.grid);
                s.steep_near_gray = v.colorize == 0 && (v.master[1] > 0 || std::any_of(v.ranges.begin(), v.ranges.end(),
                                                                                     [](const psd::HueRange& r) { return r.saturation > 0; }));
            } else if constexpr (std::is_same_v<T, psd::VibranceSettings>) {
                colour(vibrance(v));
                s.steep_near_gray = v.vibrance > 0 || v.saturation > 0;
                if (v.vibrance) approximation_ = "vibrance approximated";
            } else if constexpr (std::is_same_v<T, psd::ColorBalanceBlock>) {
                colour(color_balance(v));
                approximation_ = "color balance approximated";
            } else if constexpr (std::is_same_v<T, psd::BlackWhiteSettings>) {
                colour(black_white(v));
                replaces = true;
            } else if constexpr (std::is_same_v<T, psd::ChannelMixerBlock>) {
                if (s.cmyk) {  // mixes the four inks
                    s.pixel = channel_mixer(v, 4, true);
                    s.pixel_channels = 4;
                } else if (gray) {  // the gray row alone
                    s.pixel = channel_mixer(v, 1, false);
                    s.pixel_channels = 1;
                } else {
                    colour(channel_mixer(v, 3, false));
                }
            } else if constexpr (std::is_same_v<T, psd::PhotoFilterBlock>) {
                colour(photo_filter(v));
                approximation_ = "photo filter approximated";
            } else if constexpr (std::is_same_v<T, psd::SelectiveColorBlock>) {
                colour(selective_color(v));
            } else if constexpr (std::is_same_v<T, psd::GradientMapBlock>) {
                colour(gradient_map(v));
                replaces = true;
            } else if constexpr (std::is_same_v<T, psd::ColorLookupSettings>) {
                std::shared_ptr<const ColorLookup> lookup;
                try {
                    lookup = ColorLookup::prepare(v, mode, context.profile ? *context.profile : std::vector<std::uint8_t>{},
                                                  s.lab_scale);
                } catch (const Exception& e) {
                    unsupported_ = std::string("colour lookup not rendered: ") + e.what();
                }
                if (lookup && lookup->on_rgb()) {
                    colour([lookup](double* c) { lookup->apply(c); });
                } else if (lookup) {
                    // Profiles work on the document's own colour.
                    s.pixel = [lookup](double* c) { lookup->apply(c); };
                    s.pixel_channels = lookup->channels();
                }
            }
        },
        settings);
    if (!unsupported_.empty()) {
        s.tones = {};
        s.pixel = {};
        s.threshold.reset();
    }
    if (s.grid)
        for (int c = 0; c < n; ++c) {
            const Tone& t = s.tones[static_cast<std::size_t>(c)];
            if (!t) continue;
            std::vector<float>& table = s.tables[static_cast<std::size_t>(c)];
            table.resize(static_cast<std::size_t>(s.grid) + 1);
            for (int i = 0; i <= s.grid; ++i)
                table[static_cast<std::size_t>(i)] = static_cast<float>(clamp01(t(double(i) / s.grid)));
        }
    if (s.pixel && lab_via_rgb) s.pixel = through_lab(std::move(s.pixel), s.lab_scale, replaces);
    if (s.via_rgb) s.pixel_channels = 1;
    // Through Lab the function bends too much between lattice points
    // (a few levels in dark colours): it is computed for each pixel.
    if (lattice && s.pixel && s.grid && !s.via_rgb && !lab_via_rgb && s.pixel_channels == 3) {
        constexpr int side = State::lut_side;
        s.lut.resize(std::size_t{side} * side * side * 4);
        float* out = s.lut.data();
        for (int r = 0; r < side; ++r)
            for (int g = 0; g < side; ++g)
                for (int b = 0; b < side; ++b, out += 4) {
                    double c[4] = {double(r) / (side - 1), double(g) / (side - 1), double(b) / (side - 1), 0};
                    s.pixel(c);
                    for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(clamp01(c[k]));
                }
        s.sample_gray();
    }
}

PreparedAdjustment::~PreparedAdjustment() = default;

namespace {

// One lattice coordinate: the cell's lower index and the fraction into it,
// any value (not a number either) held inside the lattice.
inline int lattice(float v, int side, float& f) {
    const float x = v * static_cast<float>(side - 1);
    if (!(x > 0)) {
        f = 0;
        return 0;
    }
    if (x >= static_cast<float>(side - 1)) {
        f = 1;
        return side - 2;
    }
    const int i = static_cast<int>(x);
    f = x - static_cast<float>(i);
    return i;
}

// Four floats computed side by side (the compiler's vector extension).
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lattice read at one colour, from the corners of its tetrahedron.
inline Float4 lut_at(const float* t, float red, float green, float blue) {
    constexpr int side = PreparedAdjustment::State::lut_side;
    constexpr std::size_t sb = 4, sg = sb * side, sr = sg * side;
    float fr, fg, fb;
    const int r = lattice(red, side, fr), g = lattice(green, side, fg), b = lattice(blue, side, fb);
    const float* c =
        t + static_cast<std::size_t>(r) * sr + static_cast<std::size_t>(g) * sg + static_cast<std::size_t>(b) * sb;
    const detail::Tetrahedron<float> k = detail::tetrahedron(fr, fg, fb, sr, sg, sb);
    const Float4 c000 = load4(c), p1 = load4(c + k.first), p2 = load4(c + k.second), c111 = load4(c + sr + sg + sb);
    return c000 + (p1 - c000) * k.f1 + (p2 - p1) * k.f2 + (c111 - p2) * k.f3;
}

// A value's index on the grid of `top` steps, as apply() finds it.
inline int grid_index(float v, int top) {
    const float x = v * static_cast<float>(top) + 0.5f;
    return x >= static_cast<float>(top) ? top : x > 0 ? static_cast<int>(x) : 0;
}

// The lattice read at each pixel; gray from the function's own samples;
// and (for a function steep near gray) colours near gray computed.
void apply_lut(const PreparedAdjustment::State& s, const PixelRows& rows) {
    const float exact_within = s.steep_near_gray ? PreparedAdjustment::State::exact_near_gray : 0.0f;
    float* p0 = rows.planes[0];
    float* p1 = rows.planes[1];
    float* p2 = rows.planes[2];
    const float* t = s.lut.data();
    for (std::size_t i = 0; i < rows.count; ++i) {
        if (p0[i] == p1[i] && p1[i] == p2[i]) {
            const float* g = s.gray.data() + static_cast<std::size_t>(grid_index(p0[i], s.grid)) * 3;
            p0[i] = g[0], p1[i] = g[1], p2[i] = g[2];
            continue;
        }
        if (std::max({p0[i], p1[i], p2[i]}) - std::min({p0[i], p1[i], p2[i]}) < exact_within) {
            // Held in range as the lattice holds them (not a number: 0).
            auto held = [](float v) { return v > 0 ? (v < 1 ? double(v) : 1.0) : 0.0; };
            double c[4] = {held(p0[i]), held(p1[i]), held(p2[i]), 0};
            s.pixel(c);
            p0[i] = static_cast<float>(clamp01(c[0])), p1[i] = static_cast<float>(clamp01(c[1])),
            p2[i] = static_cast<float>(clamp01(c[2]));
            continue;
        }
        const Float4 o = lut_at(t, p0[i], p1[i], p2[i]);
        p0[i] = o[0], p1[i] = o[1], p2[i] = o[2];
    }
}

bool separable(const PreparedAdjustment::State& s) {
    return !s.pixel && !s.threshold && s.lut.empty();
}

bool lattice_only(const PreparedAdjustment::State& s) {
    if (!s.pixel || s.lut.empty() || s.threshold) return false;
    for (const std::vector<float>& t : s.tables)
        if (!t.empty()) return false;
    return true;
}

}  // namespace

void PreparedAdjustment::apply(const PixelRows& rows) const {
    const State& s = *state_;
    const int n = std::min(rows.channels, s.channels);
    const std::size_t count = rows.count;
    for (int c = 0; c < n; ++c) {
        float* p = rows.planes[static_cast<std::size_t>(c)];
        const std::vector<float>& table = s.tables[static_cast<std::size_t>(c)];
        if (!table.empty()) {
            const float scale = static_cast<float>(s.grid);
            const int top = s.grid;
            for (std::size_t i = 0; i < count; ++i) {
                // Compared before the cast, so that no value (not a number
                // either) indexes outside the table.
                const float v = p[i] * scale + 0.5f;
                const int k = v >= static_cast<float>(top) ? top : v > 0 ? static_cast<int>(v) : 0;
                p[i] = table[static_cast<std::size_t>(k)];
            }
        } else if (const Tone& t = s.tones[static_cast<std::size_t>(c)]) {
            // A value that is not a number reads as 0, as in the tables.
            for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<float>(t(std::isnan(p[i]) ? 0.0f : p[i]));
        }
    }
    if (s.threshold && s.lab && n == 3) {
        // Lab: by lightness, to white or black without colour.
        const double level = *s.threshold;
        for (std::size_t i = 0; i < count; ++i) {
            const bool white = rows.planes[0][i] + 1e-7 >= level;
            rows.planes[0][i] = white ? 1.0f : 0.0f;
            rows.planes[1][i] = rows.planes[2][i] = static_cast<float>(128.0 / s.lab_scale);
        }
    } else if (s.threshold) {
        const double level = *s.threshold;
        // CMYK: the light of C, M and Y under the black; black is then
        // the black ink alone.
        const bool ink = s.cmyk && n == 4;
        for (std::size_t i = 0; i < count; ++i) {
            double v;
            if (n >= 3) {
                double c[3];
                for (int k = 0; k < 3; ++k) c[k] = rows.planes[static_cast<std::size_t>(k)][i];
                if (ink) {
                    const double black = rows.planes[3][i];
                    for (double& x : c) x *= black;
                }
                v = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
                // 8 bits: the luminosity is a level itself, rounded.
                if (s.grid == 255) v = std::round(v * 255) / 255;
            } else {
                v = rows.planes[0][i];
            }
            // Compared on the 8-bit scale the level is given in.
            const bool white = v + 1e-7 >= level;
            if (ink) {
                for (int k = 0; k < 3; ++k) rows.planes[static_cast<std::size_t>(k)][i] = 1.0f;
                rows.planes[3][i] = white ? 1.0f : 0.0f;
                continue;
            }
            for (int k = 0; k < n; ++k) rows.planes[static_cast<std::size_t>(k)][i] = white ? 1.0f : 0.0f;
        }
    }
    const int m = std::min(n, s.pixel_channels);
    if (!s.lut.empty() && m == 3) {
        apply_lut(s, rows);
    } else if (s.pixel && m == s.pixel_channels) {
        for (std::size_t i = 0; i < count; ++i) {
            double c[4];
            if (s.via_rgb) {
                c[0] = c[1] = c[2] = rows.planes[0][i];
            } else {
                for (int k = 0; k < m; ++k) c[k] = rows.planes[static_cast<std::size_t>(k)][i];
            }
            for (int k = 0; k < m; ++k)
                if (std::isnan(c[k])) c[k] = 0;  // a sample of no number reads as black
            s.pixel(c);
            if (s.via_rgb)
                rows.planes[0][i] = static_cast<float>(clamp01(luma(c)));
            else
                for (int k = 0; k < m; ++k) rows.planes[static_cast<std::size_t>(k)][i] = static_cast<float>(c[k]);
        }
    }
}

PreparedAdjustment::PreparedAdjustment() : state_(std::make_unique<State>()) {}

std::unique_ptr<PreparedAdjustment> PreparedAdjustment::fold(const PreparedAdjustment& first,
                                                             const PreparedAdjustment& then) {
    const State &a = *first.state_, &b = *then.state_;
    if (!a.grid || a.grid != b.grid || a.channels != b.channels || a.lab != b.lab || a.cmyk != b.cmyk) return nullptr;
    if (!first.unsupported_.empty() || !then.unsupported_.empty()) return nullptr;
    std::unique_ptr<PreparedAdjustment> out(new PreparedAdjustment());
    State& s = *out->state_;
    s.channels = a.channels, s.grid = a.grid, s.lab = a.lab, s.cmyk = a.cmyk, s.lab_scale = a.lab_scale;
    const int top = a.grid;
    const float step = 1.0f / static_cast<float>(top);
    if (separable(a) && separable(b)) {
        // Table after table, through the grid value the first one gives.
        for (std::size_t c = 0; c < static_cast<std::size_t>(a.channels); ++c) {
            const std::vector<float>&t1 = a.tables[c], &t2 = b.tables[c];
            if (t1.empty() && t2.empty()) continue;
            std::vector<float>& t = s.tables[c];
            t.resize(static_cast<std::size_t>(top) + 1);
            for (int i = 0; i <= top; ++i) {
                const float v = t1.empty() ? static_cast<float>(i) * step : t1[static_cast<std::size_t>(i)];
                const int k = grid_index(v, top);
                t[static_cast<std::size_t>(i)] = t2.empty() ? static_cast<float>(k) * step : t2[static_cast<std::size_t>(k)];
            }
        }
    } else if (lattice_only(a) && lattice_only(b) && !a.steep_near_gray && !b.steep_near_gray) {
        // Each lattice colour of the first, put on the grid, read in the
        // second's lattice: at the lattice points this is the second
        // applied to the first's result.
        s.pixel = [p1 = a.pixel, p2 = b.pixel, top](double* c) {
            p1(c);
            for (int i = 0; i < 3; ++i) c[i] = std::round(clamp01(c[i]) * top) / top;
            p2(c);
        };
        s.lut.resize(a.lut.size());
        for (std::size_t i = 0; i + 4 <= a.lut.size(); i += 4) {
            float v[3];
            for (std::size_t k = 0; k < 3; ++k) v[k] = static_cast<float>(grid_index(a.lut[i + k], top)) * step;
            const Float4 o = lut_at(b.lut.data(), v[0], v[1], v[2]);
            for (std::size_t k = 0; k < 3; ++k) s.lut[i + k] = o[k];
        }
        s.sample_gray();
    } else {
        return nullptr;
    }
    if (!first.approximation_.empty() || !then.approximation_.empty())
        out->approximation_ = first.approximation_ + (first.approximation_.empty() || then.approximation_.empty() ? "" : ", ") +
                              then.approximation_;
    return out;
}

void apply_adjustment(const AdjustmentSettings& settings, const PixelRows& rows, ColorMode mode, int depth,
                      const AdjustmentContext& context) {
    // Below this many pixels the lattice (65^3 colours) costs more than it saves.
    constexpr std::size_t lattice_from = 1 << 16;
    PreparedAdjustment(settings, mode, depth, context, rows.count >= lattice_from).apply(rows);
}

}  // namespace vemora::engine::composite
