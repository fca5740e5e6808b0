// Layer over the engine's layer image: one record of a document (or of a
// layer's private document while it belongs to none), its channels seen as
// RGBA pixels, so that the raster image members of the bases work on the
// layer's pixels. The record is shared with the document: a Layer stays
// the same layer while records are added, removed or reordered around it.
#pragma once

#include "gen/interop/image/raster_cached_image_model.hpp"
#include "gen/interop/layers/fileformats/psd/layers/i_layer_resource_loader_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resource_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_resources_registry_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layereffects/blending_options_base.hpp"
#include "vemora/engine/image/layer_image.hpp"

#include <functional>
#include <memory>
#include <utility>

namespace vemora::interop::api::fileformats::psd {
class PsdImage;
}
namespace vemora::engine::psd {
class DescriptorRef;  // vemora/engine/psd/descriptor_ref.hpp
}
namespace vemora::interop::api::styling {
using DescriptorSite = engine::psd::DescriptorRef;
}

namespace vemora::interop::api::fileformats::psd::layers {

class Layer;

class LayerModel : public gen::LayerBase {
public:
    using Engine = engine::image::LayerImage;

    LayerModel() = default;
    explicit LayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }

    // The model of a record of a document, of the most derived layer class
    // a maker knows for it (the layer kinds add theirs), else Layer. The
    // document's model hands these out (one per record).
    static std::shared_ptr<Layer> of(std::shared_ptr<Engine> image);
    using Maker = std::function<std::shared_ptr<Layer>(const std::shared_ptr<Engine>&)>;
    // Makers are asked last-registered first; one answers null for records
    // it does not model.
    static void add_maker(Maker maker);

    // The engine layer image (subclasses' models made with the default
    // constructor attach theirs).
    Engine& layer_image() const { return static_cast<Engine&>(image()); }
    const std::shared_ptr<Engine> layer_image_ref() const { return std::static_pointer_cast<Engine>(image_ref()); }
    // The layer record, with the pixels edited so far written into its
    // channels.
    engine::psd::Layer& record() const { return layer_image().record(); }
    const std::shared_ptr<engine::psd::Layer>& record_ref() const { return layer_image().record_ref(); }
    // The document the record belongs to: the owning document, or the
    // private one of a layer in none.
    engine::psd::Document* document() const { return layer_image().document().get(); }
    const std::shared_ptr<engine::psd::Document>& document_ref() const { return layer_image().document(); }

    // The record's channels or bounds changed other than through the
    // pixels: the pixels are read again, and the owning document's
    // composite is computed anew.
    void record_changed();
    // Something of the record that shows changed (opacity, blend mode,
    // visibility, ...): the owning document's composite is computed anew.
    void appearance_changed();
    // What the record's resources call when they edit a block of it: the
    // composite of the document the layer is in is computed anew.
    std::function<void()> shown_changed() const;

    // The owning document's model, while the layer is in one.
    std::shared_ptr<psd::PsdImage> owner() const { return owner_.lock(); }
    // The layer is in `owner`'s document from now on (null: in none); its
    // members, and those of what it hands out, go through that document's
    // guard meanwhile.
    void set_owner(const std::shared_ptr<psd::PsdImage>& owner);
    std::shared_ptr<Image> containing_image() override;

protected:
    void attach(std::shared_ptr<Engine> image) { image_ = std::move(image); }

private:
    std::weak_ptr<psd::PsdImage> owner_;
};

class LayerResource;

// A layer resource over a tagged block: the block of a record or of the
// document's section-level blocks while it is attached (the first block
// of its key there, read and written in place), else a block of its own.
class LayerResourceModel : public gen::LayerResourceBase {
public:
    LayerResourceModel() = default;

    // A resource over the block of `key` in `blocks`, which `owner` keeps
    // alive.
    // `plain`: a LayerResource of the block's bytes, whatever its key.
    static std::shared_ptr<LayerResource> attached(std::shared_ptr<void> owner, engine::psd::TaggedBlocks* blocks,
                                                   engine::psd::FourCC key, int psd_version, bool plain = false);
    // A resource of a block of its own.
    static std::shared_ptr<LayerResource> detached(engine::psd::TaggedBlock block, int psd_version);

