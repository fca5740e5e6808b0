#include "vemora/engine/psd/text_render.hpp"

#include "drawing/font_faces.hpp"
#include "drawing/numeric.hpp"

#include "vemora/engine/drawing/font_settings.hpp"
#include "vemora/engine/drawing/path.hpp"
#include "vemora/engine/drawing/polyline_ruler.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/imaging/resample.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/path_mask.hpp"
#include "vemora/engine/psd/warp.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vemora::engine::psd::text {

namespace {

using drawing::text::Faces;
using drawing::text::faces;
using drawing::text::Resolved;
using drawing::text::resolve;

struct KeptGlyph;

struct Glyph {
    std::vector<PathRecord> records;  // one shape: the glyph's contours
    std::array<std::uint8_t, 4> argb{};
    // A glyph whose coverage is kept (or null), and where the corner of its
    // frame falls in the document.
    const KeptGlyph* kept = nullptr;
    long left = 0, top = 0;
};

// Text without a turn or a scale in its transform draws each outline at a
// sixteenth-pixel phase once: the glyphs of a paragraph repeat, and their
// coverage is most of the work. `key` says what makes two glyphs' coverage
// the same.
struct KeptKey {
    FT_Face face;
    unsigned glyph;
    double size, hscale, vscale;
    bool italic, bold;
    int anti_alias, phase_x, phase_y;
    friend bool operator<(const KeptKey& a, const KeptKey& b) {
        return std::tie(a.face, a.glyph, a.size, a.hscale, a.vscale, a.italic, a.bold, a.anti_alias, a.phase_x,
                        a.phase_y) < std::tie(b.face, b.glyph, b.size, b.hscale, b.vscale, b.italic, b.bold,
                                              b.anti_alias, b.phase_x, b.phase_y);
    }
};
struct KeptGlyph {
    long pad = 0;                 // the origin's distance from the frame's corner
    Rect extent;                  // in the frame
    std::vector<float> coverage;  // of the extent, row by row
};
constexpr int kPhases = 16;
// Farther than any document's pixels reach, in pixels.
constexpr double kFarOff = 1e9;

// The kept coverage outlives a rendering: an edit of a text draws its
// glyphs again, mostly at phases drawn before. Faces live for the process,
// so their handles name them safely. Used under the faces' lock only; it
// never grows past its budget: a glyph that would take it past is drawn in
// the document instead, and the next rendering starts it afresh, so that
// what a rendering holds stays valid while it draws.
struct KeptGlyphs {
    std::map<KeptKey, KeptGlyph> glyphs;
    std::size_t bytes = 0;
    bool full = false;  // a glyph found no room
};
constexpr std::size_t kKeptBudget = std::size_t{48} << 20;
// The most one glyph's kept coverage may take: the budget holds several of
// the largest. A larger glyph (the largest sizes and scales reach far past
// any document) is drawn in the document where it shows, as turned text is.
constexpr std::size_t kKeptGlyphMost = kKeptBudget / 8;

KeptGlyphs& kept_glyphs() {
    static KeptGlyphs* k = new KeptGlyphs();  // kept for the process, as the faces
    return *k;
}

// The outline of a glyph as path records in document fractions.
struct OutlineSink {
    std::vector<std::vector<std::array<PathPoint, 3>>> contours;
    // Map from font units (26.6, y up) to document fractions.
    std::function<PathPoint(double, double)> map;
    PathPoint last{};

    void start(PathPoint p) {
        contours.emplace_back();
        contours.back().push_back({p, p, p});
        last = p;
    }
    void cubic(PathPoint c0, PathPoint c1, PathPoint p) {
        auto& k = contours.back();
        k.back()[2] = c0;
        k.push_back({c1, p, p});
        last = p;
    }
};

int move_to(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->start(s->map(to->x, to->y));
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    const PathPoint p = s->map(to->x, to->y);
    s->cubic(s->last, p, p);
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    const PathPoint p0 = s->last, q = s->map(c->x, c->y), p = s->map(to->x, to->y);
    s->cubic({p0.x + 2.0 / 3 * (q.x - p0.x), p0.y + 2.0 / 3 * (q.y - p0.y)},
             {p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)}, p);
    return 0;
}
int cubic_to(const FT_Vector* c0, const FT_Vector* c1, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->cubic(s->map(c0->x, c0->y), s->map(c1->x, c1->y), s->map(to->x, to->y));
    return 0;
}

// Ink is cut at a margin of the document's size around it (see
// render_flat), and path records hold document fractions as 8.24 fixed
// point, so outlines keep to the margin: a contour that lies wholly beyond
// it adds nothing there and is left out; one that crosses it from far off
// (an underline of a long line, a giant glyph) is clipped to a frame a
// little larger, its curves first flattened when it reaches more than a
// hundred times the document's size.
constexpr double kMarginLow = -1, kMarginHigh = 2;
constexpr double kRecordLimit = 100;

using Contour = std::vector<std::array<PathPoint, 3>>;

// The contour's anchors clipped to the square [lo, hi]² (Sutherland and
// Hodgman), as straight knots.
Contour clipped_straight(const Contour& k, double lo, double hi) {
    std::vector<PathPoint> poly;
    for (const auto& knot : k) poly.push_back(knot[1]);
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        const bool on_x = side < 2;
        const double edge = side % 2 == 0 ? lo : hi;
        auto inside = [&](const PathPoint& p) {
            const double v = on_x ? p.x : p.y;
            return side % 2 == 0 ? v >= edge : v <= edge;
        };
        std::vector<PathPoint> next;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const PathPoint a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a)) next.push_back(a);
            if (inside(a) != inside(b)) {
                const double va = on_x ? a.x : a.y, vb = on_x ? b.x : b.y;
                const double t = (edge - va) / (vb - va);
                next.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        }
        poly = std::move(next);
    }
    Contour out;
    for (const PathPoint& p : poly) out.push_back({p, p, p});
    return out;
}

// The closed contour with its curves flattened into chords no further than
// the masks' tolerance from them, in the pixels of a `width` x `height`
// space its points are fractions of, as straight knots.
Contour flattened(const Contour& k, double width, double height) {
    std::vector<drawing::Vec2> points;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const auto &a = k[i], &b = k[(i + 1) % k.size()];
        auto px = [&](const PathPoint& p) { return drawing::Vec2{p.x * width, p.y * height}; };
        if (i == 0) points.push_back(px(a[1]));
        drawing::flatten_cubic(px(a[1]), px(a[2]), px(b[0]), px(b[1]), PathMask::flatten_tolerance, points);
    }
    points.pop_back();  // back at the first anchor
    Contour out;
    for (const drawing::Vec2& v : points) {
        const PathPoint p{v.x / width, v.y / height};
        out.push_back({p, p, p});
    }
    return out;
}

// The sink's contours as path records of fractions of a `width` x `height`
// space.
std::vector<PathRecord> records_of(OutlineSink& sink, double width, double height) {
    std::vector<PathRecord> out;
    bool first = true;
    for (auto& k : sink.contours) {
        // A contour that ends where it starts closes onto its first knot.
        if (k.size() > 1 && k.back()[1].x == k.front()[1].x && k.back()[1].y == k.front()[1].y) {
            k.front()[0] = k.back()[0];
            k.pop_back();
        }
        double l = kRecordLimit, t = kRecordLimit, r = -kRecordLimit, b = -kRecordLimit;
        bool straight = true;
        for (const auto& knot : k)
            for (const PathPoint& p : knot) {
                l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
                straight = straight && p.x == knot[1].x && p.y == knot[1].y;
            }
        if (!(r >= kMarginLow && l <= kMarginHigh && b >= kMarginLow && t <= kMarginHigh)) continue;
        if (l < -kRecordLimit || t < -kRecordLimit || r > kRecordLimit || b > kRecordLimit) {
            if (!straight) k = flattened(k, width, height);
            k = clipped_straight(k, kMarginLow - 1, kMarginHigh + 1);
        }
        if (k.size() < 2 || k.size() > 65535) continue;
        PathRecord len = PathRecord::length(true, static_cast<std::uint16_t>(k.size()),
                                            first ? PathOperation::Combine : PathOperation::None);
        len.set_u16_at(4, 2);  // non-zero winding, as outlines fill
        out.push_back(len);
        for (const auto& knot : k) out.push_back(PathRecord::knot(true, false, knot));
        first = false;
    }
    return out;
}

