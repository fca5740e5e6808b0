// The blocks that hold the layer records of 16- and 32-bit documents.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_xx_resource_base.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd {
class PsdImage;
}

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// A document's own layer block stands for the document's layers: the
// document reads the records in place of the block's bytes, and writes the
// bytes anew from them.
class LrXxResourceModel : public gen::LrXxResourceBase {
public:
    void hold_document(std::shared_ptr<psd::PsdImage> image) { document_ = std::move(image); }
    const std::shared_ptr<psd::PsdImage>& document() const { return document_; }
    // The block with the bytes it stands for.
    engine::psd::TaggedBlock filled_block() const;

private:
    std::shared_ptr<psd::PsdImage> document_;
};

// Gives the layer block among a document's resources its document.
void hold_layer_blocks(const std::shared_ptr<psd::PsdImage>& image,
                       const Array<std::shared_ptr<LayerResource>>& resources);

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
