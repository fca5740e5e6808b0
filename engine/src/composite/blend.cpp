/*
 * Computes blend results for single values and whole colours, and sorts modes into groups.
 * blend_rgb sends hue-like modes to blend_nonseparable, which builds on the luminosity and
 * saturation helpers; other modes run channel by channel through the functor that with_separable
 * picks. No state is kept, so calls do not depend on one another.
 */
#include "blend_ops.hpp"
#include "effects.hpp"

namespace vemora::engine::composite {

namespace {

Rgb add(const Rgb& c, float d) {
    return {c[0] + d, c[1] + d, c[2] + d};
}

// Pulls channels toward the luminosity l until the offending end meets its bound. With l = 0.5 and
// a lowest channel of -0.5 the factor is 0.5 / 1, which puts that channel at 0. The guards keep
// both divisors above zero.
Rgb clip_color(Rgb c) {
    const float l = luminosity(c);
    const float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    if (n < 0.0f && l - n > 0.0f)
        for (float& v : c) v = l + (v - l) * l / (l - n);
    if (x > 1.0f && x - l > 0.0f)
        for (float& v : c) v = l + (v - l) * (1.0f - l) / (x - l);
    return c;
}

// An equal shift leaves the differences between channels alone; clip_color then shrinks them if a
// channel has left 0..1.
Rgb set_lum(const Rgb& c, float l) {
    return clip_color(add(c, l - luminosity(c)));
}

float sat(const Rgb& c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// The largest channel becomes s, the smallest 0 and the middle one keeps
// its place between them; ties are broken by channel order.
Rgb set_sat(const Rgb& c, float s) {
    int lo = 0, mid = 1, hi = 2;
    if (c[lo] > c[mid]) std::swap(lo, mid);
    if (c[mid] > c[hi]) std::swap(mid, hi);
    if (c[lo] > c[mid]) std::swap(lo, mid);
    Rgb out{};
    // A grey has no spread to divide by and stays black. Otherwise (0.2, 0.6, 0.4) with s = 0.8
    // gives (0, 0.8, 0.4).
    if (c[hi] > c[lo]) {
        out[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
        out[hi] = s;
    }
    return out;
}

}  // namespace

bool has_blend_function(BlendMode mode) {
    return mode != BlendMode::PassThrough && mode != BlendMode::Absent &&
           psd::is_known_blend_mode(static_cast<std::uint32_t>(mode));
}

bool is_nonseparable(BlendMode mode) {
    switch (mode) {
        case BlendMode::Hue:
        case BlendMode::Saturation:
        case BlendMode::Color:
        case BlendMode::Luminosity:
        case BlendMode::DarkerColor:
        case BlendMode::LighterColor:
            return true;
        default:
            return false;
    }
}

bool is_separable(BlendMode mode) {
    // Dissolve has a blend function but is in neither group; blend_rgb still takes it, as Normal.
    return has_blend_function(mode) && !is_nonseparable(mode) && mode != BlendMode::Dissolve;
}

bool detail::fill_inside(BlendMode mode) {
    switch (mode) {
        case BlendMode::ColorBurn:
        case BlendMode::LinearBurn:
        case BlendMode::ColorDodge:
        case BlendMode::LinearDodge:
        case BlendMode::VividLight:
        case BlendMode::LinearLight:
        case BlendMode::HardMix:
        case BlendMode::Difference:
            return true;
        default:
            return false;
    }
}

float blend_separable(BlendMode mode, float cb, float cs, Precision precision) {
    return detail::with_separable(mode, precision, [&](auto op) { return op(cb, cs); });
}

Rgb blend_nonseparable(BlendMode mode, const Rgb& cb, const Rgb& cs) {
    switch (mode) {
        case BlendMode::Hue:
            // Luminosity is set last because set_sat changes it.
            return set_lum(set_sat(cs, sat(cb)), luminosity(cb));
        case BlendMode::Saturation:
            return set_lum(set_sat(cb, sat(cs)), luminosity(cb));
        case BlendMode::Color:
            return set_lum(cs, luminosity(cb));
        case BlendMode::Luminosity:
            return set_lum(cb, luminosity(cs));
        case BlendMode::DarkerColor:
            // A whole colour is chosen, not single channels, and a tie keeps the backdrop.
            return luminosity(cs) < luminosity(cb) ? cs : cb;
        case BlendMode::LighterColor:
            return luminosity(cs) > luminosity(cb) ? cs : cb;
        default:
            return cs;
    }
}

Rgb blend_rgb(BlendMode mode, const Rgb& cb, const Rgb& cs, Precision precision) {
    // Precision plays no part in these modes.
    if (is_nonseparable(mode)) return blend_nonseparable(mode, cb, cs);
    return detail::with_separable(mode, precision, [&](auto op) {
        return Rgb{op(cb[0], cs[0]), op(cb[1], cs[1]), op(cb[2], cs[2])};
    });
}

float dissolve_noise(std::int64_t x, std::int64_t y) {
    return detail::pixel_noise(x, y, 0);
}

}  // namespace vemora::engine::composite
