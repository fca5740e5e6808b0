// What the section model and the drawing of Illustrator scripts share: the
// PostScript tokens of a script and the colour conversion of its CMYK
// values.
#pragma once

#include "vemora/engine/formats/ai.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::formats::ai {

struct Token {
    enum Kind { Number, Name, Literal, String, Hex, ArrayBegin, ArrayEnd, Procedure, Comment } kind = Name;
    double number = 0;
    // Names without their slash, strings unescaped, comments whole.
    std::string text;
    // Where the token starts and ends in the text.
    std::size_t begin = 0, end = 0;
};

// The tokens of a script; procedures ({...}) are one token each, their
// text kept whole. Comments are tokens too when `comments` is true.
std::vector<Token> tokenize(std::string_view text, bool comments = false);

// A CMYK ink value (0..1 each) as sRGB (0..1 each), through the installed
// press profile when there is one.
std::array<double, 3> cmyk_to_rgb(double c, double m, double y, double k);

// What a PDF-based document holds for the section model.
struct PdfParts {
    int minor_version = 7;
    int page_count = 1;
    // The first page's crop box (else media box): llx lly urx ury.
    std::array<double, 4> page_box{0, 0, 612, 792};
    // The header comments block and the private data joined from its
    // blocks, inflated when the file deflated it.
    std::string meta, private_data;
    bool has_meta = false, compressed = false;
    // The page's content stream, read only when there is no private data.
    std::string content;
    std::string creator, title, creation_date, author;
    std::vector<std::uint8_t> xmp;
};

// Throws ImageLoadException for a file qpdf cannot read.
PdfParts read_pdf(std::span<const std::uint8_t> bytes);
// The file with its private data replaced by these (one block).
std::vector<std::uint8_t> write_pdf(std::span<const std::uint8_t> original, const std::string& meta,
                                    const std::string& private_data);

// A raster image from %AI5_BeginRaster to the line after %AI5_EndRaster.
PlacedRaster parse_raster(std::string_view text);

}  // namespace vemora::engine::formats::ai
