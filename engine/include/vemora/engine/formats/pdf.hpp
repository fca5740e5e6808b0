// PDF, by our own small writer: one page per image, each image a Flate (or
// JPEG) image XObject drawn over the whole page, alpha as a soft mask, with
// the document information, page bookmarks and PDF/A-1 conformance.
#pragma once

#include "vemora/engine/formats/image_format.hpp"

#include <span>
#include <string>
#include <vector>

namespace vemora::engine::formats {

enum class PdfComplianceVersion : std::int32_t { Pdf15 = 0, PdfA1a = 1, PdfA1b = 2 };

struct PdfDocumentInfo {
    std::string keywords, title, author, subject;  // UTF-8
};

struct PdfCoreOptions {
    // Images carry no headings, so there is nothing for this to outline:
    // anything but 0 is refused at save.
    std::int32_t headings_outline_levels = 0;
    // Bookmark levels shown open (0: closed).
    std::int32_t expanded_outline_levels = 0;
    // 1 or more: a bookmark per page, titled with the page title.
    std::int32_t bookmarks_outline_level = 0;
    // 1..100 stores pages as JPEG of that quality; 0 keeps them lossless (Flate).
    std::int32_t jpeg_quality = 0;
    // PDF/A-1b adds the sRGB output intent, XMP metadata and a file ID, and
    // blends alpha onto white (PDF/A-1 has no soft masks); PDF/A-1a also tags
    // each page's image as a figure with its title as alternate text.
    PdfComplianceVersion pdf_compliance = PdfComplianceVersion::Pdf15;
};

struct SizeF {
    float width = 0, height = 0;
};

struct PdfOptions : ImageOptionsBase {
    PdfDocumentInfo pdf_document_info;
    PdfCoreOptions pdf_core_options;
    // In points; empty: each page the size of its image at its resolution (72
    // dots per inch when it has none). A set size fits the image, centred.
    SizeF page_size;
};

struct PdfPage {
    RowSource* source = nullptr;
    std::string title;             // the bookmark and the figure's alternate text
    ResolutionSetting resolution;  // empty: the options' resolution
};

// Each page is read once, band by band; the colour is compressed on all
// cores straight into the file, the alpha (if any) into memory until the
// image is done. Gray, RGB, CMYK and Lab pages keep their model; 16-bit
// pages stay 16-bit (Flate), except in PDF/A-1, which has 8 bits at most.
void encode(std::span<const PdfPage> pages, Stream& out, const PdfOptions& options);
void encode(RowSource& source, Stream& out, const PdfOptions& options);

}  // namespace vemora::engine::formats
