// The block that holds the layers of 16- and 32-bit documents (Lr16, Lr32):
// the document reads its records in place of the block's bytes, so the
// bytes are made anew from the records when they are asked for.
#pragma once

#include "vemora/engine/psd/document.hpp"

#include <cstdint>
#include <vector>

namespace vemora::engine::psd {

// The payload of the document's layer block as a save in the document's
// version writes it: the layer count, the records and their channel data.
std::vector<std::uint8_t> layer_block_data(const Document& document);

}  // namespace vemora::engine::psd