// The ascent that places a box's first baseline, as a fraction of the em:
// the capitals' height, as Photoshop puts the tops of the first line's
// capitals on the top of the box (the corpus's Arial and Calibri boxes
// agree within a fraction of a pixel, where the typographic ascender
// misses Calibri's by three); fonts that do not state it measure their
// 'H', and the typographic ascender serves when there is none. The boxes
// leave a fiftieth of the em above the capitals.
constexpr double kAboveCapitals = 0.02;
double ascent_of(FT_Face face) {
    if (!face->units_per_EM) return 0.75;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0)
        return double(os2->sCapHeight) / face->units_per_EM + kAboveCapitals;
    if (const FT_UInt h = FT_Get_Char_Index(face, 'H'); h &&
                                                        !FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) &&
                                                        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        if (box.yMax > 0) return double(box.yMax) / face->units_per_EM + kAboveCapitals;
    }
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender > 0) return double(os2->sTypoAscender) / face->units_per_EM;
    return std::min(0.8, double(face->ascender) / face->units_per_EM);
}

// The capital of a letter, for the scripts whose case pairs sit at fixed
// distances (Latin, Greek, Cyrillic); other characters stay as they are.
char16_t upper_of(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: even capital, odd small, except the
        // stretches that pair the other way round.
        const bool odd_small = !((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E));
        if (odd_small && (c & 1)) return static_cast<char16_t>(c - 1);
        if (!odd_small && !(c & 1)) return static_cast<char16_t>(c - 1);
    }
    return c;
}

// Ideographs, kana, hangul and full-width forms stand upright in vertical
// text; other characters turn with the line.
bool upright_in_columns(char16_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Chinese and Japanese characters, between any two of which a line may
// break: ideographs, kana, their punctuation and full-width forms (not
// hangul: Korean breaks between words).
bool ideographic(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF && !(c >= 0x3130 && c <= 0x318F)) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}
// The hyphen-minus, the hyphen, and the en and em dashes, after which a
// line may break.
bool is_dash(char16_t c) {
    return c == u'-' || c == 0x2010 || c == 0x2013 || c == 0x2014;
}
// Marks a line does not start with, and marks it does not end with.
bool closing_mark(char16_t c) {
    return std::u16string_view(u"\u3001\u3002\uFF0C\uFF0E\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u30FC\uFF09\u300D"
                               u"\u300F\u3011\u3009\u300B\u3015\uFF3D\uFF5D\u3041\u3043\u3045\u3047\u3049"
                               u"\u3063\u3083\u3085\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5"
                               u"\u30E7\u309D\u309E\u30FD\u30FE\u3005,.!?;:)]}%")
               .find(c) != std::u16string_view::npos;
}
bool opening_mark(char16_t c) {
    return std::u16string_view(u"\uFF08\u300C\u300E\u3010\u3008\u300A\u3014\uFF3B\uFF5B([{").find(c) !=
           std::u16string_view::npos;
}

struct Char {
    char16_t c;
    const Portion* portion;
    bool small_cap = false;  // a lowercase letter drawn as a smaller capital
};

double style_number(const TextDocument& doc, const Portion& p, std::string_view key, double fallback) {
    const Node* n = doc.style_value(p, key);
    return n ? n->number_or(fallback) : fallback;
}
bool style_flag(const TextDocument& doc, const Portion& p, std::string_view key, bool fallback) {
    const Node* n = doc.style_value(p, key);
    return n ? n->bool_or(fallback) : fallback;
}
// Automatic kerning is a flag in older engine data and a method (0 none,
// 1 the font's pairs, 2 optical) in newer; both draw with the font's pairs
// unless it is off.
bool auto_kerning(const TextDocument& doc, const Portion& p) {
    const Node* n = doc.style_value(p, "AutoKerning");
    if (!n) return true;
    return n->kind == Node::Kind::Bool ? n->boolean : n->number_or(1) != 0;
}
double paragraph_number(const TextDocument& doc, const Portion& p, std::string_view key, double fallback) {
    const Node* n = doc.paragraph_value(p, key);
    return n ? n->number_or(fallback) : fallback;
}
// Values that name a choice or an index are whole numbers.
std::int32_t style_choice(const TextDocument& doc, const Portion& p, std::string_view key, std::int32_t fallback) {
    const Node* n = doc.style_value(p, key);
    return n ? n->int32_or(fallback) : fallback;
}
std::int32_t paragraph_choice(const TextDocument& doc, const Portion& p, std::string_view key, std::int32_t fallback) {
    const Node* n = doc.paragraph_value(p, key);
    return n ? n->int32_or(fallback) : fallback;
}

// One of a paragraph's spacing settings: its minimum, desired and maximum
// value, each within the range Photoshop offers for it, in that order.
struct Spacing {
    double desired, most;
};
Spacing spacing_of(const TextDocument& doc, const Portion& p, std::string_view key, double fallback, double most,
                   double lo, double hi) {
    const Node* n = doc.paragraph_value(p, key);
    if (!n || !n->is_array() || n->items.size() != 3) return {fallback, most};
    double v[3];
    for (int i = 0; i < 3; ++i) {
        const Node& item = n->items[static_cast<std::size_t>(i)].value;
        if (item.kind != Node::Kind::Number || !std::isfinite(item.number)) return {fallback, most};
        v[i] = std::clamp(item.number, lo, hi);
    }
    return {v[1], std::max(v[1], v[2])};
}

std::array<std::uint8_t, 4> fill_of(const TextDocument& doc, const Portion& p) {
    std::array<std::uint8_t, 4> argb{255, 0, 0, 0};
    const Node* c = doc.style_value(p, "FillColor");
    const Node* v = c && c->is_dict() ? c->find("Values") : nullptr;
    if (v && v->is_array() && v->items.size() == 4)
        for (std::size_t i = 0; i < 4; ++i)
            argb[i] =
                static_cast<std::uint8_t>(std::lround(std::clamp(v->items[i].value.number_or(0), 0.0, 1.0) * 255));
    return argb;
}

// The proportions of synthesised positions and sizes: superscripts and
// subscripts are set at a share of the size and raised or lowered by a
// share of it, small capitals at a share of the capitals. The document's
// text settings hold them; Photoshop's defaults serve where they do not.
struct Proportions {
    double superscript_size = 0.583, superscript_position = 0.333;
    double subscript_size = 0.583, subscript_position = 0.333;
    double small_cap_size = 0.7;
};

Proportions proportions_of(const TextDocument& doc) {
    Proportions out;
    // A size that draws nothing, a position below the baseline's own side,
    // or either more than ten times the size is no setting Photoshop
    // offers; the default stands.
    auto read = [&](std::string_view key, double& v, bool size) {
        for (std::string_view set : {"ResourceDict", "DocumentResources"}) {
            const Node* n = doc.data().root.at({set, key});
            if (!n || n->kind != Node::Kind::Number) continue;
            if (std::isfinite(n->number) && (size ? n->number > 0 : n->number >= 0) && n->number <= 10) v = n->number;
            return;
        }
    };
    read("SuperscriptSize", out.superscript_size, true);
    read("SuperscriptPosition", out.superscript_position, false);
    read("SubscriptSize", out.subscript_size, true);
    read("SubscriptPosition", out.subscript_position, false);
    read("SmallCapSize", out.small_cap_size, true);
    return out;
}

constexpr float kEdgeGamma = 0.8f;
constexpr long kStrongWiden = 16;  // 26.6 pixels: a quarter pixel across

// One glyph placed on its line. `x` is from the line's start, `shift` up
// from the baseline.
struct Placed {
    FT_Face face;
    unsigned glyph;
    double x, size, shift;
    double hscale, vscale;  // the style's horizontal and vertical scale of the glyph
    bool italic, bold, underline, strike, upright;
    std::array<std::uint8_t, 4> argb;
    std::size_t cluster;
    double advance;   // tracking included
    double tracking;  // after the glyph
    // How much wider a justified row may set it than desired: a space by
    // its word spacing's maximum, the gap after a character by its letter
    // spacing's.
    double word_room, letter_room;
    // The leading its style asks for, and the height its font puts the
    // first baseline of box text below the box's top.
    double leading, ascent;
    // A tab or another control character: it advances, but has no ink and
    // takes no tracking.
    bool blank = false;
    // How far tsume draws the glyph left of where its box starts; `x` is
    // where it is drawn, `advance` runs from there to the box's end.
    double squeezed = 0;
    // A tab's stops stand every `tab_stop` units from its row's start
    // before the row's indent; 0 for any other glyph.
    double tab_stop = 0;
    double box_start() const { return x + squeezed; }
};

