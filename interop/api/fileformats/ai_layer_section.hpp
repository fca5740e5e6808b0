// A layer of an Illustrator document and the raster images placed on it.
#pragma once

#include "gen/interop/fileformats/fileformats/ai/ai_data_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_layer_section_base.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_raster_image_section_base.hpp"

namespace vemora::interop::api::fileformats::ai {

class AiLayerSectionModel : public gen::AiLayerSectionBase {
public:
    AiLayerSectionModel(std::shared_ptr<AiDocumentRef> ref, std::shared_ptr<engine::formats::ai::Layer> layer)
        : layer_(std::move(layer)) {
        ref_ = std::move(ref);
    }
    const engine::formats::ai::Layer& layer() const { return *layer_; }

protected:
    std::string text() const override { return layer_->write(); }
    // Marks the layer for writing anew and the page for drawing anew.
    void edited();
    std::shared_ptr<engine::formats::ai::Layer> layer_;
};

class AiRasterImageSectionModel : public gen::AiRasterImageSectionBase {
public:
    AiRasterImageSectionModel(std::shared_ptr<AiDocumentRef> ref,
                              std::shared_ptr<engine::formats::ai::PlacedRaster> raster)
        : ref_(std::move(ref)), raster_(std::move(raster)) {}
    const engine::formats::ai::PlacedRaster& raster() const {
        ref_->check(*this);
        return *raster_;
    }

private:
    std::shared_ptr<AiDocumentRef> ref_;
    std::shared_ptr<engine::formats::ai::PlacedRaster> raster_;
};

}  // namespace vemora::interop::api::fileformats::ai
