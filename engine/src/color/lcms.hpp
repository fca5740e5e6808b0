// The colour folder's hold on LittleCMS, which nothing outside it includes:
// profiles and transforms as owned values, the built-in profiles, profiles
// read from bytes, and transforms run over any number of pixels.
#pragma once

#include "vemora/engine/raster.hpp"

#include <lcms2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vemora::engine::color::lcms {

struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

struct TransformDelete {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformDelete>;

// LittleCMS's colour space of a raster colour model.
cmsColorSpaceSignature space_of(ColorModel model);

// LittleCMS's pixel format of a raster colour model's channels, without
// alpha, as floats or as doubles.
enum class Real { Float, Double };
cmsUInt32Number format_of(ColorModel model, Real real);

// The profile of these bytes; null when LittleCMS cannot read them, or
// (given a space) when they describe another colour space.
Profile read(std::span<const std::uint8_t> bytes);
Profile read(std::span<const std::uint8_t> bytes, cmsColorSpaceSignature space);

// The built-in profiles: sRGB; CIE Lab (D50, version 4); CIE XYZ; gray with
// the sRGB curve on a D50 white.
Profile srgb();
Profile lab();
Profile xyz();
Profile srgb_gray();

// The profile a colour model has when none is given: sRGB, Lab, gray with
// the sRGB curve; null for CMYK, which has no default here.
Profile default_for(ColorModel model);

// A transform between two profiles; null when LittleCMS cannot make one.
Transform transform(const Profile& from, cmsUInt32Number from_format, const Profile& to, cmsUInt32Number to_format,
                    cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC, cmsUInt32Number flags = cmsFLAGS_NOCACHE);

// Runs the transform over `count` pixels, in pieces: LittleCMS counts
// pixels in 32 bits. Safe from several threads at once.
void run(void* transform, const void* in, void* out, std::size_t count);

// The profile as bytes; empty when LittleCMS cannot write it.
std::vector<std::uint8_t> bytes_of(const Profile& profile);

}  // namespace vemora::engine::color::lcms
