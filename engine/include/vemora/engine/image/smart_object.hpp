// Smart-object layers drawn from their contents: the contents decoded,
// placed on the corners of the layer's smart-object record (through its
// warp), and written into the record's channels.
#pragma once

#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vemora::engine::image {

// Throws InvalidOperationException for a record without a smart-object
// record or transform, the decoders' exceptions for contents no decoder
// reads, and NotImplementedException for a warp the engine cannot shape.
void render_smart_object(const psd::Document& document, psd::Layer& record, std::span<const std::uint8_t> contents);

// A smart-object layer record made of the layers at `indices` (pixel
// layers of `document`): their appearance together, over the box of their
// extents, becomes contents embedded as a PNG in a new linked-file record
// of the document, placed upright on that box and drawn. The record is
// named after the topmost of them and is not inserted. Throws
// ArgumentException for no layers, an index out of range or a group.
psd::Layer smart_object_of_layers(psd::Document& document, std::span<const std::size_t> indices);

// Pixels as a file to embed: a PNG of their RGBA form.
std::vector<std::uint8_t> embedded_png(const Raster& pixels);

}  // namespace vemora::engine::image
