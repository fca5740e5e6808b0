// Colour lookups through a profile of their own: a device link that maps a
// colour model to itself, or an abstract profile (Lab to Lab) applied
// between two passes through the model's profile. Colours are in the
// units profiles take: gray and RGB 0..1, CMYK ink in percent, Lab L
// 0..100 with a and b about 0.
#pragma once

#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace vemora::engine::color {

class LookupTransform {
public:
    enum class Kind : std::uint8_t { DeviceLink, Abstract };

    // The lookup of `profile` for colours of `model`, whose own profile is
    // `model_profile` (empty: the model's default; CMYK has none). Throws
    // ImageLoadException when the profile does not read, and
    // NotSupportedException saying why when it cannot serve this model.
    LookupTransform(Kind kind, std::span<const std::uint8_t> profile, ColorModel model,
                    std::span<const std::uint8_t> model_profile);
    ~LookupTransform();
    LookupTransform(const LookupTransform&) = delete;
    LookupTransform& operator=(const LookupTransform&) = delete;

    // The components of a colour: 1, 3 or 4.
    int channels() const { return color_channels(model_); }
    // One colour, in place; safe from several threads at once.
    void apply(double* values) const;

private:
    ColorModel model_;
    void* handle_ = nullptr;
};

}  // namespace vemora::engine::color
