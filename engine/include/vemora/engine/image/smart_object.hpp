// Smart-object layers drawn from their contents: the contents decoded,
// placed on the corners of the layer's smart-object record (through its
// warp), and written into the record's channels.
#pragma once

#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/layer.hpp"
#include "vemora/engine/psd/linked_files.hpp"
#include "vemora/engine/raster.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vemora::engine::image {

class LayerImage;

// The record's smart filters are drawn over the placed contents, shown as
// far as the layer's filter mask says.
// Throws InvalidOperationException for a record without a smart-object
// record or transform, the decoders' exceptions for contents no decoder
// reads, and NotImplementedException for a warp the engine cannot shape.
// A warp is cut into `subdivision` cells a patch side (0: as the size of
// the result asks).
void render_smart_object(const psd::Document& document, psd::Layer& record, std::span<const std::uint8_t> contents,
                         int subdivision = 0);

// A smart-object layer record made of the layers at `indices` (pixel
// layers of `document`): their appearance together, over the box of their
// extents, becomes contents embedded as a PNG in a new linked-file record
// of the document, placed upright on that box and drawn. The record is
// named after the topmost of them and is not inserted. Throws
// ArgumentException for no layers, an index out of range or a group.
psd::Layer smart_object_of_layers(psd::Document& document, std::span<const std::size_t> indices);

// A smart-object layer on its own whose contents are `contents` (a file of
// any format the decoders read, embedded): placed upright at its own size
// at the origin and drawn. Its linked-file record stands in the layer's
// private document and goes with the layer into the document it is added
// to. Throws NotSupportedException for a file of no format a smart object
// can embed, and the decoders' exceptions for one they cannot read.
std::shared_ptr<LayerImage> smart_object_of_contents(std::vector<std::uint8_t> contents);

// The file type a linked-file record names for the file `bytes`, by its
// signature; nullopt for none a smart object embeds.
std::optional<psd::FourCC> contents_file_type(std::span<const std::uint8_t> bytes);

// The block of the document's records for a file of `kind`: for an
// embedded one the first of 'lnk2', 'lnk3', 'lnkD' it has ('lnk2' when
// none), for a linked one 'lnkE'.
psd::FourCC linked_files_key(const psd::Document& document, psd::FourCC kind);
// Adds `file` to the document's block for its kind (made when absent).
void add_linked_file(psd::Document& document, psd::LinkedFile file);

// `record` moves or is copied from `from` into `to`: the linked-file
// records its smart-object and placed-layer records name join `to` under
// fresh ids, which the records then name. Names of records `from` does
// not hold stay as they are.
void carry_linked_files(const psd::Document& from, psd::Document& to, psd::Layer& record);

// Pixels as a file to embed: a PNG of their RGBA form.
std::vector<std::uint8_t> embedded_png(const Raster& pixels);

}  // namespace vemora::engine::image
