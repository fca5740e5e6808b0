/*
 * Turns text into vector outlines: a font name is resolved to an installed face or a substitute,
 * HarfBuzz shapes the characters, and FreeType's glyph outlines are collected into paths.
 * string_outline lays out whole paragraphs with wrapping, trimming and alignment into one path;
 * glyph_run returns one shaped run glyph by glyph; program_glyphs maps the characters of an
 * embedded font to glyphs without shaping. The three hold the mutex of the shared Faces object
 * while they work, since a FreeType face carries its current size and last loaded glyph as state.
 * Each sets the reference size before it loads glyphs, and append_glyph depends on that.
 */
#include "vemora/engine/drawing/text_shaper.hpp"

#include "drawing/font_faces.hpp"

#include "vemora/engine/drawing/font_settings.hpp"
#include "vemora/engine/error.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

namespace vemora::engine::drawing::text {

// The object is created on first use and never deleted, so it is still there while other static
// objects are destroyed at exit. Its creation is thread-safe, but its use is not guarded here:
// callers lock its mutex themselves.
Faces& faces() {
    static Faces* f = new Faces();
    return *f;
}

namespace {

// Families drawn with the same advance widths as common fonts that are not
// free to install, so that lines break and align where the document's author
// saw them. Keyed by the start of the PostScript name, longest first; an
// entry without families keeps a name of other widths (Arial Black) from a
// shorter entry's family.
//
// `pairs`: whether Photoshop sets the original with kerning pairs. It sets
// Arial without them, where Liberation Sans carries pairs: its Arial Bold
// "Te" at 48 px stands 3.6 px wider than Liberation Sans Bold's pair puts
// it, on both lines that hold it, while its Calibri keeps Carlito's pairs.
struct StandIn {
    std::string_view prefix;
    // Tried in order, the first installed one being taken. Empty slots are skipped, so an entry
    // with only empty slots matches a name but yields no font.
    std::array<std::string_view, 3> families;
    bool pairs = true;
};
// The first match wins, so a new entry must stand before any entry whose prefix is the start of
// its own. "SourceHanSansK" stands before "SourceHanSans", for example; the other way round Korean
// names would get the Japanese family.
constexpr StandIn kStandIns[] = {
    {"ArialNarrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow", {}}, false},
    {"ArialBlack", {}},
    {"ArialRounded", {}},
    {"TimesNewRoman", {"Liberation Serif", "Tinos", "Nimbus Roman"}},
    {"CourierNew", {"Liberation Mono", "Cousine", "Nimbus Mono PS"}},
    {"HelveticaNeue", {}},
    {"HelveticaNarrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow", {}}},
    {"HelveticaCondensed", {}},
    {"Helvetica", {"Liberation Sans", "Nimbus Sans", "Arimo"}},
    {"Arial", {"Liberation Sans", "Arimo", "Nimbus Sans"}, false},
    {"Times", {"Liberation Serif", "Nimbus Roman", "Tinos"}},
    {"Courier", {"Liberation Mono", "Nimbus Mono PS", "Cousine"}},
    {"Calibri", {"Carlito", "Liberation Sans", {}}},
    {"Cambria", {"Caladea", "Liberation Serif", {}}},
    {"Palatino", {"P052", "Liberation Serif", {}}},
    {"BookmanOldStyle", {"URW Bookman", "Liberation Serif", {}}},
    {"Bookman", {"URW Bookman", "Liberation Serif", {}}},
    {"CenturySchoolbook", {"C059", "Liberation Serif", {}}},
    {"AvantGarde", {"URW Gothic", "Liberation Sans", {}}},
    // Chinese, Japanese and Korean families, by the language and the kind
    // (gothic or mincho) of their ideographs, which stand one em wide in
    // all of them. Source Han and Noto CJK are one design.
    {"MicrosoftYaHei", {"Noto Sans CJK SC", {}, {}}},
    {"MicrosoftJhengHei", {"Noto Sans CJK TC", {}, {}}},
    {"NSimSun", {"Noto Serif CJK SC", {}, {}}},
    {"SimSun", {"Noto Serif CJK SC", {}, {}}},
    {"SimHei", {"Noto Sans CJK SC", {}, {}}},
    {"DengXian", {"Noto Sans CJK SC", {}, {}}},
    {"KaiTi", {"Noto Serif CJK SC", {}, {}}},
    {"FangSong", {"Noto Serif CJK SC", {}, {}}},
    {"STHeiti", {"Noto Sans CJK SC", {}, {}}},
    {"STSong", {"Noto Serif CJK SC", {}, {}}},
    {"PMingLiU", {"Noto Serif CJK TC", {}, {}}},
    {"MingLiU", {"Noto Serif CJK TC", {}, {}}},
    {"PingFangTC", {"Noto Sans CJK TC", {}, {}}},
    {"PingFangHK", {"Noto Sans CJK HK", {}, {}}},
    {"PingFang", {"Noto Sans CJK SC", {}, {}}},
    {"HiraginoSansGB", {"Noto Sans CJK SC", {}, {}}},
    {"HiraginoSans", {"Noto Sans CJK JP", {}, {}}},
    {"HiraginoKaku", {"Noto Sans CJK JP", {}, {}}},
    {"HiraginoMaru", {"Noto Sans CJK JP", {}, {}}},
    {"HiraginoMincho", {"Noto Serif CJK JP", {}, {}}},
    {"HiraKaku", {"Noto Sans CJK JP", {}, {}}},
    {"HiraMaru", {"Noto Sans CJK JP", {}, {}}},
    {"HiraMin", {"Noto Serif CJK JP", {}, {}}},
    {"MSGothic", {"Noto Sans Mono CJK JP", "Noto Sans CJK JP", {}}},
    {"MSPGothic", {"Noto Sans CJK JP", {}, {}}},
    {"MSUIGothic", {"Noto Sans CJK JP", {}, {}}},
    {"MSMincho", {"Noto Serif CJK JP", {}, {}}},
    {"MSPMincho", {"Noto Serif CJK JP", {}, {}}},
    {"Meiryo", {"Noto Sans CJK JP", {}, {}}},
    {"YuGothic", {"Noto Sans CJK JP", {}, {}}},
    {"YuMincho", {"Noto Serif CJK JP", {}, {}}},
    {"KozGo", {"Noto Sans CJK JP", {}, {}}},
    {"KozMin", {"Noto Serif CJK JP", {}, {}}},
    {"KozukaGothic", {"Noto Sans CJK JP", {}, {}}},
    {"KozukaMincho", {"Noto Serif CJK JP", {}, {}}},
    {"MalgunGothic", {"Noto Sans CJK KR", {}, {}}},
    {"Gulim", {"Noto Sans CJK KR", {}, {}}},
    {"Dotum", {"Noto Sans CJK KR", {}, {}}},
    {"Batang", {"Noto Serif CJK KR", {}, {}}},
    {"Gungsuh", {"Noto Serif CJK KR", {}, {}}},
    {"NanumGothic", {"Noto Sans CJK KR", {}, {}}},
    {"NanumMyeongjo", {"Noto Serif CJK KR", {}, {}}},
    {"AppleSDGothicNeo", {"Noto Sans CJK KR", {}, {}}},
    {"AppleGothic", {"Noto Sans CJK KR", {}, {}}},
    {"AdobeFanHeiti", {"Noto Sans CJK TC", {}, {}}},
    {"AdobeHeiti", {"Noto Sans CJK SC", {}, {}}},
    {"AdobeSong", {"Noto Serif CJK SC", {}, {}}},
    {"AdobeFangsong", {"Noto Serif CJK SC", {}, {}}},
    {"AdobeKaiti", {"Noto Serif CJK SC", {}, {}}},
    {"AdobeMing", {"Noto Serif CJK TC", {}, {}}},
    {"AdobeGothic", {"Noto Sans CJK KR", {}, {}}},
    {"AdobeMyungjo", {"Noto Serif CJK KR", {}, {}}},
    {"SourceHanSansCN", {"Noto Sans CJK SC", {}, {}}},
    {"SourceHanSansSC", {"Noto Sans CJK SC", {}, {}}},
    {"SourceHanSansTW", {"Noto Sans CJK TC", {}, {}}},
    {"SourceHanSansTC", {"Noto Sans CJK TC", {}, {}}},
    {"SourceHanSansHK", {"Noto Sans CJK HK", {}, {}}},
    {"SourceHanSansK", {"Noto Sans CJK KR", {}, {}}},
    {"SourceHanSans", {"Noto Sans CJK JP", {}, {}}},
    {"SourceHanSerifCN", {"Noto Serif CJK SC", {}, {}}},
    {"SourceHanSerifSC", {"Noto Serif CJK SC", {}, {}}},
    {"SourceHanSerifTW", {"Noto Serif CJK TC", {}, {}}},
    {"SourceHanSerifTC", {"Noto Serif CJK TC", {}, {}}},
    {"SourceHanSerifK", {"Noto Serif CJK KR", {}, {}}},
    {"SourceHanSerif", {"Noto Serif CJK JP", {}, {}}},
    {"NotoSansCJKsc", {"Noto Sans CJK SC", {}, {}}},
    {"NotoSansCJKtc", {"Noto Sans CJK TC", {}, {}}},
    {"NotoSansCJKhk", {"Noto Sans CJK HK", {}, {}}},
    {"NotoSansCJKkr", {"Noto Sans CJK KR", {}, {}}},
    {"NotoSansCJK", {"Noto Sans CJK JP", {}, {}}},
    {"NotoSerifCJKsc", {"Noto Serif CJK SC", {}, {}}},
    {"NotoSerifCJKtc", {"Noto Serif CJK TC", {}, {}}},
    {"NotoSerifCJKhk", {"Noto Serif CJK HK", {}, {}}},
    {"NotoSerifCJKkr", {"Noto Serif CJK KR", {}, {}}},
    {"NotoSerifCJK", {"Noto Serif CJK JP", {}, {}}},
    {"NotoSansJP", {"Noto Sans CJK JP", {}, {}}},
    {"NotoSansKR", {"Noto Sans CJK KR", {}, {}}},
    {"NotoSansSC", {"Noto Sans CJK SC", {}, {}}},
    {"NotoSansTC", {"Noto Sans CJK TC", {}, {}}},
    {"NotoSansHK", {"Noto Sans CJK HK", {}, {}}},
    {"NotoSerifJP", {"Noto Serif CJK JP", {}, {}}},
    {"NotoSerifKR", {"Noto Serif CJK KR", {}, {}}},
    {"NotoSerifSC", {"Noto Serif CJK SC", {}, {}}},
    {"NotoSerifTC", {"Noto Serif CJK TC", {}, {}}},
};

