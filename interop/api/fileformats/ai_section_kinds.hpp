// The setup and trailer sections of an Illustrator document.
#pragma once

#include "gen/interop/fileformats/fileformats/ai/ai_finalize_section_base.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_section_model.hpp"
#include "gen/interop/fileformats/fileformats/ai/ai_setup_section_base.hpp"

namespace vemora::interop::api::fileformats::ai {

// Serves the setup text straight from the document, read at each call, so no copy here can go
// stale.
class AiSetupSectionModel : public gen::AiSetupSectionBase {
public:
    // ref_ belongs to a base class, so it is assigned in the body; a member initializer cannot
    // name it.
    explicit AiSetupSectionModel(std::shared_ptr<AiDocumentRef> ref) { ref_ = std::move(ref); }

protected:
    std::string text() const override { return ref_->document().setup; }
};

// Same pattern as the setup section, with the trailer as its text.
class AiFinalizeSectionModel : public gen::AiFinalizeSectionBase {
public:
    explicit AiFinalizeSectionModel(std::shared_ptr<AiDocumentRef> ref) { ref_ = std::move(ref); }

protected:
    std::string text() const override { return ref_->document().trailer; }
};

}  // namespace vemora::interop::api::fileformats::ai
