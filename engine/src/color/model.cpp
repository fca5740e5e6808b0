// Conversions between the colour models of rasters (RGB, gray, CMYK, Lab),
// for exports and save options that ask for another model.
#include "vemora/engine/color/convert.hpp"

#include "color/lcms.hpp"

#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vemora::engine::color {

namespace {

using lcms::Profile;

// Unreadable bytes and a wrong colour space raise separate messages. Empty bytes count as
// unreadable here, so callers with an optional profile test for that first.
Profile open_profile(std::span<const std::uint8_t> bytes, ColorModel m, const char* what) {
    Profile p = lcms::read(bytes);
    if (!p) throw ArgumentException("The colour profile cannot be read.");
    if (cmsGetColorSpace(p.get()) != lcms::space_of(m))
        throw ArgumentException(std::string("The colour profile does not describe ") + what + ".");
    return p;
}

// The profile of one side: the given bytes when they describe this model,
// else the model's default; null for CMYK without a profile.
Profile profile_for(ColorModel m, const std::vector<std::uint8_t>& bytes) {
    // Given bytes that do not fit raise an error; they do not fall back to the default.
    if (!bytes.empty()) return open_profile(bytes, m, "the pixels' colour model");
    return lcms::default_for(m);
}

float read_sample(const std::uint8_t* p, SampleType t) {
    switch (t) {
        case SampleType::UInt8:
            return *p / 255.0f;
        case SampleType::UInt16: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v / 65535.0f;
        }
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Integer types are clamped and rounded, so 0.5 is stored as 128 in 8 bits. Floats are stored
// unclamped and may lie outside 0..1.
void write_sample(float v, std::uint8_t* p, SampleType t) {
    switch (t) {
        case SampleType::UInt8:
            *p = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
            break;
        case SampleType::UInt16: {
            const std::uint16_t s = static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f);
            std::memcpy(p, &s, 2);
            break;
        }
        default:
            std::memcpy(p, &v, 4);
            break;
    }
}

// Raster samples in [0, 1] to LittleCMS float units and back.
void to_units(ColorModel m, SampleType t, float* v) {
    switch (m) {
        case ColorModel::CMYK:
            // A raster sample is the ink amount itself, so 0.25 becomes 25 with no inversion.
            for (int c = 0; c < 4; ++c) v[c] *= 100.0f;
            break;
        case ColorModel::Lab: {
            // The scale undoes the division made when the sample was read, so 8-bit 128 and 16-bit
            // 32768 both come out as a neutral 0. Float rasters share the 16-bit scale.
            const float scale = t == SampleType::UInt8 ? 255.0f : 65535.0f / 256.0f;
            v[0] *= 100.0f;
            v[1] = v[1] * scale - 128.0f;
            v[2] = v[2] * scale - 128.0f;
            break;
        }
        default:
            break;
    }
}

// The exact reverse of to_units, but with the target's type: a neutral a of 0 gives 128 / 255 for
// 8 bits, which write_sample stores as 128.
void from_units(ColorModel m, SampleType t, float* v) {
    switch (m) {
        case ColorModel::CMYK:
            for (int c = 0; c < 4; ++c) v[c] /= 100.0f;
            break;
        case ColorModel::Lab: {
            const float scale = t == SampleType::UInt8 ? 255.0f : 65535.0f / 256.0f;
            v[0] /= 100.0f;
            v[1] = (v[1] + 128.0f) / scale;
            v[2] = (v[2] + 128.0f) / scale;
            break;
        }
        default:
            break;
    }
}

}  // namespace

void check_profile(std::span<const std::uint8_t> icc, ColorModel model) {
    // The order has to follow the values of ColorModel, which index this list.
    static const char* const names[] = {"gray", "RGB", "CMYK", "Lab"};
    const auto at = static_cast<std::size_t>(model);
    // The opened profile is closed at once; what counts is whether opening it throws. The
    // temporary string lives until the call ends, so its c_str() stays valid.
    open_profile(icc, model, at < std::size(names) ? (std::string(names[at]) + " colour").c_str() : "this colour");
}

std::vector<float> gray_tone_curve(std::span<const std::uint8_t> icc, std::size_t samples) {
    // Fewer than two samples would make the step below divide by zero.
    if (icc.empty() || samples < 2) return {};
    const Profile p = lcms::read(icc, cmsSigGrayData);
    if (!p) return {};
    // The curve belongs to the profile: it is not freed here and may be used only while p is open.
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(static_cast<cmsHPROFILE>(p.get()), cmsSigGrayTRCTag));
    if (!curve) return {};
    std::vector<float> out(samples);
    // The points include both ends: five samples are taken at 0, 0.25, 0.5, 0.75 and 1.
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = std::clamp(cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(double(i) / double(samples - 1))),
                            0.0f, 1.0f);
    // A curve that does not rise is no tone curve to invert.
    for (std::size_t i = 1; i < samples; ++i)
        if (out[i] < out[i - 1]) return {};
    // Level stretches are allowed, but a curve that is level from end to end has no inverse and
    // gives an empty result.
    if (!(out.back() > out.front())) return {};
    return out;
}

