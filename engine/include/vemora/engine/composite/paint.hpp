// What layers paint with besides their pixels: the fill of a fill or shape
// layer, the layer effects and the vector stroke, each a descriptor in one
// of the layer's blocks, and the document's patterns they name; and a
// change of the colours they paint, made as a document-wide operation
// makes it to the layers' pixels.
#pragma once

#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/raster.hpp"

#include <cstddef>
#include <functional>
#include <vector>

namespace vemora::engine::composite {

// A block of a layer holding a descriptor the layer paints from: its key
// and where the versioned descriptor starts in its data.
struct PaintBlock {
    psd::FourCC key;
    std::size_t offset;
};
// The paint blocks the layer holds: its fill (of a fill or shape layer),
// its object-based effects (lmfx, lfx2, lfxs) and its vector stroke (vstk).
std::vector<PaintBlock> paint_blocks(const psd::Layer& layer);

// Edits the descriptor of one of the layer's paint blocks: `edit` returns
// whether it changed it, and the block then holds it written anew, the
// bytes before and after it kept. False when nothing changed or the block
// is absent or cannot be read.
bool edit_paint_descriptor(psd::Layer& layer, const PaintBlock& where,
                           const std::function<bool(psd::descriptor::Descriptor&)>& edit);

// A change of each pixel's colour (grayscale, brightness, a threshold, ...)
// made to what the layers paint with. Every colour of their paint blocks
// (effect, fill and stroke colours, gradient stops, a bevel's highlight and
// shadow) is taken into the document's colour space as the compositor takes
// it, goes through `operation` as one opaque pixel of `model` at the
// document's depth, and is stored back, when it changed, as a colour of the
// document's own model; the legacy effects block (lrFX) follows the
// layer's effects, or is mapped itself where the layer keeps no other. The
// document's patterns of 8-bit pixels (in any of its lists) of the modes
// the compositor reads exactly (RGB, grey, indexed) go through `operation`
// as their pixels, and the
// layers drawn from a changed pattern are drawn anew. A noise gradient,
// whose random colours no limits hold after the change, becomes the solid
// gradient of the colours it paints, each mapped. Left as they are: a
// colour-book colour, patterns of other modes and depths, and blocks that
// cannot be read.
void map_paint(psd::Document& document, ColorModel model, const std::function<Raster(const Raster&)>& operation);

}  // namespace vemora::engine::composite
