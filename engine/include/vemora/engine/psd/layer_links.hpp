// Linked layers: layers that move together. The document keeps one link
// group id per layer record (record order, bottom first) in image resource
// 1026; layers of one group share a non-zero id, 0 is no group. The
// resource is written only when links change, so an untouched document
// saves its bytes as read.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemora::engine::psd {

// The group of the record at `layer`; 0 when it is in none.
std::uint16_t link_group_id(const Document& document, std::size_t layer);
// The records of group `id`, bottom first (none for 0).
std::vector<std::size_t> layers_in_link_group(const Document& document, std::uint16_t id);
// Puts the records into a new group and returns its id (one above the
// highest in use). Records leave the groups they were in.
std::uint16_t link_layers(Document& document, const std::vector<std::size_t>& layers);
// Takes the record out of its group; a group left with one layer ends.
void unlink_layer(Document& document, std::size_t layer);

}  // namespace vemora::engine::psd
