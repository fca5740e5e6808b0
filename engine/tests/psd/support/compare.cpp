/*
 * Compares documents structurally and rasters numerically for the tests. The document comparison
 * walks from the header through resources and layers to the section-level data and returns a
 * description of the first difference, with helpers that fill in the reason for block and channel
 * lists. The raster comparison lays both images on one document grid and gathers colour and edge
 * figures in a single pass. A separate lookup fetches the file embedded for a smart object.
 */
#include "compare.hpp"

#include "vemora/engine/psd/linked_files.hpp"

#include <cmath>

#include <algorithm>

namespace vemora::engine::testing {

using namespace psd;

namespace {

// Equal, or equal but for the zero padding a writer adds to a block.
bool same_payload(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // With equal sizes a is the shorter and b the longer, which leaves an empty tail to check.
    const auto& shorter = a.size() <= b.size() ? a : b;
    const auto& longer = a.size() <= b.size() ? b : a;
    // The subtraction is unsigned and cannot wrap, as the longer size comes first. Sizes 5 and 8
    // pass when the last three bytes are zero; 5 and 9 fail whatever the bytes hold.
    if (longer.size() - shorter.size() > 3) return false;
    return std::equal(shorter.begin(), shorter.end(), longer.begin()) &&
           std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(shorter.size()), longer.end(),
                       [](auto v) { return v == 0; });
}

// Blocks are paired by position, so the same blocks in another order count as different. The
// reason is written only when the answer is false.
bool same_blocks(const TaggedBlocks& a, const TaggedBlocks& b, std::string& why, const std::string& where) {
    if (a.items().size() != b.items().size()) {
        why = where + ": " + std::to_string(a.items().size()) + " vs " + std::to_string(b.items().size()) + " blocks";
        return false;
    }
    for (std::size_t i = 0; i < a.items().size(); ++i) {
        const TaggedBlock &x = a.items()[i], &y = b.items()[i];
        if (x.key != y.key || !same_payload(x.data, y.data)) {
            why = where + ": block " + fourcc_string(x.key) + " differs";
            return false;
        }
    }
    return true;
}

// Channels are paired by position as well, and the count is checked first so that both lists can
// share one index.
bool same_channels(const std::vector<Channel>& a, const std::vector<Channel>& b, std::string& why,
                   const std::string& where) {
    if (a.size() != b.size()) {
        why = where + ": channel count";
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id() != b[i].id() || !(a[i].format() == b[i].format()) || a[i].pixels() != b[i].pixels()) {
            why = where + ": channel " + std::to_string(a[i].id()) + " differs";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string compare_documents(const Document& a, const Document& b) {
    const Header &h = a.header(), &g = b.header();
    if (h.channels != g.channels || h.width != g.width || h.height != g.height || h.depth != g.depth ||
        h.color_mode != g.color_mode)
        return "header";
    if (a.color_mode_data() != b.color_mode_data()) return "colour mode data";
    const auto &ra = a.resources().items(), &rb = b.resources().items();
    if (ra.size() != rb.size()) return "resource count";
    // The order of the resources counts; the equal sizes checked above keep the index valid in
    // both lists.
    for (std::size_t i = 0; i < ra.size(); ++i)
        if (ra[i].id != rb[i].id || ra[i].data != rb[i].data || ra[i].name != rb[i].name)
            return "resource " + std::to_string(ra[i].id);
    if (a.layers().size() != b.layers().size()) return "layer count";
    if (a.merged_alpha() != b.merged_alpha()) return "merged transparency";
    std::string why;
    for (std::size_t i = 0; i < a.layers().size(); ++i) {
        const Layer &x = a.layers()[i], &y = b.layers()[i];
        const std::string where = "layer " + std::to_string(i);
        if (!(x.bounds() == y.bounds()) || x.blend_mode() != y.blend_mode() || x.opacity() != y.opacity() ||
            x.clipping() != y.clipping() || x.flags() != y.flags() || x.legacy_name() != y.legacy_name() ||
            x.name() != y.name())
            return where + ": record fields";
        // Must come before the field comparison, which tests only the first layer's mask and then
        // reads both.
        if (x.mask().has_value() != y.mask().has_value()) return where + ": mask";
        if (x.mask() &&
            (!(x.mask()->bounds == y.mask()->bounds) || x.mask()->flags != y.mask()->flags ||
             x.mask()->default_color != y.mask()->default_color || x.mask()->has_real != y.mask()->has_real))
            return where + ": mask fields";
        const BlendingRanges &p = x.blending_ranges(), &q = y.blending_ranges();
        if (p.present != q.present || p.composite != q.composite || p.channels != q.channels)
            return where + ": blending ranges";
        if (!same_blocks(x.blocks(), y.blocks(), why, where)) return why;
        if (!same_channels(x.channels(), y.channels(), why, where)) return why;
    }
    // Section-level blocks (the layer block's bytes are rebuilt, not kept).
    if (!same_blocks(a.global_blocks(), b.global_blocks(), why, "document")) return why;
    // An empty structure says what an absent one does (the writer puts one
    // before section blocks that follow).
    const GlobalLayerMaskInfo &m = a.global_mask(), &n = b.global_mask();
    // A structure that is present but has neither fields nor filler counts as not held, the same
    // as an absent one.
    auto holds = [](const GlobalLayerMaskInfo& g) { return g.present && (g.has_fields || !g.filler.empty()); };
    // Opacity, kind and colour are compared even when neither side holds anything, so their values
    // must agree in that case too.
    if (holds(m) != holds(n) || m.opacity != n.opacity || m.kind != n.kind || m.color != n.color) return "global mask";
    if (!same_channels(a.merged(), b.merged(), why, "merged image")) return why;
    return {};
}

// Differences of premultiplied samples where either of the two shows
// something (document pixels), in 8-bit levels.
PlacedFigures placed_figures(const Raster& a, int ax, int ay, const Raster& b, int bx, int by) {
    // The loops cover the rectangle around both rasters. With a at x 0 and b at x 5, both 10 wide,
    // x runs from 0 to 14.
    const int x0 = std::min(ax, bx), y0 = std::min(ay, by);
    const int x1 = std::max(ax + a.width(), bx + b.width()), y1 = std::max(ay + a.height(), by + b.height());
    // Takes document coordinates and answers 0 outside the raster, so the loops need no bounds
    // checks of their own. Colour is scaled by alpha: a sample of 200 at alpha 128 counts as about
    // 100.4, and colour under zero alpha counts as nothing.
    auto at = [](const Raster& r, int rx, int ry, int x, int y, int c) -> double {
        x -= rx, y -= ry;
        if (x < 0 || y < 0 || x >= r.width() || y >= r.height()) return 0;
        const std::uint8_t* p = r.row(y) + x * 4;
        return c == 3 ? p[3] : p[c] * p[3] / 255.0;
    };
    PlacedFigures f;
    double sum = 0;
    std::size_t count = 0, over = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Only where either shows something: empty margins would dilute it.
            const double aa = at(a, ax, ay, x, y, 3), ba = at(b, bx, by, x, y, 3);
            if (aa == 0 && ba == 0) continue;
            ++count;
            double worst = 0;
            for (int c = 0; c < 4; ++c) {
                const double d = std::fabs(at(a, ax, ay, x, y, c) - at(b, bx, by, x, y, c));
                sum += d, worst = std::max(worst, d);
            }
            // Judged on the worst of the four samples, so a pixel is counted once however many of
            // its samples are off.
            if (worst > 8) ++over;
            // One partly transparent side is enough. A pixel opaque in one raster and empty in the
            // other is not an edge pixel, though it still counts in the mean.
            if ((aa > 0 && aa < 255) || (ba > 0 && ba < 255)) {
                ++f.edge_pixels;
                // These fields hold sums until the division after the loops turns them into means.
                f.edge_alpha_a += aa, f.edge_alpha_b += ba, f.edge_alpha_error += std::fabs(aa - ba);
            }
        }
    // Two rasters that show nothing leave the count at zero; the figures then stay 0 and no
    // division by zero takes place.
    if (count) {
        // Each counted pixel adds four samples: a sum of 40 over two pixels gives a mean of 5.
        f.mean = sum / (4.0 * static_cast<double>(count));
        f.over_8 = 100.0 * static_cast<double>(over) / static_cast<double>(count);
    }
    // Edge means are divided by the edge pixels alone, not by all the counted ones.
    if (f.edge_pixels) {
        f.edge_alpha_a /= f.edge_pixels, f.edge_alpha_b /= f.edge_pixels, f.edge_alpha_error /= f.edge_pixels;
    }
    return f;
}

double mean_placed_error(const Raster& a, int ax, int ay, const Raster& b, int bx, int by) {
    return placed_figures(a, ax, ay, b, bx, by).mean;
}

// The descriptor must hold an 'Idnt' item, as the result of the lookup is dereferenced directly.
// Every linked-files block is searched in order and the first file with a matching id wins.
std::vector<std::uint8_t> embedded_contents(const psd::Document& doc, const psd::descriptor::Descriptor& smart_object) {
    std::string id;
    // Narrows each UTF-16 unit to one char for the comparison with unique_id, which keeps ASCII
    // ids intact.
    for (char16_t c : smart_object.find("Idnt")->plain_text()) id += static_cast<char>(c);
    for (const psd::TaggedBlock& g : doc.global_blocks().items())
        if (psd::is_linked_files_key(g.key))
            for (const psd::LinkedFile& f : psd::parse_linked_files(g.data).files)
                if (f.unique_id == id) return f.data;
    return {};
}

}  // namespace vemora::engine::testing
