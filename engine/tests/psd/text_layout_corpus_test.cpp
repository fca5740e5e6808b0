// Every text layer of the corpus drawn again from its engine data and laid
// beside the pixels Photoshop stored for it, one row per layer. Stand-in
// fonts share their originals' advance widths but not their outlines, so
// what is judged is the layout, not pixel overlap: the overlap
// (intersection over union) and the mean alpha error are printed beside,
// not gated.
//
// Lines are found in both by the ink's row profile; per line the baseline,
// the ink's left and right edges and its width are compared:
// - the same lines;
// - every baseline within max(1 px, 0.04 em);
// - the alignment edge: the left ink edge of a left-aligned line within
//   max(1 px, 0.05 em); the centre of a centred line, the right edge of a
//   right-aligned or spread (justified) line within max(2 px, 0.05 em);
// - the ink's width within 4% (3 px on lines shorter than an em);
// - the first baseline of box text within 1 px;
// - the colour of the pixels both cover whole within 8 levels.
// Layers in a font that has no stand-in with its metrics (no free font
// shares Myriad's or Futura's widths) keep the lines, and the baselines and
// the alignment edges within 2 px. Warped text is judged on its envelope:
// the ink's box within 3% of Photoshop's, its centre within 2 px. Text on
// a path is judged as one line on its box: its width and height within the
// width bound, its centre within the centre's.
//
// A layer that cannot meet a bound is listed below with its reason.
// VEMORA_TEXT_DUMP=<part of a path> prints the stored and the drawn alpha
// of its layers side by side.
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/psd/type_tool.hpp"
#include "vemora/engine/psd/warp.hpp"

#include "support/corpus.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace vemora::engine;
namespace tx = vemora::engine::psd::text;

namespace {

// Layers that cannot meet a bound: the file (its path in the corpus), the
// layer's name, the bound as the row names it, and why.
struct Listed {
    const char* file;
    const char* layer;
    const char* bound;
    const char* reason;
};
constexpr Listed kListed[] = {
    {"psdtools/text.psd", "Line 1 Line 2 Line 3 and text", "width",
     "the font's outlines: Liberation Sans's 1 has a foot 2 px wide, Arial's has none"},
    {"psdtools/text.psb", "Line 1 Line 2 Line 3 and text", "width",
     "the font's outlines: Liberation Sans's 1 has a foot 2 px wide, Arial's has none"},
    {"psdtools/pen-text.psd", "Vodka vodka", "width",
     "the font: this file's Courier advanced 0.56 em a character where Courier and its stand-ins advance 0.6 em, "
     "as the same text in pen-text.psb shows"},
    {"psdtools/artboard.psd", "First Artboard", "edge",
     "no stand-in has Futura's metrics: Liberation Sans's F stands 2.2 px (0.008 em) further left of the origin"},
};

const char* listed_reason(const std::string& file, const std::string& layer, const std::string& bound) {
    for (const Listed& l : kListed)
        if (file == l.file && layer == l.layer && bound == l.bound) return l.reason;
    return nullptr;
}

// A layer's pixels in document coordinates.
struct Ink {
    long left = 0, top = 0;
    const Raster* rgba = nullptr;

