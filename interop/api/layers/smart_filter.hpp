// What every smart filter shares: a view over one entry of a smart-object
// layer's filter list ('filterFX' / 'filterFXList' in the layer's SoLd
// descriptor), or over an entry of its own for a filter made from Python.
// Reading a property reads the entry as the layer's block holds it now;
// setting one edits the entry and writes the block anew.
#pragma once

#include "api/layerresources/structures.hpp"
#include "gen/interop/layers/fileformats/psd/layers/smartfilters/smart_filter_base.hpp"
#include "vemora/engine/psd/descriptor.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vemora::interop::api::fileformats::psd::layers::smartfilters {

class SmartFilter;
namespace edesc = engine::psd::descriptor;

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

protected:
    // A number of the entry's settings ('Fltr'), or `when_absent`.
    double setting(std::string_view key, double when_absent) const;
    // Edits the entry's settings, made when the entry has none.
    void edit_settings(const std::function<void(edesc::Descriptor&)>& change);

private:
    std::shared_ptr<layerresources::DescriptorRoot> root_;
    layerresources::NodeRef path_;
};

// A new entry of the kind `kind` (its 'filterID'), named as the filter
// dialog names it, with `settings` as its 'Fltr'.
edesc::Descriptor new_filter_entry(std::string_view kind, std::u16string_view name, edesc::Descriptor settings);
// A filter of its own over `entry`, of the class of the entry's kind.
std::shared_ptr<SmartFilter> standalone_filter(edesc::Descriptor entry);
// The filter of the class of the entry's kind at `path` of `root`.
std::shared_ptr<SmartFilter> filter_over(std::shared_ptr<layerresources::DescriptorRoot> root,
                                         layerresources::NodeRef path);

}  // namespace vemora::interop::api::fileformats::psd::layers::smartfilters