// The entry of a table keyed by the start of a font name (PostScript or
// family, met without its spaces and hyphens: "MS Gothic", "MS-Gothic"),
// the first that fits, or null.
template <class Entry, std::size_t N>
const Entry* by_prefix(const Entry (&table)[N], std::string_view name) {
    // "Times New Roman" becomes "TimesNewRoman" and "Courier-Bold" becomes "CourierBold", which
    // the prefix "Courier" fits. Case is kept and must match the table, and a name shorter than a
    // prefix does not fit it.
    std::string compact;
    for (char c : name)
        if (c != ' ' && c != '-') compact += c;
    for (const Entry& e : table)
        if (compact.compare(0, e.prefix.size(), e.prefix) == 0) return &e;
    return nullptr;
}

// Families whose advances come near those of a common font that has no
// free family with its metrics: still no stand-in (the text falls back),
// but a closer one than the default font. Carlito sets the corpus's Myriad
// Pro lines within 2.3% of their width, where Liberation Sans sets them 5
// to 10% wider. Keyed as the stand-ins are.
struct NearFamily {
    std::string_view prefix;
    std::string_view family;
};
constexpr NearFamily kNearFamilies[] = {
    {"MyriadPro", "Carlito"},
    {"Myriad", "Carlito"},
    {"HelveticaNeue", "Liberation Sans"},
};

}  // namespace