    int width() const { return rgba->width(); }
    int height() const { return rgba->height(); }
    const std::uint8_t* pixel(long x, long y) const {
        x -= left, y -= top;
        if (x < 0 || y < 0 || x >= width() || y >= height()) return nullptr;
        return rgba->row(static_cast<int>(y)) + 4 * x;
    }
    int alpha(long x, long y) const {
        const std::uint8_t* p = pixel(x, y);
        return p ? p[3] : 0;
    }
};

// Where a profile of the most alpha per row or column holds ink: from the
// first to past the last entry at least half covered, widened by the
// partial cover of the entries beside them.
void span_of(const std::vector<int>& most, long origin, double& lo, double& hi) {
    long first = -1, last = -1;
    for (long i = 0; i < static_cast<long>(most.size()); ++i)
        if (most[i] >= 128) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return;
    lo = origin + first - (first > 0 ? most[first - 1] / 255.0 : 0);
    hi = origin + last + 1 + (last + 1 < static_cast<long>(most.size()) ? most[last + 1] / 255.0 : 0);
}

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The ink's box over rows [top, bottom).
Box box_of(const Ink& ink, long top, long bottom) {
    std::vector<int> rows(static_cast<std::size_t>(bottom - top), 0), columns(static_cast<std::size_t>(ink.width()), 0);
    for (long y = top; y < bottom; ++y)
        for (long x = 0; x < ink.width(); ++x) {
            const int a = ink.alpha(ink.left + x, y);
            rows[y - top] = std::max(rows[y - top], a), columns[x] = std::max(columns[x], a);
        }
    Box b;
    span_of(columns, ink.left, b.left, b.right);
    span_of(rows, top, b.top, b.bottom);
    return b;
}
Box box_of(const Ink& ink) {
    return box_of(ink, ink.top, ink.top + ink.height());
}

// One line of ink: its baseline and the box of its ink, in document pixels.
struct InkLine {
    double baseline = 0;
    Box box;
    double centre() const { return (box.left + box.right) / 2; }
};

// Lines are runs of rows that hold ink; a short run just above another (the
// dots of i and j, accents) or just below it (an underline) belongs to it.
// The baseline is where the row profile drops most in the run's lower two
// thirds: the bottom of the letters' bodies, above the descenders.
std::vector<InkLine> lines_of(const Ink& ink) {
    std::vector<double> profile(static_cast<std::size_t>(ink.height()), 0);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) profile[y] += ink.rgba->row(y)[4 * x + 3] / 255.0;
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < ink.height();) {
        if (profile[y] < 0.5) {
            ++y;
            continue;
        }
        int e = y;
        while (e < ink.height() && profile[e] >= 0.5) ++e;
        runs.emplace_back(y, e);
        y = e;
    }
    for (std::size_t i = 0; i + 1 < runs.size();) {
        const int h0 = runs[i].second - runs[i].first, h1 = runs[i + 1].second - runs[i + 1].first;
        const int gap = runs[i + 1].first - runs[i].second;
        if ((h0 * 3 < h1 && gap <= h1 / 2) || (h1 * 4 < h0 && gap <= h0 / 3)) {
            runs[i].second = runs[i + 1].second;
            runs.erase(runs.begin() + static_cast<long>(i) + 1);
        } else {
            ++i;
        }
    }
    std::vector<InkLine> out;
    for (const auto& [t, b] : runs) {
        double drop = -1;
        int at = b - 1;
        for (int y = t + (b - t) / 3; y < b; ++y) {
            const double d = profile[y] - (y + 1 < b ? profile[y + 1] : 0);
            if (d > drop) drop = d, at = y;
        }
        out.push_back({double(ink.top + at + 1), box_of(ink, ink.top + t, ink.top + b)});
    }
    return out;
}

struct Overlap {
    double iou = 1, mean_error = 0;
};

Overlap overlap_of(const Ink& a, const Ink& b) {
    const long x0 = std::min(a.left, b.left), y0 = std::min(a.top, b.top);
    const long x1 = std::max(a.left + a.width(), b.left + b.width());
    const long y1 = std::max(a.top + a.height(), b.top + b.height());
    double inter = 0, uni = 0, err = 0;
    for (long y = y0; y < y1; ++y)
        for (long x = x0; x < x1; ++x) {
            const int va = a.alpha(x, y), vb = b.alpha(x, y);
            inter += std::min(va, vb), uni += std::max(va, vb), err += std::abs(va - vb);
        }
    const double area = double(x1 - x0) * double(y1 - y0);
    return {uni > 0 ? inter / uni : 1.0, area > 0 ? err / area : 0};
}

// The largest difference, per channel, of the mean colour of the pixels
// that both inks cover whole.
double colour_error(const Ink& a, const Ink& b) {
    double sa[3] = {}, sb[3] = {};
    long n = 0;
    for (long y = a.top; y < a.top + a.height(); ++y)
        for (long x = a.left; x < a.left + a.width(); ++x) {
            const std::uint8_t *pa = a.pixel(x, y), *pb = b.pixel(x, y);
            if (!pa || !pb || pa[3] != 255 || pb[3] != 255) continue;
            for (int c = 0; c < 3; ++c) sa[c] += pa[c], sb[c] += pb[c];
            ++n;
        }
    double worst = 0;
    for (int c = 0; c < 3 && n; ++c) worst = std::max(worst, std::abs(sa[c] - sb[c]) / double(n));
    return worst;
}

void dump(const Ink& stored, const Ink& drawn) {
    const long x0 = std::min(stored.left, drawn.left) - 1, y0 = std::min(stored.top, drawn.top) - 1;
    const long x1 = std::max(stored.left + stored.width(), drawn.left + drawn.width()) + 1;
    const long y1 = std::max(stored.top + stored.height(), drawn.top + drawn.height()) + 1;
    auto shade = [](int a) { return " .:-=+*#%@"[std::min(9, a * 10 / 256)]; };
    for (long y = y0; y < y1; ++y) {
        std::string a, b;
        for (long x = x0; x < std::min(x1, x0 + 100); ++x) a += shade(stored.alpha(x, y)), b += shade(drawn.alpha(x, y));
        std::printf("%5ld %s | %s\n", y, a.c_str(), b.c_str());
    }
}

