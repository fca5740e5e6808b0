// The compositor reads effects, fills and strokes through the engine's one
// descriptor tree; these names keep its code short.
#pragma once

#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <span>
#include <string>

namespace vemora::engine::composite::detail {

using Descriptor = psd::descriptor::Descriptor;
using DescriptorValue = psd::descriptor::Value;

// The descriptor after `skip` bytes of block header and the u32 version
// (16). Throws FormatException when the bytes do not form one.
inline Descriptor parse_versioned_descriptor(std::span<const std::uint8_t> bytes, std::size_t skip) {
    if (bytes.size() < skip) throw FormatException("Descriptor block is too short.");
    return psd::descriptor::parse_versioned(bytes.subspan(skip));
}

}  // namespace vemora::engine::composite::detail