// Reads the style from what follows the first hyphen of a PostScript name: "Arial-BoldItalicMT"
// gives bold and italic. A name without a hyphen is regular, whatever words it contains.
drawing::FontStyle style_of(std::string_view name) {
    const auto dash = name.find('-');
    const std::string_view part = dash == std::string_view::npos ? std::string_view{} : name.substr(dash + 1);
    auto has = [&](std::string_view w) { return part.find(w) != std::string_view::npos; };
    int style = static_cast<int>(drawing::FontStyle::Regular);
    if (has("Bold") || has("Black") || has("Heavy")) style |= static_cast<int>(drawing::FontStyle::Bold);
    // The short "It" catches abbreviated names such as "MyriadPro-BoldIt". The search is
    // case-sensitive and looks at the style part only, so letters in the family name do not count.
    if (has("Italic") || has("Oblique") || has("It")) style |= static_cast<int>(drawing::FontStyle::Italic);
    return static_cast<drawing::FontStyle>(style);
}

drawing::FontFace resolve_styled(const std::string& name, drawing::FontStyle style, Resolved& to,
                                 bool family_name) {
    std::vector<std::string>& substitutions = to.substitutions;
    auto& reg = drawing::FontRegistry::process();
    if (auto f = reg.find_font(name, style); f && (family_name || f->postscript_name == name)) return *f;
    std::optional<drawing::FontFace> found;
    // Family names ("Times New Roman") meet the stand-ins without spaces.
    if (const StandIn* s = by_prefix(kStandIns, name)) {
        for (std::string_view family : s->families)
            if (!found && !family.empty()) found = reg.find_font(family, style);
        if (found && to.unpaired) *to.unpaired = !s->pairs;
    }
    if (!found) {
        // The font settings' own replacements for the name come before the
        // caller's; their alternatives and default font after it.
        bool listed = false;
        // Only asks whether one of the configured replacements is installed. If so, the caller's
        // replacement is passed over and the text does not count as fallen back; the font itself
        // is fetched further down through get_replacement_font.
        for (const std::string& r : reg.get_font_replacements(name)) listed = listed || reg.find_font(r, style);
        if (!listed && to.fell_back) *to.fell_back = true;
        if (!listed && !to.replacement.empty()) found = reg.find_font(to.replacement, style);
    }
    if (!found)
        if (const NearFamily* near = by_prefix(kNearFamilies, name)) found = reg.find_font(near->family, style);
    if (!found)
        if (auto family = reg.get_replacement_font(name)) found = reg.find_font(*family, style);
    for (const char* fallback : {"Liberation Sans", "DejaVu Sans"})
        if (!found) found = reg.find_font(fallback, style);
    if (!found) throw InvalidOperationException("No font is installed to render the text with.");
    // The note reads like "ArialMT -> Liberation Sans". It is added once per list, so text that
    // uses the same missing font many times does not repeat it.
    const std::string note = name + " -> " + found->family;
    if (std::find(substitutions.begin(), substitutions.end(), note) == substitutions.end())
        substitutions.push_back(note);
    return *found;
}

// A PostScript name already names its style, so the exact face is looked up first with a neutral
// style. Only when that fails is the style read from the name, to pick a matching cut of the
// substitute.
drawing::FontFace resolve(const std::string& name, Resolved& to) {
    if (auto f = drawing::FontRegistry::process().find_font(name, drawing::FontStyle::Regular);
        f && f->postscript_name == name)
        return *f;
    return resolve_styled(name, style_of(name), to, false);
}

namespace {

// Glyphs are shaped and outlined at one reference size and scaled to the
// layout's em, so that tiny and huge ems keep FreeType's precision.
constexpr double kReferenceEm = 1024;

// FreeType outlines (26.6 at the reference size, y up) into a path in
// layout units (y down).
struct PathSink {
    drawing::Path* path = nullptr;
    double x0 = 0, y0 = 0, scale = 1, shear = 0;
    // The current point in layout units. FreeType's callbacks pass only the new points of a
    // segment, and sink_conic needs the start point as well.
    drawing::Vec2 last{};

    drawing::Vec2 map(double fx, double fy) const {
        // Dividing by 64 undoes the 26.6 fixed point. The shear moves a point right in proportion
        // to its height above the baseline: with x0 and y0 at 0, scale 0.5 and shear 0.2, the
        // point (640, 1280) maps to x = (640 + 256) / 64 * 0.5 = 7 and y = -10.
        return {x0 + (fx + shear * fy) / 64.0 * scale, y0 - fy / 64.0 * scale};
    }
};

int sink_move(const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    // FreeType reports the start of a contour but not its end, so the previous contour is closed
    // when the next one begins. The last contour is closed in append_glyph.
    if (s->path->has_current_point()) s->path->close();
    s->last = s->map(to->x, to->y);
    s->path->move_to(s->last);
    // Zero tells FreeType to go on; another value from any of these callbacks would stop the
    // decomposition.
    return 0;
}
int sink_line(const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    s->last = s->map(to->x, to->y);
    s->path->line_to(s->last);
    return 0;
}
int sink_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    const drawing::Vec2 p0 = s->last, q = s->map(c->x, c->y), p = s->map(to->x, to->y);
    // Raises the quadratic curve to an equal cubic, whose control points lie two thirds of the way
    // from each end to the quadratic's control point. With x values 0, 3 and 6 for start, control
    // and end, the cubic's controls are at 2 and 4.
    s->path->cubic_to({p0.x + 2.0 / 3 * (q.x - p0.x), p0.y + 2.0 / 3 * (q.y - p0.y)},
                      {p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)}, p);
    s->last = p;
    return 0;
}
int sink_cubic(const FT_Vector* c0, const FT_Vector* c1, const FT_Vector* to, void* user) {
    auto* s = static_cast<PathSink*>(user);
    s->last = s->map(to->x, to->y);
    s->path->cubic_to(s->map(c0->x, c0->y), s->map(c1->x, c1->y), s->last);
    return 0;
}

