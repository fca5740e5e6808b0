// The PDF side of PDF-based Illustrator documents. Its unit includes qpdf,
// whose headers compile as C++17 only with some compilers, so this header
// keeps to C++17 too.
#pragma once

#include "vemora/engine/formats/ai_font.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vemora::engine::formats::ai {

// An axial or radial shading (ShadingType 2, 3) by its resource name: its
// colours sampled evenly over its domain, `channels` values each (1 gray,
// 3 RGB, 4 CMYK), and, for a shading pattern, the pattern's matrix.
// Shadings of other types or functions the engine does not evaluate (types
// 0 and 4) are not kept.
struct PdfShading {
    std::string name;
    bool radial = false;
    std::array<double, 6> coords{};
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    int channels = 3;
    std::vector<double> samples;
    // A patch mesh (ShadingType 6, 7: a gradient mesh): per patch its 16
    // control points (x, y; p00 p01 p02 p03 p10 ... p33, the first index
    // along u) and its corner colours at p00, p03, p33, p30, `channels`
    // values each.
    bool mesh = false;
    std::vector<double> patch_points, patch_colors;
};

// An image or form XObject of the page, by its resource name (without the
// slash). Images the engine cannot decode (filters qpdf does not undo,
// stencil masks, other colour spaces or depths) are not kept.
struct PdfXObject {
    std::string name;
    bool form = false;
    // An image: its samples decoded, rows top first, `channels` of `bits`
    // each (1 gray, 3 RGB, 4 CMYK; 1 or 8 bits), and its soft mask as
    // 8-bit alpha of the same size when it has one.
    int width = 0, height = 0, bits = 8, channels = 3;
    std::string samples, alpha;
    // A form: its content stream, drawn through its matrix with its own
    // XObjects.
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    std::string content;
    std::vector<PdfXObject> children;
    std::vector<PdfShading> shadings, patterns;
};

// What a PDF-based document holds for the section model.
struct PdfParts {
    int minor_version = 7;
    int page_count = 1;
    // The page's crop box (else media box): llx lly urx ury.
    std::array<double, 4> page_box{0, 0, 612, 792};
    // The header comments block and the private data joined from its
    // blocks, inflated when the file deflated it.
    std::string meta, private_data;
    bool has_meta = false, compressed = false;
    // The page's content stream and the XObjects it draws, read only when
    // there is no private data (always for pages after the first).
    std::string content;
    std::vector<PdfXObject> xobjects;
    // Its shadings (sh) and shading patterns (scn, SCN).
    std::vector<PdfShading> shadings, patterns;
    // The fonts its text is shown in.
    std::vector<PageFont> fonts;
    std::string creator, title, creation_date, author;
    std::vector<std::uint8_t> xmp;
};

// Throws ImageLoadException for a file qpdf cannot read or that has no
// page of this index. The private data is read from the first page only,
// where the document keeps it.
PdfParts read_pdf(const std::uint8_t* bytes, std::size_t size, int page_index = 0);
// The file with its private data replaced by these (one block).
std::vector<std::uint8_t> write_pdf(const std::uint8_t* original, std::size_t size, const std::string& meta,
                                    const std::string& private_data);

}  // namespace vemora::engine::formats::ai
