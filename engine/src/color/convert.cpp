/*
 * Turns rows of native planar image samples into interleaved RGBA, through a LittleCMS transform
 * to sRGB where a usable profile exists and through plain formulas otherwise. The constructor
 * checks the source format and settles that choice once; convert_row then works from it without
 * changing the object. A row is handled in chunks: colour is read as floats, passed through the
 * transform if there is one, joined with alpha and stored as the wanted sample type. The free
 * functions near the top hold the sRGB curve, clamped for storage or extended for values outside
 * 0..1.
 */
#include "vemora/engine/color/convert.hpp"

#include "color/lcms.hpp"

#include "vemora/engine/color/formulas.hpp"
#include "vemora/engine/error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vemora::engine::color {

namespace {

// Samples of a native row as floats in [0, 1] (32-bit samples as they are).
inline float sample(const std::uint8_t* row, std::size_t x, int depth) {
    switch (depth) {
        case 1:
            // Bits run from the most significant down: x = 10 reads byte 1 shifted right by 5, its
            // third bit from the left.
            return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 1.0f : 0.0f;
        case 8:
            return row[x] / 255.0f;
        case 16: {
            std::uint16_t v;
            // Copied rather than cast, so the row need not be aligned for 16-bit reads; the bytes
            // are taken in the machine's own order.
            std::memcpy(&v, row + 2 * x, 2);
            return v / 65535.0f;
        }
        default: {
            float v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
}

// Palette index of an indexed sample: 8-bit samples are the index; other
// depths (not written by Photoshop) are scaled to 0..255, NaN reading as 0.
inline int palette_index(const std::uint8_t* row, std::size_t x, int depth) {
    if (depth == 8) return row[x];
    // The half rounds to the nearest index: a 16-bit 257 gives 1.0 + 0.5, so entry 1. The upper
    // limit below keeps a float sample above 1 inside the 256 entries.
    const float v = sample(row, x, depth) * 255.0f + 0.5f;
    return v >= 0.0f ? static_cast<int>(std::min(v, 255.0f)) : 0;
}

}  // namespace

// A LittleCMS transform to sRGB: from 16-bit samples (CMYK as ink) for 8
// and 16-bit sources, which LittleCMS optimises into one precomputed table;
// from floats (CMYK as 0..100 ink, Lab) otherwise, evaluated exactly, curve
// by curve, which costs some twenty times as much per pixel.
struct Converter::Transform {
    lcms::Transform handle;
    // Tells convert_row which input type the handle expects. LittleCMS takes untyped memory, so
    // floats handed to a 16-bit transform would be misread without an error.
    bool sixteen = false;
};

int model_planes(SourceModel model, int color_channels) {
    switch (model) {
        case SourceModel::RGB:
            return 3;
        case SourceModel::CMYK:
            return 4;
        case SourceModel::Lab:
            return 3;
        case SourceModel::Multichannel:
            // A multichannel image that declares no colour channels still counts as one plane.
            return std::max(1, color_channels);
        default:
            return 1;
    }
}

float linear_to_srgb(float v) {
    // The negated test sends NaN to 0 as well. In between, 0.5 becomes 1.055 * 0.749 - 0.055,
    // about 0.735.
    if (!(v > 0.0f)) return 0.0f;
    if (v >= 1.0f) return 1.0f;
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

float srgb_to_linear(float v) {
    // NaN and negatives give 0 here too; 0.5 becomes (0.555 / 1.055) ^ 2.4, about 0.214.
    if (!(v > 0.0f)) return 0.0f;
    if (v >= 1.0f) return 1.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

double linear_to_srgb_extended(double v) {
    // The curve works on the magnitude and the sign is put back after, so -0.5 gives about -0.735,
    // and values above 1 go on along the power curve instead of being clipped.
    const double a = std::fabs(v);
    const double e = a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return v < 0 ? -e : e;
}

double srgb_to_linear_extended(double v) {
    const double a = std::fabs(v);
    const double d = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return v < 0 ? -d : d;
}

Converter::Converter(SourceFormat format, ConvertOptions options)
    : format_(std::move(format)), options_(std::move(options)) {
    if (format_.depth != 1 && format_.depth != 8 && format_.depth != 16 && format_.depth != 32)
        throw ArgumentException("Colour depth " + std::to_string(format_.depth) + " is not 1, 8, 16 or 32.");
    // Three tables of 256 bytes follow one another: red, green, blue. convert_row indexes them
    // with 0..255 and does not check the size again.
    if (format_.model == SourceModel::Indexed && format_.palette.size() < 768)
        throw ArgumentException("Indexed colour needs a palette of 768 bytes (got " +
                                std::to_string(format_.palette.size()) + ").");
    // A multichannel image with four or more channels has its first four taken as CMYK.
    const bool cmyk = format_.model == SourceModel::CMYK ||
                      (format_.model == SourceModel::Multichannel && format_.color_channels >= 4);
    lcms::Profile source;
    cmsUInt32Number in_format = 0;
    const bool sixteen = format_.depth == 8 || format_.depth == 16;
    if (format_.model == SourceModel::Lab) {
        source = lcms::lab();
        in_format = TYPE_Lab_FLT;
    } else if (cmyk) {
        // The image's own profile goes first and the default is tried only if that one is empty,
        // unreadable or not CMYK. If neither opens, source stays null and the plain ink formula is
        // used.
        for (const auto* bytes : {&format_.icc_profile, &options_.default_cmyk_profile}) {
            if (bytes->empty() || source) continue;
            source = lcms::read(*bytes, cmsSigCmykData);
        }
        in_format = sixteen ? TYPE_CMYK_16 : TYPE_CMYK_FLT;
    } else if (options_.manage_rgb && !format_.icc_profile.empty() &&
               (format_.model == SourceModel::RGB || format_.model == SourceModel::Gray)) {
        // A profile of the wrong colour space reads as null, which leaves the samples to be taken
        // as plain sRGB or gray.
        source = lcms::read(format_.icc_profile, format_.model == SourceModel::RGB ? cmsSigRgbData : cmsSigGrayData);
        const bool rgb = format_.model == SourceModel::RGB;
        in_format = sixteen ? (rgb ? TYPE_RGB_16 : TYPE_GRAY_16) : (rgb ? TYPE_RGB_FLT : TYPE_GRAY_FLT);
    }
    if (source) {
        transform_ = std::make_unique<Transform>();
        // Taken from the format and not from the depth: Lab uses float input even for 8 and 16-bit
        // sources.
        transform_->sixteen = T_BYTES(in_format) == 2;
        // Without LittleCMS's one-pixel cache the transform holds no state that changes between
        // calls, so const calls of convert_row can share it.
        const cmsUInt32Number flags =
            cmsFLAGS_NOCACHE | (options_.black_point_compensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
        transform_->handle = lcms::transform(source, in_format, lcms::srgb(),
                                             transform_->sixteen ? TYPE_RGB_16 : TYPE_RGB_FLT,
                                             static_cast<cmsUInt32Number>(options_.intent), flags);
        // Lab has no such formula, so convert_row throws for it when no transform is left.
        if (!transform_->handle) transform_.reset();  // fall back to the naive formulas
    }
}

// Defaulted here and not in the class, because destroying or moving the held Transform needs its
// full definition.
Converter::~Converter() = default;
Converter::Converter(Converter&&) noexcept = default;
Converter& Converter::operator=(Converter&&) noexcept = default;

// Takes one pointer per colour plane, and an alpha plane of the same depth or null for opaque. dst
// must have room for four samples of the output type per pixel.
void Converter::convert_row(const std::uint8_t* const* planes, const std::uint8_t* alpha, std::size_t width,
                            std::uint8_t* dst, SampleType out) const {
    const int depth = format_.depth;
    // The common case without arithmetic: 8-bit RGB or gray to 8-bit RGBA.
    if (depth == 8 && out == SampleType::UInt8 && !transform_ &&
        (format_.model == SourceModel::RGB || format_.model == SourceModel::Gray)) {
        const bool rgb = format_.model == SourceModel::RGB;
        // Gray points all three channels at its single plane, so the other plane pointers are not
        // read.
        const std::uint8_t *r = planes[0], *g = rgb ? planes[1] : planes[0], *b = rgb ? planes[2] : planes[0];
        for (std::size_t x = 0; x < width; ++x) {
            dst[4 * x] = r[x];
            dst[4 * x + 1] = g[x];
            dst[4 * x + 2] = b[x];
            dst[4 * x + 3] = alpha ? alpha[x] : 255;
        }
        return;
    }
    // 32-bit samples are linear light; palettes and LittleCMS output are not.
    const bool linear =
        depth == 32 && !transform_ && format_.model != SourceModel::Indexed && format_.model != SourceModel::Bitmap;
    // The float inputs over the 16-bit range: CMYK ink is 0..100.
    const float scale_in =
        format_.model == SourceModel::CMYK || format_.model == SourceModel::Multichannel ? 655.35f : 65535.0f;
    // The chunk bounds the stack buffers, so a row needs no heap memory: 600 pixels go as 256, 256
    // and 88. rgba has four floats per pixel, while in is packed to the channel count of the
    // transform's input.
    constexpr std::size_t chunk = 256;
    float rgba[chunk * 4];
    float in[chunk * 4];
    for (std::size_t x0 = 0; x0 < width; x0 += chunk) {
        const std::size_t n = std::min(chunk, width - x0);
        // Colour in [0, 1] (linear for 32-bit sources), then alpha.
        switch (format_.model) {
            case SourceModel::RGB:
                // Both buffers are filled: rgba stands as the result when there is no transform,
                // and is overwritten from in when there is one.
                for (std::size_t i = 0; i < n; ++i)
                    for (int c = 0; c < 3; ++c) rgba[4 * i + c] = in[3 * i + c] = sample(planes[c], x0 + i, depth);
                break;
            case SourceModel::Gray:
            // The constructor opens no profile for duotone, so its plane is shown as plain gray.
            case SourceModel::Duotone:
                for (std::size_t i = 0; i < n; ++i)
                    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = in[i] = sample(planes[0], x0 + i, depth);
                break;
            case SourceModel::Bitmap:
                // A set bit is black, hence the inversion.
                for (std::size_t i = 0; i < n; ++i)
                    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 1.0f - sample(planes[0], x0 + i, 1);
                break;
            case SourceModel::Indexed:
                for (std::size_t i = 0; i < n; ++i) {
                    const int index = palette_index(planes[0], x0 + i, depth);
                    // The palette is planar: index 5 takes bytes 5, 261 and 517.
                    for (int c = 0; c < 3; ++c) rgba[4 * i + c] = format_.palette[c * 256 + index] / 255.0f;
                }
                break;
            case SourceModel::Lab:
                // Only the transform input is filled, in LittleCMS units of L 0..100 and signed
                // a/b. An 8-bit a of 200 becomes 72, a 16-bit 40960 becomes 160 - 128 = 32.
                for (std::size_t i = 0; i < n; ++i) {
                    const float l = sample(planes[0], x0 + i, depth), a = sample(planes[1], x0 + i, depth),
                                b = sample(planes[2], x0 + i, depth);
                    in[3 * i] = l * 100.0f;
                    // 8 bits: 128 is neutral; 16 bits: 32768 is, one unit of a/b is 256.
                    const float scale = depth == 8 ? 255.0f : 65535.0f / 256.0f;
                    in[3 * i + 1] = a * scale - 128.0f;
                    in[3 * i + 2] = b * scale - 128.0f;
                }
                break;
            case SourceModel::CMYK:
            case SourceModel::Multichannel: {
                const int inks = format_.model == SourceModel::CMYK ? 4 : std::min(format_.color_channels, 4);
                for (std::size_t i = 0; i < n; ++i) {
                    float k[4] = {0, 0, 0, 0};
                    // Samples are stored inverted: an 8-bit 255 is no ink and 51 is 0.8 of full
                    // ink.
                    for (int c = 0; c < inks; ++c) k[c] = 1.0f - sample(planes[c], x0 + i, depth);  // ink amount
                    // The first ink becomes K and a second one is ignored. Three inks go through
                    // as C, M and Y with K at 0.
                    if (inks < 3) k[3] = k[0], k[0] = k[1] = k[2] = 0;  // one or two inks: gray
                    if (transform_) {
                        for (int c = 0; c < 4; ++c) in[4 * i + c] = k[c] * 100.0f;
                    } else {
                        const auto rgb = plain_rgb(k[0], k[1], k[2], k[3]);
                        std::copy(rgb.begin(), rgb.end(), rgba + 4 * i);
                    }
                }
                break;
            }
        }
        if (transform_ && transform_->sixteen) {
            // The same inputs as 16-bit samples (CMYK ink or RGB/gray).
            std::uint16_t in16[chunk * 4], rgb16[chunk * 3];
            // The count comes from the transform's own format (1, 3 or 4 channels), so it matches
            // how in was packed. A full CMYK chunk gives 1024 samples, exactly the size of in16.
            const std::size_t inputs =
                n * static_cast<std::size_t>(T_CHANNELS(cmsGetTransformInputFormat(transform_->handle.get())));
            // CMYK ink of 25 becomes 25 * 655.35 + 0.5, stored as 16384; the clamp keeps the cast
            // within 16 bits.
            for (std::size_t i = 0; i < inputs; ++i)
                in16[i] = static_cast<std::uint16_t>(std::clamp(in[i] * scale_in, 0.0f, 65535.0f) + 0.5f);
            cmsDoTransform(transform_->handle.get(), in16, rgb16, static_cast<cmsUInt32Number>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) rgba[4 * i + c] = rgb16[3 * i + c] / 65535.0f;
        } else if (transform_) {
            float rgb[chunk * 3];
            cmsDoTransform(transform_->handle.get(), in, rgb, static_cast<cmsUInt32Number>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) rgba[4 * i + c] = rgb[3 * i + c];
        } else if (format_.model == SourceModel::Lab) {
            // The other models already have their colour in rgba at this point; Lab has written
            // nothing there.
            throw NotSupportedException("No Lab transform is available.");
        }
        for (std::size_t i = 0; i < n; ++i) {
            float a = alpha ? sample(alpha, x0 + i, depth) : 1.0f;
            // Uses the same rounding as the colour lookup, so the pixel tested is the entry shown.
            // A match overrides the alpha plane.
            if (format_.model == SourceModel::Indexed && format_.transparent_index &&
                palette_index(planes[0], x0 + i, depth) == *format_.transparent_index)
                a = 0.0f;
            rgba[4 * i + 3] = a;
        }
        // Store.
        const std::size_t base = x0 * 4;
        switch (out) {
            case SampleType::Float32:
                // Floats go out as they are: 32-bit sources without a profile stay linear, and
                // exposure, curve and clamping are not applied.
                std::memcpy(dst + base * 4, rgba, n * 16);
                break;
            case SampleType::UInt8:
            case SampleType::UInt16: {
                const float scale = out == SampleType::UInt8 ? 255.0f : 65535.0f;
                // Exposure counts in stops, so 1 doubles the light. A linear 0.25 then becomes
                // 0.5, about 0.735 after the sRGB curve, and 188 in 8 bits.
                const float gain = std::exp2(options_.exposure);
                for (std::size_t i = 0; i < n * 4; ++i) {
                    float v = rgba[i];
                    // The fourth sample of a pixel is alpha, which is not light and gets neither
                    // gain nor curve.
                    if (linear && (i & 3) != 3) {
                        v *= gain;
                        v = options_.linear == LinearEncoding::Srgb
                                ? linear_to_srgb(v)
                                : (v > 0 ? std::pow(std::min(v, 1.0f), 1 / 2.2f) : 0.0f);
                    }
                    // Clamped before the casts below, since converting a float outside the
                    // integer's range is undefined.
                    v = std::clamp(v, 0.0f, 1.0f) * scale + 0.5f;
                    if (out == SampleType::UInt8) {
                        dst[base + i] = static_cast<std::uint8_t>(v);
                    } else {
                        const std::uint16_t s = static_cast<std::uint16_t>(v);
                        std::memcpy(dst + (base + i) * 2, &s, 2);
                    }
                }
                break;
            }
        }
    }
}

}  // namespace vemora::engine::color
