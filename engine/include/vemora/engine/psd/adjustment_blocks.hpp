// The settings records of adjustment layers, as tagged blocks hold them:
// colour balance (blnc), brightness/contrast (brit, and CgEd as a
// descriptor), black and white (blwh, descriptor), exposure (expA),
// hue/saturation (hue2), curves (curv), levels (levl), channel mixer
// (mixr), invert (nvrt), posterize (post), vibrance (vibA, descriptor) and
// photo filter (phfl), threshold (thrs) and selective colour (selc).
//
// Every parse keeps what follows the fields it knows (`tail`: padding, or
// data of later versions), so that encode(parse(x)) == x. Parsers throw
// ImageLoadException naming the key when the bytes do not hold the record.
// The computed values an adjustment needs to be applied (curve tables,
// level mappings) are in adjustments.hpp, shared with the compositor.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::psd {

using Bytes = std::vector<std::uint8_t>;

// blnc: per tonal range (shadows, midtones, highlights) the cyan-red,
// magenta-green and yellow-blue balances, then the luminosity flag.
struct ColorBalanceBlock {
    std::array<std::array<std::int16_t, 3>, 3> ranges{};  // [range][axis]
    std::uint8_t preserve_luminosity = 1;
    Bytes tail{0};  // pads the record to a multiple of four
};
ColorBalanceBlock parse_color_balance(std::span<const std::uint8_t> data);
Bytes encode(const ColorBalanceBlock& b);

// brit: the legacy brightness/contrast record.
struct BrightnessContrastBlock {
    std::int16_t brightness = 0;
    std::int16_t contrast = 0;
    std::int16_t mean = 127;
    std::uint8_t lab = 0;
    Bytes tail{0};
};
BrightnessContrastBlock parse_brightness_contrast(std::span<const std::uint8_t> data);
Bytes encode(const BrightnessContrastBlock& b);

// expA
struct ExposureBlock {
    std::uint16_t version = 1;
    float exposure = 0, offset = 0, gamma = 1;
    Bytes tail{0, 0};
};
ExposureBlock parse_exposure(std::span<const std::uint8_t> data);
Bytes encode(const ExposureBlock& b);

// hue2: the colorize values, the master values and six ranges, each with
// four borders (most left, left, right, most right) and its own values.
struct HueRange {
    std::array<std::int16_t, 4> borders{};
    std::int16_t hue = 0, saturation = 0, lightness = 0;
    friend bool operator==(const HueRange&, const HueRange&) = default;
};
struct HueSaturationBlock {
    std::uint16_t version = 2;
    std::uint8_t colorize = 0;
    std::uint8_t reserved = 0;
    std::array<std::int16_t, 3> colorization{};  // hue, saturation, lightness
    std::array<std::int16_t, 3> master{};
    std::vector<HueRange> ranges;  // six
    Bytes tail;
    // The values the adjustment applies: the colorization ones while it
    // colorizes, else the master ones.
    std::array<std::int16_t, 3>& active() { return colorize ? colorization : master; }
    const std::array<std::int16_t, 3>& active() const { return colorize ? colorization : master; }
};
// The six ranges a new record starts with (reds, yellows, greens, cyans,
// blues, magentas), as Photoshop writes them.
std::vector<HueRange> default_hue_ranges();
HueSaturationBlock parse_hue_saturation(std::span<const std::uint8_t> data);
Bytes encode(const HueSaturationBlock& b);
// A range as 14 bytes: the borders, then hue, saturation, lightness.
HueRange parse_hue_range(std::span<const std::uint8_t> data);
Bytes encode(const HueRange& r);

// curv: a curve per channel, as points (input x, output y; stored output
// first) or as a 256-entry table. The first list names its channels by a
// bit set (version 1) or counts them (version 4); the 'Crv ' section that
// follows in version 1 lists every channel with its id.
struct CurvePoint {
    std::uint16_t x = 0, y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};
struct CurveChannel {
    std::uint16_t id = 0;
    std::vector<CurvePoint> points;         // continuous form
    std::array<std::uint8_t, 256> table{};  // discrete form
    friend bool operator==(const CurveChannel&, const CurveChannel&) = default;
};
struct CurvesBlock {
    std::uint8_t discrete = 0;
    std::uint16_t version = 1;
    std::uint32_t channel_bits = 0;  // version 1: bit i = channel i listed; version 4: the count
    std::vector<CurveChannel> first;
    std::optional<std::uint16_t> extra_version;  // the 'Crv ' section, when present
    std::vector<CurveChannel> extra;
    Bytes tail;

