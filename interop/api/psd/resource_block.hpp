// ResourceBlock: one image resource of a document. A block read from a
// document edits the document's own resource in place (it stays attached
// to the document's list until the document's resources are replaced);
// other blocks hold their resource themselves.
#pragma once

#include "gen/interop/psd/fileformats/psd/resource_block_base.hpp"
#include "gen/interop/psd/fileformats/psd/resource_block_state_model.hpp"
#include "vemora/engine/psd/document.hpp"

#include <memory>

namespace vemora::interop::api::fileformats::psd {

class ResourceBlockModel : public gen::ResourceBlockBase {
public:
    using Engine = engine::psd::ImageResource;

    ResourceBlockModel() : own_(std::make_shared<Engine>()) {}
    explicit ResourceBlockModel(std::shared_ptr<Engine> resource) : own_(std::move(resource)) {}

    // The resource this block edits.
    Engine& resource() const;
    // Makes the block edit resource `index` of `document`.
    void attach(std::shared_ptr<engine::psd::Document> document, std::size_t index);
    // Makes the block hold a copy of what it edits.
    void detach();
    bool movable() const override { return true; }

private:
    std::shared_ptr<Engine> own_;
    std::shared_ptr<engine::psd::Document> document_;
    std::size_t index_ = 0;
};

}  // namespace vemora::interop::api::fileformats::psd
