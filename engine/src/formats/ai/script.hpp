// What the section model and the drawing of Illustrator scripts share: the
// PostScript tokens of a script and the colour conversion of its CMYK
// values.
#pragma once

#include "pdf.hpp"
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

// The bytes of a hex string's digits (others passed over; an odd last
// digit is followed by a zero).
std::string hex_bytes(std::string_view hex);

// A CMYK ink value (0..1 each) as sRGB (0..1 each), through the installed
// press profile when there is one.
std::array<double, 3> cmyk_to_rgb(double c, double m, double y, double k);

// The PDF side (qpdf) is in pdf.hpp; these take the engine's spans.
inline PdfParts read_pdf(std::span<const std::uint8_t> bytes, int page_index = 0) {
    return read_pdf(bytes.data(), bytes.size(), page_index);
}
inline std::vector<std::uint8_t> write_pdf(std::span<const std::uint8_t> original, const std::string& meta,
                                           const std::string& private_data) {
    return write_pdf(original.data(), original.size(), meta, private_data);
}

// A raster image from %AI5_BeginRaster to the line after %AI5_EndRaster.
PlacedRaster parse_raster(std::string_view text);

}  // namespace vemora::engine::formats::ai