    // The channels as the record lists them in full (the 'Crv ' section,
    // else the first list).
    const std::vector<CurveChannel>& channels() const { return extra_version ? extra : first; }
    // Replaces (or adds, at the end) the channel of index `index` of
    // channels() in both lists, so that both stay consistent.
    void set_channel(std::size_t index, const CurveChannel& channel);
};
// A record of `count` channels (ids 0..count-1), each the identity.
CurvesBlock new_curves(std::size_t count, bool discrete);
CurvesBlock parse_curves(std::span<const std::uint8_t> data);
Bytes encode(const CurvesBlock& b);

// levl: a level record per channel (29 in the fixed part, more after the
// 'Lvls' marker): input floor and ceiling, output floor and ceiling, and
// the gamma times 100.
struct LevelRecord {
    std::int16_t input_floor = 0, input_ceiling = 255, output_floor = 0, output_ceiling = 255;
    std::int16_t gamma = 100;
    friend bool operator==(const LevelRecord&, const LevelRecord&) = default;
};
struct LevelsBlock {
    std::uint16_t version = 2;
    std::vector<LevelRecord> records = std::vector<LevelRecord>(29);
    std::optional<std::uint16_t> extra_version;  // the 'Lvls' section
    // The count the section declared when it is below 29 (it counts the
    // fixed records too, so it names none of its own): written back as read.
    std::optional<std::uint16_t> short_count;
    Bytes tail;
};
LevelsBlock parse_levels(std::span<const std::uint8_t> data);
Bytes encode(const LevelsBlock& b);

// mixr: version, monochrome, then per output channel its settings as 10
// bytes (five int16: the sources' percentages and the constant).
struct ChannelMixerBlock {
    std::uint16_t version = 1;
    std::uint16_t monochrome = 0;
    std::vector<std::array<std::uint8_t, 10>> channels;  // four in the records Photoshop writes
    Bytes tail;
};
constexpr std::size_t kMixerChannelSize = 10;
ChannelMixerBlock parse_channel_mixer(std::span<const std::uint8_t> data);
Bytes encode(const ChannelMixerBlock& b);

// post: the number of levels (2..255), padded.
struct PosterizeBlock {
    std::int16_t levels = 4;
    Bytes tail{0, 0};
};
PosterizeBlock parse_posterize(std::span<const std::uint8_t> data);
Bytes encode(const PosterizeBlock& b);

// phfl: version 2 holds the colour as a colour space and four components,
// version 3 as XYZ in 16.16 fixed point; then the density (percent) and
// the luminosity flag.
struct PhotoFilterBlock {
    std::uint16_t version = 3;
    std::array<std::int32_t, 3> xyz{};  // version 3, 16.16 fixed point
    std::int16_t color_space = 7;       // version 2 (7: Lab)
    std::array<std::int16_t, 4> components{};
    std::int32_t density = 25;
    std::uint8_t preserve_luminosity = 1;
    Bytes tail{0};  // pads a version 3 record to a multiple of four (version 2 takes three)
};
PhotoFilterBlock parse_photo_filter(std::span<const std::uint8_t> data);
Bytes encode(const PhotoFilterBlock& b);

// thrs: the level (1..255) at and above which pixels turn white, padded.
struct ThresholdBlock {
    std::int16_t level = 128;
    Bytes tail{0, 0};
};
ThresholdBlock parse_threshold(std::span<const std::uint8_t> data);
Bytes encode(const ThresholdBlock& b);

// selc: version, method (0 relative, 1 absolute), then ten corrections of
// cyan, magenta, yellow and black in percent: the first is unused, then
// reds, yellows, greens, cyans, blues, magentas, whites, neutrals, blacks.
struct SelectiveColorBlock {
    std::uint16_t version = 1;
    std::uint16_t method = 0;
    std::array<std::array<std::int16_t, 4>, 10> corrections{};
    Bytes tail;
};
constexpr std::size_t kSelectiveColorRanges = 9;  // the corrections after the unused first
SelectiveColorBlock parse_selective_color(std::span<const std::uint8_t> data);
Bytes encode(const SelectiveColorBlock& b);

// CgEd, blwh, vibA are descriptor blocks (effect_blocks.hpp).
// The descriptor of a new record of one of these keys, with the items
// Photoshop writes for its defaults.
DescriptorBlock new_descriptor_block(FourCC key);

}  // namespace vemora::engine::psd
