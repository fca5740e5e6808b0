// The script of an Illustrator document.
#pragma once

#include "gen/interop/fileformats/fileformats/ai/ai_data_section_base.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_section_model.hpp"
#include "gen/interop/image/disposable_object_model.hpp"

namespace vemora::interop::api::fileformats::ai {

class AiDataSectionModel : public gen::AiDataSectionBase {
public:
    AiDataSectionModel() = default;
    explicit AiDataSectionModel(std::shared_ptr<AiDocumentRef> ref) : ref_(std::move(ref)) {}
    // A disposed image takes its sections with it.
    bool disposed() const override { return DisposableObjectModel::disposed() || ref_->disposed; }

protected:
    virtual std::string text() const { return ref_->document().script(); }
    std::shared_ptr<AiDocumentRef> ref_;
};

}  // namespace vemora::interop::api::fileformats::ai
