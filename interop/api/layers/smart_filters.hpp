// The filter list of one smart-object layer: a view over the 'filterFX'
// object of the layer's smart-object descriptor, kept in the layer's block.
#pragma once

#include "api/layerresources/structures.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filters_base.hpp"
#include "vemora/engine/psd/smart_filter_schema.hpp"

#include <functional>
#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

class SmartFiltersModel : public gen::SmartFiltersBase {
public:
    SmartFiltersModel() = default;
    // `root` is the tree over the layer's smart-object descriptor; `redraw`
    // draws the layer anew from its contents and the list.
    SmartFiltersModel(std::shared_ptr<layerresources::DescriptorRoot> root, std::function<void()> redraw)
        : root_(std::move(root)), redraw_(std::move(redraw)) {}

protected:
    // The 'filterFX' object, or null when the layer has no filters.
    const engine::psd::descriptor::Descriptor* filter_fx() const;
    bool flag(engine::psd::smart_filters::Item item) const;

    std::shared_ptr<layerresources::DescriptorRoot> root_;
    std::function<void()> redraw_;
};

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters
