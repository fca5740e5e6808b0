// The blocks that hold the layer records of 16- and 32-bit documents.
#include "api/image/stream_container.hpp"
#include "api/layerresources/layer_property_resources.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_16_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_32_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lr_xx_resource_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_model.hpp"
#include "vemora/engine/psd/layer_block.hpp"

#include <algorithm>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

namespace epsd = engine::psd;
namespace rb = resource_blocks;

namespace {

constexpr epsd::FourCC kLr16 = epsd::fourcc("Lr16");
constexpr epsd::FourCC kLr32 = epsd::fourcc("Lr32");

// The constant exists for its initializer, which registers both makers during static
// initialization.
const bool kinds_registered =
    rb::register_kinds({{kLr16, &make_layer_resource<Lr16Resource>}, {kLr32, &make_layer_resource<Lr32Resource>}});

// A layer info without layers: a layer count of zero, padded to four bytes.
epsd::TaggedBlock empty_layers(epsd::FourCC key) {
    // get_Layers recognizes these zero bytes as a block without layers, even when no document is
    // attached.
    return rb::block_of(key, std::vector<std::uint8_t>(4, 0));
}

epsd::FourCC storage_key(epsd::LayerStorage s) {
    // Zero stands for a document whose layers are in neither block; hold_layer_blocks stops on it.
    return s == epsd::LayerStorage::Lr16 ? kLr16 : s == epsd::LayerStorage::Lr32 ? kLr32 : 0;
}

}  // namespace

void hold_layer_blocks(const std::shared_ptr<psd::PsdImage>& image,
                       const Array<std::shared_ptr<LayerResource>>& resources) {
    const epsd::FourCC key = storage_key(image->document().layer_storage());
    if (key == 0) return;
    for (const std::shared_ptr<LayerResource>& r : resources.items)
        if (auto block = std::dynamic_pointer_cast<LrXxResource>(r); block && block->block().key == key) {
            // Only the first block whose key matches the document's storage is tied to the
            // document. An Lr16 block in a document stored as Lr32 keeps its own bytes.
            block->hold_document(image);
            return;
        }
}

// Works on a copy, so the resource's own block isn't changed. With a document the data is
// generated from its current layers; without one the stored bytes are returned.
epsd::TaggedBlock LrXxResourceModel::filled_block() const {
    epsd::TaggedBlock b = block();
    if (document_) b.data = epsd::layer_block_data(document_->document());
    return b;
}

void LrXxResource::call_000_Save(const std::shared_ptr<StreamContainer>& stream_container, int32_t psd_version) {
    if (!document()) return LayerResource::call_000_Save(stream_container, psd_version);
    // The generated bytes go into a detached resource, and the qualified call picks the base
    // class's writer for it directly.
    LayerResourceModel::detached(filled_block(), psd_version)
        ->LayerResource::call_000_Save(stream_container, psd_version);
}

std::shared_ptr<Array<std::shared_ptr<Layer>>> LrXxResource::get_Layers() {
    // A tied block answers from the document, never from its own bytes, which may be out of date.
    if (document()) return document()->get_Layers();
    const std::vector<std::uint8_t>& data = block().data;
    // Also true for an empty payload, as all_of holds for an empty range, so that too gives an
    // empty array.
    if (std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0; }))
        return std::make_shared<Array<std::shared_ptr<Layer>>>();
    throw engine::NotImplementedException(
        "The layers of a layer block that belongs to no document are not read; the document's own block gives "
        "its layers.");
}
void LrXxResource::set_Layers(const std::shared_ptr<Array<std::shared_ptr<Layer>>>& v) {
    if (!document())
        throw engine::NotImplementedException(
            "Layers are written into a layer block only through its document; this block belongs to none.");
    // The block's own bytes stay as they are; filled_block picks up the new layers at the next
    // save or length query.
    document()->set_Layers(v);
}

int32_t LrXxResource::get_Length() {
    // With a document attached, each call encodes the layers again to measure them, so the length
    // follows edits.
    return static_cast<int32_t>(filled_block().data.size());
}

std::shared_ptr<Lr16Resource> Lr16Resource::ctor_000_Lr16Resource() {
    return rb::made<Lr16Resource>(empty_layers(kLr16));
}
int32_t Lr16Resource::getsa_TypeToolKey() {
    return rb::key_code(kLr16);
}

std::shared_ptr<Lr32Resource> Lr32Resource::ctor_000_Lr32Resource() {
    return rb::made<Lr32Resource>(empty_layers(kLr32));
}
int32_t Lr32Resource::getsa_TypeToolKey() {
    return rb::key_code(kLr32);
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
