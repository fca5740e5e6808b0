// Colour conversion through ICC profiles, with LittleCMS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine {
class Stream;
}

namespace vemora::engine::color {

// An 8-bit RGB -> CMYK or CMYK -> RGB transform between two profiles. RGB
// runs R, G, B per pixel; CMYK C, M, Y, K as ink amounts (255 = full ink).
// Transforms are immutable and may be used from several threads at once.
class IccTransform {
public:
    // A null stream stands for the default profile of its side.
    static std::shared_ptr<const IccTransform> rgb_to_cmyk(Stream* rgb_profile, Stream* cmyk_profile);
    static std::shared_ptr<const IccTransform> cmyk_to_rgb(Stream* cmyk_profile, Stream* rgb_profile);

    ~IccTransform();
    IccTransform(const IccTransform&) = delete;
    IccTransform& operator=(const IccTransform&) = delete;

    void apply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const;

private:
    static std::shared_ptr<const IccTransform> make(Stream* rgb_profile, Stream* cmyk_profile, bool to_cmyk);
    explicit IccTransform(void* handle) : handle_(handle) {}
    void* handle_;
};

// A CMYK output profile (Lab PCS, version 4) made of two lookup tables that
// sample the given device models: device CMYK -> sRGB and sRGB -> device
// CMYK, components in 0..1.
using RgbToCmyk = void (*)(const double rgb[3], double cmyk[4]);
using CmykToRgb = void (*)(const double cmyk[4], double rgb[3]);
std::vector<std::uint8_t> make_cmyk_profile(RgbToCmyk to_cmyk, CmykToRgb to_rgb, std::string_view description);

// The engine's default CMYK profile: the plain formula over sRGB.
std::span<const std::uint8_t> default_cmyk_profile();

// LittleCMS's sRGB profile as bytes, stamped with the given ICC version
// (2.1 for readers that take no other).
std::vector<std::uint8_t> srgb_profile(double version);

// The description a profile gives itself (its 'desc' tag, in English where
// it has several), without control characters; empty for bytes that are no
// readable profile.
std::u16string profile_description(std::span<const std::uint8_t> profile);

}  // namespace vemora::engine::color