// How much wider than desired a justified row sets the gap after each of
// its glyphs `r0` to `r1` to take up `extra`: the spaces up to their word
// spacing's maximum, in proportion to their widths; then the gaps between
// characters up to their letter spacing's; then the spaces, each alike,
// past their maximum. Only the gaps before the row's last glyph of ink
// `last_ink` widen. Empty when nothing in the row may widen.
std::vector<double> justified(const std::vector<Placed>& line, const std::vector<Char>& chars, std::size_t r0,
                              std::size_t r1, std::size_t last_ink, double extra) {
    std::vector<double> out(r1 - r0, 0.0);
    double word_room = 0, letter_room = 0;
    int spaces = 0, gaps = 0;
    bool ideographs = false;
    for (std::size_t g = r0; g < last_ink; ++g) {
        const bool space = chars[line[g].cluster].c == u' ';
        spaces += space, word_room += line[g].word_room, letter_room += line[g].letter_room;
        gaps += g + 1 == line.size() || line[g + 1].cluster != line[g].cluster;
        ideographs = ideographs || ideographic(chars[line[g].cluster].c);
    }
    if (last_ink < r1) ideographs = ideographs || ideographic(chars[line[last_ink].cluster].c);
    const double words = std::min(extra, word_room);
    const double letters = std::min(extra - words, letter_room);
    const double rest = extra - words - letters;
    const bool by_character = spaces == 0 && letter_room <= 0 && ideographs && gaps > 0;
    if (spaces == 0 && letter_room <= 0 && !by_character) return {};
    for (std::size_t g = r0; g < last_ink; ++g) {
        double& w = out[g - r0];
        if (word_room > 0) w += line[g].word_room / word_room * words;
        if (letter_room > 0) w += line[g].letter_room / letter_room * letters;
        if (spaces > 0 && chars[line[g].cluster].c == u' ') w += rest / spaces;
        if (spaces == 0 && letter_room > 0) w += line[g].letter_room / letter_room * rest;
        if (by_character && (g + 1 == line.size() || line[g + 1].cluster != line[g].cluster)) w += rest / gaps;
    }
    return out;
}

// A paragraph's settings that place its lines.
struct ParagraphLayout {
    int justification = 0;  // 0 left, 1 right, 2 centre, 3-5 justified with the last line so, 6 all justified
    double first_indent = 0, start_indent = 0, end_indent = 0, space_before = 0, space_after = 0;
    bool hanging = false;  // Roman hanging punctuation
};

ParagraphLayout paragraph_of(const TextDocument& doc, const Portion* p) {
    ParagraphLayout l;
    if (!p) return l;
    l.justification = paragraph_choice(doc, *p, "Justification", 0);
    l.first_indent = paragraph_number(doc, *p, "FirstLineIndent", 0);
    l.start_indent = paragraph_number(doc, *p, "StartIndent", 0);
    l.end_indent = paragraph_number(doc, *p, "EndIndent", 0);
    l.space_before = paragraph_number(doc, *p, "SpaceBefore", 0);
    l.space_after = paragraph_number(doc, *p, "SpaceAfter", 0);
    const Node* hanging = doc.paragraph_value(*p, "Hanging");
    l.hanging = hanging && hanging->bool_or(false);
    return l;
}

// A text path measured along its length: points every so often along its
// curves, so that a length finds its point and direction.
class PathRuler {
public:
    explicit PathRuler(const TextPath& path) {
        std::vector<drawing::Vec2> points;
        for (std::size_t s = 0; s < path.segments.size(); ++s)
            for (int i = s ? 1 : 0; i <= kSteps; ++i) points.push_back(point(path.segments[s], double(i) / kSteps));
        line_ = drawing::PolylineRuler(std::move(points));
        start_ = length_at(path.start), end_ = length_at(path.end);
    }
    double start() const { return start_; }
    double end() const { return end_; }
    // The point at `s` along the path and the unit direction there; past
    // either end the end's direction runs on.
    void at(double s, double& x, double& y, double& dx, double& dy) const { line_.at(s, x, y, dx, dy); }

private:
    static constexpr int kSteps = 64;
    static drawing::Vec2 point(const std::array<double, 8>& c, double t) {
        const double u = 1 - t, a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
        return {a * c[0] + b * c[2] + d * c[4] + e * c[6], a * c[1] + b * c[3] + d * c[5] + e * c[7]};
    }
    // The length run at a path parameter (segment index plus parameter).
    double length_at(double p) const {
        const std::size_t n = line_.size();
        const double steps = std::clamp(p, 0.0, double(n - 1) / kSteps) * kSteps;
        const std::size_t i = std::min(static_cast<std::size_t>(steps), n - 1);
        const double f = steps - double(i);
        return i + 1 < n ? line_.length_to(i) + (line_.length_to(i + 1) - line_.length_to(i)) * f : line_.length_to(i);
    }
    drawing::PolylineRuler line_;
    double start_ = 0, end_ = 0;
};

