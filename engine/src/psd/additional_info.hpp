// Reading and writing the framing of tagged blocks.
#pragma once

#include "io.hpp"

#include <functional>
#include "vemora/engine/psd/tagged_blocks.hpp"

namespace vemora::engine::psd::detail {

struct BlockFraming {
    bool psb = false;
    bool section_level = false;  // padding after the length rather than inside it
    bool same_version = true;    // the document is written in the version it was read in
};

// Reads blocks until the reader's limit; bytes that do not form a block
// go to `tail`.
// Reads a block's data in place of keeping its bytes (the layer records of
// Lr16/Lr32): called with the reader at the data; returns true when it
// took the data.
using InlineReader = std::function<bool(TaggedBlock& block, std::uint64_t length)>;

// Reads blocks until the reader's limit; bytes that do not form a block
// go to `tail`.
void read_blocks(Reader& r, bool psb, TaggedBlocks& out, std::vector<std::uint8_t>& tail,
                 const InlineReader& inline_reader = {});
// True when a block header starts at `at`: a known signature, or (some
// writers sign their blocks in their own way) a printable signature and
// key with a 4-byte length that stays inside the reader's limit.
bool block_at(Reader& r, std::int64_t at);
void write_block(ByteWriter& w, const TaggedBlock& block, const BlockFraming& framing);
// Writes signature, key and length for a payload of this size; returns the
// zero bytes to write after the payload.
std::size_t write_block_header(ByteWriter& w, const TaggedBlock& block, const BlockFraming& framing,
                               std::uint64_t payload);

}  // namespace vemora::engine::psd::detail
