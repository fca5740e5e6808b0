/*
 * Converts single colours between 8-bit sRGB and Lab or XYZ through LittleCMS, and brings colours
 * of several models to sRGB fractions of 0..1. Each of the four converters keeps its own static
 * transform, made on its first call and reused by later ones. Should making it throw, the static
 * stays unset and the next call tries again.
 */
#include "vemora/engine/color/single.hpp"

#include "color/lcms.hpp"

#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>

namespace vemora::engine::color {

namespace {

// A transform made once and kept: the built-in profiles do not change, and
// LittleCMS transforms may be used from several threads.
class Transform {
public:
    // `rgb_type` describes the sRGB buffer in either direction, and `other_type` must agree with
    // `lab`, since run() takes untyped pointers and checks neither.
    Transform(bool from_rgb, bool lab, cmsUInt32Number rgb_type, cmsUInt32Number other_type) {
        const lcms::Profile srgb = lcms::srgb(), other = lab ? lcms::lab() : lcms::xyz();
        handle_ = from_rgb ? lcms::transform(srgb, rgb_type, other, other_type, INTENT_RELATIVE_COLORIMETRIC, 0)
                           : lcms::transform(other, other_type, srgb, rgb_type, INTENT_RELATIVE_COLORIMETRIC, 0);
        if (!handle_) throw InvalidOperationException("The colour transform could not be made.");
    }
    void run(const void* in, void* out) const { cmsDoTransform(handle_.get(), in, out, 1); }

private:
    lcms::Transform handle_;
};

}  // namespace

std::array<std::uint8_t, 3> lab_to_srgb(double l, double a, double b) {
    static const Transform t(false, true, TYPE_RGB_8, TYPE_Lab_DBL);
    const cmsCIELab in{l, a, b};
    std::array<std::uint8_t, 3> out{};
    t.run(&in, out.data());
    return out;
}

std::array<double, 3> srgb_to_lab(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    static const Transform t(true, true, TYPE_RGB_8, TYPE_Lab_DBL);
    const std::uint8_t in[3] = {r, g, b};
    cmsCIELab out{};
    t.run(in, &out);
    return {out.L, out.a, out.b};
}

std::array<std::uint8_t, 3> xyz_to_srgb(double x, double y, double z) {
    static const Transform t(false, false, TYPE_RGB_8, TYPE_XYZ_DBL);
    const cmsCIEXYZ in{x, y, z};
    std::array<std::uint8_t, 3> out{};
    t.run(&in, out.data());
    return out;
}

std::array<double, 3> srgb_to_xyz(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    static const Transform t(true, false, TYPE_RGB_8, TYPE_XYZ_DBL);
    const std::uint8_t in[3] = {r, g, b};
    cmsCIEXYZ out{};
    t.run(in, &out);
    return {out.X, out.Y, out.Z};
}

std::array<double, 3> to_srgb(Space space, const std::array<double, 4>& v) {
    // Finiteness is tested first because std::clamp would let a NaN through; infinities become 0
    // too, not 1.
    auto unit = [](double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; };
    switch (space) {
        case Space::HSB:
            return hsb_to_rgb(v[0], unit(v[1] / 100), unit(v[2] / 100));
        case Space::CMYK:
            return plain_rgb(unit(v[0] / 100), unit(v[1] / 100), unit(v[2] / 100), unit(v[3] / 100));
        case Space::Lab: {
            const auto c = lab_to_srgb(v[0], v[1], v[2]);
            // The result has passed through 8 bits, so it lies on steps of 1/255.
            return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
        }
        case Space::Gray: {
            // The value counts as ink: 25 gives 0.75, 100 gives black.
            const double g = 1 - unit(v[0] / 100);
            return {g, g, g};
        }
        // Leaving the switch lets a value matching no case be read as RGB on 0..255.
        case Space::RGB:
            break;
    }
    return {unit(v[0] / 255), unit(v[1] / 255), unit(v[2] / 255)};
}

}  // namespace vemora::engine::color
