#include "gen/interop/fileformats/fileformats/pdf/pdf_core_options_model.hpp"

namespace vemora::interop::api::fileformats::pdf {

std::int32_t PdfCoreOptions::get_JpegQuality() {
    return object->jpeg_quality;
}
void PdfCoreOptions::set_JpegQuality(std::int32_t v) {
    // 0 keeps the pages lossless; a quality outside 1..100 has no JPEG
    // meaning, so it is refused here rather than clamped at save time.
    if (v < 0 || v > 100)
        throw engine::ArgumentOutOfRangeException("The JPEG quality must be from 0 (lossless) to 100, not " +
                                                  std::to_string(v) + ". (Parameter 'value')");
    object->jpeg_quality = v;
}
PdfComplianceVersion PdfCoreOptions::get_PdfCompliance() {
    return static_cast<PdfComplianceVersion>(object->pdf_compliance);
}
void PdfCoreOptions::set_PdfCompliance(PdfComplianceVersion v) {
    auto value = static_cast<std::int32_t>(v);
    if (value < 0 || value > 2)
        throw engine::ArgumentOutOfRangeException("The PDF compliance " + std::to_string(value) +
                                                  " is no PdfComplianceVersion. (Parameter 'value')");
    object->pdf_compliance = static_cast<engine::formats::PdfComplianceVersion>(value);
}

}  // namespace vemora::interop::api::fileformats::pdf