RenderedText render_flat(const TypeToolBlock& block, const TextDocument& doc, int width, int height,
                         const RenderOptions& options) {
    RenderedText out;
    if (width <= 0 || height <= 0) return out;
    std::vector<Char> chars;
    for (const Portion& p : doc.portions()) {
        const int caps = style_choice(doc, p, "FontCaps", 0);
        for (char16_t c : p.text) {
            // The sharp s has no capital of its own in capitals: it is set
            // as two.
            if (caps && c == 0xDF) {
                chars.push_back({u'S', &p, caps == 1});
                chars.push_back({u'S', &p, caps == 1});
                continue;
            }
            const char16_t up = caps ? upper_of(c) : c;
            chars.push_back({up, &p, caps == 1 && up != c});
        }
    }
    const auto fonts = doc.fonts();
    const auto& t = block.transform;
    if (!std::isfinite(t[0] + t[1] + t[2] + t[3] + t[4] + t[5])) return out;
    const double W = width, H = height;
    const bool vertical = doc.writing_direction() == 2;
    // Layout coordinates run along the line (x) and down the lines (y);
    // vertical text turns them a quarter clockwise, so lines become columns
    // that follow each other leftwards. The record's transform follows.
    auto to_document = [&](double x, double y) {
        if (vertical) std::tie(x, y) = std::pair{-y, x};
        return PathPoint{(t[0] * x + t[2] * y + t[4]) / W, (t[1] * x + t[3] * y + t[5]) / H};
    };
    const Node* aa = doc.data().root.at({"EngineDict", "AntiAlias"});
    // Photoshop's anti-aliasing methods: 0 none, 1 crisp, 2 strong, 3
    // smooth, 4 sharp. Strong draws the outlines a quarter pixel wider (its
    // stored text holds 15-20% more ink than the exact coverage at 12-30
    // pt); sharp puts every glyph's origin on a whole pixel, so baselines
    // and stems fall on the grid as its stored text shows.
    const int aa_mode = aa ? aa->int32_or(3) : 3;
    const bool aliased = aa_mode == 0;
    const long widen = aa_mode == 2 ? kStrongWiden : 0;
    const bool on_grid = aa_mode == 4;
    // A glyph's coverage as drawn. Anti-aliased text: Photoshop's edges are
    // heavier than the exact coverage (its stored text holds 5-18% more
    // ink); lifting the partial coverage a little matches them better at
    // every size of the corpus. Without anti-aliasing a pixel is inked or
    // not.
    auto edge_of = [aliased](float k) {
        k = std::clamp(k, 0.0f, 1.0f);
        if (aliased) return k >= 0.5f ? 1.0f : 0.0f;
        return k > 0.0f && k < 1.0f ? std::pow(k, kEdgeGamma) : k;
    };

    Faces& f = faces();
    std::lock_guard lock(f.mutex);
    // The face of each font of the set, and whether its pairs kern.
    struct SetFace {
        FT_Face face = nullptr;
        bool pairs = true;
        std::string name;
    };
    std::map<std::int64_t, SetFace> by_font;
    auto face_of = [&](const Portion& p) -> const SetFace& {
        const std::int64_t index = style_choice(doc, p, "Font", 0);
        auto it = by_font.find(index);
        if (it != by_font.end()) return it->second;
        std::string name = index >= 0 && static_cast<std::size_t>(index) < fonts.size()
                               ? std::string(fonts[static_cast<std::size_t>(index)].name.begin(),
                                             fonts[static_cast<std::size_t>(index)].name.end())
                               : std::string();
        bool unpaired = false;
        Resolved to{out.substitutions, options.replacement_font, &out.fell_back, &unpaired};
        FT_Face face = f.open(resolve(name, to));
        return by_font[index] = {face, !unpaired, name};
    };
    // Chinese, Japanese and Korean characters a font lacks are set in a
    // CJK font, of the language the text's kana or hangul say (Chinese
    // without either).
    std::optional<FT_Face> cjk;
    auto cjk_face = [&](const SetFace& lacking) {
        if (!cjk) {
            const char* family = "Noto Sans CJK SC";
            for (const Char& ch : chars) {
                if ((ch.c >= 0x1100 && ch.c <= 0x11FF) || (ch.c >= 0x3130 && ch.c <= 0x318F) ||
                    (ch.c >= 0xAC00 && ch.c <= 0xD7AF))
                    family = "Noto Sans CJK KR";
                if (ch.c >= 0x3040 && ch.c <= 0x30FF) family = "Noto Sans CJK JP";
            }
            auto& reg = drawing::FontRegistry::process();
            const auto found = reg.find_font(family, drawing::FontStyle::Regular);
            cjk = found ? f.open(*found) : nullptr;
        }
        if (*cjk) {
            const std::string note = lacking.name + " -> " + (*cjk)->family_name;
            if (std::find(out.substitutions.begin(), out.substitutions.end(), note) == out.substitutions.end())
                out.substitutions.push_back(note);
        }
        return *cjk;
    };
    auto borrows = [&](const SetFace& sf, char16_t c) {
        return upright_in_columns(c) && sf.face && !FT_Get_Char_Index(sf.face, c);
    };

    // Paragraph (box) text starts at its box's top left, its first
    // baseline one ascent down, and wraps at the box's width.
    double box_left = 0, box_top = 0, box_width = 0, box_depth = 0;
    bool boxed = false;
    // Text on a path has its baseline on the path, whatever box it states.
    std::optional<PathRuler> ruler;
    if (options.path && !options.path->segments.empty()) ruler.emplace(*options.path);
    if (const auto bb = doc.box_bounds(); bb && !ruler) {
        boxed = true;
        const auto [l, tp, r, b] = *bb;
        if (vertical) {
            // The first column stands at the box's right edge.
            box_left = tp, box_top = -r, box_width = b - tp, box_depth = r - l;
        } else {
            box_left = l, box_top = tp, box_width = r - l, box_depth = b - tp;
        }
    }

    // The leading a style asks for: its own, or the paragraph's automatic
    // leading times its size.
    auto leading_of = [&](const Portion& p) {
        const double nominal = std::clamp(style_number(doc, p, "FontSize", 12), 0.01, 10000.0);
        return style_flag(doc, p, "AutoLeading", true) ? nominal * paragraph_number(doc, p, "AutoLeading", 1.2)
                                                       : style_number(doc, p, "Leading", nominal * 1.2);
    };

    const Proportions shares = proportions_of(doc);
    std::vector<Glyph> glyphs;
    KeptGlyphs& kept = kept_glyphs();
    if (kept.full) kept = KeptGlyphs();
    const bool plain_frame = !vertical && !ruler && t[0] == 1 && t[1] == 0 && t[2] == 0 && t[3] == 1;
    // Whether a glyph's own frame, its origin at (x, y) `pad` pixels in,
    // lies wholly past the margin of the document's size that ink is cut at.
    auto misses_margin = [&](long x, long y, long pad) {
        return x + pad < -width || x - pad > 2L * width || y + pad < -height || y - pad > 2L * height;
    };
    double baseline = boxed ? box_top : 0;
    // The lines' box in layout units, and how many lines it holds.
    std::array<double, 4> frame{};
    int frame_lines = 0;
    bool overflowed = false;
    std::size_t at = 0;
    bool first_line = true;
    double pending_space = 0;  // after the paragraph that ended last
    bool paragraph_start = true;
    while (at <= chars.size()) {
        std::size_t end = at;
        while (end < chars.size() && chars[end].c != u'\r' && chars[end].c != u'\x03') ++end;
        // The line: runs of one portion and one case form, shaped.
        std::vector<Placed> line;
        double pen = 0;
        const Portion* para = at < chars.size() ? chars[at].portion : (chars.empty() ? nullptr : chars.back().portion);
        const ParagraphLayout pl = paragraph_of(doc, para);
        double leading = 0, ascent = 0;
        // An empty line is as high as the break that ends it.
        if (at == end && !chars.empty()) leading = leading_of(*chars[std::min(end, chars.size() - 1)].portion);
        for (std::size_t i = at; i < end;) {
            const Portion* p = chars[i].portion;
            const bool small = chars[i].small_cap;
            const SetFace& set_face = face_of(*p);
            const bool borrowed = borrows(set_face, chars[i].c);
            std::size_t j = i;
            while (j < end && chars[j].portion == p && chars[j].small_cap == small &&
                   borrows(set_face, chars[j].c) == borrowed)
                ++j;
            FT_Face face = borrowed ? cjk_face(set_face) : set_face.face;
            if (!face) face = set_face.face;
            const double nominal = std::clamp(style_number(doc, *p, "FontSize", 12), 0.01, 10000.0);
            // Superscript and subscript are drawn smaller and off the
            // baseline; small capitals smaller.
            const int position = style_choice(doc, *p, "FontBaseline", 0);
            double size = nominal, raise = 0;
            if (position == 1) size = nominal * shares.superscript_size, raise = nominal * shares.superscript_position;
            if (position == 2) size = nominal * shares.subscript_size, raise = -nominal * shares.subscript_position;
            if (small) size *= shares.small_cap_size;
            const double run_leading = leading_of(*p);
            leading = std::max(leading, run_leading);
            if (face) {
                FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
                hb_font_t* font = hb_ft_font_create_referenced(face);
                hb_buffer_t* buf = hb_buffer_create();
                std::vector<std::uint16_t> units;
                for (std::size_t k = i; k < j; ++k) units.push_back(chars[k].c);
                hb_buffer_add_utf16(buf, units.data(), static_cast<int>(units.size()), 0,
                                    static_cast<int>(units.size()));
                hb_buffer_guess_segment_properties(buf);
                // The style's choices of OpenType features: automatic
                // kerning by the font's pairs, standard and discretionary
                // ligatures, contextual alternates.
                const hb_feature_t features[] = {
                    {HB_TAG('k', 'e', 'r', 'n'), auto_kerning(doc, *p) && (borrowed || set_face.pairs), 0, ~0u},
                    {HB_TAG('l', 'i', 'g', 'a'), style_flag(doc, *p, "Ligatures", true), 0, ~0u},
                    {HB_TAG('c', 'l', 'i', 'g'), style_flag(doc, *p, "Ligatures", true), 0, ~0u},
                    {HB_TAG('d', 'l', 'i', 'g'), style_flag(doc, *p, "DLigatures", false), 0, ~0u},
                    {HB_TAG('c', 'a', 'l', 't'), style_flag(doc, *p, "ContextualLigatures", false), 0, ~0u},
                };
                hb_shape(font, buf, features, sizeof features / sizeof features[0]);
                unsigned n = 0;
                hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
                hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
                // Tracking and kerning are thousandths of the em.
                const double tracking = style_number(doc, *p, "Tracking", 0) * nominal / 1000.0;
                const double kerning = style_number(doc, *p, "Kerning", 0) * nominal / 1000.0;
                // The paragraph's desired spacing, which its rows are set
                // with before any justification: word spacing scales the
                // spaces, letter spacing adds a share of a space after every
                // character, glyph scaling widens the glyphs as a horizontal
                // scale does.
                const Spacing words = spacing_of(doc, *p, "WordSpacing", 1, 1.33, 0, 10);
                const Spacing letters = spacing_of(doc, *p, "LetterSpacing", 0, 0, -1, 5);
                const double glyph_scale = spacing_of(doc, *p, "GlyphSpacing", 1, 1, 0.5, 2).desired;
                // Scales within Photoshop's 0 to 1000%; one that is no
                // number draws unscaled.
                auto scale = [&](std::string_view key) {
                    const double v = style_number(doc, *p, key, 1);
                    return std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 10.0);
                };
                const double hscale = scale("HorizontalScale") * glyph_scale, vscale = scale("VerticalScale");
                double space_width = 0;
                if (hb_codepoint_t space = 0; hb_font_get_nominal_glyph(font, u' ', &space))
                    space_width = hb_font_get_glyph_h_advance(font, space) / 64.0 * hscale;
                const double shift = style_number(doc, *p, "BaselineShift", 0) + raise;
                // Across the stream (Photoshop's default), every character
                // of a column stands upright; with it (the standard vertical
                // Roman alignment), only those of the upright scripts.
                const bool across = style_number(doc, *p, "BaselineDirection", 2) == 2;
                const bool italic = style_flag(doc, *p, "FauxItalic", false);
                const bool bold = style_flag(doc, *p, "FauxBold", false);
                const bool underline = style_flag(doc, *p, "Underline", false);
                const bool strike = style_flag(doc, *p, "Strikethrough", false);
                const std::array<std::uint8_t, 4> argb = fill_of(doc, *p);
                const double run_ascent = nominal * ascent_of(face);
                // A tab runs on to the next of the paragraph's tab stops,
                // which stand every so often from its row's start before
                // the row's indent; it is set once the rows are known.
                const double stated_tab = paragraph_number(doc, *p, "DefaultTabWidth", 36);
                const double tab = std::isfinite(stated_tab) ? std::clamp(stated_tab, 1.0, 10000.0) : 36.0;
                const double tsume = std::clamp(style_number(doc, *p, "Tsume", 0), 0.0, 1.0);
                line.reserve(line.size() + n);
                for (unsigned g = 0; g < n; ++g) {
                    const std::size_t cluster = i + info[g].cluster;
                    const bool upright = vertical && (across || upright_in_columns(chars[cluster].c));
                    if (g == 0 || info[g].cluster != info[g - 1].cluster) pen += kerning;
                    const bool last_of_cluster = g + 1 == n || info[g + 1].cluster != info[g].cluster;
                    const bool is_space = chars[cluster].c == u' ';
                    const char16_t c = chars[cluster].c;
                    const bool blank = c < u' ' || c == 0x7F;
                    const double after = blank ? 0 : tracking + (last_of_cluster ? letters.desired * space_width : 0);
                    const double natural = upright ? size : pos[g].x_advance / 64.0 * hscale;
                    const double advance = blank ? 0 : natural * (is_space ? words.desired : 1) + after;
                    const double word_room = is_space ? natural * (words.most - words.desired) : 0;
                    const double letter_room = last_of_cluster ? space_width * (letters.most - letters.desired) : 0;
                    // Tsume takes its share of the room between the glyph's
                    // ink and its advance from both sides alike; the glyph
                    // itself keeps its size.
                    double left = 0, squeeze = 0;
                    if (hb_glyph_extents_t ext{}; tsume > 0 && !blank && !is_space && !upright && natural > 0 &&
                                                  hb_font_get_glyph_extents(font, info[g].codepoint, &ext) &&
                                                  ext.width > 0) {
                        const double lsb = ext.x_bearing / 64.0 * hscale, ink = ext.width / 64.0 * hscale;
                        left = tsume * std::max(0.0, lsb);
                        squeeze = left + tsume * std::max(0.0, natural - lsb - ink);
                    }
                    line.push_back({face, info[g].codepoint, pen - left + pos[g].x_offset / 64.0 * hscale, size,
                                    shift + pos[g].y_offset / 64.0 * vscale, hscale, vscale, italic, bold, underline,
                                    strike, upright, argb, cluster, advance - squeeze + left, after, word_room,
                                    letter_room, run_leading, run_ascent, blank, left});
                    if (c == u'\t') line.back().tab_stop = tab;
                    pen += advance - squeeze;
                }
                ascent = std::max(ascent, run_ascent);
                hb_buffer_destroy(buf);
                hb_font_destroy(font);
            }
            i = j;
        }
        // Box text breaks after the last space or tab that fits, or after a
        // hyphen or a dash that joins two words (not a minus before a
        // digit), or between two characters either of which is an ideograph
        // or kana (Chinese and Japanese break between any two, but not
        // before closing marks nor after opening ones), or before the glyph
        // that does not fit when a word is wider than the box; never between
        // two characters set not to break (the style's "no break"), unless
        // the word is wider than the box. The first line of a paragraph has
        // its own indent.
        auto held = [&](std::size_t g) { return style_flag(doc, *chars[line[g].cluster].portion, "NoBreak", false); };
        auto may_break_before = [&](std::size_t g) { return g >= line.size() || !held(g) || !held(g - 1); };
        // Roman hanging punctuation: quotes, apostrophes, commas, full
        // stops and hyphens at either end of a row stand wholly outside its
        // margins; colons, semicolons, en and em dashes, asterisks, tildes
        // and ellipses by half their width. The share of a glyph that hangs.
        auto hangs = [&](std::size_t g) {
            if (!pl.hanging) return 0.0;
            const char16_t c = chars[line[g].cluster].c;
            if (std::u16string_view(u"'\",.-\u2010\u2018\u2019\u201C\u201D").find(c) != std::u16string_view::npos)
                return 1.0;
            if (std::u16string_view(u":;*~\u2013\u2014\u2026").find(c) != std::u16string_view::npos) return 0.5;
            return 0.0;
        };
        auto hang_in = [&](std::size_t g) { return hangs(g) * (line[g].advance - line[g].squeezed); };
        // Where a glyph's ink ends for the margin: past its box, the tracking
        // after it left out, less the share that hangs.
        auto ink_end = [&](std::size_t g) {
            return line[g].box_start() + (1 - hangs(g)) * (line[g].advance - line[g].squeezed - line[g].tracking);
        };
        // Tabs and other control characters, like spaces, leave no ink.
        auto inkless = [&](std::size_t g) {
            const char16_t c = chars[line[g].cluster].c;
            return c == u' ' || line[g].blank;
        };
        // Sets the tabs of the row starting at glyph `r0` to their stops,
        // counted from the row's margin before its indent `indent`, and moves
        // the glyphs after each tab along. A row that wraps at `room` needs
        // its glyphs set only as far as the first that reaches past it: the
        // glyphs after that one are moved later, by `unmoved` from
        // `unmoved_from` on, when a row reaches them (rows are laid out
        // relative to their first glyph, so a shift all of them share moves
        // nothing). A long paragraph in a narrow box so sets each glyph a
        // few times, not once per row.
        std::size_t unmoved_from = 0;
        double unmoved = 0;
        auto set_tabs = [&](std::size_t r0, double indent, std::optional<double> room) {
            if (r0 >= line.size()) return;
            double moved = r0 == unmoved_from ? unmoved : 0;
            const double margin = line[r0].box_start() + moved + hang_in(r0);
            std::size_t g = r0;
            for (; g < line.size(); ++g) {
                Placed& p = line[g];
                if (g == unmoved_from && g != r0) moved += unmoved;
                p.x += moved;
                if (p.tab_stop > 0) {
                    const double from = p.x - margin + indent;
                    const double to = (std::floor(from / p.tab_stop + 1e-9) + 1) * p.tab_stop - from;
                    moved += to - p.advance;
                    p.advance = to;
                }
                if (room && g > r0 && g + 1 >= unmoved_from && chars[p.cluster].c != u' ' &&
                    ink_end(g) - margin > *room) {
                    ++g;
                    break;
                }
            }
            // A row that stops right where the last left off has not
            // passed that row's shift on: the glyphs from there carry both.
            unmoved = g == unmoved_from ? unmoved + moved : moved;
            unmoved_from = g;
        };
        auto room_of = [&](bool first_row) {
            return box_width - pl.start_indent - pl.end_indent - (first_row ? pl.first_indent : 0);
        };
        std::vector<std::pair<std::size_t, std::size_t>> rows;  // glyph ranges
        std::size_t row_start = 0;
        while (row_start < line.size()) {
            std::size_t row_end = line.size();
            const bool first_row = paragraph_start && rows.empty();
            const double room = room_of(first_row);
            const bool wraps = boxed && room > 0 && !options.ignore_box_width;
            set_tabs(row_start, pl.start_indent + (first_row ? pl.first_indent : 0),
                     wraps ? std::optional<double>(room) : std::nullopt);
            if (wraps) {
                const double origin = line[row_start].box_start() + hang_in(row_start);
                std::size_t last_break = 0;
                for (std::size_t g = row_start; g < line.size(); ++g) {
                    const char16_t c = chars[line[g].cluster].c;
                    if (g > row_start && c != u' ') {
                        const char16_t before = chars[line[g - 1].cluster].c;
                        if ((ideographic(c) || ideographic(before)) && !closing_mark(c) && !opening_mark(before) &&
                            may_break_before(g))
                            last_break = g;
                    }
                    if (g > row_start && ink_end(g) - origin > room && c != u' ') {
                        row_end = last_break > row_start ? last_break : g;
                        break;
                    }
                    if ((c == u' ' || c == u'\t') && may_break_before(g + 1)) last_break = g + 1;
                    if (is_dash(c) && g > row_start && g + 1 < line.size() && may_break_before(g + 1)) {
                        const char16_t before = chars[line[g - 1].cluster].c, next = chars[line[g + 1].cluster].c;
                        if (before != u' ' && !is_dash(before) && next != u' ' && !is_dash(next) &&
                            !(c == u'-' && next >= u'0' && next <= u'9'))
                            last_break = g + 1;
                    }
                }
            }
            rows.emplace_back(row_start, row_end);
            row_start = row_end;
        }
        if (rows.empty()) rows.emplace_back(0, 0);
        for (std::size_t ri = 0; ri < rows.size(); ++ri) {
            const auto [r0, r1] = rows[ri];
            const bool first_row = paragraph_start && ri == 0;
            const bool last_row = ri + 1 == rows.size();
            // A row is as far below the one before as the largest leading
            // set in it asks, and the first row of box text stands as low as
            // its tallest font puts it: the sizes of the paragraph's other
            // rows do not move it. A row without glyphs takes its
            // paragraph's.
            double row_leading = r1 > r0 ? 0 : leading, row_ascent = r1 > r0 ? 0 : ascent;
            for (std::size_t g = r0; g < r1; ++g)
                row_leading = std::max(row_leading, line[g].leading), row_ascent = std::max(row_ascent, line[g].ascent);
            if (!first_line) {
                baseline += row_leading > 0 ? row_leading : 12 * 1.2;
                if (first_row) baseline += pending_space + pl.space_before;
            } else if (boxed) {
                // A plain letter or digit of the first row taller than the
                // capitals (the ascenders of a CJK font's Latin, which stand
                // 0.8 em high over capitals of 0.73) puts its top there
                // instead.
                double top = row_ascent;
                for (std::size_t g = r0; g < r1; ++g) {
                    const Placed& p = line[g];
                    const char16_t c = chars[p.cluster].c;
                    const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
                    if (!plain || !p.face->units_per_EM ||
                        FT_Load_Glyph(p.face, p.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP))
                        continue;
                    top = std::max(top, p.size * p.vscale * p.face->glyph->metrics.horiBearingY / p.face->units_per_EM);
                }
                baseline += top > 0 ? top : row_leading;
            }
            first_line = false;
            // Box text shows the rows whose descent fits in its box; the
            // rest overflow it and are not drawn.
            if (boxed && !options.ignore_box_width && box_depth > 0) {
                double below = 0;
                for (std::size_t g = r0; g < r1; ++g) {
                    const Placed& p = line[g];
                    if (p.face->units_per_EM) below = std::max(below, -p.size * p.face->descender / p.face->units_per_EM);
                }
                if (baseline + below > box_top + box_depth + 0.5) {
                    overflowed = true;
                    break;
                }
            }
            const double origin = r0 < line.size() ? line[r0].box_start() : 0;
            // A row's width runs to the end of its last glyph that is not a
            // space, a tab or another control character, the tracking after
            // it left out: Photoshop aligns the glyphs, not the space tracked
            // after them.
            double width_of_row = 0;
            std::size_t last_ink = r0;
            for (std::size_t g = r0; g < r1; ++g)
                if (!inkless(g)) width_of_row = line[g].x + line[g].advance - line[g].tracking - origin, last_ink = g;
            const double indent = pl.start_indent + (first_row ? pl.first_indent : 0);
            if (boxed) out.widest_line = std::max(out.widest_line, indent + width_of_row + pl.end_indent);
            // The width the row aligns: without punctuation hanging at
            // either end.
            const double hung = r1 > r0 ? hang_in(r0) : 0;
            double aligned = width_of_row - hung;
            if (r1 > r0 && last_ink > r0 && hangs(last_ink) > 0) aligned = ink_end(last_ink) - origin - hung;
            double x0 = (boxed ? box_left : 0) + indent - origin - hung;
            // Point text aligns its rows on its origin as on a box of no
            // width whose start the indents move: a centred row stands
            // half its indents to the right, a right-aligned one ends at
            // the origin; the end indent has no edge to keep from.
            const double room = boxed ? room_of(first_row) : -indent;
            // Justified rows spread the room left over from the row's
            // start, as far as the spacing settings allow, first across
            // their spaces, then between their characters, and what is
            // still left across the spaces again; a row without spaces
            // whose letters may not widen spreads between its characters
            // when it holds ideographs or kana, which justify so, and stays
            // as it is otherwise. A paragraph's last row takes the mode's
            // own alignment (left, right or centred) unless every row is
            // justified.
            int mode = pl.justification;
            std::vector<double> widened;  // after each glyph of the row
            if (mode >= 3) {
                const bool spread = boxed && (!last_row || mode == 6);
                if (spread && room > aligned) widened = justified(line, chars, r0, r1, last_ink, room - aligned);
                mode = spread ? 0 : mode == 4 ? 1 : mode == 5 ? 2 : 0;
            }
            const bool widens = !widened.empty();
            if (mode == 1) x0 += room - aligned;
            if (mode == 2) x0 += (room - aligned) / 2;
            if (r1 > r0) {
                double size = 0, above = 0, below = 0;
                for (std::size_t g = r0; g < r1; ++g) {
                    const Placed& p = line[g];
                    const double em = p.face->units_per_EM ? p.face->units_per_EM : 1000;
                    size = std::max(size, p.size);
                    above = std::max(above, p.size * p.face->ascender / em);
                    below = std::max(below, -p.size * p.face->descender / em);
                }
                const double start = x0 + origin, end = start + width_of_row + (widens ? room - aligned : 0);
                out.lines.push_back({baseline, start, end, size, mode, widens});
                if (frame_lines++ == 0) frame = {start, baseline - above, end, baseline + below};
                frame[0] = std::min(frame[0], start), frame[2] = std::max(frame[2], end);
                frame[3] = baseline + below;
            }
            // Underlines and strike-throughs: one bar per stretch of glyphs
            // that share the line's kind, colour and size, so that no seams
            // show between glyphs.
            struct Bar {
                double x0, x1, top, bottom;
                std::array<std::uint8_t, 4> argb;
                double size;
                bool open = false;
            } bars[2];
            auto flush = [&](Bar& b) {
                if (!b.open) return;
                b.open = false;
                OutlineSink sink;
                sink.map = to_document;
                sink.start(sink.map(b.x0, b.top));
                for (auto [x, y] : {std::pair{b.x1, b.top}, {b.x1, b.bottom}, {b.x0, b.bottom}}) {
                    const PathPoint q = sink.map(x, y);
                    sink.cubic(sink.last, q, q);
                }
                Glyph bar{records_of(sink, W, H), b.argb};
                if (!bar.records.empty()) glyphs.push_back(std::move(bar));
            };
            double spread = 0;
            for (std::size_t gi = r0; gi < r1; ++gi) {
                const Placed& g = line[gi];
                const double gx = x0 + g.x + spread;
                const double wider = widens ? widened[gi - r0] : 0;
                spread += wider;
                if (ruler && (gx < -1e-6 || gx + g.advance > ruler->end() - ruler->start() + 1e-6)) continue;
                for (int kind = 0; kind < 2; ++kind) {
                    Bar& b = bars[kind];
                    const bool on = kind == 0 ? g.underline : g.strike;
                    if (b.open && (!on || b.argb != g.argb || b.size != g.size || std::abs(gx - b.x1) > 0.5)) flush(b);
                    if (!on) continue;
                    if (!b.open) {
                        const double em = g.face->units_per_EM ? g.face->units_per_EM : 1000;
                        double pos = 0, thick = 0;
                        if (kind == 0) {
                            pos = g.face->underline_position / em, thick = g.face->underline_thickness / em;
                            if (pos >= 0) pos = -0.1;
                        } else if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(g.face, FT_SFNT_OS2));
                                   os2 && os2->yStrikeoutSize > 0) {
                            pos = os2->yStrikeoutPosition / em, thick = os2->yStrikeoutSize / em;
                            pos -= thick / 2;  // the position is the bar's top
                        } else {
                            pos = 0.3, thick = g.face->underline_thickness / em;
                        }
                        if (thick <= 0) thick = 0.05;
                        // The font gives the bar's centre; y grows downwards.
                        const double centre = baseline - g.shift - pos * g.size;
                        b = {gx, gx, centre - thick * g.size / 2, centre + thick * g.size / 2, g.argb, g.size, true};
                    }
                    b.x1 = gx + g.advance + wider;
                }
                if (g.blank) continue;
                const double gy = baseline - g.shift;
                const double shear = g.italic ? 0.2 : 0;
                long frame_x = 0, frame_y = 0;
                int phase_x = 0, phase_y = 0;
                KeptKey key{};
                if (plain_frame && !g.upright) {
                    double ox = t[4] + gx, oy = t[5] + gy;
                    // A glyph set this far off (indents or spacing past
                    // reason) lies outside any document: it draws nothing.
                    if (!(std::fabs(ox) < kFarOff && std::fabs(oy) < kFarOff)) continue;
                    if (on_grid) ox = std::round(ox), oy = std::round(oy);
                    frame_x = static_cast<long>(std::floor(ox)), frame_y = static_cast<long>(std::floor(oy));
                    phase_x = static_cast<int>(std::lround((ox - frame_x) * kPhases));
                    phase_y = static_cast<int>(std::lround((oy - frame_y) * kPhases));
                    if (phase_x == kPhases) ++frame_x, phase_x = 0;
                    if (phase_y == kPhases) ++frame_y, phase_y = 0;
                    key = {g.face, g.glyph, g.size, g.hscale, g.vscale, g.italic, g.bold, aa_mode, phase_x, phase_y};
                    if (auto it = kept.glyphs.find(key); it != kept.glyphs.end()) {
                        const KeptGlyph& k = it->second;
                        if (!misses_margin(frame_x, frame_y, k.pad))
                            glyphs.push_back({{}, g.argb, &k, frame_x - k.pad, frame_y - k.pad});
                        continue;
                    }
                }
                FT_Set_Char_Size(g.face, 0, static_cast<FT_F26Dot6>(std::lround(g.size * 64)), 72, 72);
                if (FT_Load_Glyph(g.face, g.glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) continue;
                if (g.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
                // Faux bold thickens the outline by a 24th of the em, as a
                // stroke around it would.
                if (g.bold) FT_Outline_Embolden(&g.face->glyph->outline, std::lround(g.size * 64 / 24));
                if (widen) FT_Outline_Embolden(&g.face->glyph->outline, widen);
                bool keep = plain_frame && !g.upright;
                // The glyph in a frame of its own, its origin `pad` pixels
                // in from the corner at the glyph's phase.
                const long pad = keep ? static_cast<long>(std::ceil(2 * g.size * std::max({g.hscale, g.vscale, 1.0}))) + 8 : 0;
                if (keep) {
                    FT_BBox cb;
                    FT_Outline_Get_CBox(&g.face->glyph->outline, &cb);
                    const double h = g.vscale * double(cb.yMax - cb.yMin) / 64.0;
                    const double w = g.hscale * double(cb.xMax - cb.xMin) / 64.0 + shear * h;
                    const double bytes = (w + 2) * (h + 2) * sizeof(float);
                    keep = bytes <= double(kKeptGlyphMost);
                    // Its frame wholly past the margin its ink is cut at, it
                    // draws nothing.
                    if (keep && misses_margin(frame_x, frame_y, pad)) continue;
                    if (keep && kept.bytes + bytes > double(kKeptBudget)) keep = false, kept.full = true;
                }
                OutlineSink sink;
                double frame = 0;
                if (keep) {
                    frame = 2.0 * pad;
                    const double x0 = pad + double(phase_x) / kPhases, y0 = pad + double(phase_y) / kPhases;
                    sink.map = [&, x0, y0, frame](double fx, double fy) {
                        const double x = g.hscale * fx / 64.0, y = g.vscale * fy / 64.0;
                        return PathPoint{(x0 + x + shear * y) / frame, (y0 - y) / frame};
                    };
                } else if (g.upright) {
                    // Upright in a column: the glyph's em box centred on
                    // the column's middle, not turned with it.
                    const double adv = g.face->glyph->advance.x / 64.0;
                    const PathPoint c = to_document(gx + g.advance / 2, gy - 0.38 * g.size);
                    sink.map = [&, c, adv](double fx, double fy) {
                        const double sx = g.hscale * fx / 64.0, sy = g.vscale * fy / 64.0;
                        const double x = sx - g.hscale * adv / 2 + shear * sy, y = 0.38 * g.size - sy;
                        return PathPoint{c.x + (t[0] * x + t[2] * y) / W, c.y + (t[1] * x + t[3] * y) / H};
                    };
                } else if (ruler) {
                    // Turned to the path where the glyph's middle falls,
                    // its baseline on the path.
                    double px = 0, py = 0, dx = 1, dy = 0;
                    ruler->at(ruler->start() + gx + g.advance / 2, px, py, dx, dy);
                    sink.map = [&, px, py, dx, dy](double fx, double fy) {
                        const double x = g.hscale * fx / 64.0, y = g.vscale * fy / 64.0;
                        const double along = x + shear * y - g.advance / 2, up = y - gy;
                        return to_document(px + along * dx + up * dy, py + along * dy - up * dx);
                    };
                } else {
                    sink.map = [&](double fx, double fy) {
                        const double x = g.hscale * fx / 64.0, y = g.vscale * fy / 64.0;
                        return to_document(gx + x + shear * y, gy - y);
                    };
                }
                FT_Outline_Funcs funcs{&move_to, &line_to, &conic_to, &cubic_to, 0, 0};
                FT_Outline_Decompose(&g.face->glyph->outline, &funcs, &sink);
                Glyph glyph{records_of(sink, frame > 0 ? frame : W, frame > 0 ? frame : H), g.argb};
                if (glyph.records.empty()) continue;
                if (frame > 0) {
                    KeptGlyph k;
                    k.pad = pad;
                    const PathMask mask(glyph.records, frame, frame);
                    k.extent = mask.extent();
                    if (!k.extent.empty()) {
                        k.coverage.resize(static_cast<std::size_t>(k.extent.width() * k.extent.height()));
                        mask.render(k.extent, k.coverage.data(), static_cast<std::size_t>(k.extent.width()));
                        for (float& v : k.coverage) v = edge_of(v);
                    }
                    kept.bytes += sizeof(KeptGlyph) + sizeof(KeptKey) + k.coverage.size() * sizeof(float);
                    const KeptGlyph& held = kept.glyphs.emplace(key, std::move(k)).first->second;
                    glyphs.push_back({{}, g.argb, &held, frame_x - pad, frame_y - pad});
                    continue;
                }
                glyphs.push_back(std::move(glyph));
            }
            for (Bar& b : bars) flush(b);
        }
        if (end >= chars.size() || overflowed) break;
        paragraph_start = chars[end].c == u'\r';
        pending_space = paragraph_start ? pl.space_after : 0;
        at = end + 1;
    }

    if (frame_lines) {
        double l = 1e300, tp = 1e300, r = -1e300, b = -1e300;
        for (auto [x, y] :
             {std::pair{frame[0], frame[1]}, {frame[2], frame[1]}, {frame[2], frame[3]}, {frame[0], frame[3]}}) {
            const PathPoint p = to_document(x, y);
            l = std::min(l, p.x * W), r = std::max(r, p.x * W), tp = std::min(tp, p.y * H), b = std::max(b, p.y * H);
        }
        out.frame = {l, tp, r, b};
    }

    // Coverage per glyph, blended over the layer in order.
    std::vector<PathMask> masks;
    Rect box{};
    bool any = false;
    // Where a glyph's coverage can be above 0, in the document.
    auto extent_of = [&](std::size_t gi) {
        const Glyph& g = glyphs[gi];
        if (!g.kept) return masks[gi].extent();
        Rect e = g.kept->extent;
        if (e.empty()) return Rect{};
        const auto dx = static_cast<std::int32_t>(g.left), dy = static_cast<std::int32_t>(g.top);
        e.top += dy, e.bottom += dy, e.left += dx, e.right += dx;
        return e;
    };
    masks.reserve(glyphs.size());
    for (std::size_t gi = 0; gi < glyphs.size(); ++gi) {
        const Glyph& g = glyphs[gi];
        if (!g.kept) {
            masks.emplace_back(g.records, W, H);
        } else {
            masks.emplace_back();
        }
        const Rect e = extent_of(gi);
        if (e.empty()) continue;
        if (!any) {
            box = e;
            any = true;
        } else {
            box.top = std::min(box.top, e.top), box.left = std::min(box.left, e.left);
            box.bottom = std::max(box.bottom, e.bottom), box.right = std::max(box.right, e.right);
        }
    }
    if (!any) return out;
    // Ink far outside the document is cut at a margin of the document's size.
    box.top = std::max(box.top, -height), box.left = std::max(box.left, -width);
    box.bottom = std::min(box.bottom, 2 * height), box.right = std::min(box.right, 2 * width);
    if (box.empty()) return out;
    const int bw = static_cast<int>(box.width()), bh = static_cast<int>(box.height());
    out.bounds = box;
    out.rgba = Raster(bw, bh, PixelFormat::rgba8());
    // One glyph's coverage at a time: as large as the largest glyph's area.
    std::vector<float> cov;
    for (std::size_t gi = 0; gi < glyphs.size(); ++gi) {
        const Rect e = extent_of(gi);
        Rect a{std::max(e.top, box.top), std::max(e.left, box.left), std::min(e.bottom, box.bottom),
               std::min(e.right, box.right)};
        if (a.empty()) continue;
        const int aw = static_cast<int>(a.width()), ah = static_cast<int>(a.height());
        if (cov.size() < static_cast<std::size_t>(aw) * ah) cov.resize(static_cast<std::size_t>(aw) * ah);
        const bool kept_glyph = glyphs[gi].kept != nullptr;
        if (!kept_glyph) {
            masks[gi].render(a, cov.data(), static_cast<std::size_t>(aw));
        } else {
            // The kept coverage, from where the area starts in its frame.
            const KeptGlyph& k = *glyphs[gi].kept;
            const long kw = k.extent.width();
            const long fx = a.left - glyphs[gi].left - k.extent.left, fy = a.top - glyphs[gi].top - k.extent.top;
            for (int y = 0; y < ah; ++y)
                std::copy_n(k.coverage.data() + static_cast<std::size_t>((fy + y) * kw + fx), aw,
                            cov.data() + static_cast<std::size_t>(y) * aw);
        }
        const auto& c = glyphs[gi].argb;
        for (int y = 0; y < ah; ++y) {
            std::uint8_t* row = out.rgba.row(static_cast<int>(a.top - box.top) + y);
            for (int x = 0; x < aw; ++x) {
                float k = cov[static_cast<std::size_t>(y) * aw + x];
                if (!kept_glyph) k = edge_of(k);
                k *= c[0] / 255.0f;
                if (k <= 0) continue;
                std::uint8_t* px = row + 4 * static_cast<std::size_t>(a.left - box.left + x);
                if (px[3] == 0) {  // over nothing: the glyph's colour at its coverage
                    px[0] = c[1], px[1] = c[2], px[2] = c[3];
                    px[3] = static_cast<std::uint8_t>(k * 255 + 0.5f);
                    continue;
                }
                const float da = px[3] / 255.0f, oa = k + da * (1 - k);
                for (int ch = 0; ch < 3; ++ch) {
                    const float s = c[1 + ch] / 255.0f, d = px[ch] / 255.0f;
                    const float o = oa > 0 ? (s * k + d * da * (1 - k)) / oa : 0;
                    px[ch] = static_cast<std::uint8_t>(std::lround(o * 255));
                }
                px[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
            }
        }
    }
    return out;
}

}  // namespace

