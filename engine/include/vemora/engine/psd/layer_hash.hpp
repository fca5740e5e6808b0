// Hashes of a layer that stay the same across loads and saves (they read
// decoded samples and record fields, never stored bytes), for telling
// whether two layers, or one layer before and after an edit, differ.
#pragma once

#include "vemora/engine/psd/layer.hpp"

#include <cstdint>

namespace vemora::engine::psd {

// Every channel: its id, its size and depth, and its samples.
std::uint32_t layer_channels_hash(const Layer& layer);
// How the layer blends: blend mode, opacity, fill opacity, clipping, the
// visibility and transparency-protection flags and the blending ranges.
std::uint32_t layer_blending_hash(const Layer& layer);
// What the layer shows: its bounds, its colour and transparency samples,
// and its mask (fields and samples).
std::uint32_t layer_content_hash(const Layer& layer);
// The pixels the layer paints, its mask aside: its bounds and its colour and
// transparency samples.
std::uint32_t layer_painted_hash(const Layer& layer);
// The tagged blocks, each its key and payload, in order.
std::uint32_t layer_blocks_hash(const Layer& layer);
// What a text layer shows and the text it is drawn from: the fields of
// layer_content_hash and the type tool block (TySh) payload.
std::uint32_t drawn_text_hash(const Layer& layer);

}  // namespace vemora::engine::psd
