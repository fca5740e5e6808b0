/*
 * Wraps the LittleCMS calls the colour code needs, so that handles close themselves. Failures come
 * back as null or as empty bytes and not as exceptions, and a null profile passed on to transform
 * or bytes_of gives the same, so callers can test the last result alone. Colour models, formats
 * and default profiles are matched up here.
 */
#include "color/lcms.hpp"

#include <algorithm>

namespace vemora::engine::color::lcms {

cmsColorSpaceSignature space_of(ColorModel model) {
    switch (model) {
        case ColorModel::Gray:
            return cmsSigGrayData;
        case ColorModel::CMYK:
            return cmsSigCmykData;
        case ColorModel::Lab:
            return cmsSigLabData;
        default:
            return cmsSigRgbData;
    }
}

cmsUInt32Number format_of(ColorModel model, Real real) {
    const bool d = real == Real::Double;
    switch (model) {
        case ColorModel::Gray:
            return d ? TYPE_GRAY_DBL : TYPE_GRAY_FLT;
        case ColorModel::CMYK:
            return d ? TYPE_CMYK_DBL : TYPE_CMYK_FLT;
        case ColorModel::Lab:
            return d ? TYPE_Lab_DBL : TYPE_Lab_FLT;
        default:
            return d ? TYPE_RGB_DBL : TYPE_RGB_FLT;
    }
}

Profile read(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    // LittleCMS keeps its own copy of a profile opened for reading, so the bytes may be freed
    // after this call.
    return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

Profile read(std::span<const std::uint8_t> bytes, cmsColorSpaceSignature space) {
    Profile p = read(bytes);
    if (p && cmsGetColorSpace(p.get()) != space) p.reset();
    return p;
}

Profile srgb() {
    return Profile(cmsCreate_sRGBProfile());
}

Profile lab() {
    return Profile(cmsCreateLab4Profile(nullptr));
}

Profile xyz() {
    return Profile(cmsCreateXYZProfile());
}

Profile srgb_gray() {
    // Parametric type 4 in the order g, a, b, c, d: (a * x + b) ^ g from d upward, c * x below. So
    // 0.5 gives about 0.214, the sRGB decoding curve.
    const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    Profile p(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    // The gray profile holds a copy of the curve, so this one is freed here.
    cmsFreeToneCurve(curve);
    return p;
}

Profile default_for(ColorModel model) {
    switch (model) {
        case ColorModel::RGB:
            return srgb();
        case ColorModel::Lab:
            return lab();
        case ColorModel::Gray:
            return srgb_gray();
        case ColorModel::CMYK:
            break;
    }
    return nullptr;
}

Transform transform(const Profile& from, cmsUInt32Number from_format, const Profile& to, cmsUInt32Number to_format,
                    cmsUInt32Number intent, cmsUInt32Number flags) {
    if (!from || !to) return nullptr;
    return Transform(cmsCreateTransform(from.get(), from_format, to.get(), to_format, intent, flags));
}

void run(void* transform, const void* in, void* out, std::size_t count) {
    constexpr std::size_t kPiece = 1u << 24;
    const cmsUInt32Number from = cmsGetTransformInputFormat(transform), to = cmsGetTransformOutputFormat(transform);
    // A sample of 0 bytes is a double.
    auto pixel_size = [](cmsUInt32Number f) -> std::size_t {
        // The byte field has three bits, in which 8 does not fit and reads as 0. Extra channels
        // such as alpha take space too: a Lab pixel of doubles is 8 * 3 = 24 bytes.
        return (T_BYTES(f) ? T_BYTES(f) : 8) * (T_CHANNELS(f) + T_EXTRA(f));
    };
    const std::size_t in_size = pixel_size(from), out_size = pixel_size(to);
    for (std::size_t done = 0; done < count; done += kPiece) {
        // The offsets are computed in size_t, so they do not wrap. From 8-bit RGB to CMYK the
        // second piece starts at byte 50,331,648 of the input and 67,108,864 of the output.
        const std::size_t n = std::min(kPiece, count - done);
        cmsDoTransform(transform, static_cast<const std::uint8_t*>(in) + done * in_size,
                       static_cast<std::uint8_t*>(out) + done * out_size, static_cast<cmsUInt32Number>(n));
    }
}

std::vector<std::uint8_t> bytes_of(const Profile& profile) {
    cmsUInt32Number size = 0;
    // The first call has no buffer and only asks for the size; the second fills the vector.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || !size) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) return {};
    return bytes;
}

}  // namespace vemora::engine::color::lcms