    // The block as it stands now.
    const engine::psd::TaggedBlock& block() const;
    engine::psd::TaggedBlock& edit_block();
    // The list the block is in, for edits that write it once, when it is
    // next read: the record's or the document's while attached and the
    // block is there, else the resource's own list of that one block.
    engine::psd::TaggedBlocks& edit_blocks();
    // The resource keeps a copy of its block from now on.
    void detach();
    void attach(std::shared_ptr<void> owner, engine::psd::TaggedBlocks* blocks, std::function<void()> on_change = {});
    bool movable() const override { return true; }
    int psd_version() const { return psd_version_; }
    // A setter changed the block: what it shows (a record's vector mask,
    // say) is drawn anew.
    void changed() const;
    // The resource holds `block` of its own from now on (a constructor's
    // record, or a block read from a stream).
    void reset(engine::psd::TaggedBlock block, int psd_version);

private:
    std::shared_ptr<void> owner_;
    engine::psd::TaggedBlocks* blocks_ = nullptr;
    engine::psd::FourCC key_ = 0;
    // The resource's own block, the one item of its list.
    const engine::psd::TaggedBlock& own() const { return std::as_const(own_).items().front(); }
    void set_own(engine::psd::TaggedBlock block);
    engine::psd::TaggedBlocks own_ = empty_own();
    static const engine::psd::TaggedBlocks& empty_own();
    int psd_version_ = 1;
    std::function<void()> on_change_;  // while attached: the owner's composite is computed anew
};

// The class that stands for blocks of a key, made empty.
using LayerResourceMaker = std::shared_ptr<LayerResource> (*)();
template <class T>
std::shared_ptr<LayerResource> make_layer_resource() {
    return std::make_shared<T>();
}
// Registers `make` for blocks of `key`, from a namespace-scope initialiser:
//   const bool luni_kind = register_layer_resource_kind(engine::psd::fourcc("luni"),
//                                                       &make_layer_resource<LuniResource>);
// Resources of the key handed out from then on (a record's, the document's,
// the loaders') are of that class; every registered key has a loader.
bool register_layer_resource_kind(engine::psd::FourCC key, LayerResourceMaker make);
// For keys whose class depends on the block (a record's version): `make`
// answers the class for the block, or null to fall back to the key's
// plain maker (or LayerResource).
using LayerResourceBlockMaker = std::shared_ptr<LayerResource> (*)(const engine::psd::TaggedBlock& block);
bool register_layer_resource_kind(engine::psd::FourCC key, LayerResourceBlockMaker make);

// The resources of a block list (a record's, or the document's), one per
// block, attached to it; `on_change` runs after a resource's setter edits
// its block. `raw_effects`: the effect blocks come as plain resources of
// their bytes (a document opened without its layer effects).
std::shared_ptr<Array<std::shared_ptr<LayerResource>>> resources_of(std::shared_ptr<void> owner,
                                                                    engine::psd::TaggedBlocks& blocks, int psd_version,
                                                                    std::function<void()> on_change = {},
                                                                    bool raw_effects = false);
// The keys of the blocks that hold layer effects.
bool is_effects_key(engine::psd::FourCC key);
// The block list becomes the resources' blocks, in their order; the
// resources are attached to it from then on.
void set_resources(std::shared_ptr<void> owner, engine::psd::TaggedBlocks& blocks,
                   const std::shared_ptr<Array<std::shared_ptr<LayerResource>>>& resources,
                   std::function<void()> on_change = {});

class LayerResourcesRegistryModel : public gen::LayerResourcesRegistryBase {};

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::layereffects {

// The effects of one layer: a view over the layer's effects descriptor.
class BlendingOptionsModel : public gen::BlendingOptionsBase {
public:
    std::shared_ptr<styling::DescriptorSite> site;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layereffects