// A bar (underline, strike-out) wound as the glyphs' outer contours are, so
// that where it crosses a glyph the non-zero fill keeps both.
void add_bar(drawing::Path& path, double x0, double x1, double top, double bottom) {
    // The negated comparisons also drop a bar with a NaN edge, besides empty and inverted ones.
    if (!(x1 > x0) || !(bottom > top)) return;
    path.move_to({x0, top});
    path.line_to({x1, top});
    path.line_to({x1, bottom});
    path.line_to({x0, bottom});
    path.close();
}

// Adds a glyph's outline (the face set to the reference size) to `path`,
// its origin at (x0, y0) in layout units of `scale` per reference unit;
// false when the glyph has no outline.
bool append_glyph(FT_Face face, unsigned glyph, bool fake_bold, bool fake_italic, double x0, double y0, double scale,
                  drawing::Path& path) {
    // Loading replaces the glyph held in the face's single slot, so the outline must be used
    // before the next load. Hinting is off because it would fit the shape to the reference size's
    // pixel grid, not to the size the glyph is drawn at.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Outline& o = face->glyph->outline;
    // Strengthens by 1/24 em, which is 2731 units of 26.6 or about 43 of the 1024 reference units.
    // It changes the outline in the slot, so it has to come before the decomposition; the next
    // load brings back the plain shape.
    if (fake_bold) FT_Outline_Embolden(&o, std::lround(kReferenceEm * 64 / 24));
    static const FT_Outline_Funcs funcs{&sink_move, &sink_line, &sink_conic, &sink_cubic, 0, 0};
    drawing::Path glyph_path;
    PathSink sink;
    sink.path = &glyph_path;
    sink.x0 = x0;
    sink.y0 = y0;
    sink.scale = scale;
    sink.shear = fake_italic ? 0.2 : 0;
    FT_Outline_Decompose(&o, &funcs, &sink);
    if (glyph_path.has_current_point()) glyph_path.close();
    // One winding for every glyph, so that overlaps stay filled. The path
    // is turned, not FreeType's outline: a reversed cubic outline starts
    // its contours at a control point, which FreeType cannot decompose.
    if (FT_Outline_Get_Orientation(&o) == FT_ORIENTATION_POSTSCRIPT) glyph_path = glyph_path.reversed();
    path.add_path(glyph_path);
    // A space usually loads as an outline without contours, so it gets here with nothing added.
    // program_glyphs relies on this to give spaces their advance.
    return true;
}

struct LaidGlyph {
    unsigned glyph = 0;
    // dx and dy are HarfBuzz's shifts of the drawn glyph and do not move the pen. dy points up, so
    // it is subtracted from the baseline when drawing.
    double x = 0, dx = 0, dy = 0, advance = 0;  // layout units; x from the paragraph's start
    std::size_t ch = 0;                         // index of its first character
};

// These characters mark the places where rows may break and words end, and they are left out of a
// row's width at its end unless trailing spaces are measured.
bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u00A0' || c == u'\u3000';
}

}  // namespace

StringLayout StringLayout::of(const drawing::StringFormat* format) {
    // The box and the position are not part of a format, so they keep their defaults here; without
    // a format everything does.
    StringLayout l;
    if (!format) return l;
    l.alignment = format->alignment();
    l.line_alignment = format->line_alignment();
    l.flags = format->format_flags();
    l.trimming = format->trimming();
    l.hotkey_prefix = format->hotkey_prefix();
    l.first_tab_offset = format->first_tab_offset();
    l.tab_stops = format->tab_stops();
    return l;
}

