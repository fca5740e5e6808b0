// Tagged blocks of fills, effects, the gradient map and filter-effect masks,
// as typed records.
//
// Each parse_* reads the block's payload (the bytes its length counts),
// bounds-checked, and throws ImageLoadException naming the block when the
// bytes do not fit. Each encode writes the payload back; a record parsed
// and encoded unchanged gives back the bytes it was read from (bytes after
// the known fields are kept in `tail`).
//
// The one-byte blocks (iOpa, clbl, infx, knko) are ByteValueBlock of
// tagged_blocks.hpp: one codec serves the layer record and the resources.
#pragma once

#include "vemora/engine/psd/channel.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/types.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::psd {

// SoCo, PtFl, GdFl and the adjustments CgEd, blwh, vibA: a u32 descriptor
// version (16) and the descriptor, then what follows it.
struct DescriptorBlock {
    std::uint32_t version = 16;
    descriptor::Descriptor body;
    std::vector<std::uint8_t> tail;
};
DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, const char* key);
DescriptorBlock parse_descriptor_block(std::span<const std::uint8_t> bytes, FourCC key);
std::vector<std::uint8_t> encode(const DescriptorBlock& block);

// lfx2, lfxs, lmfx: a u32 object-effects version (0), a u32 descriptor
// version (16) and the descriptor.
struct EffectsBlock {
    std::uint32_t version = 0;
    std::uint32_t descriptor_version = 16;
    descriptor::Descriptor body;
    std::vector<std::uint8_t> tail;
};
EffectsBlock parse_effects_block(std::span<const std::uint8_t> bytes, const char* key);
std::vector<std::uint8_t> encode(const EffectsBlock& block);

// grdm: the gradient of a gradient-map adjustment.
struct GradientMapBlock {
    struct ColorStop {
        std::uint32_t location = 0;   // 0..4096
        std::uint32_t midpoint = 50;  // percent
        std::uint16_t color_space = 0;
        std::array<std::uint16_t, 4> color{};
        std::uint16_t reserved = 0;
    };
    struct TransparencyStop {
        std::uint32_t location = 0;
        std::uint32_t midpoint = 50;
        std::uint16_t opacity = 0;
    };
    std::uint16_t version = 1;
    std::uint8_t reversed = 0;
    std::uint8_t dithered = 0;
    // Version 3 names how the stops blend (a four-character code, 'Gcls'
    // classic, 'Perc' perceptual, 'Lnr ' linear, 'Smoo' smooth); older
    // versions blend the classic way.
    std::uint32_t interpolation_method = 0x47636C73;
    std::u16string name;
    std::vector<ColorStop> color_stops;
    std::vector<TransparencyStop> transparency_stops;
    std::uint16_t expansion_count = 2;
    std::uint16_t interpolation = 4096;
    std::uint16_t length = 32;
    std::uint16_t mode = 0;  // 0 solid, 1 noise
    std::uint32_t random_seed = 0;
    std::uint16_t show_transparency = 0;
    std::uint16_t use_vector_color = 0;
    std::uint32_t roughness = 0;
    std::uint16_t color_model = 0;
    std::array<std::uint16_t, 4> minimum_color{};
    std::array<std::uint16_t, 4> maximum_color{};
    std::uint16_t reserved = 0;
    std::vector<std::uint8_t> tail;  // bytes after the known fields
};
GradientMapBlock parse_gradient_map(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const GradientMapBlock& block);

