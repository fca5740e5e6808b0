// The installed fonts as FreeType faces, and how a font that a document or
// a caller names is found among them: shared by the text shaper and the
// layout of text layers, which place glyphs themselves.
#pragma once

#include "vemora/engine/drawing/font_enums.hpp"
#include "vemora/engine/drawing/font_settings.hpp"
#include "vemora/engine/error.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vemora::engine::drawing::text {

// One FreeType library and its faces for the process; FreeType objects are
// used under the lock only.
struct Faces {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;  // path + index

    Faces() {
        if (FT_Init_FreeType(&library)) throw InvalidOperationException("FreeType could not be initialised.");
    }
    FT_Face open(const drawing::FontFace& f) {
        const std::string key = f.path + "#" + std::to_string(f.index);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library, f.path.c_str(), f.index, &face)) face = nullptr;
        faces[key] = face;
        return face;
    }
};

// The process's faces, kept for the process: faces stay valid.
Faces& faces();

// Bold and italic as the style part of a PostScript name says them
// ("Arial-BoldItalicMT", "TimesNewRomanPS-BoldMT", "Helvetica-Oblique").
drawing::FontStyle style_of(std::string_view name);

// What a text's fonts were resolved to.
struct Resolved {
    std::vector<std::string>& substitutions;
    // The family drawn where nothing else stands in (empty: the default
    // font), and whether the last resort was reached.
    const std::string& replacement;
    bool* fell_back = nullptr;
    // Set when the font's stand-in is drawn without its kerning pairs.
    bool* unpaired = nullptr;
};

// The installed face for a font name in a style: the font itself (by
// PostScript or family name), else a family with its metrics, else the
// replacements the font settings list for it, else the caller's
// replacement, else a family of near metrics, else what the font settings
// choose (an alternative, their default font), else the default font.
drawing::FontFace resolve_styled(const std::string& name, drawing::FontStyle style, Resolved& to,
                                 bool family_name);
// The face for a PostScript name: the font itself, else as resolve_styled
// finds one for the style its name says.
drawing::FontFace resolve(const std::string& name, Resolved& to);

}  // namespace vemora::engine::drawing::text
