// What an adjustment layer does to the pixels beneath it: one place for the
// per-pixel algorithm of each adjustment, used by the compositor and by
// anything that merges an adjustment into pixels.
//
// Pixels are planar floats, one plane per colour channel of the document's
// colour model as the file stores it (gray; RGB; CMYK as stored, 1 = no
// ink; Lab as encoded, 0.5 = neutral a and b), scaled to 0..1. Documents
// of 8 and 16 bits hold values on their grid (multiples of 1/255, of
// 1/32768), and the separable adjustments are then one table lookup per
// sample; 32-bit documents are computed in float.
#pragma once

#include "vemora/engine/psd/adjustment_blocks.hpp"
#include "vemora/engine/psd/adjustments.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vemora::engine::composite {

struct InvertSettings {};

using AdjustmentSettings =
    std::variant<InvertSettings, psd::ThresholdBlock, psd::PosterizeBlock, psd::LevelsBlock, psd::CurvesBlock,
                 psd::BrightnessContrastSettings, psd::ExposureBlock, psd::HueSaturationBlock, psd::VibranceSettings,
                 psd::ColorBalanceBlock, psd::BlackWhiteSettings, psd::ChannelMixerBlock, psd::PhotoFilterBlock,
                 psd::SelectiveColorBlock, psd::GradientMapBlock, psd::ColorLookupSettings>;

// The settings an adjustment layer's blocks hold; nullopt when none of its
// blocks is an adjustment applied here. Throws
// ImageLoadException when the record does not parse.
std::optional<AdjustmentSettings> adjustment_settings(const psd::TaggedBlocks& blocks);

// What the adjustments take from the document besides its mode and depth.
struct AdjustmentContext {
    // Grayscale: the light (linear) of gray values evenly spaced over 0..1,
    // from the document's profile, for the adjustments that work on light;
    // empty: a 2.2 gamma, as for RGB.
    std::shared_ptr<const std::vector<float>> gray_light;
    // The document's embedded ICC profile (null or empty: none), for
    // colour lookups through profiles.
    std::shared_ptr<const std::vector<std::uint8_t>> profile;
};

// Colour planes of `count` samples each (planes[0..channels-1]).
struct PixelRows {
    std::array<float*, 16> planes{};
    int channels = 0;
    std::size_t count = 0;
};

// An adjustment made ready for one colour mode and depth (its tables
// built once), then applied to any number of rows, from any thread.
class PreparedAdjustment {
public:
    // `lattice` false: colour adjustments are computed for each pixel,
    // for a few pixels, where sampling the lattice costs more than it saves.
    PreparedAdjustment(const AdjustmentSettings& settings, psd::ColorMode mode, int depth,
                       const AdjustmentContext& context = {}, bool lattice = true);
    ~PreparedAdjustment();
    PreparedAdjustment(const PreparedAdjustment&) = delete;
    PreparedAdjustment& operator=(const PreparedAdjustment&) = delete;

    // Empty when the adjustment applies in this colour mode; else why not
    // (the rows are then left as they are).
    const std::string& unsupported() const { return unsupported_; }
    // Empty when the result is the adjustment's own; else what is only
    // approximated.
    const std::string& approximation() const { return approximation_; }

    void apply(const PixelRows& rows) const;

    // One adjustment doing what `first` and then `then` do, with each
    // sample put on the depth's grid between them (as a compositor rounds
    // after each layer); null when the two do not fold into one. Tables
    // fold exactly; two colour lattices fold into one that is exact at its
    // points. Tables do not fold into a lattice: a steep or bent tone would
    // lose levels between the lattice points.
    static std::unique_ptr<PreparedAdjustment> fold(const PreparedAdjustment& first, const PreparedAdjustment& then);

    struct State;

private:
    PreparedAdjustment();
    std::unique_ptr<State> state_;
    std::string unsupported_, approximation_;
};

// Prepares and applies in one call (without the lattice for few pixels).
void apply_adjustment(const AdjustmentSettings& settings, const PixelRows& rows, psd::ColorMode mode, int depth,
                      const AdjustmentContext& context = {});

}  // namespace vemora::engine::composite
