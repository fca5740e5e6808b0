// Live references to the descriptors of a layer record's blocks: its
// effects (lfx2) and its descriptor-bodied blocks (SoCo, GdFl, PtFl, vscg).
#pragma once

#include "vemora/engine/psd/descriptor_ref.hpp"
#include "vemora/engine/psd/types.hpp"

#include <functional>
#include <memory>

namespace vemora::engine::image {

class LayerImage;

// The effects descriptor of a layer's lfx2 block; the block is made on the
// first edit (holding the effects of the layer's legacy block, when it has
// one and no lfx2), and every edit marks the document's composite stale.
// The legacy block's records follow each edit of the kinds they hold.
psd::Ref layer_effects_ref(std::shared_ptr<LayerImage> image);
// The descriptor of a descriptor-bodied block (SoCo, GdFl, PtFl) of a
// layer, made with `made_body` when the layer has none. The versioned
// descriptor starts `offset` bytes into the block's data (the content key
// of a vscg block); the bytes before it are kept as they are.
psd::Ref layer_block_ref(std::shared_ptr<LayerImage> image, psd::FourCC key,
                         std::function<psd::descriptor::Descriptor()> made_body, std::size_t offset = 0);

}  // namespace vemora::engine::image
