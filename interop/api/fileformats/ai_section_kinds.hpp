// The setup and trailer sections of an Illustrator document.
#pragma once

#include "gen/interop/fileformats/ai_finalize_section_base.hpp"
#include "gen/interop/fileformats/ai_section_model.hpp"
#include "gen/interop/fileformats/ai_setup_section_base.hpp"

namespace vemora::interop::api::fileformats::ai {

class AiSetupSectionModel : public gen::AiSetupSectionBase {
public:
    using gen::AiSetupSectionBase::AiSetupSectionBase;

protected:
    std::string text() const override { return ref_->document().setup; }
};

class AiFinalizeSectionModel : public gen::AiFinalizeSectionBase {
public:
    using gen::AiFinalizeSectionBase::AiFinalizeSectionBase;

protected:
    std::string text() const override { return ref_->document().trailer; }
};

}  // namespace vemora::interop::api::fileformats::ai
