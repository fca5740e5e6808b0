// The image resources that keep one value per layer record: the link
// groups (1026) and whether each group is enabled (1072). Their values
// stand in the order the records had when they were stored; the document
// remembers that order (a stamp on each record), so that a value follows
// its record when records are inserted, removed or reordered, and a save
// writes them in the records' order as Photoshop does. Values written
// since (through the resources themselves) are taken in the records'
// current order.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vemora::engine::psd {

// 1026 in the records' current order: 0 for records it does not cover;
// nullopt when the document has no such resource (or one it cannot type).
std::optional<std::vector<std::uint16_t>> layer_group_ids(const Document& document);
// 1072 in the records' current order: 1 (enabled) for records it does not
// cover; nullopt as above.
std::optional<std::vector<std::uint8_t>> layer_groups_enabled(const Document& document);
// Writes 1026 in the records' current order (1072 is brought into that
// order too) and stamps it.
void set_layer_group_ids(Document& document, std::vector<std::uint16_t> ids);
// The records' current order becomes the order the resources are stored
// in (a document just read).
void stamp_layer_order(Document& document);

}  // namespace vemora::engine::psd
