// A linked-file record seen as a data source: the record itself, and where
// its edits go when it stands for a record of a linked-file block.
#pragma once

#include "gen/interop/layerresources/fileformats/psd/layers/layerresources/link_data_source_base.hpp"
#include "vemora/engine/psd/linked_files.hpp"

#include <functional>
#include <memory>

namespace vemora::interop::api::fileformats::psd::layers::layerresources {

class LinkDataSourceModel : public gen::LinkDataSourceBase {
public:
    using Engine = engine::psd::LinkedFile;

    Engine& record() { return *record_; }
    const Engine& record() const { return *record_; }
    // The source stands for the record; the change callback (if any) writes
    // back where the record came from.
    void hold(Engine record, std::function<void(const Engine&)> on_change = {}) {
        *record_ = std::move(record);
        on_change_ = std::move(on_change);
    }
    // A setter changed the record.
    void changed() {
        record_->keep_padding = false;
        if (on_change_) on_change_(*record_);
    }
    // Lets `change` edit the record, then writes it back.
    template <class Change>
    void edit(Change change) {
        change(*record_);
        changed();
    }
    // Fields of later versions: the record's version grows to carry them.
    void need_version(std::uint32_t version) {
        if (record_->version < version) record_->version = version;
    }

private:
    std::shared_ptr<Engine> record_ = std::make_shared<Engine>();
    std::function<void(const Engine&)> on_change_;
};

// A GUID between its text form, as the records store it, and .NET's bytes
// (the first three groups little-endian). Text that is no GUID is refused.
GuidValue guid_of_text(const std::string& text);
std::string text_of_guid(const GuidValue& guid);

}  // namespace vemora::interop::api::fileformats::psd::layers::layerresources
