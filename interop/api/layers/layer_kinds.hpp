// Groups, section dividers, text, shape and fill layers over the layer
// records of a document. A group is its start record; the engine's group
// operations find its divider and contents in the record list on every
// call, so a model stays right while records are edited around it.
#pragma once

#include "api/layers/layer.hpp"
#include "gen/interop/layers/fileformats/psd/layers/filllayers/fill_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/layer_group_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/section_divider_layer_base.hpp"
#include "gen/interop/layers/fileformats/psd/layers/shape_layer_base.hpp"
#include "vemora/engine/psd/layer_groups.hpp"

#include <cstddef>
#include <memory>

namespace vemora::interop::api::fileformats::psd::layers {

// The index of a layer's record in its document's records.
std::size_t record_index(const LayerModel& layer);
// The model of the record at `index` of the same document as `layer`, of
// its kind (the document's own model when the document has one).
std::shared_ptr<Layer> record_model(const LayerModel& layer, std::size_t index);
// The records were added, removed or moved: the composite is made anew.
void structure_changed(const LayerModel& layer);

class LayerGroupModel : public gen::LayerGroupBase {
public:
    LayerGroupModel() = default;
    explicit LayerGroupModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }
};

class SectionDividerLayerModel : public gen::SectionDividerLayerBase {
public:
    SectionDividerLayerModel() = default;
    explicit SectionDividerLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }
};

class ShapeLayerModel : public gen::ShapeLayerBase {
public:
    ShapeLayerModel() = default;
    explicit ShapeLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }
};

}  // namespace vemora::interop::api::fileformats::psd::layers

namespace vemora::interop::api::fileformats::psd::layers::filllayers {

class FillLayerModel : public gen::FillLayerBase {
public:
    FillLayerModel() = default;
    explicit FillLayerModel(std::shared_ptr<Engine> image) { attach(std::move(image)); }
};

}  // namespace vemora::interop::api::fileformats::psd::layers::filllayers
