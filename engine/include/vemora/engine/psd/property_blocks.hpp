// Layer-property records besides the ones the shared block table reads:
// the creation time kept in the custom metadata item of a layer's
// metadata block, the metadata-list item, and the artboard records. Each
// of these holds a versioned descriptor, which is kept as read and edited
// in place, so an untouched record writes back byte for byte.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/tagged_blocks.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::psd {

// Keys of the items of a metadata block (shmd).
constexpr FourCC custom_metadata_key = fourcc("cust");
constexpr FourCC metadata_list_key = fourcc("mlst");

// The creation time (seconds since 1970-01-01 UTC) that a custom metadata
// item's bytes hold, if they hold one. Throws FormatException on bytes that
// are no versioned descriptor.
std::optional<double> custom_metadata_time(std::span<const std::uint8_t> item);
// The item's bytes with the time set, the other values kept. Empty or
// unreadable bytes become a descriptor of the time alone. Items are padded
// to four bytes, as Photoshop writes them.
std::vector<std::uint8_t> with_custom_metadata_time(std::span<const std::uint8_t> item, double seconds);

// The creation time of a metadata block: its first custom item that tells
// one (a damaged item tells none).
std::optional<double> creation_time(const MetadataBlock& block);
// Sets the time in the block's custom item, adding one when there is none.
void set_creation_time(MetadataBlock& block, double seconds);

// A record whose body is a versioned descriptor (mlst, artb, artd, abdd):
// the version word and the descriptor, with the bytes after it that the
// descriptor does not take (padding) kept for the writer.
struct DescriptorRecord {
    std::uint32_t version = 16;
    descriptor::Descriptor body;
    std::vector<std::uint8_t> tail;
};
// Throws FormatException on bytes that are no versioned descriptor.
DescriptorRecord parse_descriptor_record(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> encode(const DescriptorRecord& record);

// The artboard background of an artb record: its kind (1 white, 2 black,
// 3 transparent, 4 other) and colour (RGB, 0 to 255 each).
struct ArtboardBackground {
    std::int32_t type = 1;
    std::array<double, 3> rgb{255, 255, 255};
};
ArtboardBackground artboard_background(const descriptor::Descriptor& artboard);
void set_artboard_background(descriptor::Descriptor& artboard, const ArtboardBackground& background);
// The descriptor of a new artboard record of `key` (artb, artd, abdd).
descriptor::Descriptor new_artboard(FourCC key);

}  // namespace vemora::engine::psd