// Lays text out in a frame that starts at (0, 0) and moves the finished path to its place at the
// end. The order matters: hotkey marks are removed, lines are shaped, tabs widened, rows broken,
// hidden rows dropped and the rest trimmed, and only then are rows aligned, since alignment needs
// their final widths. Throws when no font can be found or its file cannot be opened.
StringOutline string_outline(std::u16string_view text, const std::string& family, drawing::FontStyle style, double em,
                             const StringLayout& layout) {
    using drawing::StringAlignment;
    using drawing::StringFormatFlags;
    using drawing::StringTrimming;
    StringOutline out;
    // Written as a negation so that a NaN em is refused too.
    if (!(em > 0) || !std::isfinite(em)) return out;

    // The hotkey prefix goes before shaping.
    std::u16string chars;
    std::vector<std::size_t> hot;  // characters to underline
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (layout.hotkey_prefix != drawing::HotkeyPrefix::None && text[i] == u'&') {
            // "A&&B" becomes "A&B". A single mark is dropped, and so is one at the very end of the
            // text, which has no character to underline.
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                chars += u'&';
                ++i;
            } else if (layout.hotkey_prefix == drawing::HotkeyPrefix::Show && i + 1 < text.size()) {
                // The mark itself is not copied, so the current length is the index the next
                // character will have: "E&xit" becomes "Exit" with index 1 underlined.
                hot.push_back(chars.size());
            }
            continue;
        }
        chars += text[i];
    }
    if (chars.empty()) return out;

    const bool want_bold = drawing::has_flag(style, drawing::FontStyle::Bold);
    const bool want_italic = drawing::has_flag(style, drawing::FontStyle::Italic);
    // Only bold and italic choose a face. Underline and strike-out are drawn as bars further down.
    auto face_style = drawing::FontStyle::Regular;
    if (want_bold) face_style |= drawing::FontStyle::Bold;
    if (want_italic) face_style |= drawing::FontStyle::Italic;

    Faces& f = faces();
    std::lock_guard lock(f.mutex);
    const std::string no_replacement;
    Resolved to{out.substitutions, no_replacement};
    const drawing::FontFace chosen = resolve_styled(family, face_style, to, true);
    FT_Face face = f.open(chosen);
    if (!face) throw InvalidOperationException("The font file of " + chosen.family + " could not be opened.");
    // A style is imitated only when it was asked for and the face found does not have it, so a
    // true bold is not thickened a second time.
    const bool fake_bold = want_bold && !chosen.bold, fake_italic = want_italic && !chosen.italic;
    // At 72 dpi a point is a pixel, so the em becomes 1024 pixels. This must come before the
    // HarfBuzz font is created, because that takes its scale from the face's size.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kReferenceEm * 64), 72, 72);
    const double k = em / kReferenceEm;
    const double upem = face->units_per_EM ? face->units_per_EM : 1000;
    // FreeType gives the descender as a negative number, hence the sign change. With 1000 units
    // per em, an ascender of 800, a descender of -200 and an em of 20, the ascent is 16 and the
    // descent 4.
    double ascent = face->ascender / upem * em, descent = -face->descender / upem * em;
    // For fonts whose metrics are zero or inverted; the line height below falls back on these two
    // values in turn.
    if (!(ascent + descent > 0)) ascent = 0.8 * em, descent = 0.2 * em;
    double line_height = face->height / upem * em;
    if (!(line_height > 0)) line_height = ascent + descent;

    const auto flags = layout.flags;
    const bool vertical = drawing::has_flag(flags, StringFormatFlags::DirectionVertical);
    const bool rtl = drawing::has_flag(flags, StringFormatFlags::DirectionRightToLeft);
    const bool no_wrap = drawing::has_flag(flags, StringFormatFlags::NoWrap);
    const bool line_limit = drawing::has_flag(flags, StringFormatFlags::LineLimit);
    const bool no_clip = drawing::has_flag(flags, StringFormatFlags::NoClip);
    const bool trailing = drawing::has_flag(flags, StringFormatFlags::MeasureTrailingSpaces);
    // Vertical text is laid out in the box turned a quarter.
    const double room_w = vertical ? layout.height : layout.width;
    const double room_h = vertical ? layout.width : layout.height;

    // Declared after the lock, so it is destroyed before the mutex is released, on an exception as
    // well. It holds its own reference to the face.
    std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> hb(hb_ft_font_create_referenced(face), &hb_font_destroy);
    hb_font_t* font = hb.get();
    // Shapes one line with HarfBuzz's default features. Glyphs come back in visual order with x
    // still 0, to be filled in by the caller. Clusters count from the run's start, so `first` is
    // added to make them indices into the whole text; several glyphs can share one index, and a
    // ligature carries only that of its first character.
    auto shape = [&](std::u16string_view run, std::size_t first) {
        std::vector<LaidGlyph> glyphs;
        hb_buffer_t* buf = hb_buffer_create();
        hb_buffer_add_utf16(buf, reinterpret_cast<const std::uint16_t*>(run.data()), static_cast<int>(run.size()), 0,
                            static_cast<int>(run.size()));
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font, buf, nullptr, 0);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        for (unsigned g = 0; g < n; ++g)
            glyphs.push_back({info[g].codepoint, 0, pos[g].x_offset / 64.0 * k, pos[g].y_offset / 64.0 * k,
                              pos[g].x_advance / 64.0 * k, first + info[g].cluster});
        hb_buffer_destroy(buf);
        return glyphs;
    };
    // The ellipsis of trimmed lines: U+2026, or three dots where the font
    // has no such glyph.
    std::vector<LaidGlyph> ellipsis = shape(u"\u2026", 0);
    // Glyph 0 is the font's "missing" box.
    if (ellipsis.empty() || ellipsis.front().glyph == 0) ellipsis = shape(u"...", 0);
    double ellipsis_width = 0;
    for (auto& g : ellipsis) {
        g.x = ellipsis_width;
        // The ellipsis stands for no character. With this index char_at answers '.', so it is not
        // taken for a space, and it cannot match a hotkey.
        g.ch = std::u16string::npos;
        ellipsis_width += g.advance;
    }

    // The next tab stop after `pen` (units from the line's start).
    auto next_tab = [&](double pen) {
        // Each stop is a distance from the one before. With no first offset and stops of 50 and
        // 30, a pen at 60 goes to 80. Past the last stop the last positive distance repeats, so a
        // pen at 100 goes to 110. Without stops the distance is 4 em.
        double stop = layout.first_tab_offset;
        double interval = 4 * em;
        for (float s : layout.tab_stops) {
            if (s > 0) interval = s;
            // The small margin sends a pen that already stands on a stop to the following one, so
            // that a tab does not end up with no width.
            if (stop + s > pen + 1e-9 && s > 0) return stop + s;
            stop += s;
        }
        if (!(interval > 0)) interval = 4 * em;
        if (stop > pen + 1e-9) return stop;
        return stop + (std::floor((pen - stop) / interval) + 1) * interval;
    };

    struct Row {
        std::vector<LaidGlyph> glyphs;  // x from the row's start
        std::size_t paragraph = 0;
        // Lets trimming start again from the full paragraph, as the row's own glyphs have already
        // been cut at the break.
        std::size_t rest = 0;  // index in the paragraph's glyphs where the row starts
    };
    std::vector<std::vector<LaidGlyph>> paragraphs;
    std::vector<Row> rows;
    auto char_at = [&](const LaidGlyph& g) -> char16_t { return g.ch < chars.size() ? chars[g.ch] : u'.'; };
    auto width_of = [&](const std::vector<LaidGlyph>& gs) {
        double w = 0;
        // Taking the largest end of the visible glyphs leaves out spaces at the end, while spaces
        // between words still count through the glyphs after them.
        for (const auto& g : gs)
            if (trailing || !is_space(char_at(g))) w = std::max(w, g.x + g.advance);
        return w;
    };
    auto rebased = [](std::vector<LaidGlyph> gs) {
        if (gs.empty()) return gs;
        const double origin = gs.front().x;
        for (auto& g : gs) g.x -= origin;
        return gs;
    };

    // The comparison includes the text's length so that a final line break yields an empty last
    // line: "a" followed by a newline makes two rows.
    for (std::size_t at = 0; at <= chars.size();) {
        std::size_t end = at;
        while (end < chars.size() && chars[end] != u'\r' && chars[end] != u'\n') ++end;
        std::vector<LaidGlyph> glyphs = shape(std::u16string_view(chars).substr(at, end - at), at);
        double pen = 0;
        for (auto& g : glyphs) {
            g.x = pen;
            // Tabs are measured from the paragraph's start and fixed before wrapping, so a tab
            // keeps its width when its row is later moved to the left edge.
            if (chars[g.ch] == u'\t') g.advance = next_tab(pen) - pen;
            pen += g.advance;
        }
        const std::size_t p = paragraphs.size();
        // Rows break after the last space that fits, or before the glyph
        // that does not fit when a word is wider than the box.
        std::size_t row_start = 0;
        // Runs at least once, so an empty line still produces a row and takes up its height.
        do {
            std::size_t row_end = glyphs.size();
            if (layout.box && !no_wrap && room_w > 0) {
                const double origin = row_start < glyphs.size() ? glyphs[row_start].x : 0;
                std::size_t last_space = 0;
                for (std::size_t g = row_start; g < glyphs.size(); ++g) {
                    const bool space = is_space(chars[glyphs[g].ch]);
                    // A space never forces a break but hangs over the edge. With glyphs 10 wide
                    // and a room of 50, "hello world" breaks at the 'w', and the first row is
                    // "hello " with its space. The test on row_start gives every row at least one
                    // glyph, without which a box narrower than one glyph would loop forever.
                    if (g > row_start && !space && glyphs[g].x + glyphs[g].advance - origin > room_w + 1e-9) {
                        row_end = last_space > row_start ? last_space : g;
                        break;
                    }
                    if (space) last_space = g + 1;
                }
            }
            rows.push_back({rebased({glyphs.begin() + static_cast<std::ptrdiff_t>(row_start),
                                     glyphs.begin() + static_cast<std::ptrdiff_t>(row_end)}),
                            p, row_start});
            row_start = row_end;
        } while (row_start < glyphs.size());
        paragraphs.push_back(std::move(glyphs));
        if (end >= chars.size()) break;
        // A carriage return followed by a line feed counts as one break; either of them alone is a
        // break as well.
        at = end + (chars[end] == u'\r' && end + 1 < chars.size() && chars[end + 1] == u'\n' ? 2 : 1);
    }

    // Cuts a row to `room`, as the trimming says.
    auto trim = [&](std::vector<LaidGlyph> gs, double room) {
        // A row that fits is returned as it is, without an ellipsis. The lambda takes its glyphs
        // by value, so the paragraph they were copied from stays whole.
        if (layout.trimming == StringTrimming::None || width_of(gs) <= room + 1e-9) return gs;
        const bool dots = layout.trimming == StringTrimming::EllipsisCharacter ||
                          layout.trimming == StringTrimming::EllipsisWord ||
                          layout.trimming == StringTrimming::EllipsisPath;
        const double space = room - (dots ? ellipsis_width : 0);
        std::vector<LaidGlyph> tail;  // the end an ellipsis path keeps
        if (layout.trimming == StringTrimming::EllipsisPath) {
            std::size_t cut = gs.size();
            for (std::size_t g = gs.size(); g-- > 0;)
                if (char_at(gs[g]) == u'\\' || char_at(gs[g]) == u'/') {
                    cut = g;
                    break;
                }
            // The tail is kept only if it fits beside the ellipsis. With glyphs and ellipsis 10
            // wide and a room of 120, "C:\dir\file.txt" keeps the 90 wide "\file.txt", which
            // leaves 20 for the start: "C:", the ellipsis, then the file name.
            if (cut < gs.size() && gs.back().x + gs.back().advance - gs[cut].x <= space)
                tail = rebased({gs.begin() + static_cast<std::ptrdiff_t>(cut), gs.end()});
        }
        const double tail_width = tail.empty() ? 0 : tail.back().x + tail.back().advance;
        std::size_t keep = 0;
        for (std::size_t g = 0; g < gs.size(); ++g)
            if (gs[g].x + gs[g].advance <= space - tail_width + 1e-9) keep = g + 1;
        if (layout.trimming == StringTrimming::Word || layout.trimming == StringTrimming::EllipsisWord) {
            std::size_t word = 0;
            for (std::size_t g = 1; g <= keep && g < gs.size(); ++g)
                if (is_space(char_at(gs[g])) && !is_space(char_at(gs[g - 1]))) word = g;
            // Goes back to the end of the last whole word, but only if the cut falls inside a
            // word. "one two three" cut after the 't' of "three" becomes "one two". A first word
            // that is itself too long has no earlier space and stays cut at the character.
            if (keep < gs.size() && !is_space(char_at(gs[keep])) && word > 0) keep = word;
        }
        while (keep > 0 && is_space(char_at(gs[keep - 1]))) --keep;
        gs.resize(keep);
        // Measured after the spaces at the cut were removed, so the ellipsis follows the last
        // letter directly.
        double pen = gs.empty() ? 0 : gs.back().x + gs.back().advance;
        if (dots)
            for (auto g : ellipsis) {
                g.x += pen;
                gs.push_back(g);
            }
        pen += dots ? ellipsis_width : 0;
        for (auto g : tail) {
            g.x += pen;
            gs.push_back(g);
        }
        return gs;
    };

    // The rows that show: with a box, those that start inside it (end in
    // it, for LineLimit); a clip-free box shows every row unless LineLimit.
    std::size_t shown = rows.size();
    // With rows 20 high in a box 50 high, the rows at 0, 20 and 40 show, the last of them partly;
    // LineLimit shows only two. A box without height hides nothing.
    if (layout.box && room_h > 0) {
        shown = 0;
        while (shown < rows.size()) {
            const double top = shown * line_height;
            if (line_limit ? top + line_height > room_h + 1e-6 : (!no_clip && top >= room_h)) break;
            ++shown;
        }
    }
    // When rows are hidden, the last visible one is filled again from the rest of its paragraph
    // and then cut, so an ellipsis marks the lost text. If the row already ended its paragraph and
    // fits, trim returns it unchanged, even though later paragraphs are hidden.
    if (layout.box && room_w > 0 && shown < rows.size() && shown > 0 && layout.trimming != StringTrimming::None) {
        Row& last = rows[shown - 1];
        const auto& para = paragraphs[last.paragraph];
        last.glyphs = trim(rebased({para.begin() + static_cast<std::ptrdiff_t>(last.rest), para.end()}), room_w);
    }
    rows.resize(shown);
    // Without wrapping, any row may be wider than the box, so each is trimmed by itself.
    if (layout.box && no_wrap && room_w > 0)
        for (Row& r : rows) r.glyphs = trim(std::move(r.glyphs), room_w);

    auto align = [&](StringAlignment a, double room, double size) {
        // The result is negative when the text is larger than the room: a size of 140 in a room of
        // 100 starts at -20 and sticks out equally on both sides.
        if (a == StringAlignment::Center) return (room - size) / 2;
        if (a == StringAlignment::Far) return room - size;
        return 0.0;
    };
    StringAlignment along = layout.alignment;
    // In right-to-left text the near side is the right one, so the two ends change places; the
    // centre stays. The alignment of the lines across the box is not affected.
    if (rtl && along != StringAlignment::Center)
        along = along == StringAlignment::Near ? StringAlignment::Far : StringAlignment::Near;
    const double total = rows.size() * line_height;
    // Laid out from (0, 0): the box's corner, or the point the text aligns
    // about.
    auto about = [](StringAlignment a, double size) {
        // Without a box the point is the anchor: a size of 40 starts at 0, -20 or -40 for near,
        // centre and far.
        return a == StringAlignment::Near ? 0.0 : a == StringAlignment::Center ? -size / 2 : -size;
    };
    double y = layout.box ? align(layout.line_alignment, room_h, total) : about(layout.line_alignment, total);

    // For metrics in font units, such as the underline's. Outlines and advances come at the
    // reference size and are scaled by k instead.
    const double upem_scale = em / upem;
    double ext_l = 0, ext_t = 0, ext_r = 0, ext_b = 0;
    bool any = false;
    for (const Row& r : rows) {
        const double w = width_of(r.glyphs);
        const double x = layout.box ? align(along, room_w, w) : about(along, w);
        const double baseline = y + ascent;
        // The first row sets all four edges, as starting from zeros would pull the origin into the
        // extent. The extent is made of advance widths and line heights, not of the ink, so
        // slanted or overhanging glyphs can reach beyond it.
        if (!any) ext_l = x, ext_t = y, ext_r = x + w, ext_b = y + line_height, any = true;
        ext_l = std::min(ext_l, x), ext_r = std::max(ext_r, x + w), ext_b = y + line_height;
        for (const LaidGlyph& g : r.glyphs) {
            if (!append_glyph(face, g.glyph, fake_bold, fake_italic, x + g.x + g.dx, baseline - g.dy, k, out.path))
                continue;
            for (std::size_t h : hot)
                if (g.ch == h) {
                    const double t = std::max(face->underline_thickness * upem_scale, em / 20);
                    // The position is the middle of the bar and negative below the baseline, so
                    // subtracting it moves the bar down in a frame where y grows downwards.
                    const double centre = baseline - face->underline_position * upem_scale;
                    add_bar(out.path, x + g.x, x + g.x + g.advance, centre - t / 2, centre + t / 2);
                }
        }
        if (drawing::has_flag(style, drawing::FontStyle::Underline)) {
            double pos = face->underline_position * upem_scale, t = face->underline_thickness * upem_scale;
            // A position on or above the baseline is taken as not given and replaced by a tenth of
            // an em below it.
            if (pos >= 0) pos = -0.1 * em;
            if (!(t > 0)) t = em / 20;
            add_bar(out.path, x, x + w, baseline - pos - t / 2, baseline - pos + t / 2);
        }
        if (drawing::has_flag(style, drawing::FontStyle::Strikeout)) {
            double pos = 0.3 * em, t = face->underline_thickness * upem_scale;
            // The table is absent from some fonts, and the fixed height of 0.3 em then stands. Its
            // position is the top of the stroke, so half the size is taken off to get the middle:
            // 300 and 50 at 1000 units per em and an em of 20 put the middle 5.5 above the
            // baseline, with a thickness of 1.
            if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->yStrikeoutSize > 0)
                pos = (os2->yStrikeoutPosition - os2->yStrikeoutSize / 2.0) * upem_scale,
                t = os2->yStrikeoutSize * upem_scale;
            if (!(t > 0)) t = em / 20;
            add_bar(out.path, x, x + w, baseline - pos - t / 2, baseline - pos + t / 2);
        }
        y += line_height;
    }

    // From the layout's frame to the caller's: moved to the box or point,
    // and turned for vertical text.
    drawing::Affine place = drawing::Affine::translation(layout.x, layout.y);
    // After the quarter turn, lines follow one another from right to left. Adding the box's width
    // brings the first one to its right edge; without a box the text is turned about the point
    // itself.
    if (vertical) place = {0, 1, -1, 0, layout.x + (layout.box ? layout.width : 0), layout.y};
    out.path.transform(place);
    if (any) {
        const drawing::Vec2 a = place.apply({ext_l, ext_t}), b = place.apply({ext_r, ext_b});
        // The turn can exchange which corner is left or top, so the edges are sorted again.
        out.left = std::min(a.x, b.x), out.top = std::min(a.y, b.y);
        out.width = std::fabs(b.x - a.x), out.height = std::fabs(b.y - a.y);
    }
    // The path is not cut here; this only reports that the text belongs inside its box.
    out.clipped = layout.box && !no_clip && layout.width > 0 && layout.height > 0;
    return out;
}