// FXid, FEid: the masks of filter effects. A channel's data stays as
// stored (compression word, then the compressed bytes).
struct FilterEffectChannel {
    bool written = false;
    std::uint16_t compression = 0;
    std::vector<std::uint8_t> data;  // after the compression word
    bool has_compression = false;    // a written channel of length 0 has no compression word
    // The word that says the channel is written, as stored: files hold 1,
    // but any other non-zero value means the same and writes back as read.
    std::uint32_t written_flag = 1;
};
struct FilterEffectMask {
    std::string id;  // the Pascal string as stored
    std::uint32_t version = 1;
    Rect rect;
    std::uint32_t depth = 8;
    std::uint32_t max_channels = 0;
    std::vector<FilterEffectChannel> channels;  // max_channels + 2: colour channels, then the two masks
    std::vector<std::uint8_t> tail;             // bytes the record's length counts after the channels
    // After the record: a flag byte and, when set, the extra plane (its
    // bounds and data).
    bool has_flag = true;
    bool has_extra = false;
    // The flag byte as stored: any non-zero value means the plane follows,
    // and writes back as read.
    std::uint8_t extra_flag = 1;
    Rect extra_rect;
    FilterEffectChannel extra;
};
struct FilterEffectsBlock {
    std::uint32_t version = 3;
    std::vector<FilterEffectMask> masks;
    std::vector<std::uint8_t> tail;  // after the length the block states (padding)
};
FilterEffectsBlock parse_filter_effects(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const FilterEffectsBlock& block);
// The bytes of one mask record after its id, version and length: the
// channels and the extra plane.
std::uint64_t encoded_length(const FilterEffectMask& mask);
// The samples (native byte order) of a written channel of a mask record,
// or of its extra plane, over a rectangle of `format`'s size, decoded by
// its compression; packed rows are counted in four bytes in either
// version; short raw data reads as zeros past its end, as a layer's
// channels do. Throws FormatException for a channel without pixels, and
// the channel decoders' exceptions for packed data that does not fill the
// plane.
std::vector<std::uint8_t> decode_plane(const FilterEffectChannel& channel, const PlaneFormat& format);
// The extra plane of the record whose id is `id`, found in the bytes of a
// filter-effects block by walking the records' heads: nothing of the
// other records is copied, and a record that runs past the block ends the
// walk rather than failing it, so one bad record spoils no other. None
// when no record of that id holds the plane.
struct FilterEffectPlane {
    std::uint32_t depth = 8;  // the record's
    Rect rect;
    std::uint16_t compression = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // after the compression word
};
std::optional<FilterEffectPlane> find_filter_effect_plane(std::span<const std::uint8_t> block, std::string_view id);
// Moves the bounds of the record whose id is `id`, and of its extra
// plane, by whole pixels in the bytes of a filter-effects block: only the
// bytes of those bounds change, found by walking the records' heads as
// find_filter_effect_plane does (records of the same id all move). False,
// the bytes untouched, when the block holds no such record, that record
// cannot be read whole or an edge would leave the 32-bit range.
bool move_filter_effect_record(std::span<std::uint8_t> block, std::string_view id, std::int32_t dx, std::int32_t dy);
// Rows of such a plane over a rectangle of `format`'s size, decoded as
// they are read; throws as decode_plane.
std::unique_ptr<ChannelRowReader> plane_rows(const FilterEffectPlane& plane, const PlaneFormat& format);
// Whether a plane of `format` has no negative side and decodes to at most
// `limit` bytes, told without a product that could wrap.
bool plane_fits(const PlaneFormat& format, std::uint64_t limit);

// lrFX, the legacy effects block: a u16 version, a u16 count, then records
// of a signature, a key ('cmnS', 'dsdw', 'oglw', ...), a u32 size and the
// body. Each record's key and where its body lies in the block; a record
// whose size runs past the block ends the list.
struct LegacyEffectRecord {
    std::string key;
    std::size_t offset = 0, size = 0;
};
std::vector<LegacyEffectRecord> legacy_effect_records(std::span<const std::uint8_t> bytes);

// The legacy block as its records, to be edited and written back byte for
// byte: the count as stated, each record's signature, key and body, and
// any bytes too few for another record. Throws FormatError when a record
// runs past the block.
struct LegacyEffectsBlock {
    struct Record {
        std::string signature = "8BIM", key;
        std::vector<std::uint8_t> body;
    };
    std::uint16_t version = 0, count = 0;
    std::vector<Record> records;
    std::vector<std::uint8_t> tail;
};
LegacyEffectsBlock parse_legacy_effects(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const LegacyEffectsBlock& block);

}  // namespace vemora::engine::psd
