// PsdImage: a PSD or PSB document over the engine's document image, which
// holds the document and its composite.
#pragma once

#include "gen/interop/image/raster_cached_image_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_base.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace vemora::interop::api::fileformats::psd::layers {
class Layer;
}

namespace vemora::interop::api::fileformats::psd {

class ResourceBlock;

class PsdImageModel : public gen::PsdImageBase {
public:
    using Engine = engine::image::PsdImage;

    PsdImageModel() = default;
    explicit PsdImageModel(std::shared_ptr<Engine> image) { image_ = std::move(image); }

    Engine& psd() const { return static_cast<Engine&>(image()); }
    engine::psd::Document& document() const { return *psd().document(); }
    const std::shared_ptr<engine::psd::Document>& document_ref() const { return psd().document(); }

    // The model of a layer image of this document: one per record while
    // anyone holds it, of the layer's kind.
    std::shared_ptr<layers::Layer> layer_model(const std::shared_ptr<engine::image::LayerImage>& image);
    // The model of the record at `index` of the document's layers.
    std::shared_ptr<layers::Layer> layer_at(std::size_t index);

    // The version and compression the document's saves use.
    void set_header_settings(engine::psd::PsdVersion version, engine::psd::Compression compression);

protected:
    // Keeps what a save without options writes with in step with the
    // header: version and compression.
    void header_changed();

    // The compression a save without options uses for new pixels; unset:
    // as stored.
    std::optional<engine::psd::Compression> compression_;
    // A version the header cannot hold (not 1 or 2), kept so that it reads
    // back as set and the save refuses it.
    std::optional<std::int32_t> bad_version_;
    // The blocks handed out over the document's resources.
    std::vector<std::weak_ptr<ResourceBlock>> blocks_;
    // The layers handed out.
    std::vector<std::weak_ptr<layers::Layer>> layer_models_;
};

}  // namespace vemora::interop::api::fileformats::psd
