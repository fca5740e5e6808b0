// PdfOptions: the PDF writer's options. The document information and the
// core options are kept by reference, as assigned: changing them after the
// assignment changes the options too.
#pragma once

#include "gen/interop/fileformats/fileformats/pdf/pdf_core_options_model.hpp"
#include "gen/interop/fileformats/fileformats/pdf/pdf_document_info_model.hpp"
#include "gen/interop/geometry/size_f_model.hpp"
#include "gen/interop/image/image_options_base_model.hpp"
#include "gen/interop/imageoptions/imageoptions/pdf_options_base.hpp"
#include "vemora/engine/formats/pdf.hpp"

namespace vemora::interop::api::imageoptions {

class PdfOptions;

class PdfOptionsModel : public gen::PdfOptionsBase {
public:
    engine::image::SaveOptions engine_save_options() const override;
    static std::shared_ptr<PdfOptions> of(const engine::formats::PdfOptions& options);

protected:
    std::shared_ptr<ImageOptionsBase> clone_options() const override;
    std::shared_ptr<fileformats::pdf::PdfDocumentInfo> document_info_;
    std::shared_ptr<fileformats::pdf::PdfCoreOptions> core_options_;
    engine::formats::SizeF page_size_;
};

}  // namespace vemora::interop::api::imageoptions
