// A channel mixer's output channel: ten bytes (five signed 16-bit values:
// the sources' percentages, then the constant), of its own or of a mixer
// layer's record; and the corrections of a selective colour range.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/cmyk_correction_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/adjustmentlayers/mixer_channel_base.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {
class MixrResource;
}

namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers {

class MixerChannelModel : public gen::MixerChannelBase {
public:
    using Data = std::array<std::uint8_t, 10>;
    Data data() const;
    void set_data(const Data& d);
    // The signed 16-bit value at `slot` (0..4; 4 is the constant).
    int16_t value(std::size_t slot) const;
    void set_value(std::size_t slot, int16_t v);

    Data own{};
    // While set: channel `index` of this mixer record.
    std::shared_ptr<layerresources::MixrResource> owner;
    int32_t index = 0;
};

class CmykCorrectionModel : public gen::CmykCorrectionBase {
public:
    std::array<int16_t, 4> plate{};  // cyan, magenta, yellow, black
};

}  // namespace vemora::interop::api::fileformats::psd::layers::adjustmentlayers
