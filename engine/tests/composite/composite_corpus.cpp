// Conformance on real files: the composite of every document equals the
// merged image the file stores, where the file says that image is real.
//
// The comparison runs in the file's own channels and depth (CMYK as
// stored, Lab encoded), with our result matted onto white as the merged
// image is (a merged image that another writer stored with straight
// colour beside its transparency is matted the same way first). A file
// passes when the mean error is at most one level (of 255) and the
// largest error stays within the bound below. Files whose
// composite differs for a reason the compositor reports (effects,
// adjustments the engine cannot apply) are listed with that reason and do
// not fail; files without layers or without real merged data are skipped
// with theirs. Ends with "N passed, N failed"; exits non-zero only on
// failures.
//
// The corpus root comes from VEMORA_CORPUS (default: the shared corpus
// beside the project).
#include "vemora/engine/composite/compositor.hpp"
#include "vemora/engine/error.hpp"
#include "vemora/engine/psd/document.hpp"
#include "vemora/engine/psd/effect_blocks.hpp"
#include "vemora/engine/psd/layer_groups.hpp"

#include "support/samples.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vemora::engine;
using namespace vemora::engine::psd;
using vemora::engine::testing::sample;

namespace {

// Largest error allowed per sample, in levels of 255: each layer may round
// one level apart from Photoshop, and a few blend modes reach two. 32-bit
// documents compare linear values (times 255), blended linearly as the
// engine blends them; some Photoshop versions store their vector edges'
// coverage in 8-bit steps from a rasteriser of their own, up to 10 levels
// from the exact area at edge pixels (others store the exact area).
constexpr double max_error_levels = 3.0;
constexpr double max_error_levels_float = 12.0;
constexpr double max_mean_levels = 1.0;
// Dissolve keeps each pixel by chance: the averages of each channel must
// agree this closely.
constexpr double max_dissolve_levels = 12.0;
// Content the engine draws from settings (fill layers without pixels,
// vector strokes) is Photoshop's own rendering only up to its smoothing,
// dither and antialiasing, and the colour adjustment layers apply are
// Photoshop's own arithmetic only up to what is known of it: such files
// compare by a looser measure, and at least this share of them must meet
// it.
constexpr double drawn_mean_levels = 2.0;
constexpr double drawn_far_levels = 8.0;
constexpr double drawn_max_far_share = 0.05;
constexpr double drawn_min_passing = 0.9;

// Files that do not match yet, with what is not settled. Keep this honest
// and short; they print as KNOWN and do not fail the run.
const std::map<std::string, std::string> known_limitations = {};

// Drawn content that does not come near Photoshop's yet, with what is not
// settled; it prints as KNOWN and counts against the shares below.
const std::map<std::string, std::string> drawn_known = {
    {"agpsd/effects/src.psd",
     "a noise gradient overlay: its random ramp is not Photoshop's (away from that layer's box the document is "
     "within the bound: mean 0.13, 0.16% of samples more than 8 levels apart)"},
    {"psdtools/issues/issue397.psd",
     "written by another application, whose shape pixels and merged image lie in a 3508 x 2480 pixel space, off this "
     "240 x 186 canvas (the merged image is the white background alone), while the outline, in fractions of the canvas, lies on it: no "
     "drawing from the outline can match"},
    {"psdtools/gradient-styles.psd",
     "noise gradient fills: their random ramps are not Photoshop's (the solid gradients of every type, angle, scale "
     "and reversal are within the bound)"},
    {"psdtools/effect-stroke-gradient.psd",
     "a noise gradient stroke: its random ramp is not Photoshop's (the other text layer's gradient stroke is within "
     "the bound)"},
};

// Drawn content whose fault is found and not mended yet, with what is
// wrong; it prints as KNOWN and stays out of the shares below until it is
// mended (then it must come off this list).
const std::map<std::string, std::string> drawn_pending = {
    {"psdtools/fill_adjustments.psd",
     "sixteen adjustments over shapes, all over the whole canvas (mean 4.3, 8.4% of samples more than 8 levels off): "
     "beneath the colour balance every kind computes as the documents showing it alone confirm (the tones, which "
     "clip the reds' red and blue; the hue turn of -17, saturation of +19 and lightness of +4), but the vibrance "
     "(-6), shown nowhere else; from there Photoshop's reds come out about 10 levels less chromatic and 2 to 4 degrees "
     "nearer magenta (blue up to 20 levels higher), its yellows 2 degrees nearer yellow, and its white 230, 207, "
     "200 where 228, 204, 196 is drawn: no vibrance that scales saturation, no hue turn nor tone beneath, and no "
     "luminosity weighting of the colour balance tried, gives both; the colour balance's light grays and the "
     "warming filter, which only this document shows, stay unsettled"},
};

// Files checked a second time with their shape layers drawn from their
// outline and solid fill instead of the pixels the file keeps for them, as
// documents that keep no such pixels are drawn.
const std::map<std::string, double> vector_shape_files = {
    // A pass-through group holding an exclusion shape, and a shape clipped to the group.
    {"psdtools/clipping-mask4.psd", max_error_levels},
    // Photoshop's coverage of the half-opaque ellipses' edges lies up to
    // 0.02 of a pixel from the exact area: 3 levels, no rounding order
    // explains it.
    {"psdtools/blend-modes/exclusion.psd", 4.0},
    {"psdtools/300dpi.psd", max_error_levels_float},
    {"agpsd/vector-layer/src.psd", max_error_levels},
    // Shapes with vector strokes: judged as drawn content.
    {"psdtools/descriptors/stroke-color-descriptors-gray.psd", max_error_levels},
    {"psdtools/descriptors/stroke-color-descriptors-lab.psd", max_error_levels},
    {"psdtools/path-operations/combine.psd", max_error_levels},
    {"psdtools/path-operations/subtract-first.psd", max_error_levels},
    {"psdtools/path-operations/subtract-second.psd", max_error_levels},
    {"psdtools/issues/issue397.psd", max_error_levels},
    // Stroke effects of every position and paint about shapes, and shapes
    // with vector strokes outside and inside their outlines.
    {"psdtools/effects/stroke-effects.psd", max_error_levels},
};

// Files with text whose other layers are compared away from the text
// (three pixels around each text layer's bounds), with their own bound:
// Photoshop's coverage of self-crossing outlines at 32 bits steps in
// sixteenths of a pixel, some 16 levels apart from exact area at the
// thinnest slivers.
const std::map<std::string, double> away_from_text_files = {
    {"psdtools/pen-text.psb", 16.0},
};

struct Result {
    enum Kind { Pass, Fail, Skip } kind = Pass;
    std::string text;
    bool drawn = false;         // judged by the looser measure of drawn content
    bool stored_fills = false;  // has gradient or pattern fills with stored pixels
    bool effects = false;       // has layer effects that the compositor draws
    bool styled = false;        // has effects, or fills or strokes drawn from their settings
    bool typed = false;         // has text layers drawn from their stored pixels
};

// Whether a visible layer has an effect switched on in an object-based
// effects block.
bool has_drawn_effects(const Document& d) {
    for (const Layer& l : d.layers()) {
        if (!l.visible()) continue;
        for (const char* key : {"lmfx", "lfx2", "lfxs"}) {
            const TaggedBlock* b = l.blocks().find(fourcc(key));
            if (!b) continue;
            try {
                const EffectsBlock fx = parse_effects_block(b->data, key);
                if (!fx.body.boolean("masterFXSwitch", true)) break;
                for (const descriptor::Item& item : fx.body.items) {
                    if (item.value.object && item.value.object->boolean("enab", false)) return true;
                    for (const descriptor::Value& e : item.value.list)
                        if (e.object && e.object->boolean("enab", false)) return true;
                }
            } catch (const Exception&) {
            }
            break;
        }
    }
    return false;
}

struct Stats {
    double max = 0, sum = 0;
    std::size_t count = 0, over_one = 0, over_far = 0;
    int max_x = 0, max_y = 0, max_c = 0;
    void add(double e, int x, int y, int c) {
        if (e > max) max = e, max_x = x, max_y = y, max_c = c;
        sum += e;
        ++count;
        if (e > 1.0 + 1e-9) ++over_one;
        if (e > drawn_far_levels) ++over_far;
    }
    double mean() const { return count ? sum / count : 0; }
};

constexpr const char* drawn_reason = "has fills or strokes drawn from their settings";

std::string reason_of(const std::vector<std::string>& report) {
    static const std::pair<const char*, const char*> reasons[] = {
        {"effect not rendered", "has effects"},
        {"effects unreadable", "has effects"},
        {"adjustment layer not rendered", "has adjustment layers"},
        {"fill layer without stored pixels", "has fill layers without pixels"},
        {"fill layer drawn from its settings", drawn_reason},
        {"vector stroke not rendered", "has vector strokes"},
        {"vector stroke unreadable", "has vector strokes"},
        {"vector stroke drawn from its settings", drawn_reason},
        {"mask feather drawn from its settings", drawn_reason},
        {"artboard", "has artboards"},
        {"text layer", "has text layers"},
        {"smart object", "has smart objects"},
        {"dissolve", "has dissolve layers"},
    };
    std::string out;
    for (const auto& [needle, reason] : reasons)
        for (const std::string& line : report)
            if (line.find(needle) != std::string::npos) {
                if (out.find(reason) == std::string::npos) out += (out.empty() ? "" : ", ") + std::string(reason);
                break;
            }
    return out;
}

bool is_vector_shape(const Layer& l) {
    return (l.blocks().contains(fourcc("SoCo")) || l.blocks().contains(fourcc("vscg"))) &&
           (l.blocks().contains(fourcc("vmsk")) || l.blocks().contains(fourcc("vsms")));
}

bool has_adjustment_layers(const Document& d) {
    for (const Layer& l : d.layers())
        for (const char* key : {"brit", "CgEd", "levl", "curv", "hue2", "blnc", "expA", "vibA", "mixr", "nvrt", "post",
                                "thrs", "phfl", "selc", "grdm", "blwh", "clrL"})
            if (l.visible() && l.blocks().contains(fourcc(key))) return true;
    return false;
}

// Gradient and pattern fills, in their fill block or a shape's vscg block.
bool is_drawn_fill(const Layer& l) {
    const std::optional<FillKind> k = fill_kind(l);
    return k && *k != FillKind::Color;
}

struct Check {
    bool vector_shapes = false;  // draw shape layers from their outlines
    bool drawn_fills = false;    // draw gradient and pattern fills from their settings
    double bound = 0;            // 0: the default bound of the depth
    bool away_from_text = false;
};

Result check(const fs::path& file, const Check& how = {}) {
    Document d = Document::open(file.string());
    for (Layer& l : d.layers())
        if ((how.vector_shapes && is_vector_shape(l)) || (how.drawn_fills && is_drawn_fill(l))) {
            for (const std::int16_t id :
                 {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}, std::int16_t{3}, channel_id::transparency})
                l.remove_channel(id);
            l.set_bounds({});
        }
    std::vector<psd::Rect> away;
    if (how.away_from_text)
        for (const Layer& l : d.layers())
            if (l.blocks().contains(fourcc("TySh")) || l.blocks().contains(fourcc("tySh"))) {
                const psd::Rect& b = l.bounds();
                away.push_back({b.top - 3, b.left - 3, b.bottom + 3, b.right + 3});
            }
    const bool stored_fills = std::any_of(d.layers().begin(), d.layers().end(),
                                          [](const Layer& l) { return is_drawn_fill(l) && !l.bounds().empty(); });
    if (auto v = d.resources().get<VersionInfo>(resource_id::version_info); v && !v->has_real_merged_data)
        return {Result::Skip, "no real merged data to compare with"};
    if (d.layers().empty()) return {Result::Skip, "no layers: the merged image is the document's appearance"};
    const composite::Compositor c(d);
    const PixelFormat f = c.native_format();
    const int n = f.channels() - 1, depth = d.depth(), w = static_cast<int>(d.width()),
              h = static_cast<int>(d.height());
    const bool ink = f.model == ColorModel::CMYK;  // the file stores CMYK inverted
    const std::vector<Channel>& merged = d.merged();
    if (static_cast<int>(merged.size()) < n) return {Result::Fail, "the merged image has fewer planes than colours"};
    const bool has_alpha = d.merged_alpha() && static_cast<int>(merged.size()) > n;
    const bool straight = has_alpha && !d.merged_matted();
    std::vector<std::unique_ptr<ChannelRowReader>> planes;
    for (int i = 0; i < n + (has_alpha ? 1 : 0); ++i)
        planes.push_back(merged[static_cast<std::size_t>(i)].row_reader());
    auto ours = c.native_rows();
    const std::size_t ss = depth == 8 ? 1 : depth == 16 ? 2 : 4;
    std::vector<std::uint8_t> row(f.pixel_size() * static_cast<std::size_t>(w));
    std::vector<std::vector<std::uint8_t>> ref(planes.size(),
                                               std::vector<std::uint8_t>(ss * static_cast<std::size_t>(w)));
    // White (no ink, full lightness) is where every stored channel is at
    // its maximum, except the neutral a and b of Lab.
    std::vector<double> white(static_cast<std::size_t>(n), 1.0);
    if (d.color_mode() == ColorMode::Lab)
        for (int i = 1; i < n; ++i) white[static_cast<std::size_t>(i)] = depth == 8 ? 128 / 255.0 : 32768 / 65535.0;
    const bool dissolve = reason_of(c.report()).find("dissolve") != std::string::npos;
    Stats stats;
    std::vector<double> mean_ours(static_cast<std::size_t>(n + 1)), mean_ref(static_cast<std::size_t>(n + 1));
    const double unit = depth == 32 ? 255.0 : 255.0;
    for (int y = 0; y < h; ++y) {
        ours->read_rows(y, 1, row.data(), row.size());
        for (std::size_t p = 0; p < planes.size(); ++p) planes[p]->read_rows(y, 1, ref[p].data(), ref[p].size());
        for (int x = 0; x < w; ++x) {
            if (std::any_of(away.begin(), away.end(), [&](const psd::Rect& r) {
                    return y >= r.top && y < r.bottom && x >= r.left && x < r.right;
                }))
                continue;
            const std::uint8_t* px = row.data() + static_cast<std::size_t>(x) * f.pixel_size();
            const double a = std::clamp(sample(px + static_cast<std::size_t>(n) * ss, depth), 0.0, 1.0);
            // Colour under full transparency carries no meaning.
            const double ref_a =
                has_alpha ? sample(ref[static_cast<std::size_t>(n)].data() + static_cast<std::size_t>(x) * ss, depth)
                          : 1.0;
            const bool clear = has_alpha && a == 0 && ref_a == 0;
            for (int ch = 0; ch < n && !clear; ++ch) {
                const double s = sample(px + static_cast<std::size_t>(ch) * ss, depth), v = ink ? 1 - s : s;
                const double w_ch = white[static_cast<std::size_t>(ch)];
                const double matted = a * v + (1 - a) * w_ch;
                const double stored =
                    sample(ref[static_cast<std::size_t>(ch)].data() + static_cast<std::size_t>(x) * ss, depth);
                const double r = straight ? ref_a * stored + (1 - ref_a) * w_ch : stored;
                stats.add(std::fabs(matted - r) * unit, x, y, ch);
                mean_ours[static_cast<std::size_t>(ch)] += matted, mean_ref[static_cast<std::size_t>(ch)] += r;
            }
            if (has_alpha) {
                const double r =
                    sample(ref[static_cast<std::size_t>(n)].data() + static_cast<std::size_t>(x) * ss, depth);
                stats.add(std::fabs(a - r) * unit, x, y, n);
                mean_ours[static_cast<std::size_t>(n)] += a, mean_ref[static_cast<std::size_t>(n)] += r;
            }
        }
    }
    char buf[256];
    if (dissolve) {
        // Dissolve's noise is Photoshop's own; compare what it keeps on average.
        double worst = 0;
        for (std::size_t i = 0; i < mean_ours.size(); ++i)
            worst = std::max(worst, std::fabs(mean_ours[i] - mean_ref[i]) / (double(w) * h) * 255.0);
        std::snprintf(buf, sizeof buf, "dissolve compared on average: mean differs by %.2f levels", worst);
        return {worst <= max_dissolve_levels ? Result::Pass : Result::Fail, buf};
    }
    std::snprintf(buf, sizeof buf, "max %.2f levels at %d,%d channel %d, mean %.3f, %.3f%% above 1 level", stats.max,
                  stats.max_x, stats.max_y, stats.max_c, stats.mean(),
                  stats.count ? 100.0 * stats.over_one / stats.count : 0.0);
    const double bound = how.bound > 0 ? how.bound : depth == 32 ? max_error_levels_float : max_error_levels;
    const bool ok = stats.mean() <= max_mean_levels && stats.max <= bound;
    const std::string why = reason_of(c.report());
    if (how.drawn_fills && why != drawn_reason)
        return {Result::Skip, (why.empty() ? std::string("nothing drawn from settings") : why) + " (" + buf + ")"};
    // Applied adjustment layers and drawn effects count with drawn
    // content, whether or not the file passes the strict measure.
    const bool adjusted =
        why.empty() && !how.drawn_fills && !how.vector_shapes && !how.away_from_text && has_adjustment_layers(d);
    const bool effects = !how.vector_shapes && !how.away_from_text && !how.drawn_fills && has_drawn_effects(d) &&
                         (why.empty() || why == drawn_reason);
    if (why == drawn_reason || adjusted || effects) {
        // Only content drawn from settings (or adjusted) stands between the
        // file and a pass: the looser measure decides.
        const double far = stats.count ? double(stats.over_far) / stats.count : 0;
        std::snprintf(buf, sizeof buf, "mean %.3f, %.3f%% above %.0f levels, max %.2f at %d,%d channel %d",
                      stats.mean(), 100 * far, drawn_far_levels, stats.max, stats.max_x, stats.max_y, stats.max_c);
        const bool near = ok || (stats.mean() <= drawn_mean_levels && far <= drawn_max_far_share);
        return {near ? Result::Pass : Result::Fail, buf, true, stored_fills, effects, effects || why == drawn_reason};
    }
    if (why == "has text layers" && !how.vector_shapes && !how.away_from_text && !how.drawn_fills) {
        // Unchanged text layers are drawn from the pixels Photoshop stored
        // for them, blended as it blends text colours; where it drew the
        // glyphs anew, their edges differ: the looser measure decides.
        const double far = stats.count ? double(stats.over_far) / stats.count : 0;
        std::snprintf(buf, sizeof buf, "mean %.3f, %.3f%% above %.0f levels, max %.2f at %d,%d channel %d",
                      stats.mean(), 100 * far, drawn_far_levels, stats.max, stats.max_x, stats.max_y, stats.max_c);
        const bool near = ok || (stats.mean() <= drawn_mean_levels && far <= drawn_max_far_share);
        return {near ? Result::Pass : Result::Fail, buf, true, stored_fills, false, false, true};
    }
    if (ok) return {Result::Pass, buf, false, stored_fills};
    if (how.vector_shapes || how.away_from_text) return {Result::Fail, buf};
    // Text and smart objects are drawn from the pixels the file keeps for
    // them, which Photoshop may have rendered anew into the merged image.
    const bool excused = !why.empty() && why != "has fill layers";
    if (excused) return {Result::Skip, why + " (" + buf + ")", false, stored_fills};
    return {Result::Fail, buf, false, stored_fills};
}

}  // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("VEMORA_CORPUS");
    const fs::path root = env && *env ? env : VEMORA_DEFAULT_CORPUS;
    // A broken link (a loop, say) reads as a missing corpus, not a crash.
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::printf("corpus not found at %s\n0 passed, 1 failed\n", root.string().c_str());
        return 1;
    }
    const bool verbose = argc > 1 && std::string(argv[1]) == "-v";
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".psd" && ext != ".psb")) continue;
        // An agpsd case is its src document; other files there are parts of it.
        const fs::path rel = fs::relative(e.path(), root);
        if (*rel.begin() == "agpsd" && e.path().stem() != "src") continue;
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    int passed = 0, failed = 0, skipped = 0, known = 0;
    // Drawn content is judged by the looser measure, in two shares: files
    // with effects, or fills or strokes drawn from their settings, and files
    // whose drawn content is adjustment layers alone. Files off the measure
    // count against their share and are listed with why; an unlisted one
    // fails.
    struct Share {
        int near = 0, total = 0;
        void add(bool is_near) { ++total, near += is_near; }
        bool met() const { return near >= drawn_min_passing * total; }
    } styled, adjusted, effects, texts;
    std::vector<std::string> stored_fill_files;
    auto tally_drawn = [&](const std::string& name, const char* what, const Result& r) {
        const bool near = r.kind == Result::Pass;
        if (const auto p = drawn_pending.find(name); p != drawn_pending.end()) {
            if (near)
                std::printf("NOTE %s%s is near; take it off the pending list\n", name.c_str(), what);
            else
                std::printf("KNOWN %s%s: %s (%s)\n", name.c_str(), what, p->second.c_str(), r.text.c_str());
            if (!near) return;
        }
        (r.typed ? texts : r.styled ? styled : adjusted).add(near);
        if (r.effects) effects.add(near);
        const auto k = drawn_known.find(name);
        if (near) {
            if (verbose) std::printf("NEAR %s%s: %s\n", name.c_str(), what, r.text.c_str());
            if (k != drawn_known.end()) std::printf("NOTE %s%s is near; take it off the list\n", name.c_str(), what);
        } else if (k != drawn_known.end()) {
            std::printf("KNOWN %s%s: %s (%s)\n", name.c_str(), what, k->second.c_str(), r.text.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s%s: drawn content off and not listed (%s)\n", name.c_str(), what, r.text.c_str());
        }
    };
    std::map<std::string, int> skip_reasons;
    for (const fs::path& f : files) {
        const std::string name = fs::relative(f, root).string();
        Result r;
        try {
            r = check(f);
        } catch (const std::exception& e) {
            r = {Result::Fail, std::string("exception: ") + e.what()};
        }
        if (r.stored_fills) stored_fill_files.push_back(name);
        if (r.drawn) {
            tally_drawn(name, "", r);
            continue;
        }
        switch (r.kind) {
            case Result::Pass:
                ++passed;
                if (known_limitations.count(name)) std::printf("NOTE %s passes; take it off the list\n", name.c_str());
                if (verbose) std::printf("PASS %s: %s\n", name.c_str(), r.text.c_str());
                break;
            case Result::Fail:
                if (const auto lim = known_limitations.find(name); lim != known_limitations.end()) {
                    ++known;
                    std::printf("KNOWN %s: %s (%s)\n", name.c_str(), lim->second.c_str(), r.text.c_str());
                    break;
                }
                ++failed;
                std::printf("FAIL %s: %s\n", name.c_str(), r.text.c_str());
                break;
            case Result::Skip:
                ++skipped;
                std::printf("SKIP %s: %s\n", name.c_str(), r.text.c_str());
                ++skip_reasons[r.text.substr(0, r.text.find(" ("))];
                break;
        }
    }
    // The second looks: these must pass, whatever the first look said.
    auto second = [&](const std::map<std::string, double>& table, Check how, const char* what) {
        for (const auto& [name, bound] : table) {
            how.bound = bound;
            Result r;
            try {
                r = check(root / name, how);
            } catch (const std::exception& e) {
                r = {Result::Fail, std::string("exception: ") + e.what()};
            }
            if (r.drawn) {
                tally_drawn(name, (std::string(" ") + what).c_str(), r);
            } else if (r.kind == Result::Pass) {
                ++passed;
                if (verbose) std::printf("PASS %s %s: %s\n", name.c_str(), what, r.text.c_str());
            } else {
                ++failed;
                std::printf("FAIL %s %s: %s\n", name.c_str(), what, r.text.c_str());
            }
        }
    };
    Check vector;
    vector.vector_shapes = true;
    second(vector_shape_files, vector, "(shapes from their outlines)");
    Check text;
    text.away_from_text = true;
    second(away_from_text_files, text, "(away from text)");
    // Gradient and pattern fills drawn from their settings in place of the
    // pixels the file keeps for them.
    for (const std::string& name : stored_fill_files) {
        Check fills;
        fills.drawn_fills = true;
        Result r;
        try {
            r = check(root / name, fills);
        } catch (const std::exception& e) {
            r = {Result::Fail, std::string("exception: ") + e.what()};
        }
        if (r.kind == Result::Skip)
            std::printf("SKIP %s (fills from their settings): %s\n", name.c_str(), r.text.c_str());
        else
            tally_drawn(name, " (fills from their settings)", r);
    }
    auto report = [&](const Share& share, const char* what) {
        std::printf("%d of %d %s near Photoshop's (goal: at least %.0f%%)\n", share.near, share.total, what,
                    100 * drawn_min_passing);
        if (!share.met()) ++failed, std::printf("FAIL too few %s near Photoshop's\n", what);
    };
    report(styled, "with effects, or fills or strokes drawn from their settings");
    std::printf("  of them %d of %d with effects\n", effects.near, effects.total);
    report(adjusted, "with adjustment layers as their only drawn content");
    report(texts, "with text layers drawn from their stored pixels");
    std::printf("%d skipped:", skipped);
    for (const auto& [why, count] : skip_reasons) std::printf(" %d %s;", count, why.c_str());
    std::printf("\n%d known limitations\n%d passed, %d failed\n", known, passed, failed);
    return failed ? 1 : 0;
}