namespace {

// The path of each text object of a document's text engine data ('Txt2'),
// or the error its points make: all a text layer's edit needs of the
// block, kept with the document in place of the block's parsed tree,
// which takes many times the block's bytes. Objects that name one frame
// share its path, so that the reading holds each frame's points once, as
// the block does.
struct ObjectPaths {
    std::vector<std::optional<std::size_t>> frame_of;  // each object's entry below
    std::vector<std::optional<TextPath>> paths;
    std::vector<std::exception_ptr> errors;
};

std::shared_ptr<const ObjectPaths> read_object_paths(const TaggedBlocks& blocks) {
    const TaggedBlock* txt2 = blocks.find(fourcc("Txt2"));
    if (!txt2) return nullptr;
    const EngineData data = parse(txt2->data);
    auto out = std::make_shared<ObjectPaths>();
    const std::size_t n = text_object_count(data);
    out->frame_of.resize(n);
    std::unordered_map<std::size_t, std::size_t> entry_of;  // frame -> entry
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<std::size_t> frame = text_frame(data, i);
        if (!frame) continue;
        const auto [at, added] = entry_of.try_emplace(*frame, out->paths.size());
        if (added) {
            out->paths.emplace_back();
            out->errors.emplace_back();
            try {
                out->paths.back() = frame_path(data, *frame);
            } catch (const FormatException&) {
                out->errors.back() = std::current_exception();
            }
        }
        out->frame_of[i] = at->second;
    }
    return out;
}

}  // namespace

