// What every smart filter shares: a view over one entry of a smart-object
// layer's filter list ('filterFX' / 'filterFXList' in the layer's SoLd
// descriptor), or over an entry of its own for a filter made from Python.
// Reading a property reads the entry as the layer's block holds it now;
// setting one edits the entry and writes the block anew.
#pragma once

#include "api/layerresources/structures.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filter_base.hpp"
#include "vemora/engine/psd/descriptor.hpp"
#include "vemora/engine/psd/smart_filter_schema.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

class SmartFilter;
namespace edesc = engine::psd::descriptor;
using SmartItem = engine::psd::smart_filters::Item;
using SmartKind = engine::psd::smart_filters::Kind;
using FilterRef = engine::psd::smart_filters::FilterRef;

class SmartFilterModel : public gen::SmartFilterBase {
public:
    // The filter stands for the node at `path` of `root` (an object value).
    void bind(std::shared_ptr<layerresources::DescriptorRoot> root, layerresources::NodeRef path);
    const std::shared_ptr<layerresources::DescriptorRoot>& root() const { return root_; }
    const layerresources::NodeRef& path() const { return path_; }
    // The entry as it stands now.
    const edesc::Descriptor& entry() const;
    // Edits the entry and writes its owner (the layer's block) anew.
    void edit(const std::function<void(edesc::Descriptor&)>& change);

    // The entry, its blending options and its settings (of the table of
    // `kind`), read and written through the engine's tables.
    FilterRef filter() const { return {layerresources::node_ref(root_, path_), SmartKind::Entry}; }
    FilterRef blend() const { return filter().part(SmartItem::Blend, SmartKind::Blend); }
    FilterRef settings(SmartKind kind) const {
        return {engine::psd::smart_filters::settings_ref(filter().ref(), kind), kind};
    }

private:
    std::shared_ptr<layerresources::DescriptorRoot> root_;
    layerresources::NodeRef path_;
};

// A filter of its own over `entry`, of the class of the entry's kind.
std::shared_ptr<SmartFilter> standalone_filter(edesc::Descriptor entry);
// The filter of the class of the entry's kind at `path` of `root`.
std::shared_ptr<SmartFilter> filter_over(std::shared_ptr<layerresources::DescriptorRoot> root,
                                         layerresources::NodeRef path);

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters
