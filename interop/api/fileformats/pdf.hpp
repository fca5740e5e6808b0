// PdfCoreOptions and PdfDocumentInfo: plain records the PDF options take.
#pragma once

#include "gen/interop/fileformats/fileformats/pdf/pdf_core_options_base.hpp"
#include "gen/interop/fileformats/fileformats/pdf/pdf_document_info_base.hpp"
#include "gen/interop/fileformats/pdf_compliance_version_model.hpp"
#include "vemora/engine/formats/pdf.hpp"

namespace vemora::interop::api::fileformats::pdf {

// Its setters check before they store in object: quality 0 to 100, compliance 0 to 2. A refused
// value leaves the old one in place.
class PdfCoreOptionsModel : public EngineObject<gen::PdfCoreOptionsBase, engine::formats::PdfCoreOptions> {
public:
    using EngineObject::EngineObject;
};

// Adds neither state nor checks to the engine record it wraps.
class PdfDocumentInfoModel : public EngineObject<gen::PdfDocumentInfoBase, engine::formats::PdfDocumentInfo> {
public:
    using EngineObject::EngineObject;
};

}  // namespace vemora::interop::api::fileformats::pdf
