// Text layers of the corpus drawn again from their engine data, compared
// with the pixels Photoshop stored for them: the overlap of the alpha
// coverage (intersection over union) and the mean alpha error, listed per
// layer. Layers whose fonts are installed or drawn by a family with the
// same metrics must cover Photoshop's pixels closely; the others (Myriad
// has no free twin) are listed only. VEMORA_TEXT_DUMP=<part of a path>
// prints the drawn alpha of its layers; VEMORA_TEXT_SEARCH=1 the offset of
// the transform that would overlap best (a placement error shows there);
// VEMORA_TEXT_SUMS=1 the ink of both.
#include "vemora/engine/image/layer_image.hpp"
#include "vemora/engine/imaging/pixels.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/text_render.hpp"
#include "vemora/engine/psd/type_tool.hpp"

#include "support/corpus.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace vemora::engine;
namespace tx = vemora::engine::psd::text;

namespace {

struct Figures {
    double iou = 0, mean_error = 0;
};

// Alpha of a raster placed at `at` in document pixels.
using Coverage = std::map<std::pair<long, long>, int>;

Coverage coverage_of(const Raster& r, const psd::Rect& at) {
    Coverage c;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (int a = r.row(y)[4 * x + 3]) c[{at.left + x, at.top + y}] = a;
    return c;
}

// The overlap of two coverages, and the mean alpha error over every pixel
// of the box that holds both.
Figures compare(const Coverage& a, const Coverage& b) {
    Coverage all = a;
    for (const auto& [k, v] : b) all.emplace(k, 0);
    if (all.empty()) return {1.0, 0};
    long x0 = all.begin()->first.first, x1 = x0, y0 = all.begin()->first.second, y1 = y0;
    double inter = 0, uni = 0, err = 0;
    for (const auto& [k, unused] : all) {
        const auto ia = a.find(k), ib = b.find(k);
        const int va = ia == a.end() ? 0 : ia->second, vb = ib == b.end() ? 0 : ib->second;
        inter += std::min(va, vb), uni += std::max(va, vb), err += std::abs(va - vb);
        x0 = std::min(x0, k.first), x1 = std::max(x1, k.first), y0 = std::min(y0, k.second),
        y1 = std::max(y1, k.second);
    }
    return {uni > 0 ? inter / uni : 1.0, err / double((x1 - x0 + 1) * (y1 - y0 + 1))};
}

}  // namespace

// The least coverage overlap of each layer drawn with a font that is
// installed or has a metric twin, by file and the layer's name; the
// others are listed only. The twins share the advance widths but not every
// outline or kerning pair: Liberation Sans's capitals stand 0.688 em high
// where Photoshop's Arial 'A' stands 0.72 em, its 1 has a foot, and in the
// bold "Text" Photoshop's e stands 5 pixels further from the T than the
// twin's pair puts it; the best whole- or quarter-pixel shift of the others
// gains at most 0.1 (VEMORA_TEXT_SHIFT, VEMORA_TEXT_SEARCH), so what is left
// is in the outlines, not in the placement.
struct Bound {
    const char* file;
    const char* layer;
    double least_iou;
};
constexpr Bound kBounds[] = {
    {"agpsd/text-alternatives/src.psd", "test text", 0.78},
    {"agpsd/text-carriage-return/src.psd", "1 2", 0.62},
    {"agpsd/text-path/src.psd", "some text", 0.74},
    {"psdtools/text.psd", "Line 1 Line 2 Line 3 and text", 0.76},
    {"psdtools/layers-minimal/type-layer.psd", "A", 0.88},
    {"psdtools/pen-text.psd",
     "\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81 \xD0\xB5\xD0\xBB\xD1\x8C\xD1\x86\xD0\xB8\xD0\xBD", 0.69},
    {"psdtools/blend-and-clipping.psd", "clipping", 0.71},
    {"psdtools/blend-and-clipping.psd", "interior clipping", 0.72},
    {"psdtools/blend-and-clipping.psd", "none", 0.82},
    {"psdtools/blend-and-clipping.psd", "interior", 0.73},
    {"psdtools/clip-adjustment.psd", "a", 0.77},
    {"psdtools/effect-stroke-gradient.psd", "Text", 0.67},
    {"psdtools/effect-stroke-gradient.psd", "Text 2", 0.71},
};