std::vector<std::uint8_t> installed_cmyk_profile() {
    for (const char* path : {"/usr/share/color/icc/ghostscript/default_cmyk.icc"}) {
        std::ifstream in(path, std::ios::binary);
        // The file is returned whole and unchecked, so whoever uses the bytes has to find out
        // whether they form a CMYK profile.
        if (in) return {std::istreambuf_iterator<char>(in), {}};
    }
    return {};
}

// Up to two LittleCMS stages around the naive CMYK formula, which stands
// in for a CMYK profile on either side: source -> sRGB -> naive CMYK, or
// naive CMYK -> sRGB -> target.
struct ModelConverter::Transform {
    // A null transform here or below means that the step is not needed.
    lcms::Transform first;   // from the source (to sRGB when CMYK is naive)
    lcms::Transform second;  // to the target from sRGB (naive CMYK source)
    // Set when a side has no profile to open, which for CMYK selects the plain ink formula.
    bool naive_from = false, naive_to = false;
};

ModelConverter::ModelConverter(PixelFormat from, PixelFormat to, const ModelProfiles& profiles)
    : from_(from), to_(to), transform_(std::make_unique<Transform>()) {
    Profile src = profile_for(from.model, profiles.source), dst = profile_for(to.model, profiles.target);
    Transform& t = *transform_;
    t.naive_from = !src;
    t.naive_to = !dst;
    // Both transforms stay null, and convert then only changes the sample type and the alpha.
    if (from.model == to.model && profiles.source.empty() && profiles.target.empty()) return;  // same space
    const cmsUInt32Number flags =
        cmsFLAGS_NOCACHE | (profiles.black_point_compensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    const auto intent = static_cast<cmsUInt32Number>(profiles.intent);
    const Profile srgb = lcms::srgb();
    auto make = [&](const Profile& a, cmsUInt32Number fa, const Profile& b, cmsUInt32Number fb) {
        // lcms::transform reports failure as null; throwing here keeps convert from running with a
        // step silently left out.
        lcms::Transform h = lcms::transform(a, fa, b, fb, intent, flags);
        if (!h) throw NotSupportedException("No colour transform between these profiles is available.");
        return h;
    };
    // With a profile on both sides a single transform does the whole conversion, without a detour
    // through sRGB.
    if (src && dst) {
        t.first = make(src, lcms::format_of(from.model, lcms::Real::Float), dst,
                       lcms::format_of(to.model, lcms::Real::Float));
    } else if (src) {
        // The ink formula starts from sRGB. RGB without a profile is taken as sRGB already, so it
        // needs no transform.
        if (from.model != ColorModel::RGB || !profiles.source.empty())
            t.first = make(src, lcms::format_of(from.model, lcms::Real::Float), srgb, TYPE_RGB_FLT);
    } else if (dst) {
        // The mirror case: the ink formula has produced sRGB, which is the final result unless the
        // target is another model or has its own profile.
        if (to.model != ColorModel::RGB || !profiles.target.empty())
            t.second = make(srgb, TYPE_RGB_FLT, dst, lcms::format_of(to.model, lcms::Real::Float));
    }
}

ModelConverter::~ModelConverter() = default;
ModelConverter::ModelConverter(ModelConverter&&) noexcept = default;
ModelConverter& ModelConverter::operator=(ModelConverter&&) noexcept = default;

// Pixels are interleaved and tightly packed on both sides. In a chunk the samples are read into a,
// converted by the route the constructor prepared, and written from wherever out points.
void ModelConverter::convert(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) const {
    const Transform& t = *transform_;
    const int nin = color_channels(from_.model), nout = color_channels(to_.model);
    const std::size_t sin = sample_size(from_.type), sout = sample_size(to_.type);
    const std::size_t pin = from_.pixel_size(), pout = to_.pixel_size();
    constexpr std::size_t chunk = 256;
    // Four floats per pixel are enough for the largest model, CMYK. Alpha is kept apart, so it
    // does not pass through a colour transform.
    float a[chunk * 4], b[chunk * 4], alpha[chunk];
    for (std::size_t x0 = 0; x0 < count; x0 += chunk) {
        const std::size_t n = std::min(chunk, count - x0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = src + (x0 + i) * pin;
            for (int c = 0; c < nin; ++c) a[i * nin + c] = read_sample(p + c * sin, from_.type);
            // Alpha is the sample right after the colour channels; a source without it counts as
            // opaque.
            alpha[i] = from_.alpha ? read_sample(p + nin * sin, from_.type) : 1.0f;
            to_units(from_.model, from_.type, &a[i * nin]);
        }
        const float* out = a;
        // Tracks how many floats per pixel out holds at the moment, which may differ from both the
        // source and the target while sRGB is the step in between.
        int nout_now = nin;
        if (t.naive_from && from_.model == ColorModel::CMYK && to_.model != ColorModel::CMYK) {
            // Naive ink to sRGB, then on to the target.
            for (std::size_t i = 0; i < n; ++i) {
                const float* k = &a[i * 4];
                // to_units has scaled the ink to 0..100, while the formula takes 0..1.
                const auto rgb = plain_rgb(k[0] / 100, k[1] / 100, k[2] / 100, k[3] / 100);
                std::copy(rgb.begin(), rgb.end(), b + i * 3);
            }
            // The sRGB values go back to a, as input for the second transform. Without one, a is
            // already the result and out still points to it.
            std::memcpy(a, b, n * 3 * sizeof(float));
            nout_now = 3;
            if (t.second) {
                cmsDoTransform(t.second.get(), a, b, static_cast<cmsUInt32Number>(n));
                out = b;
                nout_now = nout;
            }
        } else if (t.first) {
            cmsDoTransform(t.first.get(), a, b, static_cast<cmsUInt32Number>(n));
            out = b;
            // Before the ink formula the transform ends in sRGB with three channels; otherwise it
            // ends in the target model.
            nout_now = t.naive_to && to_.model == ColorModel::CMYK ? 3 : nout;
        } else if (t.second) {
            cmsDoTransform(t.second.get(), a, b, static_cast<cmsUInt32Number>(n));
            out = b;
            nout_now = nout;
        }
        float naive[chunk * 4];
        // CMYK to CMYK without profiles is left out, since those samples are ink already and must
        // not be read as RGB.
        if (t.naive_to && to_.model == ColorModel::CMYK && !(from_.model == ColorModel::CMYK && t.naive_from)) {
            // sRGB to naive ink: K is the darkest part, C, M, Y what remains.
            for (std::size_t i = 0; i < n; ++i) {
                const float* rgb = out + i * nout_now;
                const auto ink = plain_cmyk(rgb[0], rgb[1], rgb[2]);
                // Scaled to 0..100 like LittleCMS's ink, so from_units can treat both routes
                // alike.
                for (int c = 0; c < 4; ++c) naive[i * 4 + c] = ink[static_cast<std::size_t>(c)] * 100;
            }
            out = naive;
            nout_now = 4;
        }
        for (std::size_t i = 0; i < n; ++i) {
            float v[4] = {0, 0, 0, 0};
            // The second bound keeps the read inside the pixel; channels that out does not hold
            // stay 0.
            for (int c = 0; c < nout && c < nout_now; ++c) v[c] = out[i * nout_now + c];
            from_units(to_.model, to_.type, v);
            std::uint8_t* p = dst + (x0 + i) * pout;
            for (int c = 0; c < nout; ++c) write_sample(v[c], p + c * sout, to_.type);
            // A target without alpha drops it; the colour is not blended with a background.
            if (to_.alpha) write_sample(alpha[i], p + nout * sout, to_.type);
        }
    }
}

ModelRowSource::ModelRowSource(RowSource& source, PixelFormat to, const ModelProfiles& profiles)
    : source_(source), converter_(source.format(), to, profiles) {}

void ModelRowSource::read_rows(int y, int count, std::uint8_t* dst, std::size_t dst_stride) {
    const std::size_t in = source_.format().pixel_size() * static_cast<std::size_t>(width());
    // A negative count becomes an empty buffer instead of a huge unsigned size. The buffer is kept
    // between calls to save allocations, so one object must not be read from two threads at once.
    buffer_.resize(in * static_cast<std::size_t>(std::max(count, 0)));
    source_.read_rows(y, count, buffer_.data(), in);
    // Converted row by row, because the source rows are packed while the target rows lie
    // dst_stride apart; bytes between the target rows are left alone.
    for (int i = 0; i < count; ++i)
        converter_.convert(buffer_.data() + static_cast<std::size_t>(i) * in,
                           dst + static_cast<std::size_t>(i) * dst_stride, static_cast<std::size_t>(width()));
}

}  // namespace vemora::engine::color