// One layer's row: its figures, and the bounds it misses ("bound: where").
struct Row {
    std::string figures;
    std::vector<std::pair<std::string, std::string>> misses;

    void add(const char* format, auto... values) {
        char buf[320];
        std::snprintf(buf, sizeof buf, format, values...);
        figures += buf;
    }
    void check(const char* bound, bool ok, const std::string& where) {
        if (!ok) misses.emplace_back(bound, where);
    }
};

// The width bound: 4% of Photoshop's, 3 px under an em.
bool width_within(double ours, double theirs, double em) {
    return std::abs(ours - theirs) <= (theirs < em ? 3 : 0.04 * theirs);
}

void judge_envelope(const Ink& stored, const Ink& drawn, Row& row) {
    const Box s = box_of(stored), d = box_of(drawn);
    const double dx = (d.left + d.right - s.left - s.right) / 2, dy = (d.top + d.bottom - s.top - s.bottom) / 2;
    row.add("box %.1f x %.1f (Photoshop %.1f x %.1f), centre off %+.1f, %+.1f", d.width(), d.height(), s.width(),
            s.height(), dx, dy);
    row.check("box", std::abs(d.width() - s.width()) <= 0.03 * s.width() &&
                         std::abs(d.height() - s.height()) <= 0.03 * s.height(),
              "the box");
    row.check("centre", std::abs(dx) <= 2 && std::abs(dy) <= 2, "the centre");
}

void judge_one_line(const Ink& stored, const Ink& drawn, double em, Row& row) {
    const Box s = box_of(stored), d = box_of(drawn);
    const double dx = (d.left + d.right - s.left - s.right) / 2, dy = (d.top + d.bottom - s.top - s.bottom) / 2;
    row.add("box %.1f x %.1f (Photoshop %.1f x %.1f), centre off %+.1f, %+.1f", d.width(), d.height(), s.width(),
            s.height(), dx, dy);
    row.check("width", width_within(d.width(), s.width(), em) && width_within(d.height(), s.height(), em), "the box");
    const double centre = std::max(2.0, 0.05 * em);
    row.check("centre", std::abs(dx) <= centre && std::abs(dy) <= centre, "the centre");
}

void judge_lines(const Ink& stored, const Ink& drawn, const tx::RenderedText& r, double scale, bool boxed, bool close,
                 Row& row) {
    const std::vector<InkLine> ps = lines_of(stored), ours = lines_of(drawn);
    // The laid out lines that hold ink, in order, as ours are.
    std::vector<tx::RenderedText::Line> laid;
    for (const auto& line : r.lines)
        if (line.end > line.start) laid.push_back(line);
    row.add("%zu lines (Photoshop %zu)", ours.size(), ps.size());
    row.check("lines", ps.size() == ours.size(), "the line count");
    for (std::size_t k = 0; k < std::min(ps.size(), ours.size()); ++k) {
        const InkLine &p = ps[k], &o = ours[k];
        const tx::RenderedText::Line* info = k < laid.size() ? &laid[k] : nullptr;
        const double em = (info ? info->size : 12) * scale;
        const int alignment = info ? (info->spread ? 1 : info->alignment) : 0;
        const double d_base = o.baseline - p.baseline;
        const double d_left = o.box.left - p.box.left, d_right = o.box.right - p.box.right;
        const double d_centre = o.centre() - p.centre();
        const double d_edge = alignment == 0 ? d_left : alignment == 1 ? d_right : d_centre;
        row.add(" | line %zu %s%s: baseline %+.1f, left %+.1f, right %+.1f, centre %+.1f, width %.1f (Photoshop %.1f, "
                "%+.1f%%)",
                k, alignment == 0 ? "left" : alignment == 1 ? "right" : "centred",
                info && info->spread ? " spread" : "", d_base, d_left, d_right, d_centre, o.box.width(),
                p.box.width(), 100 * (o.box.width() - p.box.width()) / std::max(1.0, p.box.width()));
        const std::string at = "line " + std::to_string(k);
        if (close) {
            row.check("baseline", std::abs(d_base) <= std::max(1.0, 0.04 * em), at);
            row.check("edge", std::abs(d_edge) <= (alignment == 0 ? std::max(1.0, 0.05 * em) : std::max(2.0, 0.05 * em)),
                      at);
            row.check("width", width_within(o.box.width(), p.box.width(), em), at);
            if (boxed && k == 0) row.check("first baseline", std::abs(d_base) <= 1, at);
        } else {
            row.check("baseline", std::abs(d_base) <= 2, at);
            row.check("edge", std::abs(d_edge) <= 2, at);
        }
    }
}

}  // namespace