int main() {
    const char* files[] = {"agpsd/text-alternatives/src.psd",
                           "agpsd/text-carriage-return/src.psd",
                           "agpsd/text-layer/src.psd",
                           "agpsd/text-path/src.psd",
                           "agpsd/text-simple2/src.psd",
                           "psdtools/text.psd",
                           "psdtools/layers-minimal/type-layer.psd",
                           "psdtools/pen-text.psd",
                           "psdtools/blend-and-clipping.psd",
                           "psdtools/clip-adjustment.psd",
                           "psdtools/effect-stroke-gradient.psd"};
    int failed = 0;
    for (const char* f : files) {
        const auto path = testing::corpus_root() / f;
        if (!std::filesystem::exists(path)) continue;
        auto doc = std::make_shared<psd::Document>(psd::Document::open(path.string()));
        for (std::size_t i = 0; i < doc->layers().size(); ++i) {
            const psd::Layer& l = doc->layers()[i];
            const psd::TaggedBlock* tb = l.blocks().find(psd::fourcc("TySh"));
            if (!tb) continue;
            const psd::TypeToolBlock block = psd::parse_type_tool(tb->data);
            const tx::TextDocument text(tx::parse(*block.engine_data()));
            image::LayerImage stored_layer(doc, doc->layers().share(i));
            // Deep documents (16-bit, 32-bit) are compared in 8 bits.
            const Coverage stored =
                coverage_of(imaging::convert(stored_layer.pixels(), PixelFormat::rgba8()), l.bounds());
            tx::RenderOptions options;
            options.path = tx::path_of(*doc, block);
            const tx::RenderedText r = tx::render(block, text, doc->width(), doc->height(), options);
            const Coverage drawn = coverage_of(r.rgba, r.bounds);
            const Figures fig = compare(stored, drawn);
            if (const char* dump = std::getenv("VEMORA_TEXT_DUMP");
                dump && std::string(f).find(dump) != std::string::npos) {
                // Stored | drawn, over the box that holds both.
                const long x0 = std::min<long>(l.bounds().left, r.bounds.left) - 1,
                           x1 = std::max<long>(l.bounds().right, r.bounds.right) + 1,
                           y0 = std::min<long>(l.bounds().top, r.bounds.top) - 1,
                           y1 = std::max<long>(l.bounds().bottom, r.bounds.bottom) + 1;
                auto shade = [](const Coverage& c, long x, long y) {
                    const auto it = c.find({x, y});
                    return " .:-=+*#%@"[std::min(9, (it == c.end() ? 0 : it->second) * 10 / 256)];
                };
                for (long y = y0; y < y1; ++y) {
                    std::string a, b;
                    for (long x = x0; x < std::min(x1, x0 + 90); ++x) a += shade(stored, x, y), b += shade(drawn, x, y);
                    std::printf("%4ld %s | %s\n", y, a.c_str(), b.c_str());
                }
            }
            if (std::getenv("VEMORA_TEXT_SHIFT")) {
                // The overlap after the best whole-pixel shift of the drawn
                // ink, and after widening both by a pixel (a 3x3 maximum):
                // the first shows placement, the second edges.
                double best = 0;
                long bx = 0, by = 0;
                for (long dy = -3; dy <= 3; ++dy)
                    for (long dx = -3; dx <= 3; ++dx) {
                        Coverage moved;
                        for (const auto& [k, v] : drawn) moved[{k.first + dx, k.second + dy}] = v;
                        const double v = compare(stored, moved).iou;
                        if (v > best) best = v, bx = dx, by = dy;
                    }
                auto widen = [](const Coverage& c) {
                    Coverage w;
                    for (const auto& [k, v] : c)
                        for (long dy = -1; dy <= 1; ++dy)
                            for (long dx = -1; dx <= 1; ++dx) {
                                int& o = w[{k.first + dx, k.second + dy}];
                                o = std::max(o, v);
                            }
                    return w;
                };
                std::printf("  shifted %.3f at %ld,%ld; widened %.3f\n", best, bx, by,
                            compare(widen(stored), widen(drawn)).iou);
            }
            if (std::getenv("VEMORA_TEXT_SEARCH")) {
                double best = 0, bx = 0, by = 0;
                for (double dy = -2; dy <= 2; dy += 0.25)
                    for (double dx = -2; dx <= 2; dx += 0.25) {
                        psd::TypeToolBlock moved = block;
                        moved.transform[4] += dx, moved.transform[5] += dy;
                        const tx::RenderedText m = tx::render(moved, text, doc->width(), doc->height(), options);
                        const double v = compare(stored, coverage_of(m.rgba, m.bounds)).iou;
                        if (v > best) best = v, bx = dx, by = dy;
                    }
                std::printf("  best %.3f at dx %.2f dy %.2f\n", best, bx, by);
            }
            if (std::getenv("VEMORA_TEXT_SUMS")) {
                double a = 0, b = 0;
                for (const auto& [k, v] : stored) a += v;
                for (const auto& [k, v] : drawn) b += v;
                std::printf("  ink stored %.0f drawn %.0f ratio %.3f\n", a, b, b / a);
            }
            std::string subs;
            for (const auto& s : r.substitutions) subs += " [" + s + "]";
            double least = 0;
            for (const Bound& bound : kBounds)
                if (std::string(bound.file) == f && l.name() == bound.layer) least = bound.least_iou;
            const bool ok = fig.iou >= least;
            failed += !ok;
            std::printf(
                "%s%s #%zu '%s': coverage IoU %.3f (least %.2f), mean error %.2f; stored %ld,%ld-%ld,%ld drawn "
                "%ld,%ld-%ld,%ld%s\n",
                ok ? "" : "FAILED ", f, i, l.name().c_str(), fig.iou, least, fig.mean_error, (long)l.bounds().left,
                (long)l.bounds().top, (long)l.bounds().right, (long)l.bounds().bottom, (long)r.bounds.left,
                (long)r.bounds.top, (long)r.bounds.right, (long)r.bounds.bottom, subs.c_str());
        }
    }
    std::printf("%d below their bound\n", failed);
    return failed ? 1 : 0;
}
