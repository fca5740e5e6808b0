// A layer's identity and metadata: the creation time that its metadata
// block (shmd) keeps in the custom metadata item (cust), a versioned
// descriptor edited in place so that its other values stay, and the ids
// (lyid) that tell the layers of a document apart.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/layer.hpp"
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
// unreadable bytes become a descriptor of the time alone; a descriptor
// holding a value of a kind that is not read raises FormatException rather
// than lose it. Items are padded to four bytes, as Photoshop writes them.
std::vector<std::uint8_t> with_custom_metadata_time(std::span<const std::uint8_t> item, double seconds);

// The creation time of a metadata block: its first custom item that tells
// one (a damaged item tells none).
std::optional<double> creation_time(const MetadataBlock& block);
// Sets the time in the block's custom item, adding one when there is none.
void set_creation_time(MetadataBlock& block, double seconds);

// Gives a record that comes into a document's list an id (lyid) of its
// own when it has none or another record of the list holds the same: the
// next id the list has not used. The other records are left as they are.
void give_layer_id(LayerList& layers, Layer& layer);

}  // namespace vemora::engine::psd