// Shapes the text as a single run, without line breaks, tabs or hotkeys. Each glyph's outline is
// placed at its own origin, and the caller gets the advances and offsets to position it.
GlyphRun glyph_run(std::u16string_view text, const std::string& font, double em) {
    GlyphRun out;
    if (text.empty() || !(em > 0) || !std::isfinite(em)) return out;
    Faces& f = faces();
    std::lock_guard lock(f.mutex);
    const std::string no_replacement;
    Resolved to{out.substitutions, no_replacement};
    const drawing::FontFace chosen = resolve(font, to);
    FT_Face face = f.open(chosen);
    if (!face) throw InvalidOperationException("The font file of " + chosen.family + " could not be opened.");
    // The style is read from the requested name, not from the face found, so a bold name that
    // ended at a regular substitute is still thickened.
    const drawing::FontStyle wanted = style_of(font);
    const bool fake_bold = drawing::has_flag(wanted, drawing::FontStyle::Bold) && !chosen.bold;
    const bool fake_italic = drawing::has_flag(wanted, drawing::FontStyle::Italic) && !chosen.italic;
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kReferenceEm * 64), 72, 72);
    const double k = em / kReferenceEm;
    std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> hb(hb_ft_font_create_referenced(face), &hb_font_destroy);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf16(buf, reinterpret_cast<const std::uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(hb.get(), buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    for (unsigned g = 0; g < n; ++g) {
        RunGlyph glyph;
        glyph.x_offset = pos[g].x_offset / 64.0 * k;
        // Still points up, as HarfBuzz gives it, whereas the outline's y points down.
        glyph.y_offset = pos[g].y_offset / 64.0 * k;
        glyph.advance = pos[g].x_advance / 64.0 * k;
        glyph.ch = info[g].cluster;
        // The result is ignored on purpose: a glyph without an outline keeps its advance, so the
        // glyphs after it stay in place.
        append_glyph(face, info[g].codepoint, fake_bold, fake_italic, 0, 0, k, glyph.outline);
        out.glyphs.push_back(std::move(glyph));
    }
    hb_buffer_destroy(buf);
    return out;
}

// Opens a font held in memory and looks up one glyph per character, without shaping, kerning or
// imitated styles. Throws when FreeType cannot read the font.
GlyphRun program_glyphs(const std::string& program, const std::vector<ProgramChar>& chars, double em) {
    GlyphRun out;
    if (chars.empty() || !(em > 0) || !std::isfinite(em)) return out;
    Faces& f = faces();
    std::lock_guard lock(f.mutex);
    FT_Face face = nullptr;
    // FreeType reads from the caller's bytes without copying them, so they must outlive the face.
    // The face is closed before the function returns.
    if (FT_New_Memory_Face(f.library, reinterpret_cast<const FT_Byte*>(program.data()),
                           static_cast<FT_Long>(program.size()), 0, &face))
        throw InvalidOperationException("The embedded font could not be opened.");
    // Declared after the lock so that the face is closed while the mutex is still held, as the
    // library object is shared.
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> owned(face, &FT_Done_Face);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kReferenceEm * 64), 72, 72);
    const double k = em / kReferenceEm;
    auto by_code = [&](FT_Encoding encoding, unsigned code) -> unsigned {
        // Selecting changes the face's active character map, so it is done before each lookup. A
        // font without that map gives 0, the same answer as for a missing character, and the next
        // way is tried.
        if (FT_Select_Charmap(face, encoding)) return 0;
        return FT_Get_Char_Index(face, code);
    };
    for (const ProgramChar& c : chars) {
        unsigned glyph = 0;
        if (!c.name.empty() && FT_HAS_GLYPH_NAMES(face))
            glyph = FT_Get_Name_Index(face, const_cast<FT_String*>(c.name.c_str()));
        if (!glyph && c.unicode) glyph = by_code(FT_ENCODING_UNICODE, c.unicode);
        // Symbol fonts keep their characters in a private range from 0xF000 on, so code 0x41 is
        // looked up as 0xF041.
        if (!glyph) glyph = by_code(FT_ENCODING_MS_SYMBOL, 0xF000 + c.code);
        if (!glyph) glyph = by_code(FT_ENCODING_APPLE_ROMAN, c.code);
        if (!glyph) glyph = by_code(FT_ENCODING_ADOBE_CUSTOM, c.code);
        if (!glyph) glyph = by_code(FT_ENCODING_ADOBE_STANDARD, c.code);
        RunGlyph g;
        // Exactly one entry is pushed per character, found or not, so the index of a glyph is also
        // the index of its character.
        g.ch = out.glyphs.size();
        // The advance is read from the slot that append_glyph has just filled, so nothing may be
        // loaded in between. A character without a glyph keeps an empty outline and the default
        // advance.
        if (glyph && append_glyph(face, glyph, false, false, 0, 0, k, g.outline))
            g.advance = face->glyph->advance.x / 64.0 * k;
        out.glyphs.push_back(std::move(g));
    }
    return out;
}

}  // namespace vemora::engine::drawing::text
