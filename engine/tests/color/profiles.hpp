// ICC profiles for tests, made by LittleCMS, as the bytes a document
// embeds.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace vemora::engine::testing {

// The bytes of the profile, which is closed.
inline std::vector<std::uint8_t> profile_bytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A gray profile of a plain gamma on a D50 white.
inline std::vector<std::uint8_t> gray_gamma_profile(double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return profile_bytes(gray);
}

// A profile's header that names `space` ("GRAY", "RGB ", "CMYK") but
// lacks the profile signature: LittleCMS refuses to read it.
inline std::vector<std::uint8_t> refused_profile(const char* space) {
    std::vector<std::uint8_t> bytes(132, 0);
    bytes[3] = 132;  // its size, big-endian
    for (int i = 0; i < 4; ++i) bytes[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(space[i]);
    return bytes;
}

}  // namespace vemora::engine::testing
