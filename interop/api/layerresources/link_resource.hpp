// What the linked-file blocks share: their records, read from the block
// and written back into it.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_resource_base.hpp"
#include "vemora/engine/psd/linked_files.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class LinkResourceModel : public gen::LinkResourceBase {
public:
    engine::psd::LinkedFiles files() const;
    void store_files(const engine::psd::LinkedFiles& files);
    // The record at an index as a source of class T whose edits come back
    // into this block; false for an index that names no record (negative
    // ones included), which ends iteration.
    template <class T>
    bool item(std::int32_t index, std::shared_ptr<T>& out);
};

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
