// The linked-file blocks by key.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fd_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/li_fe_data_source_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_resource_model.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnk_2_resource_base.hpp"
#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/lnke_resource_base.hpp"

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

// Names the models of two linked-file blocks and defines the record lookup of LinkResourceModel. A
// source found there owns a copy of its record, and its callback carries edits back to the block.
class Lnk2ResourceModel : public gen::Lnk2ResourceBase {};
class LnkeResourceModel : public gen::LnkeResourceBase {};

template <class T>
bool LinkResourceModel::item(std::int32_t index, std::shared_ptr<T>& out) {
    engine::psd::LinkedFiles all = files();
    if (index < 0 || static_cast<std::size_t>(index) >= all.files.size()) return false;
    // Captured by the callback, this shared pointer keeps the resource alive as long as a source
    // can still write to it.
    auto self = std::static_pointer_cast<LinkResourceModel>(shared_from_this());
    out = std::make_shared<T>();
    const std::size_t at = static_cast<std::size_t>(index);
    out->hold(std::move(all.files[at]), [self, at](const engine::psd::LinkedFile& edited) {
        // Reading the block afresh keeps edits made through other sources since the lookup; only
        // the record at `at` is replaced.
        engine::psd::LinkedFiles now = self->files();
        if (at < now.files.size()) {
            now.files[at] = edited;
            self->store_files(now);
        }
    });
    return true;
}

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
