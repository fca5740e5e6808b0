// PsdImage: a PSD or PSB document over the engine's document image, which
// holds the document and its composite.
#pragma once

#include "api/sources/icc_profiles.hpp"
#include "gen/interop/image/raster_cached_image_model.hpp"
#include "gen/interop/psd/fileformats/psd/psd_image_base.hpp"
#include "vemora/engine/image/image.hpp"
#include "vemora/engine/image/layer_image.hpp"

#include <memory>
#include <optional>
#include <unordered_map>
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
    std::shared_ptr<Engine> engine_ref() const { return std::static_pointer_cast<Engine>(image_ref()); }

    // The model of a layer image of this document: one per record while
    // anyone holds it, of the layer's kind.
    std::shared_ptr<layers::Layer> layer_model(const std::shared_ptr<engine::image::LayerImage>& image);
    // The model of the record at `index` of the document's layers.
    std::shared_ptr<layers::Layer> layer_at(std::size_t index);

    // The version and compression the document's saves use.
    void set_header_settings(engine::psd::PsdVersion version, engine::psd::Compression compression);

    void commit_views() override;

protected:
    // Keeps what a save without options writes with in step with the
    // header: version and compression.
    void header_changed();
    // Converts the document in place (nothing when it is in that colour
    // mode, depth and channel count already).
    void convert_to(engine::psd::ColorMode color_mode, int depth, int channels);
    // Removing a resource moves the ones after it: the blocks handed out
    // keep copies of what they were from then on.
    void detach_blocks();
    // The colour profile of a model: the embedded one for the document's
    // own model, else the one conversions to that model take; Lab has none.
    std::shared_ptr<sources::StreamSource> color_profile(engine::ColorModel model);
    void set_color_profile(engine::ColorModel model, const std::shared_ptr<sources::StreamSource>& source);

    // The compression a save without options uses for new pixels; unset:
    // as stored.
    std::optional<engine::psd::Compression> compression_;
    // A version the header cannot hold (not 1 or 2), kept so that it reads
    // back as set and the save refuses it.
    std::optional<std::int32_t> bad_version_;
    // The blocks handed out over the document's resources.
    std::vector<std::weak_ptr<ResourceBlock>> blocks_;
    // The layers handed out, by their images; expired ones are pruned once
    // the table has doubled since the last pruning.
    void keep_model(const std::shared_ptr<layers::Layer>& model);
    std::unordered_map<const engine::image::LayerImage*, std::weak_ptr<layers::Layer>> layer_models_;
    std::size_t models_pruned_at_ = 0;
    // The profiles of gray, RGB and CMYK, by colour model.
    sources::IccProfileProperty profiles_[3];
    // The packet of resource 1060 as handed out.
    XmpView psd_xmp_view_;
};

// The colour model whose profile describes a document of `mode`: gray for
// bitmap, gray and duotone, RGB for RGB and indexed, CMYK for CMYK and
// multichannel, Lab for Lab.
std::optional<engine::ColorModel> profile_model(engine::psd::ColorMode mode);

}  // namespace vemora::interop::api::fileformats::psd