std::optional<TextPath> path_of(const Document& document, const TypeToolBlock& block) {
    const std::optional<std::size_t> index = block.text_index();
    if (!index) return std::nullopt;
    const std::shared_ptr<const ObjectPaths> paths = document.global_reading(&read_object_paths);
    if (!paths || *index >= paths->frame_of.size() || !paths->frame_of[*index]) return std::nullopt;
    const std::size_t entry = *paths->frame_of[*index];
    if (paths->errors[entry]) std::rethrow_exception(paths->errors[entry]);
    return paths->paths[entry];
}

RenderedText render(const TypeToolBlock& block, const TextDocument& doc, int width, int height,
                    const RenderOptions& options) {
    // The envelope is asked for first, so that a warp the engine cannot
    // shape is said before anything is drawn.
    if (!warp::is_identity(block.warp)) (void)warp::envelope(block.warp, warp::Bounds{0, 0, 1, 1});
    RenderedText out = render_flat(block, doc, width, height, options);
    if (out.bounds.empty() || warp::is_identity(block.warp)) return out;
    // The warp bends the frame of the text's lines (the bounds its record
    // gives, when it has them), in document pixels.
    const auto [fl, ft, fr, fb] = out.frame;
    const warp::Bounds frame = warp::bounds(block.warp).value_or(
        fr > fl && fb > ft ? warp::Bounds{ft, fl, fb, fr}
                           : warp::Bounds{double(out.bounds.top), double(out.bounds.left), double(out.bounds.bottom),
                                          double(out.bounds.right)});
    // The flat pixels are resampled through the envelope over the pixel box
    // of the frame and the flat ink, which may reach past it; a custom mesh
    // holds over its own frame alone, so the ink is cut to that.
    using drawing::detail::saturate_to_int32;
    Rect over{saturate_to_int32(std::floor(frame.top)), saturate_to_int32(std::floor(frame.left)),
              saturate_to_int32(std::ceil(frame.bottom)), saturate_to_int32(std::ceil(frame.right))};
    warp::Bounds set_on = frame;
    if (warp::style(block.warp) == warp::Style::Custom) {
        set_on = {double(over.top), double(over.left), double(over.bottom), double(over.right)};
    } else {
        over.top = std::min(over.top, out.bounds.top), over.left = std::min(over.left, out.bounds.left);
        over.bottom = std::max(over.bottom, out.bounds.bottom), over.right = std::max(over.right, out.bounds.right);
    }
    // Kept to the margin the flat ink is cut at.
    over.top = std::max(over.top, -height), over.left = std::max(over.left, -width);
    over.bottom = std::min(over.bottom, 2 * height), over.right = std::min(over.right, 2 * width);
    if (over.empty()) {  // a custom mesh's frame far outside the document: none of the ink is in it
        out.bounds = Rect{}, out.rgba = Raster{};
        return out;
    }
    Raster flat(static_cast<int>(over.width()), static_cast<int>(over.height()), PixelFormat::rgba8());
    std::fill(flat.bytes().begin(), flat.bytes().end(), std::uint8_t{0});
    for (std::int32_t y = std::max(over.top, out.bounds.top); y < std::min(over.bottom, out.bounds.bottom); ++y) {
        const std::int32_t x0 = std::max(over.left, out.bounds.left), x1 = std::min(over.right, out.bounds.right);
        if (x1 <= x0) break;
        std::copy_n(out.rgba.row(static_cast<int>(y - out.bounds.top)) + 4 * (x0 - out.bounds.left), 4 * (x1 - x0),
                    flat.row(static_cast<int>(y - over.top)) + 4 * (x0 - over.left));
    }
    imaging::BezierMesh mesh;
    try {
        mesh = warp::envelope(block.warp, set_on,
                              warp::Bounds{double(over.top), double(over.left), double(over.bottom), double(over.right)});
    } catch (const ArgumentException&) {  // a custom grid of several patches cut at the margin
        throw FormatException("The text's custom warp reaches past the document's margin.");
    }
    double bx0 = mesh.points[0].x, by0 = mesh.points[0].y, bx1 = bx0, by1 = by0;
    for (imaging::Vec2& p : mesh.points) {
        bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y);
        bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
        p.x -= over.left, p.y -= over.top;
    }
    if (!(bx1 > bx0) || !(by1 > by0)) throw ArgumentException("The text's warp folds the text to nothing.");
    const imaging::Placed placed = imaging::place_contents(flat, {{{bx0, by0}, {bx1, by0}, {bx1, by1}, {bx0, by1}}},
                                                           &mesh, 0, {imaging::Interpolation::Bilinear});
    out.rgba = placed.pixels;
    out.bounds =
        Rect{placed.top, placed.left, placed.top + placed.pixels.height(), placed.left + placed.pixels.width()};
    return out;
}

}  // namespace vemora::engine::psd::text
