/*
 * Holds the PDF save settings behind the API object and converts them to and from the engine's
 * ef::PdfOptions. A save calls engine_save_options, which joins the shared base settings with the
 * two records and the page size; of goes the other way, and the default constructor runs it on a
 * default engine value. The records travel through getters, setters and clones as shared pointers,
 * so an edit made by one holder shows in the others.
 */
#include "gen/interop/imageoptions/imageoptions/pdf_options_model.hpp"

namespace vemora::interop::api::imageoptions {

namespace ef = engine::formats;
namespace pdf = fileformats::pdf;

// Unset records write the defaults: no document information, PDF 1.5.
engine::image::SaveOptions PdfOptionsModel::engine_save_options() const {
    ef::PdfOptions out;
    fill_base(out);
    // The record is copied by value at this point, so edits made after the call do not reach the
    // returned options.
    if (document_info_) out.pdf_document_info = *document_info_->object;
    if (core_options_) out.pdf_core_options = *core_options_->object;
    out.page_size = page_size_;
    return out;
}

std::shared_ptr<ImageOptionsBase> PdfOptionsModel::clone_options() const {
    auto copy = std::make_shared<PdfOptions>();
    // The clone points at the same records as its source: a field edited through one shows in
    // both, while assigning a new record changes one alone.
    copy->document_info_ = document_info_;
    copy->core_options_ = core_options_;
    copy->page_size_ = page_size_;
    copy->copy_base_from(*this);
    return copy;
}

std::shared_ptr<PdfOptions> PdfOptionsModel::of(const ef::PdfOptions& options) {
    auto model = std::make_shared<PdfOptions>();
    model->take_base(options);
    // Each record is a fresh copy, so the model does not alias the caller's engine options.
    model->document_info_ =
        std::make_shared<pdf::PdfDocumentInfo>(std::make_shared<ef::PdfDocumentInfo>(options.pdf_document_info));
    model->core_options_ =
        std::make_shared<pdf::PdfCoreOptions>(std::make_shared<ef::PdfCoreOptions>(options.pdf_core_options));
    model->page_size_ = options.page_size;
    return model;
}

// A new options object has its records, so that their fields can be set in
// place (options.pdf_document_info.title = ...).
std::shared_ptr<PdfOptions> PdfOptions::ctor_000_PdfOptions() {
    return of(ef::PdfOptions{});
}
std::shared_ptr<pdf::PdfDocumentInfo> PdfOptions::get_PdfDocumentInfo() {
    return document_info_;
}
void PdfOptions::set_PdfDocumentInfo(const std::shared_ptr<pdf::PdfDocumentInfo>& v) {
    document_info_ = v;
}
std::shared_ptr<pdf::PdfCoreOptions> PdfOptions::get_PdfCoreOptions() {
    return core_options_;
}
void PdfOptions::set_PdfCoreOptions(const std::shared_ptr<pdf::PdfCoreOptions>& v) {
    core_options_ = v;
}
SizeF PdfOptions::get_PageSize() {
    return SizeF(engine::drawing::SizeF(page_size_.width, page_size_.height));
}
void PdfOptions::set_PageSize(const SizeF& v) {
    // For example, 595 x 842 and 0 x 0 pass, while 595 x 0 throws because one side is positive and
    // the other is not. A refused size leaves the old one in place.
    const float w = v.value.width(), h = v.value.height();
    // Both or neither: an empty size lets each page take its image's size.
    if (w < 0 || h < 0 || (w > 0) != (h > 0))
        throw engine::ArgumentException("A PDF page size needs a positive width and height, or neither (got " +
                                        std::to_string(w) + " x " + std::to_string(h) + "). (Parameter 'value')");
    page_size_ = {w, h};
}

}  // namespace vemora::interop::api::imageoptions
