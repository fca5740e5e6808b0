// Artboards: groups whose artboard block gives their rectangle and
// background.
#pragma once

#include "gen/interop/layers/fileformats/psd/layers/artboard_layer_base.hpp"
#include "vemora/engine/psd/layer_groups.hpp"

#include <functional>

namespace vemora::interop::api::fileformats::psd::layers {

class ArtboardLayerModel : public gen::ArtboardLayerBase {
public:
    ArtboardLayerModel() = default;
    explicit ArtboardLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }

protected:
    // The artboard block read; InvalidOperationException when it is gone.
    engine::psd::Artboard artboard() const;
    // Reads the artboard, edits it and writes it back.
    void change(const std::function<void(engine::psd::Artboard&)>& edit);
};

}  // namespace vemora::interop::api::fileformats::psd::layers
