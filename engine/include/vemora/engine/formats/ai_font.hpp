// A simple font of a PDF page, as its text is drawn. Kept to C++17: the
// PDF reader's unit includes it too.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vemora::engine::formats::ai {

struct PageFont {
    // Its resource name (without the slash) and its BaseFont, without a
    // subset's tag (ABCDEF+).
    std::string name, base_font;
    // A composite font (Type0) is not drawn.
    bool composite = false;
    // The embedded font program (FontFile, FontFile2, FontFile3), opened
    // by FreeType from memory; empty when the font is not embedded.
    std::string program;
    bool symbolic = false;
    // Glyph widths in thousandths of an em from `first_char`; codes outside
    // take the font's own advance.
    int first_char = 0;
    std::vector<double> widths;
    // The base encoding: 0 StandardEncoding, 1 WinAnsiEncoding,
    // 2 MacRomanEncoding, -1 none given (the font's own).
    int base_encoding = -1;
    // The glyph names given by Differences, by code (empty where none).
    std::array<std::string, 256> differences;
};

}  // namespace vemora::engine::formats::ai