int main() {
    if (!std::filesystem::is_directory(testing::corpus_root())) {
        std::printf("corpus not found at %s\n0 passed, 1 failed\n", testing::corpus_root().string().c_str());
        return 1;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::corpus_root())) {
        const auto ext = entry.path().extension();
        if (ext == ".psd" || ext == ".psb") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const char* dump_of = std::getenv("VEMORA_TEXT_DUMP");
    int layers = 0, passed = 0, listed = 0, failed = 0;
    for (const auto& path : files) {
        std::shared_ptr<psd::Document> doc;
        try {
            doc = std::make_shared<psd::Document>(psd::Document::open(path.string()));
        } catch (const Exception&) {
            continue;
        }
        const std::string file = std::filesystem::relative(path, testing::corpus_root()).generic_string();
        for (std::size_t i = 0; i < doc->layers().size(); ++i) {
            const psd::Layer& l = doc->layers()[i];
            const psd::TaggedBlock* tb = l.blocks().find(psd::fourcc("TySh"));
            if (!tb || l.bounds().empty()) continue;
            const psd::TypeToolBlock block = psd::parse_type_tool(tb->data);
            if (!block.engine_data()) continue;
            ++layers;
            const tx::TextDocument text(tx::parse(*block.engine_data()));
            image::LayerImage stored_layer(doc, doc->layers().share(i));
            const Raster stored_pixels = imaging::convert(stored_layer.pixels(), PixelFormat::rgba8());
            tx::RenderOptions options;
            options.path = tx::path_of(*doc, block);
            const tx::RenderedText r = tx::render(block, text, doc->width(), doc->height(), options);
            const Ink stored{l.bounds().left, l.bounds().top, &stored_pixels};
            const Ink drawn{r.bounds.left, r.bounds.top, &r.rgba};
            if (dump_of && file.find(dump_of) != std::string::npos) dump(stored, drawn);

            const auto& t = block.transform;
            const double scale = std::sqrt(std::abs(t[0] * t[3] - t[1] * t[2]));
            const bool warped = !psd::warp::is_identity(block.warp);
            const bool one_line = options.path || std::abs(t[1]) > 1e-6 || std::abs(t[2]) > 1e-6 ||
                                  text.writing_direction() == 2;
            const bool close = !r.fell_back;
            double em = 0;
            for (const auto& line : r.lines) em = std::max(em, line.size * scale);
            Row row;
            if (r.bounds.empty()) {
                row.check("lines", false, "no ink drawn");
            } else if (warped) {
                judge_envelope(stored, drawn, row);
            } else if (one_line) {
                judge_one_line(stored, drawn, em, row);
            } else {
                judge_lines(stored, drawn, r, scale, text.box_bounds().has_value(), close, row);
            }
            const double colour = r.bounds.empty() ? 0 : colour_error(stored, drawn);
            row.check("colour", colour <= 8, "the solid pixels");
            const Overlap overlap = overlap_of(stored, drawn);

            std::string misses, reasons;
            bool failing = false;
            for (const auto& [bound, where] : row.misses) {
                misses += " {" + bound + ": " + where + "}";
                if (const char* why = listed_reason(file, l.name(), bound)) {
                    if (reasons.find("(" + bound + ")") == std::string::npos)
                        reasons += " listed (" + bound + "): " + why + ";";
                } else {
                    failing = true;
                }
            }
            const char* verdict = failing ? "FAILED" : reasons.empty() ? "ok" : "listed";
            (failing ? failed : reasons.empty() ? passed : listed) += 1;
            std::string subs;
            for (const auto& s : r.substitutions) subs += " [" + s + "]";
            std::printf("%-6s %s #%zu '%s'%s%s%s: IoU %.3f, mean error %.1f, colour off %.1f; %s%s%s\n", verdict,
                        file.c_str(), i, l.name().c_str(), warped ? " warped" : "",
                        close ? "" : " (no metric stand-in)", subs.c_str(), overlap.iou, overlap.mean_error, colour,
                        row.figures.c_str(), misses.c_str(), reasons.c_str());
        }
    }
    std::printf("%d text layers: %d within the bounds, %d listed, %d failed\n", layers, passed, listed, failed);
    return failed || layers == 0 ? 1 : 0;
}
